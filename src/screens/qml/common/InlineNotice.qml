import QtQuick
import Vorni.Theme
import Vorni.Screens

// A fixed advice line: an information icon and the message, with room below it.
Item {
    id: notice
    property string message

    implicitWidth: box.implicitWidth
    implicitHeight: box.implicitHeight + 18

    Rectangle {
        id: box
        objectName: "noticeBox"
        width: parent.width
        implicitWidth: row.implicitWidth + 28
        implicitHeight: row.implicitHeight + 28
        height: implicitHeight
        radius: 14
        color: Theme.background
        border.width: 1
        border.color: Theme.line

        Row {
            id: row
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12
            Icon {
                id: icon
                name: "info"
                size: 20
                color: Theme.accent
            }
            Text {
                objectName: "noticeText"
                width: row.width - icon.width - row.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: notice.message
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
}
