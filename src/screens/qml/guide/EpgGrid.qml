import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens
import Vorni.Guide

// The timeline grid: the window's controls, the hour header and one row per channel. It holds
// the window start (in its model) for as long as it is shown. Narrower than the timeline's
// least width, the header and rows scroll sideways together.
Item {
    id: grid
    objectName: "epgGrid"
    // The shell's values: the channels drawn and the programmes per stream id.
    property var channels
    property var programmes
    property var selectedChannelId: null
    // The remote's row; -1 for none.
    property int selectedIndex: -1
    property bool loading: false
    signal channelChosen(var channelId)
    signal programmeChosen(var channelId, var programme)

    readonly property alias model: gridModel
    readonly property real sideMargin: EpgTimeline.gridMargins / 2
    readonly property real rowWidth: gridModel.channelColumnWidth + gridModel.timelineWidth

    EpgGridModel {
        id: gridModel
        channels: grid.channels
        programmes: grid.programmes
        selectedChannelId: grid.selectedChannelId
        selectedIndex: grid.selectedIndex
        availableWidth: grid.width
    }

    Row {
        id: controls
        objectName: "windowControls"
        x: grid.sideMargin
        spacing: 10

        GuideButton {
            objectName: "earlierButton"
            label: "4h"
            iconGlyph: "\ue5cb"
            onClicked: gridModel.shiftWindow(-EpgTimeline.shiftHours)
        }
        GuideButton {
            objectName: "nowButton"
            label: "Ora"
            onClicked: gridModel.showNow()
        }
        GuideButton {
            objectName: "laterButton"
            label: "4h"
            iconGlyph: "\ue5cc"
            iconAfter: true
            onClicked: gridModel.shiftWindow(EpgTimeline.shiftHours)
        }
        Text {
            objectName: "windowLabel"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            text: gridModel.windowLabel
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.bold: true
        }
    }

    Flickable {
        id: sideways
        objectName: "gridScroller"
        anchors.top: controls.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: Math.max(width, grid.rowWidth + 2 * grid.sideMargin)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        interactive: contentWidth > width
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Basic.ScrollBar.horizontal: Basic.ScrollBar {
            objectName: "sidewaysBar"
            policy: sideways.interactive ? Basic.ScrollBar.AlwaysOn : Basic.ScrollBar.AlwaysOff
        }

        EpgTimelineHeader {
            id: header
            x: grid.sideMargin
            width: grid.rowWidth
            hourLabels: gridModel.hourLabels
            channelColumnWidth: gridModel.channelColumnWidth
            hourWidth: gridModel.hourWidth
        }

        ListView {
            id: rows
            objectName: "channelRows"
            y: header.height + 8
            width: sideways.contentWidth
            height: sideways.height - y - (sideways.interactive ? 12 : 0)
            model: gridModel
            spacing: 8
            clip: true
            currentIndex: -1
            // The arrows move the remote's row in the shell, not a list of its own.
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

            header: Item {
                width: rows.width
                height: grid.loading ? band.height + 8 : 0
                LoadingBand {
                    id: band
                    objectName: "guideLoadingBand"
                    visible: grid.loading
                    x: grid.sideMargin
                    width: grid.rowWidth
                    message: "Caricamento guida TV..."
                }
            }

            delegate: EpgTimelineRow {
                x: grid.sideMargin
                width: grid.rowWidth
                channelColumnWidth: gridModel.channelColumnWidth
                hourWidth: gridModel.hourWidth
                nowLineVisible: gridModel.nowLineVisible
                nowLineX: gridModel.nowLineX
                remoteFocus: index === grid.selectedIndex
                onChannelChosen: channelId => grid.channelChosen(channelId)
                onCellChosen: cell => grid.programmeChosen(channelId, gridModel.programmeAt(index, cell))
            }

            // The remote's row stays in sight, whichever way the remote moved. After the
            // frame, so a new list is laid out first.
            function revealSelected() {
                if (grid.selectedIndex >= 0 && grid.selectedIndex < count)
                    positionViewAtIndex(grid.selectedIndex, ListView.Contain)
            }
            onCountChanged: Qt.callLater(revealSelected)
            Connections {
                target: grid
                function onSelectedIndexChanged() { Qt.callLater(rows.revealSelected) }
            }
        }
    }
}
