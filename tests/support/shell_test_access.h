/*
 * Gives a test direct reach into a VorniNativeShellState through static functions; the struct
 * keeps no state of its own. The field accessors return references, so the same call serves to
 * read and to write, and such a write goes straight into the member without passing through the
 * shell's update(). setGuide, setTask and clearTasks wrap their writes in one update() call
 * instead. Most other functions forward to a private step of the shell and hand back its result,
 * including the QCoro tasks, which the test has to wait for itself.
 */
#pragma once

#include <QCoro/QCoroTask>

#include "vorni_native_shell_state.h"

// The tests' one way into the shell's private members: its fields, to put the shell in a state
// that only a load or a provider answer would reach otherwise, and the private steps a test runs
// on their own. What a test builds from these belongs to the test or its fixture.
struct ShellTestAccess {
    using S = VorniNativeShellState;

    // Fields.
    static QList<XtreamProfile> &profiles(S &s) { return s.m_profiles; }
    // The optional itself is handed out, so a test can empty it as well as change the profile
    // inside it.
    static std::optional<XtreamProfile> &activeProfile(S &s) { return s.m_activeProfile; }
    static QList<XtreamCategory> &liveCategories(S &s) { return s.m_liveCategories; }
    static QList<XtreamCategory> &movieCategories(S &s) { return s.m_movieCategories; }
    static QList<XtreamCategory> &seriesCategories(S &s) { return s.m_seriesCategories; }
    static QList<LiveChannel> &liveChannels(S &s) { return s.m_liveChannels; }
    static QList<VodMovie> &movies(S &s) { return s.m_movies; }
    static QList<SeriesShow> &series(S &s) { return s.m_series; }
    // The stored id as it stands. validLiveCategoryId() below goes through the shell's own method
    // instead, so a test can set this one and check what the shell makes of it.
    static QString &liveCategoryId(S &s) { return s.m_liveCategoryId; }
    static QString &movieCategoryId(S &s) { return s.m_movieCategoryId; }
    static QString &seriesCategoryId(S &s) { return s.m_seriesCategoryId; }
    static QString &movieSort(S &s) { return s.m_movieSort; }
    static QString &seriesSort(S &s) { return s.m_seriesSort; }
    static QString &searchQuery(S &s) { return s.m_searchQuery; }
    static AppSection &section(S &s) { return s.m_section; }
    static bool &menuMode(S &s) { return s.m_menuMode; }
    static int &tvContentIndex(S &s) { return s.m_tvContentIndex; }
    static std::optional<XtreamAccountInfo> &accountInfo(S &s) { return s.m_accountInfo; }
    static std::optional<VodMovie> &selectedMovie(S &s) { return s.m_selectedMovie; }
    static std::optional<SeriesShow> &selectedSeries(S &s) { return s.m_selectedSeries; }
    static bool &playerFocusMode(S &s) { return s.m_playerFocusMode; }
    // Writing to the set here runs neither toggleFavoriteMovie nor persistUserLists; call those
    // when the step itself is under test.
    static OrderedIdSet &favoriteMovieIds(S &s) { return s.m_favoriteMovieIds; }
    static OrderedIdSet &watchLaterMovieIds(S &s) { return s.m_watchLaterMovieIds; }
    static QList<SeriesEpisode> &episodes(S &s) { return s.m_episodes; }
    static AppSection &menuSection(S &s) { return s.m_menuSection; }
    static QString &movieDescription(S &s) { return s.m_movieDescription; }
    static QString &seriesPlot(S &s) { return s.m_seriesPlot; }
    static QString &status(S &s) { return s.m_status; }
    static QString &nowPlayingTitle(S &s) { return s.m_nowPlayingTitle; }
    // Setting the flag by hand starts no load; loadCatalog below does that.
    static bool &loadingCatalog(S &s) { return s.m_loadingCatalog; }
    static QString &keychainNotice(S &s) { return s.m_keychainNotice; }
    static QStringList &storeNotices(S &s) { return s.m_storeNotices; }

    // Guide.
    static std::optional<LiveChannel> &selectedChannel(S &s) { return s.m_selectedChannel; }
    static QList<EpgProgramme> &channelProgrammes(S &s) { return s.m_channelProgrammes; }
    // Separate from channelProgrammes: setGuide fills that list and leaves this map as it was.
    static QMap<qint64, QList<EpgProgramme>> &guideProgrammes(S &s) { return s.m_guideProgrammes; }
    // The selected channel and its programmes, in one state update.
    static void setGuide(S &s, std::optional<LiveChannel> channel, QList<EpgProgramme> programmes)
    {
        // The lambda moves from parameters it holds by reference, so this relies on update()
        // running it before setGuide returns. An empty channel clears the selection.
        s.update([&] {
            s.m_selectedChannel = std::move(channel);
            s.m_channelProgrammes = std::move(programmes);
        });
    }

