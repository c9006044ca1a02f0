#include <algorithm>

#include "catalog_grid.h"
#include "trace.h"
#include "vorni_native_shell_state.h"

namespace {

// The home screen's eight items: the hub tiles, then the quick actions.
struct HomeItem {
    const char *label;
    AppSection section;
};
// The order is the numbering that homeRemoteMove() uses for its targets, so moving an entry here
// also means changing its tables.
constexpr HomeItem kHomeItems[] = {
    {"Live TV", AppSection::live},         {"Film", AppSection::movies},
    {"Serie", AppSection::series},         {"Preferiti", AppSection::favorites},
    {"Da vedere", AppSection::watchLater}, {"Guida TV", AppSection::epg},
    {"Download", AppSection::downloads},   {"Impostazioni", AppSection::settings},
};

// The movie detail's buttons, in the order the page draws them (VorniNativeShellState::
// MovieDetailButton).
const char *const kMovieDetailItems[] = {"Indietro", "Play", "Download"};
// These six rows follow the profiles on the settings page and are the 6 added in
// tvContentItemCount(). The first four are in the order of the focus nodes that activation picks
// from.
const char *const kSettingsFormRows[] = {"Nome lista", "Server URL",     "Username",
                                         "Password",   "Salva e carica", "Ricarica dal provider"};

// The list must not be empty: the upper bound would be -1, below the lower one, which std::clamp
// does not allow. With four items, index 9 gives 3.
template <typename List> int clampedIndex(const List &list, int index)
{
    return std::clamp(index, 0, int(list.size()) - 1);
}

// The name of the item at `index` of a list, or `emptyLabel` when the list is empty.
template <typename List> QString nameAt(const List &list, int index, const char *emptyLabel)
{
    if (list.isEmpty())
        return QString::fromUtf8(emptyLabel);
    return list.at(clampedIndex(list, index)).name;
}

// The row of the record with this id, or -1.
template <typename List> int rowOf(const List &list, qint64 id)
{
    for (qsizetype row = 0; row < list.size(); ++row)
        if (list.at(row).id == id)
            return int(row);
    return -1;
}

} // namespace

QCoro::Task<> VorniNativeShellState::activateTvContentSelection()
{
    const int index = m_tvContentIndex;
    traceTv(QStringLiteral("activate section=") + appSectionText(m_section) +
            QStringLiteral(" index=") + QString::number(index) + QStringLiteral(" label=\"") +
            tvContentSelectionLabel(index) + u'"');
    const ShellGuard guard(this);

    switch (m_section) {
    case AppSection::home:
        co_await changeSection(kHomeItems[std::clamp(index, 0, 7)].section);
        co_return;
    case AppSection::live: {
        const QList<LiveChannel> channels = filteredLive();
        if (channels.isEmpty())
            co_return;
        showPlayerWhenCompact(AppSection::live);
        co_await playLive(channels.at(clampedIndex(channels, index)));
        co_return;
    }
    case AppSection::movies: {
        if (m_selectedMovie) {
            const VodMovie movie = *m_selectedMovie;
            if (index <= movieDetailBack) {
                returnFromMovieDetail();
            } else if (index == movieDetailPlay) {
                showPlayerWhenCompact(AppSection::movies);
                co_await playMovie(movie);
            } else {
                co_await downloadMovie(movie);
            }
            co_return;
        }
        openMovieFromRemote(filteredMovies(), index);
        co_return;
    }
    case AppSection::series: {
        if (m_selectedSeries) {
            if (index <= 0) {
                returnFromSeriesDetail();
            } else if (!m_episodes.isEmpty()) {
                const SeriesEpisode episode = m_episodes.at(clampedIndex(m_episodes, index - 1));
                showPlayerWhenCompact(AppSection::series);
                co_await playEpisode(episode);
            }
            co_return;
        }
        const QList<SeriesShow> shows = filteredSeries();
        if (shows.isEmpty())
            co_return;
        co_await openSeries(shows.at(clampedIndex(shows, index)));
        // The cursor starts on "Indietro".
        if (guard.mounted())
            update([&] { m_tvContentIndex = 0; });
        co_return;
    }
    case AppSection::favorites:
        openMovieFromRemote(favoriteMovies(), index);
        co_return;
    case AppSection::watchLater:
    case AppSection::downloads:
        openMovieFromRemote(watchLaterMovies(), index);
        co_return;
    case AppSection::recentlyAdded:
        openMovieFromRemote(recentlyAddedMovies(), index);
        co_return;
    case AppSection::epg: {
        const QList<LiveChannel> channels = epgChannels().first(tvContentItemCount());
        if (channels.isEmpty())
            co_return;
        const LiveChannel channel = channels.at(clampedIndex(channels, index));
        update([&] { m_selectedChannel = channel; });
        co_await loadShortEpg(channel);
        if (!guard.mounted())
            co_return;
        co_await changeSection(AppSection::live);
        if (!guard.mounted())
            co_return;
        showPlayerWhenCompact(AppSection::live);
        co_await playLive(channel);
        co_return;
    }
    case AppSection::settings: {
        const int lists = int(m_profiles.size());
        if (index < lists) {
            co_await selectProfile(m_profiles.at(std::max(index, 0)));
            if (guard.mounted())
                update([&] { m_tvContentIndex = index; });
            co_return;
        }
        FocusNode *const fields[] = {m_settingsTitleFocusNode.get(),
                                     m_settingsServerFocusNode.get(), m_settingsUserFocusNode.get(),
                                     m_settingsPassFocusNode.get()};
        const int row = index - lists;
        if (row < 4) {
            fields[row]->requestFocus();
            update([&] {
                m_status = QStringLiteral("Modifica ") + QString::fromUtf8(kSettingsFormRows[row]);
            });
        } else if (row == 4) {
            co_await saveAndLoadProfile();
        } else {
            co_await loadCatalog(std::nullopt, true);
        }
        co_return;
    }
    }
}

