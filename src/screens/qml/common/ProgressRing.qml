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

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = ring.stroke
            ctx.lineCap = "round"
            ctx.strokeStyle = ring.color
            const r = (Math.min(width, height) - ring.stroke) / 2
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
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
    onColorChanged: arc.requestPaint()
}
