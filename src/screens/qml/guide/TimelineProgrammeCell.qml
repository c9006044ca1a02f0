import QtQuick
import Vorni.Theme
import Vorni.Screens

// One programme on a row's timeline, placed and labelled by the grid's model. Programmes on the
// air or in the archive are highlighted and react to a click; the others only show their
// details on hover.
Rectangle {
    id: cell
    // {left, width, heading, title, timeRange, description, live, replay, interactive}
    property var entry: ({})
    readonly property bool interactive: !!entry.interactive
    signal chosen()

    x: entry.left || 0
    y: 8
    width: entry.width || 0
    height: 78
    radius: 12
    color: interactive ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : Theme.background
    border.width: 1
    border.color: interactive ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55) : Theme.line

    Column {
        x: 8
        width: parent.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "cellHeading"
            width: parent.width
            text: cell.entry.heading || ""
            color: cell.interactive ? Theme.accent : Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.Black
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "cellTitle"
            width: parent.width
            text: cell.entry.title || ""
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Black
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    MouseArea {
        id: pointer
        objectName: "cellArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: cell.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (cell.interactive) cell.chosen()
    }

    // Made only while the pointer is on the cell: a grid shows hundreds of cells, and the
    // window's shifts make them anew.
    Loader {
        objectName: "cellToolTipLoader"
        active: pointer.containsMouse
        sourceComponent: Component {
            VorniToolTip {
                id: tip
                objectName: "cellToolTip"
                visible: true
                delay: 250
                width: Math.min(360, details.implicitWidth + 2 * padding)
                contentItem: Column {
                    id: details
                    spacing: 4
                    Text {
                        width: Math.min(implicitWidth, 360 - 2 * tip.padding)
                        text: cell.entry.title || ""
                        color: Theme.lightText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        text: cell.entry.timeRange || ""
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Text {
                        width: Math.min(implicitWidth, 360 - 2 * tip.padding)
                        visible: text.length > 0
                        text: cell.entry.description || ""
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
