import QtQuick
import Vorni.Theme
import Vorni.Screens

// One saved provider list: its name and server, "Attiva"/"Usa" and the remove button.
// The tile itself is a focus stop that takes no key, so focus landing on a saved list (the
// first control of the settings page) leaves the remote's keys to the shell. The remove
// button, which acts at once, never takes keyboard focus: only a click removes a list.
Rectangle {
    id: tile
    property string displayName
    property string serverUrl
    property string username
    property bool active: false
    property bool selected: false
    // What the provider says of the account's connections ("" hides the line).
    property string connections
    signal use()
    signal remove()

    readonly property var look: SettingsRules.profileTileLook(active, selected)

    activeFocusOnTab: true

    implicitHeight: 72
    radius: 14
    color: look.raised ? Theme.raised : Theme.background
    border.width: look.borderWidth
    border.color: look.borderColor === "accent"
                  ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, look.borderOpacity)
                  : Theme.line

    Icon {
        id: icon
        objectName: "tileIcon"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: tile.look.activeIcon ? "checkCircle" : "playlist"
        size: 26
        color: tile.look.accentIcon ? Theme.accent : Theme.secondaryText
    }
    Column {
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.right: useButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "tileName"
            width: parent.width
            text: tile.displayName
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "tileServer"
            width: parent.width
            text: SettingsRules.profileSubtitle(tile.serverUrl, tile.username)
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "tileConnections"
            width: parent.width
            visible: text.length > 0
            text: tile.connections
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    TextButton {
        id: useButton
        objectName: "useButton"
        anchors.right: removeButton.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: tile.look.buttonLabel
        enabled: tile.look.buttonEnabled
        padding: 10
        leftPadding: 16
        rightPadding: 16
        font.pixelSize: 14
        onClicked: tile.use()
    }
    IconButton {
        id: removeButton
        objectName: "removeButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        iconName: "delete"
        toolTipText: "Rimuovi lista"
        onClicked: tile.remove()
    }
}
