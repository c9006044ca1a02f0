import QtQuick
import Vorni.Theme

// A pill with an icon and a short label: what a player menu button shows.
Rectangle {
    id: chip

    property string icon
    property string label

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 32
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.16)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.icon
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.lightText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
            color: Theme.lightText
        }
    }
}
