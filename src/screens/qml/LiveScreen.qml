import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens
import Vorni.Playback

// The live section. Wide: the category select and the channels on the left, the player and the
// selected channel's programmes on the right; a row tap plays. Compact: no player; the
// selected channel with "Apri player" and its programme rail sit above the channels, and a row
// tap only selects the channel and loads its guide.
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
    function playProgramme(channel, programme) {
        if (channel)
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

    // The channel rows, or the empty notice in their place.
    Component {
        id: channelListComponent
        Item {
            ListView {
                id: channelList
                objectName: "channelList"
                anchors.fill: parent
                visible: count > 0
                model: screen.channels
                spacing: 8
                clip: true
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

                delegate: ChannelTile {
                    required property int index
                    required property var model
                    objectName: "channelTile" + index
                    width: ListView.view.width
                    channel: ({id: model.id, name: model.name, streamIcon: model.streamIcon,
                               categoryId: model.categoryId, epgChannelId: model.epgChannelId,
                               catchup: model.catchup, archiveDays: model.archiveDays})
                    categoryLabel: screen.categoryLabel(model.categoryId)
                    selected: screen.selectedIndex === index
                    onTapped: channel => screen.compact ? Shell.requestSelectLiveChannel(channel.id)
                                                        : Shell.requestPlayLive(channel.id)
                    onPlayRequested: channel => Shell.requestPlayLive(channel.id)
                }
            }
            EmptyState {
                objectName: "channelsEmpty"
                anchors.fill: parent
                visible: channelList.count === 0
                message: "Nessun canale caricato."
                icon: "inbox"
            }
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
                Loader {
                    anchors.top: wideToolbar.bottom
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.bottomMargin: 20
                    sourceComponent: channelListComponent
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

                PlayerCard {
                    id: card
                    objectName: "livePlayerCard"
                    width: parent.width
                    height: playerColumn.share * 5
                    title: Shell.nowPlayingTitle
                    // One picture at a time: in focus mode the window's own card shows it.
                    videoController: Shell.playerFocusMode ? null : Shell.videoController
                    player: Shell.player
                    playbackRate: Shell.playbackRate
                    trackLabel: track => Shell.trackLabel(track)
                    onAudioTrackSelected: track => Shell.selectAudioTrack(track)
                    onSubtitleTrackSelected: track => Shell.selectSubtitleTrack(track)
                    onRateSelected: rate => Shell.setRate(rate)
                    onPictureInPictureRequested: Shell.showPictureInPictureUnavailable()
                    onToggleFocusRequested: {
                        if (typeof Shell.togglePlayerFocusMode === "function")
                            Shell.togglePlayerFocusMode()
                    }
                }

                EpgProgrammeList {
                    objectName: "programmeListView"
                    anchors.top: card.bottom
                    anchors.topMargin: 14
                    width: parent.width
                    height: playerColumn.share * 3
                    programmes: Shell.channelProgrammes
                    loading: Shell.loadingGuide
                    emptyText: "Seleziona un canale per vedere la guida."
                    channel: screen.selectedChannel
                    onProgrammeChosen: (channel, programme) => screen.playProgramme(channel, programme)
                }
            }
        }
    }

    Component {
        id: compactLayout
        // The channel list fills what the panels above leave; when that is less than a few
        // rows (a selected channel's card on a short window), the page scrolls instead.
        Flickable {
            id: compactPage
            objectName: "compactLayout"
            readonly property real minimumListHeight: 3 * 72 + 2 * 8 + 16
            readonly property real fixedHeight: compactToolbar.height + strip.height
                                                + selectedPanel.height + 8 + 16
            contentWidth: width
            contentHeight: Math.max(height, fixedHeight + minimumListHeight)
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

            Loader {
                id: compactToolbar
                width: parent.width
                sourceComponent: toolbarComponent
            }

            QuickCategoryStrip {
                id: strip
                objectName: "liveCategoryStrip"
                anchors.top: compactToolbar.bottom
                width: parent.width
                categories: screen.categories
                selectedCategoryId: Shell.liveCategoryId
                onCategorySelected: id => Shell.changeLiveCategory(id)
            }

            Item {
                id: selectedPanel
                anchors.top: strip.bottom
                x: 16
                width: parent.width - 32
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

                        Basic.Button {
                            id: openPlayer
                            objectName: "openPlayerButton"
                            width: parent.width
                            height: 48
                            focusPolicy: Qt.StrongFocus
                            hoverEnabled: true
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    Icon {
                                        name: "play"
                                        size: 22
                                        color: Theme.background
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        text: "Apri player"
                                        color: Theme.background
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 15
                                        font.bold: true
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                            background: Rectangle {
                                radius: 14
                                color: openPlayer.down ? Qt.darker(Theme.accent, 1.15)
                                     : openPlayer.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent
                            }
                            onClicked: {
                                if (screen.selectedChannel)
                                    Shell.requestPlayLive(screen.selectedChannel.id)
                            }
                        }

                        CompactEpgRail {
                            objectName: "programmeRailView"
                            width: parent.width
                            height: 112
                            programmes: Shell.channelProgrammes
                            loading: Shell.loadingGuide
                            channel: screen.selectedChannel
                            onProgrammeChosen: (channel, programme) => screen.playProgramme(channel, programme)
                        }
                    }
                }
            }

            Rectangle {
                objectName: "channelPanel"
                anchors.top: selectedPanel.bottom
                anchors.topMargin: 8
                x: 16
                width: parent.width - 32
                height: compactPage.contentHeight - compactPage.fixedHeight
                radius: 18
                color: "transparent"
                border.width: 1
                border.color: Theme.line

                Loader {
                    anchors.fill: parent
                    anchors.margins: 8
                    sourceComponent: channelListComponent
                }
            }
        }
    }
}
