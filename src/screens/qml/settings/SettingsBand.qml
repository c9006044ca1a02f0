import QtQuick
import Vorni.Theme
import Vorni.Screens

// A titled panel.
Rectangle {
    id: band
    property string title
    default property alias content: body.data

    implicitHeight: heading.implicitHeight + 16 + body.childrenRect.height + 40
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.line

    Text {
        id: heading
        objectName: "bandTitle"
        x: 20
        y: 20
        width: band.width - 40
        text: band.title
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Black
        elide: Text.ElideRight
    }
    Item {
        id: body
        x: 20
        anchors.top: heading.bottom
        anchors.topMargin: 16
        width: band.width - 40
        height: childrenRect.height
    }
}
