import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The live section. Wide: the category select and the channels on the left, the player and the
// selected channel's programmes on the right; a row tap plays. Compact: no player card; the
// selected channel with "Apri player" and its programme rail sit above the channels, a row tap
// only selects the channel and loads its guide, and playing shows the player alone.
PageScaffold {
    id: screen
    objectName: "liveScreen"
    title: "Live TV"
    caption: ScreenRules.liveScreenCaption(channels.count, Shell.liveChannelCount)

    // The remote's row; -1 while the remote is in the menu.
    property int selectedIndex: -1
    // The layout follows the space the screen is given, as the content area lays it out.
    readonly property bool compact: Shell.useCompactAdaptiveConstraints(width, height)

    readonly property var channels: Shell.filteredLiveModel
    readonly property var selectedChannel: Shell.selectedChannel

    // The category model keeps its identity while its rows change; its row list follows them.
    readonly property var categories: Shell.liveCategoriesModel.rows

    function categoryLabel(categoryId) {
        return categoryId ? Shell.liveCategoryName(categoryId) : ""
    }
    // The compact layout has no player card: what starts playing from it shows in the player
    // focus mode, the player alone, where the picture is. The shell's rule, on this layout.
    function playChannel(channel) {
        Shell.showPlayerWhenScreenCompact(screen.compact)
        Shell.requestPlayLive(channel.id)
    }
    function playProgramme(channel, programme) {
        if (!channel)
            return
        Shell.showPlayerWhenScreenCompact(screen.compact)
        Shell.requestPlayProgramme(channel.id, programme)
    }

    Loader {
        objectName: "liveLayout"
        anchors.fill: parent
        sourceComponent: screen.compact ? compactLayout : wideLayout
    }

    Component {
        id: toolbarComponent
        CatalogToolbar {
            objectName: "liveToolbar"
            categories: screen.categories
            selectedCategoryId: Shell.liveCategoryId
            categoryLabel: function (id) { return Shell.liveCategoryName(id) }
            onCategoryChosen: id => Shell.changeLiveCategory(id)
        }
    }

    // One channel row. Its list sets how far the rows stand in from its sides (`rowInset`).
    Component {
        id: channelRowComponent
        ChannelTile {
            required property int index
            required property string categoryId
            objectName: "channelTile" + index
            readonly property real inset: (ListView.view as PageList)?.rowInset ?? 0
            x: inset
            width: ListView.view ? ListView.view.width - 2 * inset : implicitWidth
            categoryLabel: screen.categoryLabel(categoryId)
            selected: screen.selectedIndex === index
            onTapped: channel => screen.compact ? Shell.requestSelectLiveChannel(channel.id)
                                                : screen.playChannel(channel)
            onPlayRequested: channel => screen.playChannel(channel)
        }
    }

    Component {
        id: emptyChannelsComponent
        EmptyState {
            objectName: "channelsEmpty"
            message: "Nessun canale caricato."
            icon: "inbox"
        }
    }

    Component {
        id: wideLayout
        Item {
            objectName: "wideLayout"

            Item {
                id: channelColumn
                width: 390
                height: parent.height

                Loader {
                    id: wideToolbar
                    width: parent.width
                    sourceComponent: toolbarComponent
                }
                Item {
                    anchors.top: wideToolbar.bottom
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.bottomMargin: 20

                    ListView {
                        id: channelList
                        objectName: "channelList"
                        readonly property real rowInset: 0
                        anchors.fill: parent
                        visible: count > 0
                        model: screen.channels
                        spacing: 8
                        clip: true
                        currentIndex: -1
                        // The arrows move the remote's row in the shell, not a list of its own.
                        keyNavigationEnabled: false
                        boundsBehavior: Flickable.StopAtBounds
                        delegate: channelRowComponent
                        Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}
                    }
                    Loader {
                        anchors.fill: parent
                        active: channelList.count === 0
                        sourceComponent: emptyChannelsComponent
                    }
                }
            }

            Rectangle {
                id: divider
                anchors.left: channelColumn.right
                width: 1
                height: parent.height
                color: Theme.line
            }

            Item {
                id: playerColumn
                anchors.left: divider.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 20
                anchors.topMargin: 8
                readonly property real share: (height - 14) / 8

                ShellPlayerCard {
                    id: card
                    objectName: "livePlayerCard"
                    width: parent.width
                    height: playerColumn.share * 5
                }

                EpgProgrammeList {
                    objectName: "programmeListView"
                    anchors.top: card.bottom
                    anchors.topMargin: 14
                    width: parent.width
                    height: playerColumn.share * 3
                    programmes: Shell.channelProgrammes
                    loading: Shell.loadingChannelGuide
                    emptyText: "Seleziona un canale per vedere la guida."
                    channel: screen.selectedChannel
                    onProgrammeChosen: (channel, programme) => screen.playProgramme(channel, programme)
                }
            }
        }
    }

    Component {
        id: compactLayout
        // One page that scrolls whole: the toolbar, the category chips and the selected
        // channel's panel are the header of the channel list, so the rows never shrink to a
        // strip of their own under a tall panel on a short window.
        PageList {
            id: page
            objectName: "channelList"
            // The rows sit in a bordered panel, 16 in from the page and 8 inside the border.
            rowInset: 24
            readonly property real rowHeight: 72
            model: screen.channels
            delegate: channelRowComponent

            header: Column {
                width: page.width

                Loader {
                    width: parent.width
                    sourceComponent: toolbarComponent
                }
                QuickCategoryStrip {
                    objectName: "liveCategoryStrip"
                    width: parent.width
                    categories: screen.categories
                    selectedCategoryId: Shell.liveCategoryId
                    onCategorySelected: id => Shell.changeLiveCategory(id)
                }
                Loader {
                    x: 16
                    width: parent.width - 32
                    sourceComponent: selectedPanelComponent
                }
                // 8 between the panels, and the channel panel's own 8 inside its border.
                Item { width: 1; height: 16 }
            }

            footer: Item {
                width: page.width
                // The panel's inner margin and the page's own at the end; with no channels the
                // notice takes the rest of the page.
                height: page.count > 0 ? 24
                                       : Math.max(160, page.height - (page.headerItem ? page.headerItem.height : 0))
                Loader {
                    anchors.fill: parent
                    active: page.count === 0
                    sourceComponent: emptyChannelsComponent
                }
            }

            Rectangle {
                objectName: "channelPanel"
                parent: page.contentItem
                z: -1
                visible: page.count > 0
                x: 16
                y: (page.headerItem ? page.headerItem.y + page.headerItem.height : 0) - 8
                width: page.width - 32
                height: page.count * (page.rowHeight + page.spacing) - page.spacing + 16
                radius: 18
                color: "transparent"
                border.width: 1
                border.color: Theme.line
            }
        }
    }

    // Compact: the notice until a channel is selected, then its card with "Apri player" and
    // its programme rail.
    Component {
        id: selectedPanelComponent
        Item {
            id: selectedPanel
            height: screen.selectedChannel ? channelCard.height : notice.implicitHeight

            InlineNotice {
                id: notice
                objectName: "selectChannelNotice"
                visible: !screen.selectedChannel
                width: parent.width
                message: "Tocca un canale per aprire il player in orizzontale e vedere qui la guida estesa."
            }

            Rectangle {
                id: channelCard
                objectName: "selectedChannelCard"
                visible: !!screen.selectedChannel
                width: parent.width
                height: cardColumn.implicitHeight + 32
                radius: 18
                color: Theme.surface
                border.width: 1
                border.color: Theme.line

                Column {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10

                    Column {
                        width: parent.width
                        spacing: 2
                        Text {
                            objectName: "selectedChannelName"
                            width: parent.width
                            text: screen.selectedChannel ? screen.selectedChannel.name : ""
                            color: Theme.lightText
                            font.family: Theme.fontFamily
                            font.pixelSize: 20
                            font.weight: Font.Black
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                        }
                        Text {
                            objectName: "selectedChannelCategory"
                            width: parent.width
                            text: screen.selectedChannel
                                  ? Shell.liveCategoryName(screen.selectedChannel.categoryId) : ""
                            color: Theme.secondaryText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }

                    FilledButton {
                        id: openPlayer
                        objectName: "openPlayerButton"
                        width: parent.width
                        height: 48
                        text: "Apri player"
                        iconName: "play"
                        iconSize: 22
                        spacing: 8
                        onClicked: {
                            if (screen.selectedChannel)
                                screen.playChannel(screen.selectedChannel)
                        }
                    }

                    CompactEpgRail {
                        objectName: "programmeRailView"
                        width: parent.width
                        height: 112
                        programmes: Shell.channelProgrammes
                        loading: Shell.loadingChannelGuide
                        channel: screen.selectedChannel
                        onProgrammeChosen: (channel, programme) => screen.playProgramme(channel, programme)
                    }
                }
            }
        }
    }
}
