// The filtered, searched, sorted and limited lists the screens show, and their models.
#include "vorni_native_shell_state.h"

#include "derived_lists.h"
#include "shell_list_models.h"

using namespace derivedlists;

// An empty id stands for no restriction and gets the "all categories" label. Otherwise the first
// category with that id gives the name, and an id missing from the list still gets a readable
// text: "42" becomes "Categoria 42".
QString derivedlists::categoryName(const QList<XtreamCategory> &categories, const QString &id)
{
    if (id.isEmpty())
        return QStringLiteral("Tutte le categorie");
    for (const XtreamCategory &category : categories)
        if (category.id == id)
            return category.name;
    return QStringLiteral("Categoria ") + id;
}

// Gives the id back only when a category in the list carries it. Otherwise the result is empty,
// the same value categoryName() labels as all categories, so a selection whose category has gone
// does not stay in force.
QString derivedlists::validCategoryId(const QList<XtreamCategory> &categories, const QString &id)
{
    if (id.isEmpty())
        return QString();
    for (const XtreamCategory &category : categories)
        if (category.id == id)
            return id;
    return QString();
}

// Created at the first request, even from a const getter, and kept for later calls. The filtered
// lists below share this one object, each through its own member.
DerivedListCache &VorniNativeShellState::derivedLists() const
{
    if (!m_derivedLists)
        m_derivedLists = std::make_shared<DerivedListCache>();
    return *m_derivedLists;
}

QString VorniNativeShellState::validLiveCategoryId() const
{
    return validCategoryId(m_liveCategories, m_liveCategoryId);
}

// Live channels use the checked category id, so an unknown one falls back to the empty id instead
// of being passed on. The `false` stands where movies and series pass their A-Z choice: channels
// have no sort mode here.
QList<LiveChannel> VorniNativeShellState::filteredLive() const
{
    return derivedLists().live.filtered(m_liveChannels, validLiveCategoryId(),
                                        searchNeedle(m_searchQuery), false, kDisplayLimit);
}

QList<VodMovie> VorniNativeShellState::filteredMovies() const
{
    // The movie category is not checked against the categories: an unknown one shows nothing.
    return derivedLists().movies.filtered(m_movies, m_movieCategoryId, searchNeedle(m_searchQuery),
                                          isAz(m_movieSort), kDisplayLimit);
}

// As with the movies, the category id goes in unchecked, without the fallback that live channels
// have.
QList<SeriesShow> VorniNativeShellState::filteredSeries() const
{
    return derivedLists().series.filtered(m_series, m_seriesCategoryId, searchNeedle(m_searchQuery),
                                          isAz(m_seriesSort), kDisplayLimit);
}

QList<VodMovie> VorniNativeShellState::sortMovies(const QList<VodMovie> &movies,
                                                  const QString &mode)
{
    return sortByName(movies, mode);
}

QList<SeriesShow> VorniNativeShellState::sortSeries(const QList<SeriesShow> &series,
                                                    const QString &mode)
{
    return sortByName(series, mode);
}

// Follows the category chosen for live channels but passes neither the search text nor
// kDisplayLimit, so typing in the search field does not narrow the guide's channels.
QList<LiveChannel> VorniNativeShellState::epgChannels() const
{
    return derivedLists().epg.filtered(m_liveChannels, validLiveCategoryId());
}

// Works from the whole catalogue and the marked ids. The chosen category, search text, sort mode
// and display limit are not passed, so changing them leaves this list alone; the same holds for
// watchLaterMovies().
QList<VodMovie> VorniNativeShellState::favoriteMovies() const
{
    return derivedLists().favorites.filtered(m_movies, m_favoriteMovieIds.values());
}

QList<VodMovie> VorniNativeShellState::watchLaterMovies() const
{
    return derivedLists().watchLater.filtered(m_movies, m_watchLaterMovieIds.values());
}

QList<VodMovie> VorniNativeShellState::recentlyAddedMovies() const
{
    // Catalogue order, whatever the category, the search text and the sort.
    return m_movies.size() <= kDisplayLimit ? m_movies : m_movies.first(kDisplayLimit);
}

QString VorniNativeShellState::categoryName(const QList<XtreamCategory> &categories,
                                            const QString &id)
{
    return derivedlists::categoryName(categories, id);
}

QString VorniNativeShellState::liveCategoryName(const QString &id) const
{
    return categoryName(m_liveCategories, id);
}

// The id is stored as given and checked at each reading by validLiveCategoryId(). An id whose
// category is not loaded yet therefore takes effect once the category is in the list.
void VorniNativeShellState::changeLiveCategory(const QString &id)
{
    update([&] { m_liveCategoryId = id; });
}

void VorniNativeShellState::changeMovieCategory(const QString &id)
{
    update([&] { m_movieCategoryId = id; });
}

void VorniNativeShellState::changeMovieSort(const QString &mode)
{
    update([&] { m_movieSort = mode; });
}

void VorniNativeShellState::changeSeriesCategory(const QString &id)
{
    update([&] { m_seriesCategoryId = id; });
}

void VorniNativeShellState::changeSeriesSort(const QString &mode)
{
    update([&] { m_seriesSort = mode; });
}

