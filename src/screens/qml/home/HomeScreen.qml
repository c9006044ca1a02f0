import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The start page: the three hub tiles with the catalogue's counts, the loading band while the
// catalogue loads, the quick actions, and the strips of favourite, watch-later and recently
// added movies. The remote selects the tiles (0 to 2) and the chips (3 to 7); keyboard focus on
// a tile follows the remote, so OK on the focused tile and OK through the shell run the same
// item.
PageScaffold {
    id: screen
    objectName: "homeScreen"

    // The remote's item; -1 while the remote is in the menu.
    property int selectedIndex: -1

    property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: HomeRules.isCompactLayout(windowWidth, windowHeight)
    readonly property var metrics: HomeRules.metrics(compact)
    readonly property var strips: HomeRules.movieStrips()
    readonly property alias page: page

    contentSideMargin: metrics.sideMargin
    title: ScreenRules.screenTitle(ScreenRules.Home)
    caption: ScreenRules.screenCaption(ScreenRules.Home)

    function chooseSection(section) { Shell.requestChangeSection(section) }
    function openMovie(movie) { Shell.requestOpenMovie(movie.id) }

    // While keyboard focus is on one of the remote's items, it moves with the remote: to the
    // tile, or for a chip (which takes no keys) to a holder that lets every key through.
    function followWithFocus() {
        const window = screen.Window.window
        const focused = window ? window.activeFocusItem : null
        if (!focused || selectedIndex < 0)
            return
        let inside = false
        for (let p = focused; p; p = p.parent) {
            if (p === hero || p === quickActions || p === focusHolder) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const tile = hero.tileAt(selectedIndex)
        if (tile)
            tile.focusItem.forceActiveFocus(Qt.OtherFocusReason)
        else
            focusHolder.forceActiveFocus(Qt.OtherFocusReason)
    }
    onSelectedIndexChanged: Qt.callLater(followWithFocus)

    Item {
        id: focusHolder
        objectName: "homeFocusHolder"
    }

    FirstRowsModel {
        id: favoriteHead
        source: Shell.favoriteMoviesModel
        limit: HomeRules.stripLength()
    }
    FirstRowsModel {
        id: watchLaterHead
        source: Shell.watchLaterMoviesModel
        limit: HomeRules.stripLength()
    }
    FirstRowsModel {
        id: recentHead
        source: Shell.recentlyAddedMoviesModel
        limit: HomeRules.stripLength()
    }

    Flickable {
        id: page
        objectName: "homePage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + screen.metrics.sideMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: column
            x: screen.metrics.sideMargin
            y: 8
            width: page.width - 2 * screen.metrics.sideMargin

            HomeHeroGrid {
                id: hero
                objectName: "heroGrid"
                width: parent.width
                height: implicitHeight
                compact: screen.compact
                selectedIndex: screen.selectedIndex
                liveCount: Shell.liveChannelCount
                movieCount: Shell.movieCount
                seriesCount: Shell.seriesCount
                onSectionChosen: section => screen.chooseSection(section)
            }

            Item {
                width: 1
                height: screen.metrics.loadingGap
                visible: Shell.loadingCatalog
            }
            LoadingBand {
                objectName: "homeLoading"
                width: parent.width
                visible: Shell.loadingCatalog
                message: Shell.status
            }

            Item { width: 1; height: screen.metrics.quickGap }
            HomeQuickActions {
                id: quickActions
                objectName: "quickActions"
                width: parent.width
                height: implicitHeight
                compact: screen.compact
                selectedIndex: HomeRules.quickActionIndex(screen.selectedIndex)
                favoriteCount: Shell.favoriteMovieCount
                watchLaterCount: Shell.watchLaterMovieCount
                onSectionChosen: section => screen.chooseSection(section)
            }

            Repeater {
                model: screen.strips
                Column {
                    required property var modelData
                    required property int index
                    width: column.width
                    Item { width: 1; height: screen.metrics.stripSectionGap }
                    HomeMovieStrip {
                        objectName: "movieStrip" + index
                        width: parent.width
                        compact: screen.compact
                        title: modelData.title
                        emptyText: modelData.emptyText
                        movies: modelData.list === "favorites" ? favoriteHead
                              : modelData.list === "watchLater" ? watchLaterHead : recentHead
                        openAction: screen.openMovie
                    }
                }
            }
        }
    }

    ScrollTrack {
        flickable: page
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
    }
}
