import QtQuick
import QtQuick.Controls
import Vorni.Theme

// A compact icon button whose tooltip is its only text. Without an action it is disabled.
AbstractButton {
    id: button

    property string tooltip
    property string iconName
    property var pressAction: null
    readonly property alias toolTip: tip

    text: tooltip
    enabled: typeof pressAction === "function"
    hoverEnabled: true
    implicitWidth: 36
    implicitHeight: 36
    padding: 8

    onClicked: button.pressAction()
    // The glyph says nothing to a screen reader: the tooltip names the button. Its Press is a
    // click (Qt Quick's own answers and does nothing).
    Accessible.name: tooltip
    Accessible.onPressAction: if (button.enabled) button.clicked()

    contentItem: Text {
        text: button.iconName
        font.family: Theme.iconFamily
        font.pixelSize: 20
        color: button.enabled ? Theme.lightText : Qt.rgba(1, 1, 1, 0.3)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: width / 2
        color: button.hovered && button.enabled ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
    }

    // A control that stops taking the pointer (the overlay hid) keeps its hovered state: the
    // tooltip, a popup of the window, would stay behind on its own.
    VorniToolTip {
        id: tip
        visible: button.hovered && button.enabled && button.tooltip.length > 0
        text: button.tooltip
    }
}
