import QtQuick
import Vorni.Shell
import Vorni.Screens

// The screen of the current section. Screens that are not built yet show their page frame.
Loader {
    id: content
    // -1 while the remote is in the menu.
    property int selectedIndex: -1

    readonly property int screen: ScreenRules.sectionScreen(Shell.section, Shell.searchQuery,
                                                            Shell.movieDetailOpen,
                                                            Shell.seriesDetailOpen)

    readonly property bool movieGrid: screen === ScreenRules.Movies || screen === ScreenRules.Favorites
                                      || screen === ScreenRules.WatchLater
                                      || screen === ScreenRules.RecentlyAdded

    sourceComponent: screen === ScreenRules.Home ? homeScreen
                   : screen === ScreenRules.SearchResults ? searchResultsScreen
                   : screen === ScreenRules.Settings ? settingsScreen
                   : screen === ScreenRules.Live ? liveScreen
                   : movieGrid ? moviesScreen
                   : screen === ScreenRules.MovieDetail ? movieDetailScreen
                   : screen === ScreenRules.Series ? seriesScreen
                   : screen === ScreenRules.SeriesDetail ? seriesDetailScreen
                   : screen === ScreenRules.Downloads ? downloadsScreen
                   : screen === ScreenRules.Epg ? epgScreen
                   : placeholderScreen

    Component {
        id: homeScreen
        HomeScreen {
            selectedIndex: content.selectedIndex
        }
    }
    // The results take no remote index: their rows work with keyboard focus and OK.
    Component {
        id: searchResultsScreen
        SearchResultsScreen {}
    }
    Component {
        id: settingsScreen
        SettingsScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: liveScreen
        LiveScreen {
            selectedIndex: content.selectedIndex
        }
    }
    // One grid for the four movie sections: switching between them keeps the screen and
    // swaps its list.
    Component {
        id: moviesScreen
        MoviesScreen {
            screenKind: content.screen
            selectedIndex: content.selectedIndex
            downloadAction: movie => Shell.requestDownloadMovie(movie.id)
        }
    }
    Component {
        id: movieDetailScreen
        MovieDetailScreen {
            selectedIndex: content.selectedIndex
            downloadAction: movie => Shell.requestDownloadMovie(movie.id)
        }
    }
    Component {
        id: seriesScreen
        SeriesScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: seriesDetailScreen
        SeriesDetailScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: downloadsScreen
        DownloadsScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: epgScreen
        EpgScreen {
            selectedIndex: content.selectedIndex
        }
    }
    Component {
        id: placeholderScreen
        PageScaffold {
            objectName: "placeholderScreen"
            title: ScreenRules.screenTitle(content.screen)
            caption: ScreenRules.screenCaption(content.screen)
        }
    }
}
