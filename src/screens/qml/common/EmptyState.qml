import QtQuick
import Vorni.Theme
import Vorni.Screens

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
        // The text wraps at the width it is given; its own width would follow the column's.
        width: empty.width > 0 ? empty.width : implicitWidth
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
