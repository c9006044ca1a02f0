import QtQuick
import QtQuick.Controls.Basic as Basic

Basic.ToolTip {
    id: tip
    delay: Theme.tooltipDelay
    padding: Theme.tooltipPadding
    contentItem: Text {
        text: tip.text
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.tooltipRadius
        color: Qt.rgba(0x08 / 255, 0x10 / 255, 0x16 / 255, 0.96)
        border.width: 1
        border.color: Theme.line
    }
}
