import QtQuick
import Vorni.Theme
import Vorni.Playback

// The embedded player: a title bar, the picture, and controls that show while the pointer is
// over the card. In focus mode there is no title bar, and a key shows the controls too.
Item {
    id: card

    property string title
    property var videoController: null
    property var player: null
    property real playbackRate: 1.0
    property var trackLabel: function (track) { return "" }
    property bool focusMode: false
    // What shows outside the rounded corners: the colour behind the card.
    property color cornerColor: Theme.background

    signal audioTrackSelected(var track)
    signal subtitleTrackSelected(var track)
    signal rateSelected(real rate)
    signal toggleFocusRequested()
    signal pictureInPictureRequested()

    readonly property alias cardState: cardState
    readonly property alias timeline: timeline

    PlayerCardState {
        id: cardState
        focusMode: card.focusMode
        window: card.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        clip: true

        Rectangle {
            id: titleBar
            objectName: "titleBar"
            visible: !card.focusMode
            width: parent.width
            height: card.focusMode ? 0 : 54
            color: Theme.surface

            Text {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                verticalAlignment: Text.AlignVCenter
                text: card.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
                color: Theme.lightText
            }
        }

        Item {
            id: picture
            objectName: "pictureArea"
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Text {
                objectName: "noVideoText"
                anchors.centerIn: parent
                visible: !card.videoController
                text: "Player non inizializzato"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.secondaryText
            }

            // Where the picture is drawn: the whole area until a picture's size is known.
            readonly property rect videoRect: videoLoader.item
                                              ? (videoLoader.item as MpvVideo).pictureRect
                                              : Qt.rect(0, 0, width, height)

            Loader {
                id: videoLoader
                anchors.fill: parent
                active: !!card.videoController
                sourceComponent: MpvVideo {
                    objectName: "video"
                    controller: card.videoController
                }
            }

            // Taps anywhere on the card that no visible control takes.
            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: cardState.revealControls()
                onDoubleClicked: card.toggleFocusRequested()
            }

            PlayerTimelineControls {
                id: timeline
                objectName: "timeline"
                visible: !!card.player
                // Along the picture's bottom edge, not across the black bands around it.
                x: picture.videoRect.x
                width: picture.videoRect.width
                y: Math.max(0, picture.videoRect.y + picture.videoRect.height - height)
                opacity: cardState.overlayShown ? 1 : 0
                // A hidden overlay lets the pointer through to the picture.
                enabled: cardState.overlayShown
                player: card.player
                playbackRate: card.playbackRate
                trackLabel: card.trackLabel
                focusMode: card.focusMode
                onAudioTrackSelected: track => card.audioTrackSelected(track)
                onSubtitleTrackSelected: track => card.subtitleTrackSelected(track)
                onRateSelected: rate => card.rateSelected(rate)
                onToggleFocusRequested: card.toggleFocusRequested()
                onPictureInPictureRequested: card.pictureInPictureRequested()

                Behavior on opacity {
                    NumberAnimation { duration: 160 }
                }
            }
        }
    }

    // Rounds the corners by covering what lies outside a radius of 18.
    CornerMask {
        id: corners
        anchors.fill: parent
        color: card.cornerColor
        radius: 18
    }

    HoverHandler {
        id: hover
        // Qt Quick repeats hover events while the scene changes; only real movement counts.
        property point lastPosition: Qt.point(-1, -1)
        onHoveredChanged: {
            lastPosition = point.position
            hovered ? cardState.revealControls() : cardState.hideControls()
        }
        onPointChanged: {
            if (!hovered || point.position === lastPosition)
                return
            lastPosition = point.position
            cardState.revealControls()
        }
    }
}
