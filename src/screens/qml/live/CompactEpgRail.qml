import QtQuick
import Vorni.Theme
import Vorni.Guide
import Vorni.Screens

// The selected channel's programmes as a row of small cards on a compact window: every
// programme by start time; the one on the air and those still in the archive can be played.
Item {
    id: rail
    property var programmes: []
    property bool loading: false
    // Null, or the channel as a map of the channel list's role names.
    property var channel: null
    // Tests fix the present; left invalid it is the current time.
    property date now

    signal programmeChosen(var channel, var programme)

    readonly property alias model: programmeModel
    readonly property alias view: cards
    readonly property bool available: !!channel && programmeModel.programmeCount > 0

    ProgrammeListModel {
        id: programmeModel
        chronological: false
        programmes: rail.programmes
        channel: rail.channel
        now: rail.now
        onCurrentScrollRequested: index => railFrame.request(index)
    }

    // The rail lists the past too (a day of it with an archive): it opens at the programme
    // on the air, with the card before it in sight, instead of at the oldest card.
    AfterFrame {
        id: railFrame
        item: cards
        onFrameDrawn: index => cards.positionViewAtIndex(Math.max(index - 1, 0),
                                                         ListView.Beginning)
    }

    Timer {
        interval: 30000
        repeat: true
        running: rail.visible
        onTriggered: programmeModel.refresh()
    }

    ProgressRing {
        objectName: "loadingRing"
        anchors.centerIn: parent
        visible: rail.loading
        size: 18
        stroke: 2
    }

    Text {
        objectName: "unavailableText"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: !rail.loading && !rail.available
        text: "Guida non disponibile"
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
    }

    ListView {
        id: cards
        objectName: "programmeRail"
        anchors.fill: parent
        visible: !rail.loading && rail.available
        orientation: ListView.Horizontal
        model: programmeModel
        spacing: 10
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds

        delegate: Rectangle {
            id: card
            required property int index
            required property string title
            required property string description
            required property string heading
            required property bool live
            required property bool interactive

            objectName: "programmeCard" + index
            // Read as its time and title; the ones a tap plays are buttons.
            Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
            Accessible.name: heading.length > 0 ? heading + ", " + title : title
            Accessible.onPressAction: if (card.interactive) rail.programmeChosen(rail.channel, programmeModel.programme(card.index))
            width: 190
            height: ListView.view.height
            radius: 14
            color: live ? Theme.raised : Theme.background
            border.width: 1
            border.color: interactive ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                                      : Theme.line
            clip: true

            Column {
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 3

                Text {
                    objectName: "heading"
                    width: parent.width
                    text: card.heading
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "title"
                    width: parent.width
                    text: card.title
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
                Text {
                    objectName: "description"
                    visible: card.description.length > 0
                    width: parent.width
                    text: card.description
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                }
            }

            MouseArea {
                objectName: "tapArea"
                anchors.fill: parent
                enabled: card.interactive
                cursorShape: card.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: rail.programmeChosen(rail.channel, programmeModel.programme(card.index))
            }
        }
    }
}
