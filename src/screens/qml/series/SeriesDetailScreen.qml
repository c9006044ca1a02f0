import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The open series: "Serie" back to the grid and the episodes of all seasons in one list, beside
// the player card (wide), or under the plot on one scrolling page (compact, no player card:
// playing shows the player alone).
PageScaffold {
    id: screen
    objectName: "seriesDetailScreen"

    // {id, name, cover, rating, categoryId, year}
    readonly property var series: Shell.selectedSeries || ({})
    readonly property var episodes: Shell.episodesModel
    readonly property int episodeCount: episodes ? episodes.count : 0
    // The remote's item: 0 "Serie" (back to the grid), then the episodes; -1 none.
    property int selectedIndex: -1

    // The compact rule reads the window, not the screen.
    property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth, windowHeight)

    title: series.name || ""
    caption: episodeCount + " episodi"

    // The compact layout has no player card: the player shows alone (the shell's rule).
    function playEpisode(row) {
        Shell.showPlayerWhenScreenCompact(screen.compact)
        Shell.requestPlayEpisode(row)
    }

    Loader {
        objectName: "detailLayout"
        anchors.fill: parent
        sourceComponent: screen.compact ? compactLayout : wideLayout
    }

    Component {
        id: headRow
        Row {
            spacing: 12
            OutlinedButton {
                objectName: "backButton"
                text: "Serie"
                iconName: "arrowBack"
                outlineWidth: screen.selectedIndex === 0 ? 2 : 1
                outlineColor: screen.selectedIndex === 0 ? Theme.accent : Theme.line
                onClicked: Shell.requestCloseSeriesDetail()
            }
            ProgressRing {
                objectName: "loadingRing"
                visible: Shell.loadingSeries
                size: 18
                stroke: 2
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Component {
        id: episodeRow
        EpisodeTile {
            required property int index
            objectName: "episodeTile" + index
            readonly property real inset: (ListView.view as PageList)?.rowInset ?? 0
            x: inset
            width: ListView.view ? ListView.view.width - 2 * inset : implicitWidth
            selected: index === screen.selectedIndex - 1
            onPlayRequested: screen.playEpisode(index)
        }
    }

    Component {
        id: emptyEpisodes
        EmptyState {
            objectName: "episodesEmpty"
            message: "Nessun episodio caricato."
            icon: "inbox"
        }
    }

    Component {
        id: wideLayout
        Item {
            objectName: "wideLayout"

            Item {
                id: episodeColumn
                width: 430
                height: parent.height

                Loader {
                    id: wideHead
                    x: 20
                    y: 8
                    sourceComponent: headRow
                }
                Item {
                    anchors.top: wideHead.bottom
                    anchors.topMargin: 14
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20

                    ListView {
                        id: episodeList
                        objectName: "episodeList"
                        readonly property real rowInset: 0
                        anchors.fill: parent
                        visible: count > 0
                        model: screen.episodes
                        spacing: 8
                        clip: true
                        currentIndex: -1
                        // The arrows move the remote's row in the shell, not a list of its own.
                        keyNavigationEnabled: false
                        boundsBehavior: Flickable.StopAtBounds
                        delegate: episodeRow
                        Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}
                        RevealSelectedRow {
                            list: episodeList
                            row: screen.selectedIndex - 1
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: screen.episodeCount === 0
                        sourceComponent: emptyEpisodes
                    }
                }
            }

            Rectangle {
                id: divider
                objectName: "divider"
                anchors.left: episodeColumn.right
                width: 1
                height: parent.height
                color: Theme.line
            }

            ShellPlayerCard {
                objectName: "seriesPlayerCard"
                anchors.left: divider.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 24
            }
        }
    }

    Component {
        id: compactLayout
        // One page that scrolls whole: the head row and the plot are the header of the episode
        // list, which is laid out at its full length under them.
        PageList {
            id: page
            objectName: "episodeList"
            rowInset: 16
            model: screen.episodes
            delegate: episodeRow
            RevealSelectedRow {
                list: page
                row: screen.selectedIndex - 1
            }

            header: Column {
                width: page.width
                Item { width: 1; height: 8 }
                Loader {
                    x: 16
                    sourceComponent: headRow
                }
                Item { width: 1; height: 14 }
                Rectangle {
                    objectName: "plotBox"
                    x: 16
                    width: parent.width - 32
                    height: plotText.implicitHeight + 32
                    radius: 18
                    color: Theme.fieldFill
                    border.width: 1
                    border.color: Theme.line
                    Text {
                        id: plotText
                        objectName: "plotText"
                        x: 16
                        y: 16
                        width: parent.width - 32
                        readonly property string plot: Shell.seriesPlot.trim()
                        text: plot.length > 0 ? plot : "Nessuna descrizione disponibile dal provider."
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.bold: true
                        lineHeight: 1.45
                        wrapMode: Text.Wrap
                    }
                }
                Item { width: 1; height: 14 }
            }

            footer: Item {
                width: page.width
                // The page's own margin at the end; with no episodes the empty state takes the
                // rest of the page.
                height: page.count > 0 ? 20
                                       : Math.max(160, page.height - (page.headerItem ? page.headerItem.height : 0))
                Loader {
                    anchors.fill: parent
                    active: page.count === 0
                    sourceComponent: emptyEpisodes
                }
            }
        }
    }
}
