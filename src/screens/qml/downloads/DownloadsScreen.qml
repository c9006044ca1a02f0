import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The downloads section: the tasks of this run with their state, and the watch-later movies
// as a grid of candidates to download. The remote's selection moves over the grid only.
PageScaffold {
    id: screen
    objectName: "downloadsScreen"
    title: "Download"
    caption: "Offline"

    // -1: nothing selected by the remote.
    property int selectedIndex: -1

    readonly property var tasks: Shell.downloadsModel
    readonly property var movies: Shell.watchLaterMoviesModel
    readonly property int taskCount: tasks ? tasks.count : 0
    readonly property int movieCount: movies ? movies.count : 0
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth,
                                                                Window.window ? Window.window.height : height)
    readonly property var gridMetrics: ScreenRules.catalogGridMetrics(compact)
    readonly property int margin: gridMetrics.margin
    contentSideMargin: margin
    // The grid rule of the movie grids, on the column's width.
    readonly property int columns: ScreenRules.catalogGridColumns(column.width, compact)
    readonly property real cardWidth: Math.max(1, (column.width - (columns - 1) * gridMetrics.columnGap)
                                                  / columns)

    function openMovie(movie) { Shell.requestOpenMovie(movie.id) }
    function toggleFavorite(movie) { Shell.toggleFavoriteMovieById(movie.id) }
    function toggleWatchLater(movie) { Shell.toggleWatchLaterMovieById(movie.id) }
    function download(movie) { Shell.requestDownloadMovie(movie.id) }

    // Keyboard focus on a card follows the remote's card, as in the other poster grids.
    CardFocusFollower {
        id: focusFollower
        view: readyGrid
        selectedIndex: screen.selectedIndex
        cardAt: index => readyCards.itemAt(index)
    }
    onSelectedIndexChanged: Qt.callLater(focusFollower.follow)

    Flickable {
        id: scroller
        objectName: "downloadsScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * screen.margin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

        Column {
            id: column
            x: screen.margin
            y: screen.margin
            width: scroller.width - 2 * screen.margin

            SettingsBand {
                objectName: "tasksBand"
                title: "Download offline"
                width: column.width

                Column {
                    id: taskList
                    width: parent.width
                    spacing: 10

                    InlineNotice {
                        objectName: "noTasksNotice"
                        width: parent.width
                        visible: screen.taskCount === 0
                        message: "Nessun download ancora avviato. Usa il pulsante Download su un film o da questa pagina."
                    }
                    Repeater {
                        model: screen.tasks
                        DownloadTaskTile {
                            required property int index
                            required property var movieId
                            required name
                            required streamIcon
                            required status
                            required statusText
                            required progress
                            required indeterminate
                            required canOpen
                            objectName: "downloadTask" + index
                            width: taskList.width
                            onOpen: Shell.requestOpenDownload(movieId)
                            onOpenFolder: Shell.requestOpenDownloadFolder(movieId)
                        }
                    }
                }
            }

            Item { width: 1; height: 22 }
            Text {
                objectName: "readyHeading"
                width: column.width
                text: "Pronti da scaricare"
                color: Theme.lightText
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Item { width: 1; height: 14 }

            // Sized to its cards; the page scrolls, not the grid.
            Grid {
                id: readyGrid
                objectName: "readyGrid"
                width: column.width
                visible: screen.movieCount > 0
                columns: screen.columns
                rowSpacing: screen.gridMetrics.rowGap
                columnSpacing: screen.gridMetrics.columnGap

                Repeater {
                    id: readyCards
                    model: screen.movies
                    MoviePosterCard {
                        required property int index
                        objectName: "readyCard" + index
                        width: screen.cardWidth
                        height: screen.gridMetrics.movieCardHeight
                        selected: index === screen.selectedIndex
                        openAction: screen.openMovie
                        favoriteAction: screen.toggleFavorite
                        watchLaterAction: screen.toggleWatchLater
                        downloadAction: screen.download
                    }
                }
            }

            EmptyState {
                objectName: "noMoviesState"
                width: column.width
                visible: screen.movieCount === 0
                message: "Aggiungi film a Da vedere per prepararli al download."
                icon: "download"
            }
        }
    }
}
