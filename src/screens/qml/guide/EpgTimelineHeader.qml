import QtQuick
import Vorni.Theme
import Vorni.Screens

// Above the rows: "Canale" over the channel column, then the window's eight hours, in the rows'
// own columns.
Item {
    id: header
    property var hourLabels: []
    property real channelColumnWidth
    property real hourWidth

    height: 38

    Text {
        width: header.channelColumnWidth
        height: parent.height
        leftPadding: 14
        text: "Canale"
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.bold: true
        verticalAlignment: Text.AlignVCenter
    }
    Rectangle {
        x: header.channelColumnWidth - 1
        width: 1
        height: parent.height
        color: Theme.line
    }
    Repeater {
        model: header.hourLabels
        Text {
            required property int index
            required property string modelData
            objectName: "hourLabel" + index
            x: header.channelColumnWidth + index * header.hourWidth
            width: header.hourWidth
            height: header.height
            leftPadding: 6
            text: modelData
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
            verticalAlignment: Text.AlignVCenter
        }
    }
}
