import QtQuick
import Vorni.Theme
import Vorni.Screens

// One series of the poster grid, made by the view from a row of a series list: the cover with
// its rating (or "SERIE"), the name, the year and category line, and "Apri episodi" with its open
// button. A tap anywhere, or OK while the card holds focus, opens the series.
PosterCard {
    id: card
    // The row's roles.
    required property var id
    required name
    required property string cover
    required rating
    required property string year
    property string categoryLabel
    // Opens the series (a function taking it: this card, which carries the row's roles).
    property var openAction: null

    implicitHeight: 320
    artworkAddress: cover
    kindLabel: "SERIE"
    subtitle: ScreenRules.seriesCardLine(year, categoryLabel)
    subtitleObjectName: "cardLine"
    onOpened: open()

    function open() {
        if (openAction)
            openAction(card)
    }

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
            toolTipAbove: card.linesTop
            subject: card.name
            onClicked: card.open()
        }
    }
}
