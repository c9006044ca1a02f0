import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// The themed filled input with a floating label: the label sits inside while the field is
// empty and unfocused, and moves up, small, otherwise. The outline follows the field's focus
// unless a screen gives its own (a remote-selected field).
Basic.TextField {
    id: field
    property string label
    property string hint
    property string leadingIcon
    // The screen's own outline, or null for the theme's (1 px; accent while focused).
    property var outline: null
    // Room kept free at the end for controls the user of the field places there.
    property real trailingWidth: 0

    readonly property bool floated: activeFocus || text.length > 0
    readonly property real leadingWidth: leadingIcon.length > 0 ? 40 : 0

    color: Theme.lightText
    selectionColor: Theme.accent
    selectedTextColor: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: 15
    leftPadding: 14 + leadingWidth
    rightPadding: 14 + trailingWidth
    topPadding: label.length > 0 ? 24 : 14
    bottomPadding: label.length > 0 ? 8 : 14
    implicitHeight: 56
    placeholderText: floated ? hint : ""
    placeholderTextColor: Theme.secondaryText
    verticalAlignment: TextInput.AlignVCenter

    // A screen reader hears the field's label; a password field gives it only its mask.
    Accessible.role: Accessible.EditableText
    Accessible.name: label
    Accessible.passwordEdit: echoMode === TextInput.Password
                             || echoMode === TextInput.PasswordEchoOnEdit

    // Return and Enter submit the field (accepted) and stop here: the field lets them go on to
    // its parents, where the shell would take the same press for the remote's OK.
    Keys.priority: Keys.AfterItem
    Keys.onReturnPressed: event => event.accepted = true
    Keys.onEnterPressed: event => event.accepted = true

    background: Rectangle {
        objectName: "fieldOutline"
        radius: Theme.fieldRadius
        color: Theme.fieldFill
        border.width: field.outline ? field.outline.width : 1
        border.color: field.outline ? (field.outline.accent ? Theme.accent : Theme.line)
                                    : (field.activeFocus ? Theme.accent : Theme.line)
    }

    Icon {
        visible: field.leadingIcon.length > 0
        name: field.leadingIcon
        size: 20
        x: 14
        anchors.verticalCenter: parent.verticalCenter
    }

    Text {
        objectName: "fieldLabel"
        text: field.label
        visible: field.label.length > 0
        x: field.leftPadding
        y: field.floated ? 7 : (field.height - height) / 2
        color: field.activeFocus ? Theme.accent : Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: field.floated ? 12 : 15
        Behavior on y { NumberAnimation { duration: 120 } }
    }
}
