import QtQuick
import Vorni.Theme
import Vorni.Screens

// The row of the five quick actions, scrolling sideways when it does not fit. The mouse wheel
// over it scrolls the row (the page only once the row is at its end that way), and a fade at
// an edge shows that more chips lie beyond it.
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
    readonly property real firstX: originX
    readonly property real lastX: originX + Math.max(0, contentWidth - width)
    readonly property bool moreBefore: contentX > firstX + 0.5
    readonly property bool moreAfter: contentX < lastX - 0.5

    // Turns a wheel step into a sideways move; answers whether the row moved.
    function wheelBy(delta) {
        const to = Math.max(firstX, Math.min(lastX, contentX - delta))
        if (Math.abs(to - contentX) < 0.5)
            return false
        contentX = to
        return true
    }

    // On the view itself, not in its moving content.
    MouseArea {
        objectName: "quickActionsWheel"
        parent: row
        anchors.fill: parent
        z: 2
        // The wheel only: clicks and hovering reach the chips.
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const step = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                       ? (wheel.pixelDelta.x !== 0 ? wheel.pixelDelta.x : wheel.pixelDelta.y)
                       : (wheel.angleDelta.x !== 0 ? wheel.angleDelta.x : wheel.angleDelta.y)
            wheel.accepted = row.wheelBy(step)
        }
    }

    component EdgeFade: Rectangle {
        property bool atEnd: false
        parent: row
        width: 48
        height: row.height
        z: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, atEnd ? 0 : 0.9) }
            GradientStop { position: 1; color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, atEnd ? 0.9 : 0) }
        }
    }
    EdgeFade {
        objectName: "quickActionsFadeBefore"
        visible: row.moreBefore
        x: 0
    }
    EdgeFade {
        objectName: "quickActionsFadeAfter"
        visible: row.moreAfter
        atEnd: true
        x: row.width - width
    }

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
