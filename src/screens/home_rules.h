#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The start page's texts and metrics: the three hub tiles, the five quick actions, the three
// movie strips, and the sizes that change between the wide and the compact layout.
class HomeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The page's selectable items: the hub tiles first, then the quick actions.
    static constexpr int kHubTileCount = 3;
    static constexpr int kQuickActionCount = 5;
    // Posters per strip.
    static constexpr int kStripLength = 6;

    // The compact rule on the window, the same one the remote's home maps read, so that the
    // tiles lie where its Up and Down expect them.
    Q_INVOKABLE static bool isCompactLayout(double windowWidth, double windowHeight);

    // {sideMargin, heroGap, heroHeight (the wide row), quickRowHeight, quickChipWidth,
    // quickChipGap, stripTitleSize, stripHeight, stripCardWidth, stripGap, loadingGap,
    // quickGap, stripSectionGap}.
    Q_INVOKABLE static QVariantMap metrics(bool compact);

    // A hub tile narrower than 520 takes the narrow metrics.
    Q_INVOKABLE static bool isNarrowHubTile(double width);
    // {minHeight, iconSize, titleSize, subtitleLines}.
    Q_INVOKABLE static QVariantMap hubTileMetrics(bool narrow, bool primary);

    // The three tiles in index order: {title, subtitle, icon, primary, section}.
    Q_INVOKABLE static QVariantList hubTiles(int liveCount, int movieCount, int seriesCount);
    // The five chips in row order: {title, subtitle, icon, section}.
    Q_INVOKABLE static QVariantList quickActions(int favoriteCount, int watchLaterCount);
    // The chip the home index marks (the index less the tiles), or -1.
    Q_INVOKABLE static int quickActionIndex(int homeIndex);

    // The three strips in page order: {title, emptyText, list ("favorites", "watchLater",
    // "recent")}.
    Q_INVOKABLE static QVariantList movieStrips();
    Q_INVOKABLE static int stripLength() { return kStripLength; }
};
