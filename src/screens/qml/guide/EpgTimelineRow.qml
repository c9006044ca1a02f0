import QtQuick
import Vorni.Theme
import Vorni.Screens

// One channel of the grid: its logo and name (a click chooses the channel), then its timeline
// with the half-hour lines, the programmes the model placed, and the now line.
Rectangle {
    id: row
    required property int index
    required property var channelId
    required property string name
    required property string streamIcon
    required property bool hasCatchup
    required property bool selected
    required property var cells
    property real channelColumnWidth
    property real hourWidth
    property bool nowLineVisible
    property real nowLineX
    // The remote's cursor is on this row.
    property bool remoteFocus: false
    // The one cell the remote's row opens up when its title is cut: the one on the air, else
    // the window's first (after "‹ 4h", the archived programme at the left edge).
    readonly property int focusCell: {
        for (let i = 0; i < cells.length; ++i)
            if (cells[i].live)
                return i
        return cells.length > 0 ? 0 : -1
    }
    signal channelChosen(var channelId)
    signal cellChosen(int cell)

    objectName: "timelineRow" + index
    height: 96
    radius: 16
    color: selected ? Theme.raised : Theme.surface
    border.width: 1
    border.color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.65) : Theme.line

    Item {
        id: channelColumn
        objectName: "channelColumn"
        // A click on the channel chooses it; so does a screen reader's Press.
        Accessible.role: Accessible.Button
        Accessible.name: row.name
        Accessible.onPressAction: row.channelChosen(row.channelId)
        width: row.channelColumnWidth
        height: parent.height

        Logo {
            id: logo
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            address: row.streamIcon
            fallbackIcon: "liveTv"
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "channelName"
                width: parent.width
                text: row.name
                color: Theme.lightText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "archiveNote"
                width: parent.width
                visible: row.hasCatchup
                text: "Archivio disponibile"
                color: Theme.accent
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        MouseArea {
            objectName: "channelArea"
            anchors.fill: parent
            onClicked: row.channelChosen(row.channelId)
        }
    }

    // The divider is the column's last pixel, so the row is exactly as wide as its columns.
    Rectangle {
        x: row.channelColumnWidth - 1
        width: 1
        height: parent.height
        color: Theme.line
    }

    Item {
        id: timeline
        objectName: "timeline"
        x: row.channelColumnWidth
        width: 8 * row.hourWidth
        height: parent.height

        // A line at every half hour; the hours stronger.
        Repeater {
            model: 16
            Rectangle {
                required property int index
                readonly property bool fullHour: (index + 1) % 2 === 0
                x: (index + 1) * row.hourWidth / 2
                width: 1
                height: timeline.height
                color: Theme.line
                opacity: fullHour ? 0.8 : 0.35
            }
        }
        Text {
            objectName: "emptyWindow"
            visible: row.cells.length === 0
            anchors.fill: parent
            leftPadding: 14
            text: "Nessun programma in questa finestra."
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Repeater {
            model: row.cells
            TimelineProgrammeCell {
                required property int index
                required property var modelData
                objectName: "programmeCell" + index
                entry: modelData
                channelName: row.name
                remoteFocus: row.remoteFocus && index === row.focusCell
                areaWidth: timeline.width
                onChosen: row.cellChosen(index)
            }
        }
        NowLine {
            objectName: "nowLine"
            shown: row.nowLineVisible
            position: row.nowLineX
            height: timeline.height
        }
    }
}
