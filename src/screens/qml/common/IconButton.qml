import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// A round button holding one icon, with an optional tooltip. Tonal: an accent icon on an accent
// tint; plain: a bare icon with a faint hover circle. It takes no keyboard focus unless told
// (the small buttons of tiles and cards act on a click only, so focus never lands on an action
// that changes something), and focused it still leaves the remote's keys to the shell.
Basic.AbstractButton {
    id: button
    property string iconName
    property int iconSize: 22
    property bool tonal: false
    property color iconColor: tonal ? Theme.accent : Theme.secondaryText
    property string toolTipText
    // The tooltip while it exists (the pointer rests on the button), else null.
    readonly property var toolTip: tipLoader.item

    implicitWidth: 40
    implicitHeight: 40
    // An icon says nothing to a screen reader: the tooltip's text names the button. Its Press is
    // a click (Qt Quick's own answers and does nothing).
    Accessible.name: text.length > 0 ? text : toolTipText
    Accessible.onPressAction: button.clicked()
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: 0

    KeyPassThrough {
        target: button
    }

    contentItem: Icon {
        objectName: "buttonIcon"
        name: button.iconName
        size: button.iconSize
        color: button.iconColor
    }
    background: Rectangle {
        radius: width / 2
        color: button.tonal
               ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                         button.down ? 0.32 : button.hovered ? 0.24 : 0.16)
               : (button.hovered || button.visualFocus
                  ? Qt.rgba(1, 1, 1, button.down ? 0.1 : 0.06) : "transparent")
    }

    // Built only while the pointer rests on the button: a poster grid holds a hundred of these
    // buttons, and each tooltip is a popup of its own.
    Loader {
        id: tipLoader
        anchors.fill: parent
        active: button.hovered && button.toolTipText.length > 0
        sourceComponent: VorniToolTip {
            parent: button
            text: button.toolTipText
            // Opened after it exists, so the tooltip's delay still applies.
            Component.onCompleted: visible = Qt.binding(() => button.hovered)
        }
    }
}
