import QtQuick
import Vorni.Screens

// Keeps the wrapped view in sight while it is selected: after the frame, every enclosing
// scrolling view moves forward just far enough to show the view's far edge, never backwards.
Item {
    id: ensure
    property bool selected: false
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
            duration: 160
            easing.type: Easing.OutCubic
            onFinished: destroy()
        }
    }

    function reveal() {
        if (!ensure.selected || !ensure.visible || !ensure.Window.window
                || ensure.width <= 0 || ensure.height <= 0)
            return
        for (let p = ensure.parent; p; p = p.parent) {
            if (p.contentY === undefined || p.contentItem === undefined || p.flickableDirection === undefined)
                continue
            const far = ensure.mapToItem(p.contentItem, ensure.width, ensure.height)
            const vertical = p.contentHeight > p.height
            const horizontal = p.contentWidth > p.width
            if (vertical) {
                const target = Math.min(far.y - p.height + p.bottomMargin,
                                        p.contentHeight - p.height + p.originY + p.bottomMargin)
                if (target > p.contentY)
                    scrollAnimation.createObject(ensure, {target: p, property: "contentY",
                                                          to: target}).start()
            }
            if (horizontal) {
                const target = Math.min(far.x - p.width + p.rightMargin,
                                        p.contentWidth - p.width + p.originX + p.rightMargin)
                if (target > p.contentX)
                    scrollAnimation.createObject(ensure, {target: p, property: "contentX",
                                                          to: target}).start()
            }
        }
    }

    onSelectedChanged: if (selected) Qt.callLater(reveal)
    Component.onCompleted: if (selected) Qt.callLater(reveal)
}
