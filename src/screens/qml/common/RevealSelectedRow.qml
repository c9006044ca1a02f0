import QtQuick

// A list builds only the rows near its view, so a remote row far from it cannot bring itself
// into sight: the list moves there first, and the row's own reveal finishes the move.
Item {
    property var list: null
    property int row: -1
    visible: false

    function reveal() {
        if (list && row >= 0 && row < list.count && !list.itemAtIndex(row))
            list.positionViewAtIndex(row, ListView.Contain)
    }
    onRowChanged: Qt.callLater(reveal)
}
