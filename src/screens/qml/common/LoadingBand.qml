import QtQuick
import Vorni.Theme
import Vorni.Screens

// A strip that tells that something is loading.
Rectangle {
    id: band
    property string message

    implicitWidth: 320
    implicitHeight: Math.max(ring.height, label.implicitHeight) + 32
    radius: 16
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)

    ProgressRing {
        id: ring
        size: 18
        stroke: 2
        x: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: label
        objectName: "loadingText"
        anchors.left: ring.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: band.message
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