void VorniNativeShellState::showPlayerWhenCompact(AppSection screen)
{
    // The compact screens have no player card: what the remote starts there shows in the player
    // focus mode, as it does from their buttons. The live screen turns compact by its own size.
    const QSizeF window = windowSizeOr(QSizeF(1280, 800));
    bool compact = useCompactAdaptiveLayout(window);
    if (screen == AppSection::live && !compact)
        compact = useCompactAdaptiveLayout(
            QSizeF(window.width() - cataloggrid::kSideBarWidth, window.height()));
    showPlayerWhenScreenCompact(compact);
}

void VorniNativeShellState::showPlayerWhenScreenCompact(bool compactScreen)
{
    // Without a list nothing will play, and the page stays.
    if (m_activeProfile && compactScreen && !m_playerFocusMode)
        setPlayerFocusMode(true);
}

void VorniNativeShellState::openMovieFromRemote(const QList<VodMovie> &movies, int index)
{
    if (movies.isEmpty())
        return;
    // Not waited for: the description arrives when it arrives.
    startUserAction(openMovie(movies.at(clampedIndex(movies, index))), "openMovie");
    pointAtMovieDetailButton(movieDetailPlay);
}

void VorniNativeShellState::setRemoteItem(int index)
{
    m_menuMode = false;
    m_tvContentIndex = std::max(index, 0);
}

void VorniNativeShellState::followChosenChannel(qint64 channelId)
{
    // Live TV's rows, or the guide page's; a channel not among them leaves the cursor.
    int row = -1;
    if (m_section == AppSection::live)
        row = rowOf(filteredLive(), channelId);
    else if (m_section == AppSection::epg)
        row = rowOf(epgChannels().first(tvContentItemCount()), channelId);
    if (row >= 0)
        setRemoteItem(row);
}

void VorniNativeShellState::pointAtMovieDetailButton(MovieDetailButton button)
{
    if (m_selectedMovie && m_section == AppSection::movies)
        update([&] { setRemoteItem(button); });
}

void VorniNativeShellState::returnFromMovieDetail()
{
    if (!m_selectedMovie)
        return;
    const QList<VodMovie> grid = filteredMovies();
    const int row = std::max(rowOf(grid, m_selectedMovie->id), 0);
    update([&] {
        m_selectedMovie.reset();
        setRemoteItem(row);
        // The status line named the detail's button: it names the card now under the cursor.
        m_status = grid.isEmpty() ? QStringLiteral("Film")
                                  : QStringLiteral("Selezionato: ") + grid.at(row).name;
    });
}

void VorniNativeShellState::returnFromSeriesDetail()
{
    if (!m_selectedSeries)
        return;
    const QList<SeriesShow> grid = filteredSeries();
    const int row = std::max(rowOf(grid, m_selectedSeries->id), 0);
    update([&] {
        m_selectedSeries.reset();
        m_episodes = {};
        setRemoteItem(row);
        m_status = grid.isEmpty() ? QStringLiteral("Serie")
                                  : QStringLiteral("Selezionato: ") + grid.at(row).name;
    });
}

// Follows the same section and detail cases as activateTvContentSelection(), so the name shown is
// that of the item OK would act on. An empty list gives a placeholder text instead of a name.
QString VorniNativeShellState::tvContentSelectionLabel(int index) const
{
    if (index < 0)
        return QStringLiteral("Contenuto");
    switch (m_section) {
    case AppSection::home:
        return QString::fromUtf8(kHomeItems[std::min(index, 7)].label);
    case AppSection::live:
        return nameAt(filteredLive(), index, "Nessun canale");
    case AppSection::movies:
        if (m_selectedMovie)
            return QString::fromUtf8(kMovieDetailItems[std::min(index, 2)]);
        return nameAt(filteredMovies(), index, "Nessun film");
    case AppSection::series:
        if (m_selectedSeries) {
            if (index == 0)
                return QStringLiteral("Indietro");
            if (m_episodes.isEmpty())
                return QStringLiteral("Nessun episodio");
            return m_episodes.at(clampedIndex(m_episodes, index - 1)).title;
        }
        return nameAt(filteredSeries(), index, "Nessuna serie");
    case AppSection::favorites:
        return nameAt(favoriteMovies(), index, "Nessun preferito");
    case AppSection::watchLater:
        return nameAt(watchLaterMovies(), index, "Nessun titolo");
    case AppSection::recentlyAdded:
        return nameAt(recentlyAddedMovies(), index, "Nessun titolo");
    case AppSection::epg:
        return nameAt(epgChannels(), index, "Nessun canale");
    case AppSection::downloads:
        return nameAt(watchLaterMovies(), index, "Nessun download");
    case AppSection::settings:
        return settingsSelectionLabel(index);
    }
    return QStringLiteral("Contenuto");
}

// Splits the index as activation does: with two profiles, index 3 is form row 1, "Server URL". A
// profile whose title is blank after trimming goes by its displayName().
QString VorniNativeShellState::settingsSelectionLabel(int index) const
{
    const int lists = int(m_profiles.size());
    if (index >= lists)
        return QString::fromUtf8(kSettingsFormRows[std::clamp(index - lists, 0, 5)]);
    const XtreamProfile &profile = m_profiles.at(std::max(index, 0));
    const QString title = profile.title.trimmed();
    return title.isEmpty() ? profile.displayName() : title;
}
