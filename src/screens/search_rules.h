#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The search results page's texts: the caption, the three sections and the rows' second
// lines.
class SearchRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Rows per section; the caption counts every match.
    static constexpr int kRowLimit = 9;
    Q_INVOKABLE static int rowLimit() { return kRowLimit; }

    // "23 risultati per "tele"": the query exactly as typed, blanks kept.
    Q_INVOKABLE static QString caption(int total, const QString &query);
    // The three sections in page order: {title, emptyText, kind ("live", "movies", "series")}.
    Q_INVOKABLE static QVariantList sections();
    // A movie row's second line: its container in capitals.
    Q_INVOKABLE static QString movieSubtitle(const QString &containerExtension);
};
