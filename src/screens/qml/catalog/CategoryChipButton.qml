import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// A rounded category chip; a tap anywhere on it reports. Like the other buttons it leaves the
// remote's keys to the shell when it holds focus (a click gives it focus).
Basic.AbstractButton {
    id: chip
    property string label
    property bool selected: false

    // The margin is the button's padding alone: 16 across and 10 down.
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    implicitWidth: Math.min(text.implicitWidth, 260) + leftPadding + rightPadding
    implicitHeight: Math.max(40, text.implicitHeight + topPadding + bottomPadding)
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Accessible.onPressAction: chip.clicked()

    KeyPassThrough {
        target: chip
    }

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
    }
    background: Rectangle {
        objectName: "chipBackground"
        radius: height / 2
        color: chip.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : Theme.surface
        border.width: chip.selected ? 1.5 : 1
        border.color: chip.selected ? Theme.accent : Theme.line
    }
}