    // Navigation.
    static QCoro::Task<> changeSection(S &s, AppSection section)
    {
        // A plain function, not a coroutine: the caller gets the shell's own task, with no second
        // coroutine wrapped around it.
        return s.changeSection(section);
    }
    static void enterContentMode(S &s) { s.enterContentMode(); }
    static void focusFirstContentControl(S &s) { s.focusFirstContentControl(); }
    static void requestShellFocus(S &s) { s.requestShellFocus(); }
    static void closeCompactDrawerIfNeeded(S &s) { s.closeCompactDrawerIfNeeded(); }
    static void clearSearchAndReturnHome(S &s) { s.clearSearchAndReturnHome(); }
    // Runs the shell's own switch, whereas writing through playerFocusMode() changes only the
    // field.
    static void setPlayerFocusMode(S &s, bool on) { s.setPlayerFocusMode(on); }
    static void togglePlayerFocusMode(S &s) { s.togglePlayerFocusMode(); }
    static QString tvContentSelectionLabel(S &s, int index)
    {
        return s.tvContentSelectionLabel(index);
    }
    static QCoro::Task<> activateTvContentSelection(S &s) { return s.activateTvContentSelection(); }

    // Downloads.
    // Puts the task in the list as the shell stores one, in one state update.
    static void setTask(S &s, const DownloadTask &task)
    {
        s.update([&] { s.storeDownloadTask(task); });
    }
    static void clearTasks(S &s)
    {
        // Both containers are emptied in the same update, so neither is left with entries that the
        // other has lost.
        s.update([&] {
            s.m_downloads.clear();
            s.m_downloadOrder.clear();
        });
    }

    // Saved lists and presets.
    static QCoro::Task<> saveAndLoadProfile(S &s) { return s.saveAndLoadProfile(); }
    static QCoro::Task<> selectProfile(S &s, XtreamProfile p) { return s.selectProfile(p); }
    static QCoro::Task<> deleteProfile(S &s, XtreamProfile p) { return s.deleteProfile(p); }
    static XtreamProfile readProfileFromForm(S &s) { return s.readProfileFromForm(); }
    // Works from the profile alone, as do the other functions here that take no shell.
    static XtreamProfile profileWithStableId(const XtreamProfile &p)
    {
        return S::profileWithStableId(p);
    }
    // The result may be empty, so a test has to check that it holds a profile before reading it.
    static std::optional<XtreamProfile> playlistPresetForCode(S &s, const QString &code)
    {
        return s.playlistPresetForCode(code);
    }

    // Catalogue.
    static QCoro::Task<> loadCatalog(S &s, std::optional<XtreamProfile> p, bool force)
    {
        // An empty optional is passed on as it is, so a test can also see how the shell loads
        // without being given a profile.
        return s.loadCatalog(std::move(p), force);
    }
    static QCoro::Task<> storeCatalogCache(S &s, XtreamProfile p) { return s.storeCatalogCache(p); }
    // Gives a test the key the shell itself computes, so a cache entry can be looked up without
    // repeating the key's format in the test.
    static QString catalogCacheKey(const XtreamProfile &p) { return S::catalogCacheKey(p); }
    static void resetProfileScopedState(S &s) { s.resetProfileScopedState(); }

    // Marks.
    static QCoro::Task<> loadUserLists(S &s, XtreamProfile p) { return s.loadUserLists(p); }
    static void toggleFavoriteMovie(S &s, const VodMovie &m) { s.toggleFavoriteMovie(m); }
    static void toggleWatchLaterMovie(S &s, const VodMovie &m) { s.toggleWatchLaterMovie(m); }
    static QCoro::Task<> persistUserLists(S &s) { return s.persistUserLists(); }
    // As with catalogCacheKey, the key of a stored list comes from the shell's own code; the next
    // function does the same for the watch-later list.
    static QString favoriteMoviesKey(const XtreamProfile &p) { return S::favoriteMoviesKey(p); }
    static QString watchLaterMoviesKey(const XtreamProfile &p) { return S::watchLaterMoviesKey(p); }

    // Derived lists.
    static QString validLiveCategoryId(S &s) { return s.validLiveCategoryId(); }
    static QList<LiveChannel> filteredLive(S &s) { return s.filteredLive(); }
    static QList<VodMovie> filteredMovies(S &s) { return s.filteredMovies(); }
    static QList<SeriesShow> filteredSeries(S &s) { return s.filteredSeries(); }
    static QList<LiveChannel> epgChannels(S &s) { return s.epgChannels(); }
    static QList<VodMovie> favoriteMovies(S &s) { return s.favoriteMovies(); }
    static QList<VodMovie> watchLaterMovies(S &s) { return s.watchLaterMovies(); }
    // List and mode both come from the caller, so the shell's movies and its movieSort field play
    // no part in the result.
    static QList<VodMovie> sortMovies(const QList<VodMovie> &m, const QString &mode)
    {
        return S::sortMovies(m, mode);
    }
    static QList<SeriesShow> sortSeries(const QList<SeriesShow> &m, const QString &mode)
    {
        return S::sortSeries(m, mode);
    }
    static QString categoryName(const QList<XtreamCategory> &c, const QString &id)
    {
        return S::categoryName(c, id);
    }
    // Writing `class` here names the type without needing its definition in this header. A test
    // that uses the cache's members has to include that definition itself.
    static class DerivedListCache &derivedLists(S &s) { return s.derivedLists(); }
};
