import QtQuick
import Vorni.Theme
import Vorni.Screens

// One channel row, made by the view from a row of a channel list: logo, name, category and id,
// and a play button. A tap on the row, or OK while it holds focus, reports the row; the button
// plays. The remote's row is drawn raised with an accent border and kept in sight.
EnsureVisibleWhenSelected {
    id: tile
    // The row's roles.
    required property var id
    required property string name
    required property string streamIcon
    // The channel's category name; absent or "" leaves only the id.
    property var categoryLabel: undefined

    // Each with the channel: this tile, which carries the row's roles.
    signal tapped(var channel)
    signal playRequested(var channel)

    implicitWidth: 360
    implicitHeight: 72

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: tile.width
        height: tile.height
        focusable: true
        onActivated: tile.tapped(tile)
        Accessible.role: Accessible.Button
        Accessible.name: tile.name
        Accessible.description: ScreenRules.channelTileSubtitle(tile.categoryLabel, tile.id)
        Accessible.onPressAction: tile.tapped(tile)

        Rectangle {
            id: background
            objectName: "tileBackground"
            width: activate.width
            height: activate.height
            radius: 16
            color: tile.selected ? Theme.raised : Theme.surface
            border.width: 2
            border.color: tile.selected ? Theme.accent : "transparent"
            Behavior on color { ColorAnimation { duration: 200 } }
            Behavior on border.color { ColorAnimation { duration: 200 } }

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: tile.tapped(tile)
            }

            Logo {
                id: logo
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                address: tile.streamIcon
                fallbackIcon: "liveTv"
            }

            Column {
                anchors.left: logo.right
                anchors.leftMargin: 14
                anchors.right: playButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Text {
                    objectName: "tileTitle"
                    width: parent.width
                    text: tile.name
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
                    text: ScreenRules.channelTileSubtitle(tile.categoryLabel, tile.id)
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            CardIconButton {
                id: playButton
                objectName: "playButton"
                width: 44
                height: 44
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                tonal: true
                iconName: "play"
                iconSize: 24
                toolTipText: "Riproduci"
                subject: tile.name
                onClicked: tile.playRequested(tile)
            }
        }
    }
}
