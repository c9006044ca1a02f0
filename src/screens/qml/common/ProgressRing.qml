import QtQuick
import Vorni.Theme
import Vorni.Screens

// A spinning progress ring of the given size and stroke.
Item {
    id: ring
    property int size: 18
    property real stroke: 2
    property color color: Theme.accent
    property bool running: visible

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    ArcRing {
        id: arc
        anchors.fill: parent
        stroke: ring.stroke
        color: ring.color
    }
    // A turn a second in twelve steps, not smoothly: every step draws the whole window again,
    // and a window drawn in software (a virtual machine, a remote desktop) would spend a good
    // part of a core on a smooth ring while it loads.
    Timer {
        interval: 1000 / 12
        repeat: true
        running: ring.running
        onTriggered: arc.rotation = (arc.rotation + 30) % 360
    }
}
