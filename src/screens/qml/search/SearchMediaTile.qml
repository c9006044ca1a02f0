import QtQuick
import Vorni.Theme
import Vorni.Screens

// One movie or series row of the search results: logo, title, the second line when there is
// one, and a chevron. A tap, or OK while it holds focus, runs it.
RemoteActivate {
    id: tile
    property string title
    property string imageAddress
    // "" shows no second line.
    property string subtitle

    signal tapped()

    implicitWidth: 360
    implicitHeight: 72
    focusable: true
    onActivated: tile.tapped()
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: tile.tapped()

    Rectangle {
        objectName: "tileBackground"
        width: tile.width
        height: tile.height
        radius: 14
        color: Theme.fieldFill
        border.width: tile.activeFocus ? 2 : 0
        border.color: Theme.accent

        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            onClicked: tile.tapped()
        }

        Logo {
            id: logo
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            address: tile.imageAddress
            fallbackIcon: "movie"
        }

        Column {
            anchors.left: logo.right
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                color: Theme.lightText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "tileSubtitle"
                width: parent.width
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "chevronRight"
            size: 24
        }
    }
}
