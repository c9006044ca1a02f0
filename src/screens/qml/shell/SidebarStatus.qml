import QtQuick
import Vorni.Theme
import Vorni.Screens

// The status line in a box, with a spinning ring while something loads.
Rectangle {
    id: status
    property string text
    property bool busy: false

    implicitHeight: Math.max(busy ? ring.height : 0, label.implicitHeight) + 24
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.line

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
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
