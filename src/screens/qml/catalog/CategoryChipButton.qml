import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// A rounded category chip; a tap anywhere on it reports.
Basic.AbstractButton {
    id: chip
    property string label
    property bool selected: false

    implicitWidth: Math.min(text.implicitWidth, 260) + 32
    implicitHeight: Math.max(40, text.implicitHeight + 20)
    focusPolicy: Qt.StrongFocus

    contentItem: Text {
        id: text
        objectName: "chipText"
        text: chip.label
        color: chip.selected ? Theme.lightText : Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 16
        rightPadding: 16
    }
    background: Rectangle {
        objectName: "chipBackground"
        radius: height / 2
        color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : Theme.surface
        border.width: chip.selected ? 1.5 : 1
        border.color: chip.selected ? Theme.accent : Theme.line
    }
}
