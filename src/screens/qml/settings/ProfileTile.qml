import QtQuick
import Vorni.Theme
import Vorni.Screens

// One saved provider list: its name and server, "Attiva"/"Usa" and the remove button.
// The tile itself is a focus stop that takes no key, so focus landing on a saved list (the
// first control of the settings page) leaves the remote's keys to the shell. A removal cannot
// be taken back, so the remove button only asks: in its place "Conferma rimozione" and
// "Annulla" show, and only a click on the first removes the list. Neither the remove button
// nor the confirmation ever takes keyboard focus; "Annulla" may, and Escape cancels too.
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

    // Waiting for the user to confirm the removal.
    property bool confirmingRemoval: false
    function askToRemove() { confirmingRemoval = true }
    function cancelRemoval() { confirmingRemoval = false }
    function confirmRemoval() {
        confirmingRemoval = false
        tile.remove()
    }
    // Another list on the same tile is not the one the user was asked about.
    onDisplayNameChanged: cancelRemoval()
    onServerUrlChanged: cancelRemoval()
    onUsernameChanged: cancelRemoval()
    Keys.onEscapePressed: event => {
        event.accepted = confirmingRemoval
        cancelRemoval()
    }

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
        anchors.right: tile.confirmingRemoval ? confirmRow.left : useButton.left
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
        visible: !tile.confirmingRemoval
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
        visible: !tile.confirmingRemoval
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        iconName: "delete"
        toolTipText: "Rimuovi lista"
        onClicked: tile.askToRemove()
    }

    Row {
        id: confirmRow
        objectName: "removalConfirmation"
        visible: tile.confirmingRemoval
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        OutlinedButton {
            objectName: "confirmRemoveButton"
            text: "Conferma rimozione"
            iconName: "delete"
            // A click only: focus never lands on the control that removes.
            focusPolicy: Qt.NoFocus
            padding: 10
            leftPadding: 14
            rightPadding: 16
            font.pixelSize: 14
            outlineColor: tile.removalRed
            onClicked: tile.confirmRemoval()
        }
        TextButton {
            objectName: "cancelRemoveButton"
            text: "Annulla"
            padding: 10
            leftPadding: 16
            rightPadding: 16
            font.pixelSize: 14
            onClicked: tile.cancelRemoval()
        }
    }
    readonly property color removalRed: "#FFB4AB"
}
