import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// The one labelled button of the screens, in three looks: "filled" (accent fill, dark label),
// "outlined" (a border, light label, accent icon) and "text" (no fill or border, accent label).
// FilledButton, OutlinedButton and TextButton set the look. A click presses it; the remote's
// keys (the arrows and the OK keys) pass it to the shell, so focus that lands on a button when
// a section opens never acts on its own: OK runs the remote's selection, not the button.
Basic.AbstractButton {
    id: button
    property string look: "filled"
    property string iconName
    property int iconSize: 20
    // The content's place when the button is wider than it: centred, or from the start edge.
    property bool alignStart: false
    // Outline: outlined buttons draw 1 in the line colour unless told otherwise; a filled
    // button draws one only when given a width (a remote-selected button).
    property real outlineWidth: look === "outlined" ? 1 : 0
    property color outlineColor: look === "filled" ? Theme.lightText : Theme.line
    property int radius: 14

    readonly property color labelColor: !enabled ? Theme.secondaryText
                                      : look === "filled" ? Theme.background
                                      : look === "text" ? Theme.accent : Theme.lightText
    readonly property color iconColor: !enabled ? Theme.secondaryText
                                     : look === "filled" ? Theme.background : Theme.accent

    // Named by its label whenever a screen reader asks, not only when one ran from the start;
    // its Press is a click (Qt Quick's own answers and does nothing).
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 14
    leftPadding: 20
    rightPadding: 20
    spacing: 10
    font.family: Theme.fontFamily
    font.pixelSize: 15
    font.bold: true
    // The style writes button labels in capitals; these read as written.
    font.capitalization: Font.MixedCase
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    KeyPassThrough {
        target: button
    }

    contentItem: Item {
        // From the label's own width: the row's follows the room the button gives it.
        implicitWidth: (icon.visible ? icon.width + button.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(icon.visible ? icon.height : 0, label.implicitHeight)
        Row {
            id: row
            // The label gives up width (and elides) before the row leaves the button.
            readonly property real labelRoom: Math.max(0, parent.width - (icon.visible ? icon.width + spacing : 0))
            x: button.alignStart ? 0 : Math.max(0, (parent.width - width) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: button.spacing
            Icon {
                id: icon
                objectName: "buttonIcon"
                visible: button.iconName.length > 0
                name: button.iconName
                size: button.iconSize
                color: button.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                objectName: "buttonLabel"
                width: Math.min(implicitWidth, row.labelRoom)
                text: button.text
                font: button.font
                color: button.labelColor
                elide: Text.ElideRight
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        radius: button.radius
        color: button.look === "filled"
               ? (button.down ? Qt.darker(Theme.accent, 1.15)
                  : button.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
               : (button.enabled && (button.hovered || button.visualFocus)
                  ? Qt.rgba(1, 1, 1, button.down ? 0.08 : 0.05) : "transparent")
        border.width: button.outlineWidth
        border.color: button.outlineColor
    }
}
