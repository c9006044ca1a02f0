import QtQuick
import Vorni.Theme
import Vorni.Screens

// The status line in a box, with a spinning ring while something loads. The box is as high as
// `lines` lines whatever the text says, so the side bar above it never moves; a text cut short
// shows whole in a tooltip while the pointer rests on the box.
Rectangle {
    id: status
    property string text
    property bool busy: false
    property int lines: 2
    readonly property bool hovered: hover.hovered
    // The tooltip while it exists, else null.
    readonly property var toolTip: tipLoader.item

    implicitHeight: Math.max(ring.height, Math.ceil(metrics.height) * lines) + 24
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.line
    // Read as the status itself: a new status changes the name, which a screen reader announces.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics
        font: label.font
    }
    HoverHandler {
        id: hover
    }

    ProgressRing {
        id: ring
        objectName: "statusRing"
        visible: status.busy
        size: 15
        stroke: 2
        x: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: label
        objectName: "statusText"
        Accessible.ignored: true
        anchors.left: status.busy ? ring.right : parent.left
        anchors.leftMargin: status.busy ? 10 : 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: status.text
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        maximumLineCount: status.lines
        elide: Text.ElideRight
    }

    Loader {
        id: tipLoader
        anchors.fill: parent
        active: status.hovered && label.truncated
        sourceComponent: VorniToolTip {
            objectName: "statusToolTip"
            parent: status
            text: status.text
            width: Math.min(implicitWidth, 420)
            Component.onCompleted: visible = Qt.binding(() => status.hovered)
        }
    }
}
