/*
 * Turns window sizes, sections and catalogue values into the numbers, texts and maps that the
 * views bind to. The functions keep no state: each result depends on the arguments, fixed tables
 * and the helpers called for layout, grid and section labels. A section number goes through
 * sectionScreen to screenFor, and the screen number that comes back is what screenTitle and
 * screenCaption take. Maps are keyed by name, so renaming a key here also means changing the views
 * that read it.
 */
#include "screen_rules.h"

#include "catalog_grid.h"

#include <QDateTime>

#include "vorni_native_shell_state.h"

namespace {

constexpr double kNarrowWidth = 760;

// Builds the map by side name; the arguments run left, top, right, bottom, which is easy to mix up
// in a call with four bare numbers.
QVariantMap margins(int left, int top, int right, int bottom)
{
    return {{QStringLiteral("left"), left},
            {QStringLiteral("top"), top},
            {QStringLiteral("right"), right},
            {QStringLiteral("bottom"), bottom}};
}

} // namespace

bool ScreenRules::isCompactWindow(double width, double height)
{
    return VorniNativeShellState::useCompactAdaptiveLayout(QSizeF(width, height));
}

bool ScreenRules::isNarrowWindow(double width)
{
    // The bound itself counts as wide: 759.5 is narrow, 760 is not.
    return width < kNarrowWidth;
}

ScreenRules::Screen ScreenRules::screenFor(AppSection section, const QString &searchQuery,
                                           bool movieOpen, bool seriesOpen)
{
    // The open flags matter only in their own section, so a movie left open does not show while
    // the section is series. The switch has no default, which lets a compiler warn when a new
    // section lacks a case; the return after it catches values outside the enum.
    switch (section) {
    case AppSection::home:
        return searchQuery.trimmed().isEmpty() ? Screen::Home : Screen::SearchResults;
    case AppSection::live:
        return Screen::Live;
    case AppSection::movies:
        return movieOpen ? Screen::MovieDetail : Screen::Movies;
    case AppSection::series:
        return seriesOpen ? Screen::SeriesDetail : Screen::Series;
    case AppSection::favorites:
        return Screen::Favorites;
    case AppSection::watchLater:
        return Screen::WatchLater;
    case AppSection::recentlyAdded:
        return Screen::RecentlyAdded;
    case AppSection::epg:
        return Screen::Epg;
    case AppSection::downloads:
        return Screen::Downloads;
    case AppSection::settings:
        return Screen::Settings;
    }
    return Screen::Home;
}

int ScreenRules::sectionScreen(int section, const QString &searchQuery, bool movieOpen,
                               bool seriesOpen)
{
    // The number comes from QML unchecked, so it is tested before the cast. An out-of-range one is
    // treated as home, search included: -1 with the query "tele" gives SearchResults, and with a
    // blank query Home.
    if (section < 0 || section >= kAppSectionCount)
        section = int(AppSection::home);
    return int(screenFor(AppSection(section), searchQuery, movieOpen, seriesOpen));
}

QString ScreenRules::screenTitle(int screen)
{
    // A detail screen shares its list's title, so opening a movie leaves "Film" in place. A number
    // that matches no screen falls through to the empty string.
    switch (Screen(screen)) {
    case Screen::Home:
        return QStringLiteral("Dezav EZIV");
    case Screen::SearchResults:
        return QStringLiteral("Cerca");
    case Screen::Live:
        return QStringLiteral("Live TV");
    case Screen::Movies:
    case Screen::MovieDetail:
        return QStringLiteral("Film");
    case Screen::Series:
    case Screen::SeriesDetail:
        return QStringLiteral("Serie");
    case Screen::Favorites:
        return QStringLiteral("Preferiti");
    case Screen::WatchLater:
        return QStringLiteral("Da vedere");
    case Screen::RecentlyAdded:
        return QStringLiteral("Aggiunti di recente");
    case Screen::Epg:
        return QStringLiteral("Guida TV");
    case Screen::Downloads:
        return QStringLiteral("Download");
    case Screen::Settings:
        return QStringLiteral("Impostazioni");
    }
    return QString();
}

