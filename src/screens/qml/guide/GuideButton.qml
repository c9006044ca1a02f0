import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// The guide page's outlined buttons: an icon (by name, or a glyph of the icon font) and a text.
// A click does not take the keyboard focus, so the remote's OK goes on reaching the shell; Tab
// still stops here, and then OK presses the button.
Basic.Button {
    id: button
    property string label
    property string iconName
    property string iconGlyph
    // The icon after the text instead of before it.
    property bool iconAfter: false

    focusPolicy: Qt.TabFocus
    // The label is drawn by the content item; Press is a click.
    Accessible.name: label
    Accessible.onPressAction: button.clicked()
    hoverEnabled: true
    implicitHeight: 44
    padding: 10
    leftPadding: 14
    rightPadding: 14

    component ButtonIcon: Item {
        implicitWidth: 20
        implicitHeight: 20
        Icon {
            anchors.centerIn: parent
            visible: button.iconName.length > 0
            name: button.iconName
            size: 20
            color: Theme.accent
        }
        Text {
            anchors.centerIn: parent
            visible: button.iconGlyph.length > 0
            text: button.iconGlyph
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.accent
            renderType: Text.QtRendering
        }
    }

    contentItem: Row {
        spacing: 6
        ButtonIcon {
            visible: !button.iconAfter && (button.iconName.length > 0 || button.iconGlyph.length > 0)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "buttonLabel"
            text: button.label
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
        ButtonIcon {
            visible: button.iconAfter && (button.iconName.length > 0 || button.iconGlyph.length > 0)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 14
        color: button.down ? Qt.rgba(1, 1, 1, 0.08) : button.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        border.width: 1
        border.color: button.activeFocus ? Theme.accent : Theme.line
    }
}
