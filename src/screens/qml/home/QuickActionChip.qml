import QtQuick
import Vorni.Theme
import Vorni.Screens

// One quick action: icon, title and subtitle. A click runs it; the remote's chip is drawn
// raised with an accent border and kept in sight. It takes no keys: OK on the remote's chip is
// the shell's.
EnsureVisibleWhenSelected {
    id: chip
    // {title, subtitle, icon, section}
    property var action: ({})

    signal tapped()

    implicitWidth: 240
    implicitHeight: 82
    Accessible.role: Accessible.Button
    Accessible.name: action.title || ""
    Accessible.description: action.subtitle || ""
    Accessible.onPressAction: chip.tapped()

    Rectangle {
        id: background
        objectName: "chipBackground"
        width: chip.width
        height: chip.height
        radius: 18
        color: chip.selected ? Theme.raised : Theme.surface
        border.width: chip.selected ? 2 : 1
        border.color: chip.selected ? Theme.accent : Theme.line

        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            onClicked: chip.tapped()
        }

        Icon {
            id: icon
            objectName: "chipIcon"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            name: chip.action.icon || ""
            size: 26
            color: Theme.accent
        }
        Column {
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                objectName: "chipTitle"
                width: parent.width
                text: chip.action.title || ""
                color: Theme.lightText
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Black
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "chipSubtitle"
                width: parent.width
                text: chip.action.subtitle || ""
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
