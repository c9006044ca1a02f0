#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The rules behind the player card's controls, kept out of QML so they can be tested alone.
class PlayerControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "00:00" for nothing; M:S with two digits each under an hour; H:M:S with H unpadded.
    Q_INVOKABLE static QString formatDuration(double milliseconds);
    Q_INVOKABLE static QString timeText(double positionMs, double durationMs);
    // Seeking needs a length: live streams have none.
    Q_INVOKABLE static bool seekEnabled(double durationMs);
    Q_INVOKABLE static double sliderMaximum(double durationMs);
    Q_INVOKABLE static double sliderValue(double positionMs, double durationMs);
    Q_INVOKABLE static double volumeValue(double volume);
    Q_INVOKABLE static QString volumeIcon(double volume);
    Q_INVOKABLE static bool wideControls(double width);

    // The menus' entries: the player's special tracks first, then its own.
    Q_INVOKABLE static QVariantList audioMenuTracks(const QVariantList &tracks);
    Q_INVOKABLE static QVariantList subtitleMenuTracks(const QVariantList &tracks);
    Q_INVOKABLE static QVariantList speedRates();
    Q_INVOKABLE static QString speedLabel(double rate);
    // What identifies a menu entry: a track's id, or the value's text.
    Q_INVOKABLE static QString entryKey(const QVariant &entry);
    // Entries with duplicates removed (same key: the first one stays), in their order.
    Q_INVOKABLE static QVariantList uniqueEntries(const QVariantList &entries);
    // The current entry's index, or 0 when it is not among the entries.
    Q_INVOKABLE static int currentEntryIndex(const QVariantList &entries, const QVariant &current);
};
