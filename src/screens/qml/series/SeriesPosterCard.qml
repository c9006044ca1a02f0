import QtQuick
import Vorni.Theme
import Vorni.Screens

// One series of the poster grid: the cover with its rating (or "SERIE"), the name, the year and
// category line, and "Apri episodi" with its open button. A tap anywhere, or OK while the card
// holds focus, opens the series. The remote's card is drawn raised with an accent border and
// kept in sight.
EnsureVisibleWhenSelected {
    id: card
    // {id, name, cover, rating, categoryId, year}
    property var series: ({})
    property string categoryLabel
    // Opens the series (a function taking it).
    property var openAction: null

    readonly property string rating: series.rating || ""
    // What takes keyboard focus for the card.
    readonly property Item focusItem: activate

    implicitWidth: 210
    implicitHeight: 320

    function open() {
        if (openAction)
            openAction(card.series)
    }

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: card.width
        height: card.height
        focusable: true
        onActivated: card.open()

        Rectangle {
            objectName: "cardBackground"
            width: activate.width
            height: activate.height
            radius: 18
            color: card.selected ? Theme.raised : Theme.surface

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: card.open()
            }

            // The artwork stands 6 in from the top corners, so its square corners stay inside
            // the card's rounded ones.
            Item {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: info.top
                anchors.margins: 6
                anchors.bottomMargin: 12

                Poster {
                    anchors.fill: parent
                    address: card.series.cover || ""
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
                        text: card.rating.length > 0 ? card.rating : "SERIE"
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
                    objectName: "cardTitle"
                    width: parent.width
                    text: card.series.name || ""
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                Item { width: 1; height: 5 }
                Text {
                    objectName: "cardLine"
                    width: parent.width
                    text: ScreenRules.seriesCardLine(card.series.year || "", card.categoryLabel)
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { width: 1; height: 8 }
                Item {
                    width: parent.width
                    height: openButton.height
                    Icon {
                        id: layersIcon
                        name: "layers"
                        size: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "openEpisodesText"
                        anchors.left: layersIcon.right
                        anchors.leftMargin: 8
                        anchors.right: openButton.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Apri episodi"
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    CardIconButton {
                        id: openButton
                        objectName: "openButton"
                        anchors.right: parent.right
                        width: 36
                        height: 36
                        iconSize: 20
                        tonal: true
                        iconName: "chevronRight"
                        toolTipText: "Apri"
                        onClicked: card.open()
                    }
                }
            }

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
