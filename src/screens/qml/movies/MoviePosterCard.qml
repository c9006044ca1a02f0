import QtQuick
import Vorni.Theme
import Vorni.Screens

// One movie of a poster grid: the poster with its rating (or "MOVIE"), the title, the category
// line where the grid gives one, and the small buttons. A tap anywhere else, or OK while the
// card holds focus, opens the movie. The remote's card is drawn raised with an accent border and
// kept in sight.
EnsureVisibleWhenSelected {
    id: card
    // {id, name, streamIcon, containerExtension, rating, categoryId}
    property var movie: ({})
    // The category line; undefined or "" shows none (the marked lists give none).
    property var categoryLabel: undefined
    property bool favorite: false
    property bool watchLater: false
    // What the card does, each a function taking the movie. Favourite, watch later and download
    // show their buttons only when given.
    property var openAction: null
    property var favoriteAction: null
    property var watchLaterAction: null
    property var downloadAction: null

    readonly property string rating: movie.rating || ""
    readonly property bool hasCategoryLine: typeof categoryLabel === "string" && categoryLabel.length > 0

    // What takes keyboard focus for the card.
    readonly property Item focusItem: activate

    implicitWidth: 210
    implicitHeight: 332

    function run(action) {
        if (action)
            action(card.movie)
    }

    RemoteActivate {
        id: activate
        objectName: "remoteActivate"
        width: card.width
        height: card.height
        focusable: true
        onActivated: card.run(card.openAction)

        Rectangle {
            id: frame
            objectName: "cardBackground"
            width: activate.width
            height: activate.height
            radius: 18
            color: card.selected ? Theme.raised : Theme.surface

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                onClicked: card.run(card.openAction)
            }

            // The artwork stands 6 in from the top corners, so its square corners stay inside
            // the card's rounded ones.
            Item {
                id: artwork
                objectName: "artwork"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: info.top
                anchors.margins: 6
                anchors.bottomMargin: 12

                Poster {
                    anchors.fill: parent
                    address: card.movie.streamIcon || ""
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
                        text: card.rating.length > 0 ? card.rating : "MOVIE"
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
                    text: card.movie.name || ""
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                Item { width: 1; height: 5; visible: card.hasCategoryLine }
                Text {
                    objectName: "cardCategory"
                    visible: card.hasCategoryLine
                    width: parent.width
                    text: card.hasCategoryLine ? card.categoryLabel : ""
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { width: 1; height: 8 }
                Flow {
                    objectName: "cardButtons"
                    width: parent.width
                    spacing: 2
                    CardIconButton {
                        objectName: "detailsButton"
                        width: 36
                        height: 36
                        iconSize: 20
                        tonal: true
                        iconName: "chevronRight"
                        toolTipText: "Dettagli"
                        onClicked: card.run(card.openAction)
                    }
                    CardIconButton {
                        objectName: "favoriteButton"
                        visible: !!card.favoriteAction
                        width: 36
                        height: 36
                        iconSize: 20
                        iconName: card.favorite ? "star" : "starOutline"
                        iconColor: card.favorite ? Theme.accent : Theme.secondaryText
                        toolTipText: "Preferiti"
                        onClicked: card.run(card.favoriteAction)
                    }
                    CardIconButton {
                        objectName: "watchLaterButton"
                        visible: !!card.watchLaterAction
                        width: 36
                        height: 36
                        iconSize: 20
                        iconName: card.watchLater ? "bookmark" : "bookmarkOutline"
                        iconColor: card.watchLater ? Theme.accent : Theme.secondaryText
                        toolTipText: "Da vedere"
                        onClicked: card.run(card.watchLaterAction)
                    }
                    CardIconButton {
                        objectName: "downloadButton"
                        visible: !!card.downloadAction
                        width: 36
                        height: 36
                        iconSize: 20
                        iconName: "download"
                        toolTipText: "Download"
                        onClicked: card.run(card.downloadAction)
                    }
                }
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