QString ScreenRules::screenCaption(int screen)
{
    switch (Screen(screen)) {
    case Screen::Home:
        return QStringLiteral("In evidenza");
    case Screen::Downloads:
        return QStringLiteral("Offline");
    case Screen::Settings:
        return QStringLiteral("Provider");
    // An empty caption stands both for screens that have none and for unknown numbers.
    default:
        return QString();
    }
}

int ScreenRules::pageTitleSize(double windowWidth)
{
    return isNarrowWindow(windowWidth) ? 38 : 54;
}

QVariantMap ScreenRules::pageHeaderMargins(double windowWidth)
{
    // Uses the same test as the title size, so both switch together: at 759 the title is 38 with
    // side margins of 16, at 760 it is 54 with 28.
    return isNarrowWindow(windowWidth) ? margins(16, 14, 16, 8) : margins(28, 24, 28, 10);
}

QString ScreenRules::pageCaptionText(const QString &caption)
{
    return caption.toUpper();
}

QVariantMap ScreenRules::sidebarMetrics(bool compact)
{
    return {{QStringLiteral("topMargin"), compact ? 12 : 22},
            {QStringLiteral("brandMarkSize"), compact ? 34 : 42},
            {QStringLiteral("brandGap"), compact ? 10 : 12},
            {QStringLiteral("brandTextSize"), compact ? 16 : 18},
            {QStringLiteral("gapAfterBrand"), compact ? 18 : 28},
            // The entries' rows are a little tighter than a plain list's, and the drawer's
            // tighter still, so that all nine, the status box and the settings button fit
            // the default window sizes (1280x800 wide, 1000x650 in the drawer) at once.
            {QStringLiteral("navPaddingY"), compact ? 7 : 12},
            {QStringLiteral("navRowGap"), compact ? 2 : 3},
            {QStringLiteral("navIconSize"), compact ? 20 : 22},
            {QStringLiteral("navLabelSize"), compact ? 14 : 15},
            {QStringLiteral("settingsPaddingY"), compact ? 10 : 14},
            // The status box holds two lines whatever the text, so a longer status never
            // takes room from the entries.
            {QStringLiteral("statusLines"), 2}};
}

QVariantList ScreenRules::navigationItems()
{
    struct Item {
        AppSection section;
        const char *icon;
    };
    // The order here is the order in the side bar. Settings is absent because it is reached by its
    // own button, whose text comes from settingsButtonLabel.
    static const Item items[] = {
        {AppSection::home, "home"},
        {AppSection::live, "liveTv"},
        {AppSection::movies, "movie"},
        {AppSection::series, "layers"},
        {AppSection::favorites, "starOutline"},
        {AppSection::watchLater, "bookmarkOutline"},
        {AppSection::recentlyAdded, "sparkles"},
        {AppSection::epg, "calendarMonth"},
        {AppSection::downloads, "download"},
    };
    QVariantList list;
    for (const Item &item : items) {
        // The section is stored as a plain int, the form sectionScreen accepts, so an entry's
        // value can be handed straight back to it.
        list.append(QVariantMap{{QStringLiteral("label"), appSectionLabel(item.section)},
                                {QStringLiteral("icon"), QString::fromLatin1(item.icon)},
                                {QStringLiteral("section"), int(item.section)}});
    }
    return list;
}

QVariantMap ScreenRules::navItemLook(bool selected, bool highlighted)
{
    // The highlight outranks the selection: an entry that is both gets a full border, a selected
    // one alone 0.45. Only the light label follows the selection by itself, which keeps the
    // current section recognisable while the highlight is on another entry.
    double borderOpacity = 0;
    if (highlighted)
        borderOpacity = 1;
    else if (selected)
        borderOpacity = 0.45;
    const bool active = selected || highlighted;
    return {{QStringLiteral("filled"), active},
            {QStringLiteral("borderOpacity"), borderOpacity},
            {QStringLiteral("accentIcon"), active},
            {QStringLiteral("lightLabel"), selected},
            {QStringLiteral("bold"), active}};
}

