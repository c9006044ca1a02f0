import QtQuick
import Vorni.Theme
import Vorni.Screens

// The frame of a movie or series card: the artwork with its rating pill (the kind's word while
// there is no rating), the name, the line under it, and the card's own controls below them. A
// tap anywhere else, or OK while the card holds focus, reports `opened`. The remote's card is
// drawn raised with an accent border and kept in sight. The name and rating are the list rows'
// roles of the same names.
EnsureVisibleWhenSelected {
    id: card
    property string name
    property string artworkAddress
    property string rating
    // What the pill reads while there is no rating.
    property string kindLabel
    property string subtitle
    // Without the line the title sits straight over the controls.
    property bool subtitleShown: true
    // The line's object name, which each kind's tests look for.
    property string subtitleObjectName
    // The card's own controls, under the lines, as wide as them.
    default property alias controls: info.data

    // What takes keyboard focus for the card.
    readonly property Item focusItem: activate
    // The first of the lines over the controls: their tooltips stand above it, on the artwork,
    // so they never cover the name.
    readonly property Item linesTop: title

    signal opened()

    implicitWidth: 210

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: card.width
        height: card.height
        focusable: true
        onActivated: card.opened()
        // The card reads as its name and opens as a tap does.
        Accessible.role: Accessible.Button
        Accessible.name: card.name
        Accessible.onPressAction: card.opened()

        Rectangle {
            objectName: "cardBackground"
            width: activate.width
            height: activate.height
            radius: 18
            color: card.selected ? Theme.raised : Theme.surface

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: card.opened()
            }

            // The artwork stands 6 in from the top corners, so its square corners stay inside
            // the card's rounded ones.
            Item {
                objectName: "artwork"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: info.top
                anchors.margins: 6
                anchors.bottomMargin: 12

                Poster {
                    objectName: "cardPoster"
                    anchors.fill: parent
                    address: card.artworkAddress
                    fill: true
                }
                Rectangle {
                    objectName: "ratingPill"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: 2
                    anchors.rightMargin: 2
                    width: pillText.implicitWidth + 16
                    height: pillText.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.58)
                    Text {
                        id: pillText
                        objectName: "ratingText"
                        anchors.centerIn: parent
                        text: card.rating.length > 0 ? card.rating : card.kindLabel
                        color: Theme.lightText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Black
                    }
                }
            }

            Column {
                id: info
                x: 12
                width: parent.width - 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12

                Text {
                    id: title
                    objectName: "cardTitle"
                    width: parent.width
                    // Always two lines high: a one-line title leaves the poster as tall as its
                    // neighbours' beside two-line ones.
                    height: Math.ceil(titleMetrics.height) * 2
                    verticalAlignment: Text.AlignTop
                    text: card.name
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                FontMetrics {
                    id: titleMetrics
                    font: title.font
                }
                Item { width: 1; height: 5; visible: card.subtitleShown }
                Text {
                    objectName: card.subtitleObjectName
                    visible: card.subtitleShown
                    width: parent.width
                    text: card.subtitle
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { width: 1; height: 8 }
            }

            // The border over everything, so the artwork never covers it.
            Rectangle {
                objectName: "cardBorder"
                anchors.fill: parent
                radius: 18
                color: "transparent"
                border.width: card.selected ? 2 : 1
                border.color: card.selected ? Theme.accent : Theme.line
            }
        }
    }
}
