import QtQuick
import Vorni.Theme
import Vorni.Screens

// A rounded tag with an icon and a short text.
Rectangle {
    id: badge
    property string icon
    property string text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Theme.background
    border.width: 1
    border.color: Theme.line

    Row {
        id: row
        x: 12
        y: 8
        spacing: 8
        Icon {
            name: badge.icon
            size: 16
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: badge.text
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