bool ScreenRules::hasSearchText(const QString &searchText)
{
    // Trims as screenFor does, so blanks alone count as no search in both places.
    return !searchText.trimmed().isEmpty();
}

QString ScreenRules::settingsButtonLabel(const QVariant &activeProfileTitle)
{
    // A missing title and a blank one mean different things: undefined or null says no list is
    // active, while "  " belongs to an active list without a usable name. This test must come
    // before the conversion to text, which would make both empty.
    if (!activeProfileTitle.isValid() || activeProfileTitle.isNull())
        return QStringLiteral("Impostazioni");
    const QString title = activeProfileTitle.toString().trimmed();
    return title.isEmpty() ? QStringLiteral("Lista attiva") : title;
}

QString ScreenRules::accountExpiryLine(const QVariant &expiresAt)
{
    // A missing or unreadable value converts to an invalid date and ends in the empty string.
    const QDateTime when = expiresAt.toDateTime();
    if (!when.isValid())
        return QString();
    // The day is taken after the change to local time, since the two can differ: 23:30 UTC on the
    // 5th is already the 6th one hour further east.
    const QDate day = when.toLocalTime().date();
    return QStringLiteral("Account scade il %1/%2/%3")
        .arg(day.day())
        .arg(day.month())
        .arg(day.year());
}

QString ScreenRules::liveScreenCaption(int shown, int total)
{
    return QStringLiteral("%1 di %2 canali").arg(shown).arg(total);
}

QString ScreenRules::channelTileSubtitle(const QVariant &categoryLabel, qint64 channelId)
{
    const QString id = QStringLiteral("#") + QString::number(channelId);
    // A null label counts as none, so the separator appears only when there is text before it.
    const QString label = categoryLabel.isNull() ? QString() : categoryLabel.toString();
    return label.isEmpty() ? id : label + QStringLiteral(" · ") + id;
}

int ScreenRules::catalogGridColumns(double gridWidth, bool compact)
{
    // The leading :: picks the free function; without it the name would find this method and call
    // itself without end.
    return ::catalogGridColumns(gridWidth, compact);
}

QVariantMap ScreenRules::catalogGridMetrics(bool compact)
{
    // Copies the shared grid metrics field by field, so a field added to the struct reaches QML
    // only once it has an entry here.
    const cataloggrid::Metrics m = cataloggrid::metrics(compact);
    return {{QStringLiteral("maxCardWidth"), m.maxCardWidth},
            {QStringLiteral("movieCardHeight"), m.movieCardHeight},
            {QStringLiteral("seriesCardHeight"), m.seriesCardHeight},
            {QStringLiteral("rowGap"), m.rowGap},
            {QStringLiteral("columnGap"), m.columnGap},
            {QStringLiteral("margin"), m.margin}};
}

QString ScreenRules::catalogCaption(int shown, int total)
{
    QString text = QString::number(shown);
    // Zero is a real total and is shown, as in "0 di 0 nel catalogo"; only a negative one drops
    // the "di" part.
    if (total >= 0)
        text += QStringLiteral(" di ") + QString::number(total);
    return text + QStringLiteral(" nel catalogo");
}

QString ScreenRules::movieDetailCaption(const QString &categoryLabel, const QString &rating,
                                        const QString &containerExtension)
{
    QStringList parts;
    if (!categoryLabel.isEmpty())
        parts << categoryLabel;
    if (!rating.isEmpty())
        parts << QStringLiteral("★ ") + rating;
    parts << containerExtension.toUpper();
    return parts.join(QStringLiteral(" · "));
}

QString ScreenRules::seriesCardLine(const QString &year, const QString &categoryLabel)
{
    // Joining a list puts the separator only between parts that exist: "2019" and "Drama" give
    // "2019 · Drama", the year alone gives "2019", and two empty values give an empty line.
    QStringList parts;
    if (!year.isEmpty())
        parts << year;
    if (!categoryLabel.isEmpty())
        parts << categoryLabel;
    return parts.join(QStringLiteral(" · "));
}
