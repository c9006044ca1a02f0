import QtQuick
import Vorni.Screens

// Keeps the wrapped view in sight while it is selected: after the frame, every enclosing
// scrolling view moves just far enough to show it, whichever way that is: forward until its far
// edge shows, back until its near edge does (a remote walking back up a long list keeps its row
// in sight).
Item {
    id: ensure
    property bool selected: false
    // Off where the enclosing view brings its selected item into sight itself (the poster grid
    // scrolls by rows it can compute, also to rows whose cards are not built yet).
    property bool reveals: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    Component {
        id: scrollAnimation
        NumberAnimation {
            id: move
            duration: 160
            easing.type: Easing.OutCubic
            // Off the list before it goes, so losing the selection never stops a deleted move.
            onFinished: {
                ensure.moves = ensure.moves.filter(m => m !== move)
                destroy()
            }
        }
    }
    // The moves under way; a view that is no longer selected stops them, so they never fight
    // the move to the item selected next.
    property var moves: []
    function stopMoves() {
        for (const move of moves) {
            move.stop()
            move.destroy()
        }
        moves = []
    }

    function reveal() {
        if (!ensure.reveals || !ensure.selected || !ensure.visible || !ensure.Window.window
                || ensure.width <= 0 || ensure.height <= 0)
            return
        for (let p = ensure.parent; p; p = p.parent) {
            if (p.contentY === undefined || p.contentItem === undefined || p.flickableDirection === undefined)
                continue
            const near = ensure.mapToItem(p.contentItem, 0, 0)
            const far = ensure.mapToItem(p.contentItem, ensure.width, ensure.height)
            if (p.contentHeight > p.height)
                ensure.scroll(p, "contentY", near.y, far.y, p.height, p.contentHeight, p.originY,
                              p.topMargin, p.bottomMargin)
            if (p.contentWidth > p.width)
                ensure.scroll(p, "contentX", near.x, far.x, p.width, p.contentWidth, p.originX,
                              p.leftMargin, p.rightMargin)
        }
    }

    // One axis of one view: the least move that shows [near, far] inside the view and its
    // margins, kept within the content's bounds; none when it shows already.
    function scroll(view, property, near, far, size, contentSize, origin, startMargin, endMargin) {
        const position = view[property]
        const first = origin - startMargin
        const last = contentSize - size + origin + endMargin
        let target = position
        if (far > position + size - endMargin)
            target = Math.min(far - size + endMargin, last)
        if (near < target + startMargin)
            target = Math.max(near - startMargin, first)
        if (Math.abs(target - position) < 0.5)
            return
        const move = scrollAnimation.createObject(ensure, {target: view, property: property, to: target})
        moves = moves.concat([move])
        move.start()
    }

    onSelectedChanged: selected ? Qt.callLater(reveal) : stopMoves()
    Component.onCompleted: if (selected) Qt.callLater(reveal)
}
