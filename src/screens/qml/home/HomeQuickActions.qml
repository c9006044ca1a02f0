import QtQuick
import Vorni.Screens

// The row of the five quick actions, scrolling sideways when it does not fit.
ListView {
    id: row
    // The chip the remote marks (0 to 4), or -1.
    property int selectedIndex: -1
    property int favoriteCount: 0
    property int watchLaterCount: 0
    property bool compact: false
    property var metrics: HomeRules.metrics(compact)

    signal sectionChosen(int section)

    function chipAt(index) { return itemAtIndex(index) }

    implicitHeight: metrics.quickRowHeight
    orientation: ListView.Horizontal
    spacing: metrics.quickChipGap
    clip: true
    currentIndex: -1
    // The arrows move the remote's item in the shell.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    // All five are built, so the remote's chip can always bring itself into sight.
    cacheBuffer: 5 * (metrics.quickChipWidth + metrics.quickChipGap)
    model: HomeRules.quickActions(favoriteCount, watchLaterCount)
    delegate: QuickActionChip {
        required property var modelData
        required property int index
        objectName: "quickAction" + index
        width: row.metrics.quickChipWidth
        height: row.height
        action: modelData
        selected: index === row.selectedIndex
        onTapped: row.sectionChosen(modelData.section)
    }
}
