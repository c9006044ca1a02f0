import QtQuick
import Vorni.Theme
import Vorni.Screens

// A counter: the value over its label, taking only the space it needs.
Rectangle {
    id: pill
    property string label
    property string value

    implicitWidth: column.implicitWidth + 28
    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: Theme.background
    border.width: 1
    border.color: Theme.line

    Column {
        id: column
        x: 14
        y: 12
        spacing: 2
        Text {
            objectName: "pillValue"
            text: pill.value
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.Black
        }
        Text {
            objectName: "pillLabel"
            text: pill.label
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
        }
    }
}
