import QtQuick
import Vorni.Theme
import Vorni.Guide
import Vorni.Screens

// The selected channel's programmes under the player: what is on the air, what comes next and
// what the archive still holds, earliest first, grouped by day. It scrolls to the programme on the air once
// after it first shows it (however long the list stays hidden before), and again when the next
// one goes on the air or the channel changes.
Item {
    id: list
    property var programmes: []
    property bool loading: false
    property string emptyText: "Seleziona un canale per vedere la guida."
    // Null, or the channel as a map of the channel list's role names.
    property var channel: null
    // Tests fix the present; left invalid it is the current time.
    property date now

    // Only entries on the air or in the archive send this, and only with a channel.
    signal programmeChosen(var channel, var programme)

    readonly property alias model: programmeModel
    readonly property alias view: listView

    ProgrammeListModel {
        id: programmeModel
        chronological: true
        programmes: list.programmes
        channel: list.channel
        now: list.now
        shown: listView.visible
        onCurrentScrollRequested: index => afterFrame.request(index)
    }

    // "LIVE" moves on with the clock.
    Timer {
        interval: 30000
        repeat: true
        running: list.visible
        onTriggered: programmeModel.refresh()
    }

    ProgressRing {
        objectName: "loadingRing"
        anchors.centerIn: parent
        visible: list.loading
        size: 32
        stroke: 2
    }

    EmptyState {
        objectName: "emptyState"
        anchors.fill: parent
        visible: !list.loading && programmeModel.programmeCount === 0
        message: list.emptyText
        icon: "calendar"
    }

    ListView {
        id: listView
        objectName: "programmeList"
        anchors.fill: parent
        visible: !list.loading && programmeModel.programmeCount > 0
        model: programmeModel
        spacing: 10
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        // The user's own scrolling wins over the scroll to the programme on the air.
        onMovementStarted: scrollAnimation.stop()

        // The list spans days: each day under its heading, so yesterday's evening and today's
        // do not read as one programme twice.
        section.property: "day"
        section.criteria: ViewSection.FullString
        section.delegate: Text {
            required property string section
            objectName: "dayHeading"
            width: listView.width
            height: programmeModel.dayHeadingHeight
            leftPadding: 4
            bottomPadding: 8
            verticalAlignment: Text.AlignBottom
            text: section
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Black
            elide: Text.ElideRight
        }

        delegate: Rectangle {
            id: entry
            required property int index
            required property string title
            required property string description
            required property string timeRange
            required property string badge
            required property bool live
            required property bool interactive

            objectName: "programme" + index
            // Read as its time, title and mark; the ones a tap plays are buttons.
            Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
            Accessible.name: timeRange + ", " + title + (badge.length > 0 ? ", " + badge : "")
            Accessible.onPressAction: if (entry.interactive) list.programmeChosen(list.channel, programmeModel.programme(entry.index))
            width: ListView.view.width
            height: 94
            radius: 14
            color: live ? Theme.raised : Theme.surface
            border.width: 1
            border.color: Theme.line

            Column {
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 3

                Row {
                    Text {
                        objectName: "badge"
                        visible: entry.badge.length > 0
                        text: entry.badge
                        rightPadding: 8
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.Black
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "timeRange"
                        text: entry.timeRange
                        color: Theme.accent
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    objectName: "title"
                    width: parent.width
                    text: entry.title
                    color: Theme.lightText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "description"
                    visible: entry.description.length > 0
                    width: parent.width
                    text: entry.description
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
                enabled: entry.interactive
                cursorShape: entry.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: list.programmeChosen(list.channel, programmeModel.programme(entry.index))
            }
        }
    }

    AfterFrame {
        id: afterFrame
        item: listView
        onFrameDrawn: index => list.scrollToProgramme(index)
    }

    NumberAnimation {
        id: scrollAnimation
        target: listView
        property: "contentY"
        duration: 280
        easing.type: Easing.OutCubic
    }

    // A list that is hidden by now, or gone, does not scroll; it scrolls when next shown.
    function scrollToProgramme(index) {
        if (!listView.visible || !listView.Window.window || listView.count === 0) {
            programmeModel.currentScrollMissed(index)
            return
        }
        listView.forceLayout()
        // The rows and headings are all of one height, so the whole list's height is known
        // even where the view has only estimated it.
        const maxExtent = programmeModel.listHeight() - listView.height
        scrollAnimation.stop()
        scrollAnimation.to = listView.originY + programmeModel.currentScrollOffset(index, maxExtent)
        scrollAnimation.start()
    }
}
