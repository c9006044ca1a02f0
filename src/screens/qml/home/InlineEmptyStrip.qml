import QtQuick
import Vorni.Theme
import Vorni.Screens

// The placeholder of an empty movie strip.
Rectangle {
    id: strip
    property string text

    implicitWidth: 320
    implicitHeight: 96
    radius: 16
    color: "transparent"
    border.width: 1
    border.color: Theme.line

    Text {
        objectName: "emptyStripText"
        x: 20
        width: parent.width - 40
        anchors.verticalCenter: parent.verticalCenter
        text: strip.text
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
    }
}
