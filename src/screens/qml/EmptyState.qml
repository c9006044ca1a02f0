import QtQuick
import Vorni.Theme

// Stands in for an empty list, centred in the space it is given.
Item {
    id: empty
    property string message
    property string icon: "inbox"

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, empty.width > 0 ? empty.width : implicitWidth)
        spacing: 14
        Icon {
            name: empty.icon
            size: 48
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "emptyText"
            width: parent.width
            text: empty.message
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
