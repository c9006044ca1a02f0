import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Playback

// The whole window while the player has focus: the card alone on black, with a close button
// that shows and hides with the card's controls.
Rectangle {
    id: layout

    readonly property alias card: card

    color: "black"

    // The pointer anywhere in the window, the close button and the margin included.
    HoverHandler {
        // Qt Quick repeats hover events while the scene changes; only real movement counts.
        property point lastPosition: Qt.point(-1, -1)
        onPointChanged: {
            if (!hovered || point.position === lastPosition)
                return
            lastPosition = point.position
            card.cardState.revealControls()
        }
    }

    PlayerCard {
        id: card
        objectName: "focusPlayerCard"
        anchors.fill: parent
        anchors.margins: 16
        focusMode: true
        cornerColor: "black"
        title: Shell.nowPlayingTitle
        videoController: Shell.videoController
        player: Shell.player
        playbackRate: Shell.playbackRate
        trackLabel: track => Shell.trackLabel(track)
        onAudioTrackSelected: track => Shell.requestAudioTrack(track)
        onSubtitleTrackSelected: track => Shell.requestSubtitleTrack(track)
        onRateSelected: rate => Shell.requestRate(rate)
        onPictureInPictureRequested: Shell.showPictureInPictureUnavailable()
        // Switching focus mode (and the window's full screen with it) belongs to navigation.
        onToggleFocusRequested: {
            if (typeof Shell.togglePlayerFocusMode === "function")
                Shell.togglePlayerFocusMode()
        }
    }

    SeekIconButton {
        objectName: "closePlayerButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 20
        anchors.rightMargin: 20
        iconName: "close"
        tooltip: "Chiudi player"
        pressAction: function () { Shell.requestClosePlayer() }
        opacity: card.cardState.overlayShown ? 1 : 0
        enabled: card.cardState.overlayShown
        Behavior on opacity {
            NumberAnimation { duration: 160 }
        }
        // The button lies partly over the black around the picture: a faint ring keeps the
        // whole round visible there.
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.72)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.24)
        }
    }
}
