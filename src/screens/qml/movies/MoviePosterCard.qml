import QtQuick
import Vorni.Theme
import Vorni.Screens

// One movie of a poster grid or strip, made by the view from a row of a movie list: the poster
// with its rating (or "MOVIE"), the title, the category line where the view gives one, and the
// small buttons. A tap anywhere else, or OK while the card holds focus, opens the movie.
PosterCard {
    id: card
    // The row's roles.
    required property var id
    required name
    required property string streamIcon
    required rating
    required property bool favorite
    required property bool watchLater
    // The category line; undefined or "" shows none (the marked lists give none).
    property var categoryLabel: undefined
    // What the card does, each a function taking the movie: this card, which carries the
    // row's roles. Favourite, watch later and download show their buttons only when given.
    property var openAction: null
    property var favoriteAction: null
    property var watchLaterAction: null
    property var downloadAction: null

    readonly property bool hasCategoryLine: typeof categoryLabel === "string" && categoryLabel.length > 0

    implicitHeight: 332
    artworkAddress: streamIcon
    kindLabel: "MOVIE"
    subtitle: hasCategoryLine ? categoryLabel : ""
    subtitleShown: hasCategoryLine
    subtitleObjectName: "cardCategory"
    onOpened: run(openAction)

    function run(action) {
        if (action)
            action(card)
    }

    // One row at any card width: the buttons narrow a little on the smallest cards rather
    // than leave the last one alone on a second row.
    Row {
        id: buttons
        objectName: "cardButtons"
        width: parent.width
        spacing: 2
        readonly property int shown: 1 + (card.favoriteAction ? 1 : 0) + (card.watchLaterAction ? 1 : 0)
                                     + (card.downloadAction ? 1 : 0)
        readonly property int side: Math.max(24, Math.min(36, Math.floor((width - (shown - 1) * spacing) / shown)))
        CardIconButton {
            objectName: "detailsButton"
            width: buttons.side
            height: buttons.side
            iconSize: 20
            tonal: true
            iconName: "chevronRight"
            toolTipText: "Dettagli"
            toolTipAbove: card.linesTop
            subject: card.name
            onClicked: card.run(card.openAction)
        }
        CardIconButton {
            objectName: "favoriteButton"
            visible: !!card.favoriteAction
            width: buttons.side
            height: buttons.side
            iconSize: 20
            iconName: card.favorite ? "star" : "starOutline"
            iconColor: card.favorite ? Theme.accent : Theme.secondaryText
            toolTipText: "Preferiti"
            toolTipAbove: card.linesTop
            subject: card.name
            onClicked: card.run(card.favoriteAction)
        }
        CardIconButton {
            objectName: "watchLaterButton"
            visible: !!card.watchLaterAction
            width: buttons.side
            height: buttons.side
            iconSize: 20
            iconName: card.watchLater ? "bookmark" : "bookmarkOutline"
            iconColor: card.watchLater ? Theme.accent : Theme.secondaryText
            toolTipText: "Da vedere"
            toolTipAbove: card.linesTop
            subject: card.name
            onClicked: card.run(card.watchLaterAction)
        }
        CardIconButton {
            objectName: "downloadButton"
            visible: !!card.downloadAction
            width: buttons.side
            height: buttons.side
            iconSize: 20
            iconName: "download"
            toolTipText: "Download"
            toolTipAbove: card.linesTop
            subject: card.name
            onClicked: card.run(card.downloadAction)
        }
    }
}
