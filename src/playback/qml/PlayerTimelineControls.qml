import QtQuick
import QtQuick.Controls
import Vorni.Theme
import Vorni.Playback

// Play/pause, ten-second jumps, the time, the seek bar, and a row of track, volume,
// full-screen and picture-in-picture controls that wraps when narrow.
Rectangle {
    id: controls

    property var player: null
    property real playbackRate: 1.0
    property var trackLabel: function (track) { return "" }
    property bool focusMode: false

    signal audioTrackSelected(var track)
    signal subtitleTrackSelected(var track)
    signal rateSelected(real rate)
    signal toggleFocusRequested()
    signal pictureInPictureRequested()

    readonly property bool playing: player ? player.playing : false
    readonly property real position: player ? player.position : 0
    readonly property real duration: player ? player.duration : 0
    readonly property bool canSeek: PlayerControls.seekEnabled(duration)
    readonly property bool wide: PlayerControls.wideControls(width)

    color: Qt.rgba(0, 0, 0, 0.74)
    implicitHeight: column.implicitHeight

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.line
    }

    Column {
        id: column
        width: parent.width
        padding: 12
        spacing: 6

        Row {
            spacing: 4

            SeekIconButton {
                objectName: "playPauseButton"
                iconName: controls.playing ? "pause" : "play_arrow"
                tooltip: controls.playing ? "Pausa" : "Play"
                pressAction: function () {
                    if (!controls.player)
                        return
                    if (controls.playing)
                        controls.player.requestPause()
                    else
                        controls.player.requestPlay()
                }
            }
            SeekIconButton {
                objectName: "backButton"
                iconName: "replay_10"
                tooltip: "-10s"
                pressAction: controls.canSeek ? function () {
                    controls.player.requestSeek(controls.position - 10000)
                } : null
            }
            SeekIconButton {
                objectName: "forwardButton"
                iconName: "forward_10"
                tooltip: "+10s"
                pressAction: controls.canSeek ? function () {
                    controls.player.requestSeek(controls.position + 10000)
                } : null
            }
            Text {
                objectName: "timeText"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 8
                text: PlayerControls.timeText(controls.position, controls.duration)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.bold: true
                color: Theme.lightText
                maximumLineCount: 1
            }
        }

        Slider {
            id: seekSlider
            objectName: "seekSlider"
            Accessible.name: "Posizione"
            width: column.width - column.leftPadding - column.rightPadding
            from: 0
            to: PlayerControls.sliderMaximum(controls.duration)
            value: PlayerControls.sliderValue(controls.position, controls.duration)
            enabled: controls.canSeek
            onMoved: if (controls.player) controls.player.requestSeek(Math.round(value))
        }

        Loader {
            objectName: "optionsRow"
            width: column.width - column.leftPadding - column.rightPadding
            sourceComponent: controls.wide ? wideRow : wrappingRow
        }
    }

    Component {
        id: wideRow
        Row {
            CompactTrackControls {
                anchors.verticalCenter: parent.verticalCenter
                player: controls.player
                playbackRate: controls.playbackRate
                trackLabel: controls.trackLabel
                compact: false
                onAudioTrackSelected: track => controls.audioTrackSelected(track)
                onSubtitleTrackSelected: track => controls.subtitleTrackSelected(track)
                onRateSelected: rate => controls.rateSelected(rate)
            }
            VolumeControl {
                anchors.verticalCenter: parent.verticalCenter
                player: controls.player
                compact: false
            }
            Item { width: 8; height: 1 }
            SeekIconButton {
                objectName: "fullscreenButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: controls.focusMode ? "fullscreen_exit" : "fullscreen"
                tooltip: controls.focusMode ? "Esci fullscreen" : "Fullscreen"
                pressAction: function () { controls.toggleFocusRequested() }
            }
            SeekIconButton {
                objectName: "pipButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "picture_in_picture_alt"
                tooltip: "Picture-in-Picture non disponibile"
                pressAction: function () { controls.pictureInPictureRequested() }
            }
        }
    }

    Component {
        id: wrappingRow
        Item {
            implicitHeight: flow.implicitHeight
            Flow {
                id: flow
                // Centred as a block: as wide as its content, at most the whole row.
                width: Math.min(parent.width, track.width + volume.width + full.width + pip.width + 3 * spacing)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                CompactTrackControls {
                    id: track
                    player: controls.player
                    playbackRate: controls.playbackRate
                    trackLabel: controls.trackLabel
                    compact: true
                    onAudioTrackSelected: t => controls.audioTrackSelected(t)
                    onSubtitleTrackSelected: t => controls.subtitleTrackSelected(t)
                    onRateSelected: rate => controls.rateSelected(rate)
                }
                VolumeControl {
                    id: volume
                    player: controls.player
                    compact: true
                }
                SeekIconButton {
                    id: full
                    objectName: "fullscreenButton"
                    iconName: controls.focusMode ? "fullscreen_exit" : "fullscreen"
                    tooltip: controls.focusMode ? "Esci fullscreen" : "Fullscreen"
                    pressAction: function () { controls.toggleFocusRequested() }
                }
                SeekIconButton {
                    id: pip
                    objectName: "pipButton"
                    iconName: "picture_in_picture_alt"
                    tooltip: "Picture-in-Picture non disponibile"
                    pressAction: function () { controls.pictureInPictureRequested() }
                }
            }
        }
    }
}
