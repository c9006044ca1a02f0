import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// The scrolling poster grid of the movie and series screens: the given number of columns
// sharing the width equally after the gaps, the margin around them, and only the cards in view
// (and a little beyond) built. The remote's card keeps keyboard focus when a card held it, so
// OK on the focused card and OK through the shell open the same card.
GridView {
    id: grid
    property int columns: 1
    // ScreenRules.catalogGridMetrics: margin, rowGap, columnGap.
    property var metrics: ({margin: 28, rowGap: 20, columnGap: 18})
    property real cardHeight: 332
    property int selectedIndex: -1
    // What chooses the list (search text, category, sort), as one text. When it changes the grid
    // shows the top of the new list, even where the model kept some of the cards in view. A
    // text, so the same choice worked out again (on any change of the shell) is no change.
    property string listKey

    property bool keyed: false

    function showTop() {
        forceLayout()
        positionViewAtBeginning()
        // With the top margin, as a new grid starts (rows gone from above move the origin).
        contentY = originY - topMargin
    }
    // Once the model has the new list; not for the first list, which starts at the top.
    onListKeyChanged: if (keyed) Qt.callLater(showTop)
    Component.onCompleted: keyed = true

    // Each cell carries one gap after its card; the last column's gap lies past the view's edge.
    readonly property real cardWidth: Math.max(1, cellWidth - metrics.columnGap)

    leftMargin: metrics.margin
    rightMargin: metrics.margin - metrics.columnGap
    topMargin: metrics.margin
    bottomMargin: metrics.margin - metrics.rowGap
    cellWidth: (width - leftMargin - rightMargin) / Math.max(1, columns)
    cellHeight: cardHeight + metrics.rowGap
    clip: true
    // Cards leaving the view are kept for the ones coming in: a scroll step or a new search
    // rebinds a few cards instead of building them anew.
    reuseItems: true
    currentIndex: -1
    // The arrows move the remote's card in the shell, not a cursor of the grid's own.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}

    // The remote's card comes into sight by the least scroll that shows it whole, with room
    // for the margin around it. Its row's place follows from the index, so this also reaches
    // rows whose cards are not built, and quick key presses chain into one move.
    NumberAnimation {
        id: scrollMove
        target: grid
        property: "contentY"
        duration: 160
        easing.type: Easing.OutCubic
        onFinished: grid.followWithFocus()
    }
    function revealSelected() {
        if (selectedIndex < 0 || selectedIndex >= count || columns < 1 || height <= 0)
            return
        const row = Math.floor(selectedIndex / columns)
        const near = originY + row * cellHeight
        const far = near + cardHeight
        const first = originY - topMargin
        const last = Math.max(first, originY + contentHeight - height + bottomMargin)
        const position = scrollMove.running ? scrollMove.to : contentY
        let target = position
        if (far + metrics.margin > target + height)
            target = Math.min(far + metrics.margin - height, last)
        if (near - metrics.margin < target)
            target = Math.max(near - metrics.margin, first)
        if (Math.abs(target - position) >= 0.5) {
            // A move under way towards another place gives way to this one.
            scrollMove.stop()
            if (Math.abs(target - contentY) >= 0.5) {
                scrollMove.from = contentY
                scrollMove.to = target
                scrollMove.start()
            }
        }
        followWithFocus()
    }
    // Keyboard focus on a card follows the remote's card.
    CardFocusFollower {
        id: focusFollower
        view: grid
        selectedIndex: grid.selectedIndex
        cardAt: index => grid.itemAtIndex(index)
    }
    function followWithFocus() { focusFollower.follow() }
    onSelectedIndexChanged: Qt.callLater(revealSelected)
    onCountChanged: Qt.callLater(revealSelected)
}
