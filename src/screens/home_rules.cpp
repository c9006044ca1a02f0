/*
 * Supplies the start page with ready-made data: size tables, and lists of maps for the tiles,
 * chips and strips, built afresh on each call. No state is kept between calls. The metrics
 * functions take layout flags, which isCompactLayout and isNarrowHubTile work out from sizes. The
 * order of tiles and chips matters, because quickActionIndex splits one running index over both by
 * the counts in the header.
 */
#include "home_rules.h"

#include "app_section.h"
#include "vorni_native_shell_state.h"

namespace {

// The limit itself counts as wide: 519.5 is narrow, 520 is not.
constexpr double kNarrowTileWidth = 520;

} // namespace

bool HomeRules::isCompactLayout(double windowWidth, double windowHeight)
{
    return VorniNativeShellState::useCompactAdaptiveConstraints(windowWidth, windowHeight);
}

QVariantMap HomeRules::metrics(bool compact)
{
    // Both layouts return the same keys, so a reader needs no check for a missing one; heroHeight,
    // the chip width and several gaps do not depend on the flag.
    return {{QStringLiteral("sideMargin"), compact ? 16 : 28},
            {QStringLiteral("heroGap"), compact ? 14 : 16},
            {QStringLiteral("heroHeight"), 360},
            {QStringLiteral("quickRowHeight"), compact ? 72 : 82},
            {QStringLiteral("quickChipWidth"), 240},
            {QStringLiteral("quickChipGap"), 12},
            {QStringLiteral("stripTitleSize"), compact ? 18 : 22},
            {QStringLiteral("stripHeight"), compact ? 240 : 290},
            // The grid's card proportions at the strip's height.
            {QStringLiteral("stripCardWidth"), compact ? 150 : 184},
            {QStringLiteral("stripGap"), 14},
            {QStringLiteral("loadingGap"), 18},
            {QStringLiteral("quickGap"), 18},
            {QStringLiteral("stripSectionGap"), 28}};
}

bool HomeRules::isNarrowHubTile(double width)
{
    return width < kNarrowTileWidth;
}

QVariantMap HomeRules::hubTileMetrics(bool narrow, bool primary)
{
    struct Metrics {
        int minHeight, iconSize, titleSize, subtitleLines;
    };
    // Narrow primary, narrow other, wide primary, wide other.
    static constexpr Metrics table[] = {
        {180, 54, 42, 3}, {128, 34, 24, 2}, {220, 74, 72, 2}, {150, 42, 30, 2}};
    // The layout picks the pair and the rank picks the entry within it, so the order of the table
    // must not change. A wide tile that is not primary gives 2 + 1 = 3, the last entry: height
    // 150, icon 42, title 30, two subtitle lines.
    const Metrics &m = table[(narrow ? 0 : 2) + (primary ? 0 : 1)];
    return {{QStringLiteral("minHeight"), m.minHeight},
            {QStringLiteral("iconSize"), m.iconSize},
            {QStringLiteral("titleSize"), m.titleSize},
            {QStringLiteral("subtitleLines"), m.subtitleLines}};
}

QVariantList HomeRules::hubTiles(int liveCount, int movieCount, int seriesCount)
{
    // The section travels as a plain int, so whoever reads the map must compare it with the enum's
    // numeric values.
    auto tile = [](AppSection section, const QString &subtitle, const char *icon, bool primary) {
        return QVariantMap{{QStringLiteral("title"), appSectionLabel(section)},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("primary"), primary},
                           {QStringLiteral("section"), int(section)}};
    };
    // The number of entries must stay equal to kHubTileCount, since quickActionIndex subtracts
    // that constant to find where the chips begin. QString::number adds no thousands separators:
    // 12345 channels read "12345 canali".
    return {tile(AppSection::live,
                 QString::number(liveCount) + QStringLiteral(" canali e cosa va in onda adesso."),
                 "liveTv", true),
            tile(AppSection::movies,
                 QString::number(movieCount) + QStringLiteral(" titoli nel catalogo."), "movie",
                 false),
            tile(AppSection::series,
                 QString::number(seriesCount) + QStringLiteral(" serie e stagioni complete."),
                 "layers", false)};
}

QVariantList HomeRules::quickActions(int favoriteCount, int watchLaterCount)
{
    auto chip = [](const QString &title, const QString &subtitle, const char *icon,
                   AppSection section) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("section"), int(section)}};
    };
    // These must match kQuickActionCount in number: a sixth chip added here alone would have home
    // index 8, for which quickActionIndex still returns -1.
    return {chip(QStringLiteral("Preferiti"),
                 QString::number(favoriteCount) + QStringLiteral(" salvati"), "star",
                 AppSection::favorites),
            chip(QStringLiteral("Da vedere"),
                 QString::number(watchLaterCount) + QStringLiteral(" titoli"), "bookmark",
                 AppSection::watchLater),
            chip(QStringLiteral("Guida TV"), QStringLiteral("Timeline e archivio"), "calendar",
                 AppSection::epg),
            chip(QStringLiteral("Download"), QStringLiteral("Offline e coda"), "download",
                 AppSection::downloads),
            chip(QStringLiteral("Impostazioni"), QStringLiteral("Provider e catalogo"), "settings",
                 AppSection::settings)};
}

int HomeRules::quickActionIndex(int homeIndex)
{
    // Home indexes 0 to 2 are tiles and 3 to 7 are chips: 3 gives chip 0 and 7 gives chip 4, while
    // 2 and 8 both give -1.
    const int chip = homeIndex - kHubTileCount;
    return homeIndex >= 0 && chip >= 0 && chip < kQuickActionCount ? chip : -1;
}

QVariantList HomeRules::movieStrips()
{
    // Texts for display are decoded as UTF-8, so accented letters may be used in them; the list
    // key is plain ASCII and names the strip's data without carrying any of it.
    auto strip = [](const char *title, const char *emptyText, const char *list) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("emptyText"), QString::fromUtf8(emptyText)},
                           {QStringLiteral("list"), QString::fromLatin1(list)}};
    };
    return {strip("Preferiti", "Nessun preferito salvato.", "favorites"),
            strip("Da vedere", "Nessun titolo in Da vedere.", "watchLater"),
            strip("Aggiunti di recente", "Carica una playlist in Impostazioni.", "recent")};
}