QString VorniNativeShellState::movieCategoryName(const QString &id) const
{
    return categoryName(m_movieCategories, id);
}

QString VorniNativeShellState::seriesCategoryName(const QString &id) const
{
    return categoryName(m_seriesCategories, id);
}

// Builds the models at the first request, so a shell whose lists nobody asks for never pays for
// them. The const_cast is needed because the models take the shell as their QObject parent, which
// also deletes them.
ShellListModels *VorniNativeShellState::listModels() const
{
    if (!m_listModels) {
        auto *self = const_cast<VorniNativeShellState *>(this);
        m_listModels = new ShellListModels(self);
        connect(self, &VorniNativeShellState::changed, m_listModels, &ShellListModels::refresh);
        // Fills the models at once: the connection above reacts only to later changes, and the
        // first caller would otherwise get empty lists.
        m_listModels->refresh();
    }
    return m_listModels;
}

// This getter and those below return the address of a member of ShellListModels. The pointers stay
// the same for the shell's whole life and must not be deleted by the caller.
RecordListModel *VorniNativeShellState::profilesModel() const
{
    return &listModels()->profiles;
}
RecordListModel *VorniNativeShellState::liveCategoriesModel() const
{
    return &listModels()->liveCategories;
}
RecordListModel *VorniNativeShellState::movieCategoriesModel() const
{
    return &listModels()->movieCategories;
}
RecordListModel *VorniNativeShellState::seriesCategoriesModel() const
{
    return &listModels()->seriesCategories;
}
RecordListModel *VorniNativeShellState::filteredLiveModel() const
{
    return &listModels()->filteredLive;
}
RecordListModel *VorniNativeShellState::filteredMoviesModel() const
{
    return &listModels()->filteredMovies;
}
RecordListModel *VorniNativeShellState::filteredSeriesModel() const
{
    return &listModels()->filteredSeries;
}
RecordListModel *VorniNativeShellState::epgChannelsModel() const
{
    return &listModels()->epgChannels;
}
RecordListModel *VorniNativeShellState::favoriteMoviesModel() const
{
    return &listModels()->favoriteMovies;
}
RecordListModel *VorniNativeShellState::watchLaterMoviesModel() const
{
    return &listModels()->watchLaterMovies;
}
RecordListModel *VorniNativeShellState::recentlyAddedMoviesModel() const
{
    return &listModels()->recentlyAddedMovies;
}
RecordListModel *VorniNativeShellState::episodesModel() const
{
    return &listModels()->episodes;
}

// filteredMovies and filteredSeries are left out of the loop because refresh() decides for them
// each time whether rows may move.
ShellListModels::ShellListModels(VorniNativeShellState *shell) : QObject(shell), m_shell(shell)
{
    // The poster grids keep the cards of the rows that stay; the other lists are cheap to build.
    for (MovieListModel *model : {&favoriteMovies, &watchLaterMovies, &recentlyAddedMovies})
        model->setMovesRows(true);
}

// Runs at every `changed` signal and hands each model its current list, whichever part of the
// state changed. A new model must be filled here, or it stays empty.
void ShellListModels::refresh()
{
    const VorniNativeShellState &shell = *m_shell;
    profiles.setItems(shell.m_profiles);
    profiles.setActiveId(shell.activeProfileId());
    liveCategories.setItems(shell.m_liveCategories);
    movieCategories.setItems(shell.m_movieCategories);
    seriesCategories.setItems(shell.m_seriesCategories);
    filteredLive.setItems(shell.filteredLive());
    // Another search character keeps the grid's cards that stay; another category or sort
    // builds the grid anew, which costs less than keeping cards the new list mostly drops.
    const QString seriesChoice = shell.m_seriesCategoryId + u'\n' + shell.m_seriesSort;
    // The comparison needs the choice of the previous refresh, so it comes before m_seriesChoice
    // is overwritten, and the mode is set before setItems() applies the new list.
    filteredSeries.setMovesRows(seriesChoice == m_seriesChoice);
    m_seriesChoice = seriesChoice;
    filteredSeries.setItems(shell.filteredSeries());
    epgChannels.setItems(shell.epgChannels());
    const QList<qint64> &favorites = shell.m_favoriteMovieIds.values();
    const QList<qint64> &watchLater = shell.m_watchLaterMovieIds.values();
    // The marks go in before the movie lists are set below, so the new items meet the current
    // favourites and watch-later ids.
    for (MovieListModel *model :
         {&filteredMovies, &favoriteMovies, &watchLaterMovies, &recentlyAddedMovies})
        model->setMarks(favorites, watchLater);
    // The line break keeps id and sort mode apart: "1" with "2x" and "12" with "x" would otherwise
    // give the same text and hide a change.
    const QString movieChoice = shell.m_movieCategoryId + u'\n' + shell.m_movieSort;
    filteredMovies.setMovesRows(movieChoice == m_movieChoice);
    m_movieChoice = movieChoice;
    filteredMovies.setItems(shell.filteredMovies());
    favoriteMovies.setItems(shell.favoriteMovies());
    watchLaterMovies.setItems(shell.watchLaterMovies());
    recentlyAddedMovies.setItems(shell.recentlyAddedMovies());
    episodes.setItems(shell.m_episodes);
}
