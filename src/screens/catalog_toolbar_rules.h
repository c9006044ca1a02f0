#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "xtream_records.h"

// The rules of the category and sort controls. Categories come from the views either as a
// list model with "id" and "name" roles or as a list of {id, name} maps.
class CatalogToolbarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static QList<XtreamCategory> readCategories(const QVariant &categories);

    // "" first, then every category id in order.
    Q_INVOKABLE static QStringList categoryValues(const QVariant &categories);
    // The selected id when it is one of the values, "" otherwise.
    Q_INVOKABLE static QString currentCategoryValue(const QVariant &categories,
                                                    const QString &selectedId);
    // The shell's category naming: "" is every category, an unknown id names itself.
    Q_INVOKABLE static QString categoryLabel(const QVariant &categories, const QString &id);

    Q_INVOKABLE static QStringList sortModes();
    Q_INVOKABLE static QString sortLabel(const QString &mode);

    // Narrow (column) or wide (row) layout, with its margins and gaps.
    Q_INVOKABLE static QVariantMap toolbarLayout(double windowWidth);
    // Both sort inputs must be given for the "Ordina" select to show.
    Q_INVOKABLE static bool showsSort(const QVariant &sortMode, bool hasSortHandler);

    // "Tutte" and at most the first six categories: {label, id, selected}.
    Q_INVOKABLE static QVariantList quickChips(const QVariant &categories,
                                               const QString &selectedId);
};
