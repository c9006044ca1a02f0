import QtQuick
import Vorni.Shell
import Vorni.Screens

// A settings form field bound to a shell text controller and focus node. Enter saves the
// form; a remote-selected or focused field is outlined 2 px in the accent colour.
EnsureVisibleWhenSelected {
    id: row
    property alias label: field.label
    property alias hint: field.hint
    property alias echoMode: field.echoMode
    property alias passwordCharacter: field.passwordCharacter
    property alias inputMethodHints: field.inputMethodHints
    property var controller: null
    property var focusNode: null
    readonly property alias field: field

    implicitHeight: field.implicitHeight

    LabeledField {
        id: field
        objectName: "input"
        width: row.width
        text: row.controller ? row.controller.text : ""
        outline: SettingsRules.fieldOutline(row.selected, activeFocus)
        onTextEdited: if (row.controller) row.controller.text = text
        onAccepted: Shell.requestSaveAndLoadProfile()
        onActiveFocusChanged: if (row.focusNode) row.focusNode.hasFocus = activeFocus

        Connections {
            target: row.focusNode
            function onFocusRequested() { field.forceActiveFocus() }
        }
    }
}
