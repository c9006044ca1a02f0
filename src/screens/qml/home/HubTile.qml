import QtQuick
import Vorni.Theme
import Vorni.Screens

// One hub tile of the start page: the icon with a chevron, the big title and the subtitle with
// the catalogue's count. A click, or OK while it holds focus, runs the tile; the remote's tile
// is drawn raised with an accent border and kept in sight. Its metrics follow its own width.
EnsureVisibleWhenSelected {
    id: tile
    property string title
    property string subtitle
    property string icon
    // The Live TV tile: larger type and a brighter background.
    property bool primary: false

    signal tapped()

    readonly property bool narrow: HomeRules.isNarrowHubTile(width)
    readonly property var metrics: HomeRules.hubTileMetrics(narrow, primary)
    readonly property int padding: narrow ? 18 : 24
    // What takes keyboard focus for the tile.
    readonly property Item focusItem: activate

    implicitWidth: 320
    implicitHeight: Math.max(metrics.minHeight,
                             padding + iconRow.height + 12 + texts.implicitHeight + padding)

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: tile.width
        height: tile.height
        focusable: true
        onActivated: tile.tapped()
        Accessible.role: Accessible.Button
        Accessible.name: tile.title
        Accessible.description: tile.subtitle
        Accessible.onPressAction: tile.tapped()

        Rectangle {
            id: background
            objectName: "tileBackground"
            width: activate.width
            height: activate.height
            radius: 22
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: tile.selected ? Theme.raised : tile.primary ? "#17394A" : "#14252E"
                }
                GradientStop {
                    position: 1
                    color: tile.selected ? Theme.raised : tile.primary ? "#10202A" : Theme.surface
                }
            }
            border.width: tile.selected ? 2 : 1
            border.color: tile.selected ? Theme.accent : Theme.line

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: tile.tapped()
            }

            Item {
                id: iconRow
                x: tile.padding
                y: tile.padding
                width: parent.width - 2 * tile.padding
                height: tile.metrics.iconSize
                Icon {
                    objectName: "tileIcon"
                    name: tile.icon
                    size: tile.metrics.iconSize
                    color: Theme.accent
                }
                Icon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevronRight"
                    size: 28
                }
            }

            Column {
                id: texts
                x: tile.padding
                width: parent.width - 2 * tile.padding
                anchors.bottom: parent.bottom
                anchors.bottomMargin: tile.padding
                spacing: 4

                Text {
                    objectName: "tileTitle"
                    width: parent.width
                    text: tile.title
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: tile.metrics.titleSize
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "tileSubtitle"
                    width: parent.width
                    text: tile.subtitle
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: tile.narrow ? 14 : 16
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: tile.metrics.subtitleLines
                }
            }
        }
    }
}
