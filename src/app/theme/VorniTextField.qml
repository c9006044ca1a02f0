import QtQuick
import QtQuick.Controls.Basic as Basic

// Filled input with a 14-radius outline: line colour at rest, accent when focused.
Basic.TextField {
    id: field
    color: Theme.lightText
    placeholderTextColor: Theme.secondaryText
    selectionColor: Theme.accent
    selectedTextColor: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: 15
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12
    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.fieldFill
        border.width: 1
        border.color: field.activeFocus ? Theme.accent : Theme.line
    }
}
