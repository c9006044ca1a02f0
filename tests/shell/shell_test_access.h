/*
 * Opens the shell's private fields and methods to tests through static functions that only
 * forward. Fields are handed out as references, so a test can both read a state and set one up; a
 * write through them runs none of the shell's code and so emits no signal. Methods that work in
 * the background return their task, which the test has to wait for before it looks at the result.
 * The shell must declare this struct a friend for any of it to compile.
 */
#pragma once

#include <QCoro/QCoroTask>

#include "vorni_native_shell_state.h"

// Reaches the shell's private members from the tests of the profile, catalogue, mark and
// derived-list methods.
struct ShellTestAccess {
    using S = VorniNativeShellState;

    // Fields.
    static QList<XtreamProfile> &profiles(S &s) { return s.m_profiles; }
    // The optional itself is handed out, so a test can also assign std::nullopt to stand for no
    // active profile.
    static std::optional<XtreamProfile> &activeProfile(S &s) { return s.m_activeProfile; }
    static QList<XtreamCategory> &liveCategories(S &s) { return s.m_liveCategories; }
    static QList<XtreamCategory> &movieCategories(S &s) { return s.m_movieCategories; }
    static QList<XtreamCategory> &seriesCategories(S &s) { return s.m_seriesCategories; }
    static QList<LiveChannel> &liveChannels(S &s) { return s.m_liveChannels; }
    static QList<VodMovie> &movies(S &s) { return s.m_movies; }
    static QList<SeriesShow> &series(S &s) { return s.m_series; }
    // Assigning an id here checks nothing against the category lists. A test can thus set one that
    // no category has and then ask validLiveCategoryId() for the result.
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
    static OrderedIdSet &favoriteMovieIds(S &s) { return s.m_favoriteMovieIds; }
    static OrderedIdSet &watchLaterMovieIds(S &s) { return s.m_watchLaterMovieIds; }

    // Saved lists and presets.
    static QCoro::Task<> saveAndLoadProfile(S &s) { return s.saveAndLoadProfile(); }
    // This wrapper is not a coroutine: it returns at once and its `p` ends with it, so the shell's
    // task must hold its own copy of the profile.
    static QCoro::Task<> selectProfile(S &s, XtreamProfile p) { return s.selectProfile(p); }
    static QCoro::Task<> deleteProfile(S &s, XtreamProfile p) { return s.deleteProfile(p); }
    static XtreamProfile readProfileFromForm(S &s) { return s.readProfileFromForm(); }
    // Static in the shell too: the result depends on the given profile alone, and no shell needs
    // to be running.
    static XtreamProfile profileWithStableId(const XtreamProfile &p)
    {
        return S::profileWithStableId(p);
    }
    static std::optional<XtreamProfile> playlistPresetForCode(S &s, const QString &code)
    {
        return s.playlistPresetForCode(code);
    }

    // Catalogue.
    static QCoro::Task<> loadCatalog(S &s, std::optional<XtreamProfile> p, bool force)
    {
        // `p` is this function's own copy, so it can be moved on instead of copied again.
        return s.loadCatalog(std::move(p), force);
    }
    static QCoro::Task<> storeCatalogCache(S &s, XtreamProfile p) { return s.storeCatalogCache(p); }
    static QString catalogCacheKey(const XtreamProfile &p) { return S::catalogCacheKey(p); }
    static void resetProfileScopedState(S &s) { s.resetProfileScopedState(); }

    // Marks.
    static QCoro::Task<> loadUserLists(S &s, XtreamProfile p) { return s.loadUserLists(p); }
    static void toggleFavoriteMovie(S &s, const VodMovie &m) { s.toggleFavoriteMovie(m); }
    static void toggleWatchLaterMovie(S &s, const VodMovie &m) { s.toggleWatchLaterMovie(m); }
    static QCoro::Task<> persistUserLists(S &s) { return s.persistUserLists(); }
    // The keys come from the profile alone, so a test can work out where an entry is stored
    // without changing the active profile.
    static QString favoriteMoviesKey(const XtreamProfile &p) { return S::favoriteMoviesKey(p); }
    static QString watchLaterMoviesKey(const XtreamProfile &p) { return S::watchLaterMoviesKey(p); }

    // Derived lists.
    static QString validLiveCategoryId(S &s) { return s.validLiveCategoryId(); }
    // These lists come back by value: one already fetched does not follow later changes to the
    // fields, so call again after each change.
    static QList<LiveChannel> filteredLive(S &s) { return s.filteredLive(); }
    static QList<VodMovie> filteredMovies(S &s) { return s.filteredMovies(); }
    static QList<SeriesShow> filteredSeries(S &s) { return s.filteredSeries(); }
    static QList<LiveChannel> epgChannels(S &s) { return s.epgChannels(); }
    static QList<VodMovie> favoriteMovies(S &s) { return s.favoriteMovies(); }
    static QList<VodMovie> watchLaterMovies(S &s) { return s.watchLaterMovies(); }
    // List and mode are both arguments, so the order does not depend on what movieSort() holds.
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
    // Writing `class` here declares the type on the spot, so this header needs no include for it.
    // A test that uses the cache's members must include its definition.
    static class DerivedListCache &derivedLists(S &s) { return s.derivedLists(); }
};
