import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// A poster grid of movies for four sections: the catalogue ("Film", with the category and sort
// toolbar and the catalogue's size in the caption) and the lists "Preferiti", "Da vedere" and
// "Aggiunti di recente" (no toolbar, no category line on the cards). Only the cards in view are
// built.
PageScaffold {
    id: screen
    objectName: "moviesScreen"

    // The section's screen: ScreenRules.Movies, Favorites, WatchLater or RecentlyAdded.
    property int screenKind: ScreenRules.Movies
    // The remote's card; -1 while the remote is in the menu.
    property int selectedIndex: -1
    // Download, when given (a function taking the movie), adds its button to every card.
    property var downloadAction: null

    readonly property bool catalogue: screenKind === ScreenRules.Movies
    readonly property var movies: screenKind === ScreenRules.Favorites ? Shell.favoriteMoviesModel
                                : screenKind === ScreenRules.WatchLater ? Shell.watchLaterMoviesModel
                                : screenKind === ScreenRules.RecentlyAdded ? Shell.recentlyAddedMoviesModel
                                : Shell.filteredMoviesModel
    readonly property int movieCount: movies ? movies.count : 0

    // The grid follows the compact rule on the window's size, as the remote's step does.
    // The compact rule reads the window, not the screen.
    property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth, windowHeight)
    readonly property var metrics: ScreenRules.catalogGridMetrics(compact)
    readonly property int columns: ScreenRules.catalogGridColumns(width - 2 * metrics.margin, compact)
    // The grid built now, for tests and the window's checks.
    readonly property alias grid: grid

    title: ScreenRules.screenTitle(screenKind)
    caption: ScreenRules.catalogCaption(movieCount, catalogue ? Shell.movieCount : -1)

    function openMovie(movie) { Shell.requestOpenMovie(movie.id) }
    function toggleFavorite(movie) { Shell.toggleFavoriteMovieById(movie.id) }
    function toggleWatchLater(movie) { Shell.toggleWatchLaterMovieById(movie.id) }

    Loader {
        id: toolbar
        width: parent.width
        active: screen.catalogue
        visible: active
        height: active && item ? item.implicitHeight : 0
        sourceComponent: CatalogToolbar {
            objectName: "moviesToolbar"
            categories: Shell.movieCategoriesModel.rows
            selectedCategoryId: Shell.movieCategoryId
            categoryLabel: function (id) { return Shell.movieCategoryName(id) }
            sortMode: Shell.movieSort
            sortable: true
            onCategoryChosen: id => Shell.changeMovieCategory(id)
            onSortChosen: mode => Shell.changeMovieSort(mode)
        }
    }

    PosterGrid {
        id: grid
        objectName: "movieGrid"
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: screen.movies
        columns: screen.columns
        metrics: screen.metrics
        cardHeight: screen.metrics.movieCardHeight
        selectedIndex: screen.selectedIndex
        listKey: screen.catalogue ? [Shell.searchQuery, Shell.movieCategoryId, Shell.movieSort].join("\n")
                                  : screen.screenKind
        visible: screen.movieCount > 0
        delegate: MoviePosterCard {
            required property int index
            required property string categoryId
            reveals: false
            objectName: "movieCard" + index
            width: (GridView.view as PosterGrid).cardWidth
            height: (GridView.view as PosterGrid).cardHeight
            categoryLabel: screen.catalogue ? Shell.movieCategoryName(categoryId) : undefined
            selected: index === screen.selectedIndex
            openAction: screen.openMovie
            favoriteAction: screen.toggleFavorite
            watchLaterAction: screen.toggleWatchLater
            downloadAction: screen.downloadAction
        }
    }

    EmptyState {
        objectName: "moviesEmpty"
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: screen.movieCount === 0
        message: "Nessun titolo da mostrare."
        icon: "inbox"
    }
}
