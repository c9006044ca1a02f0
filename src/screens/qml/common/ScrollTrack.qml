import QtQuick
import Vorni.Theme
import Vorni.Screens

// A thin bar beside a scrolling view that shows, for as long as its content is taller than the
// view, that it scrolls and which part of it is in sight. Qt's own indicator shows only while
// the view moves, which leaves a list cut at the bottom with no sign that there is more.
Item {
    id: track
    property Flickable flickable: null

    readonly property bool scrollable: !!flickable && flickable.contentHeight > flickable.height + 0.5

    implicitWidth: 4
    visible: scrollable

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.line
    }
    Rectangle {
        objectName: "scrollHandle"
        readonly property real ratio: track.flickable ? Math.min(1, track.flickable.visibleArea.heightRatio) : 1
        readonly property real position: track.flickable ? track.flickable.visibleArea.yPosition : 0
        width: parent.width
        height: Math.max(24, ratio * track.height)
        y: Math.max(0, Math.min(track.height - height, position * track.height))
        radius: width / 2
        color: Theme.secondaryText
    }
}
