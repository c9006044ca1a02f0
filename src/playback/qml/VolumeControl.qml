import QtQuick
import QtQuick.Controls
import Vorni.Theme
import Vorni.Playback

// A speaker icon and a 0–100 slider bound to the player's volume.
Row {
    id: control

    property var player: null
    property bool compact: false

    readonly property real volume: player ? player.volume : 0

    width: compact ? 110 : 128
    height: slider.implicitHeight

    Text {
        id: icon
        objectName: "volumeIcon"
        anchors.verticalCenter: parent.verticalCenter
        text: PlayerControls.volumeIcon(control.volume)
        font.family: Theme.iconFamily
        font.pixelSize: 20
        color: Theme.lightText
    }
    Slider {
        id: slider
        objectName: "volumeSlider"
        Accessible.name: "Volume"
        anchors.verticalCenter: parent.verticalCenter
        width: control.width - icon.width
        from: 0
        to: 100
        value: PlayerControls.volumeValue(control.volume)
        onMoved: if (control.player) control.player.requestVolume(value)
    }
}
