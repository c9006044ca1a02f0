import QtQuick
import Vorni.Theme
import Vorni.Screens

// One programme on a row's timeline, placed and labelled by the grid's model. Programmes on the
// air or in the archive are highlighted and react to a click; the others only show their
// details on hover. The title comes first and takes the room; the LIVE or REC mark and the
// time follow it. A cell too narrow for its title shows it whole on hover and, on the remote's
// row, in a label laid over its neighbours.
Rectangle {
    id: cell
    // {left, width, heading, badge, title, timeRange, description, live, replay, interactive}
    property var entry: ({})
    // The remote's cursor is on the cell's row.
    property bool remoteFocus: false
    // The width of the row's timeline, which the expanded label keeps within.
    property real areaWidth: 0
    // The row's channel, which a screen reader names with the programme.
    property string channelName
    readonly property bool interactive: !!entry.interactive
    // The title does not fit the cell.
    readonly property bool cut: titleText.truncated
    readonly property bool expanded: remoteFocus && cut
    readonly property color fill: interactive
                                  ? Qt.tint(Theme.background, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18))
                                  : Theme.background
    readonly property real sidePadding: width < 60 ? 5 : 8
    signal chosen()

    x: entry.left || 0
    y: 8
    z: expanded ? 1 : 0
    width: entry.width || 0
    height: 78
    radius: 12
    // Opaque, so the timeline's lines do not show through the text.
    color: fill
    border.width: 1
    border.color: interactive ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55) : Theme.line
    clip: !expanded

    // A cell read alone still says where and when it is: "<channel>, <time>, <title>, LIVE".
    // Only the ones a click plays are buttons.
    Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
    Accessible.name: [channelName, entry.timeRange || "", entry.title || "", entry.badge || ""]
                     .filter(part => part.length > 0).join(", ")
    Accessible.onPressAction: if (cell.interactive) cell.chosen()

    Column {
        id: texts
        x: cell.sidePadding
        width: Math.max(0, parent.width - 2 * cell.sidePadding)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            id: titleText
            objectName: "cellTitle"
            Accessible.ignored: true
            width: parent.width
            text: cell.entry.title || ""
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Black
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            // The mark and the time on one line leave room for three lines of title.
            maximumLineCount: marks.height > 16 ? 2 : 3
        }
        Flow {
            id: marks
            width: parent.width
            spacing: 6
            Text {
                objectName: "cellBadge"
                visible: text.length > 0
                text: cell.entry.badge || ""
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Black
            }
            Text {
                id: timeText
                objectName: "cellTime"
                // The whole range where it fits, else the start alone.
                readonly property string range: cell.entry.timeRange || ""
                width: Math.min(implicitWidth, marks.width)
                text: rangeMetrics.width <= marks.width ? range : range.split(" - ")[0]
                color: cell.interactive ? Theme.accent : Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Black
                elide: Text.ElideRight
                TextMetrics {
                    id: rangeMetrics
                    font: timeText.font
                    text: timeText.range
                }
            }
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

    // Over the neighbours while the remote is on the row; made only then.
    Loader {
        objectName: "expandedLabelLoader"
        active: cell.expanded
        sourceComponent: Component {
            Rectangle {
                objectName: "expandedLabel"
                readonly property real wanted: Math.min(260, Math.max(cell.width, fullTitle.implicitWidth + 16))
                // Kept within the timeline: one at its right end opens to the left.
                x: Math.min(0, cell.areaWidth - cell.x - width)
                width: wanted
                height: cell.height
                radius: cell.radius
                color: cell.fill
                border.width: 1
                border.color: Theme.accent
                Column {
                    x: 8
                    width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        id: fullTitle
                        objectName: "expandedTitle"
                        width: parent.width
                        text: cell.entry.title || ""
                        color: Theme.lightText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Black
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 3
                    }
                    Text {
                        width: parent.width
                        text: cell.entry.heading || ""
                        color: cell.interactive ? Theme.accent : Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.Black
                        elide: Text.ElideRight
                    }
                }
            }
        }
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
