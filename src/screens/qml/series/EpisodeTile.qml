import QtQuick
import Vorni.Theme
import Vorni.Screens

// One episode row, made by the view from a row of the episode list: its code on a raised
// circle, the title (up to two lines), the duration and file type, and a play button. A title
// too long for its two lines shows whole in a tooltip while the pointer is on the row or the
// row holds focus. A tap on the row, or OK while it holds focus, plays it too. The remote's
// row is drawn raised with an accent border and kept in sight.
EnsureVisibleWhenSelected {
    id: tile
    // The row's roles.
    required property string title
    required property string code
    // The duration and file type.
    required property string subtitle
    signal playRequested()

    implicitWidth: 360
    // Grows with a title on two lines.
    implicitHeight: Math.max(68, texts.implicitHeight + 20)
    readonly property bool titleShownWhole: !titleText.truncated

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: tile.width
        height: tile.height
        focusable: true
        onActivated: tile.playRequested()
        Accessible.role: Accessible.Button
        Accessible.name: tile.title
        Accessible.description: tile.subtitle
        Accessible.onPressAction: tile.playRequested()

        Rectangle {
            objectName: "tileBackground"
            width: tile.width
            height: tile.height
            radius: 14
            color: tile.selected ? Theme.raised : Theme.surface
            border.width: 2
            border.color: tile.selected ? Theme.accent : "transparent"

            MouseArea {
                id: tapArea
                objectName: "tapArea"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: tile.playRequested()
            }

            Loader {
                objectName: "titleToolTipLoader"
                active: !tile.titleShownWhole
                        && (tapArea.containsMouse || tile.selected || activate.activeFocus)
                sourceComponent: Component {
                    VorniToolTip {
                        objectName: "titleToolTip"
                        visible: true
                        y: -height - 4
                        width: Math.min(420, implicitWidth)
                        text: tile.title
                    }
                }
            }

            Rectangle {
                id: codeCircle
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: width / 2
                color: Theme.raised
                Text {
                    objectName: "episodeCode"
                    anchors.centerIn: parent
                    width: parent.width - 4
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.code
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Black
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                }
            }

            Column {
                id: texts
                anchors.left: codeCircle.right
                anchors.leftMargin: 14
                anchors.right: playButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    id: titleText
                    objectName: "episodeTitle"
                    width: parent.width
                    text: tile.title
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                Text {
                    objectName: "episodeSubtitle"
                    width: parent.width
                    text: tile.subtitle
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
                width: 40
                height: 40
                iconSize: 22
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                tonal: true
                iconName: "play"
                toolTipText: "Riproduci"
                subject: tile.title
                onClicked: tile.playRequested()
            }
        }
    }
}
