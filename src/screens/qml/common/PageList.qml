import QtQuick
import Vorni.Screens

// A list that is a whole page: its header holds the page's panels above the rows, and the page
// scrolls as one. Rows stand `rowInset` in from the sides.
ListView {
    id: page
    property real rowInset: 0

    spacing: 8
    clip: true
    currentIndex: -1
    // The arrows move the remote's row in the shell, not a list of its own.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds

    // The list places its header above its first row and keeps the rows where they are when
    // the header changes height (a panel grows): a page shown from its top would seem scrolled
    // down. It stays at its top instead. The list moves its content and its origin in steps, so
    // this looks only at where things settled.
    property bool settledAtTop: true
    property real settledHeaderHeight: 0
    function settle() {
        const headerHeight = headerItem ? headerItem.height : 0
        if (settledAtTop && headerHeight !== settledHeaderHeight)
            positionViewAtBeginning()
        settledAtTop = contentY <= originY + 1
        settledHeaderHeight = headerHeight
    }
    onContentYChanged: Qt.callLater(settle)
    onOriginYChanged: Qt.callLater(settle)

    ScrollTrack {
        parent: page
        flickable: page
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
    }
}
