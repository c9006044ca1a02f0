import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// One download: the movie's logo, its name, the state line, the bar while it runs, and for a
// finished file "Apri" (played here) and "Apri cartella". A failed task is outlined in red.
Rectangle {
    id: tile
    property string name
    property string streamIcon
    // "queued", "downloading", "completed" or "failed".
    property string status
    property string statusText
    property real progress: 0
    property bool indeterminate: false
    property bool canOpen: false
    signal open()
    signal openFolder()

    readonly property bool failed: status === "failed"
    // The dark colour scheme's error red.
    readonly property color errorRed: "#FFB4AB"

    implicitHeight: row.implicitHeight + 28
    radius: 14
    color: Theme.background
    border.width: 1
    border.color: failed ? errorRed : Theme.line

    Row {
        id: row
        x: 14
        y: 14
        width: tile.width - 28
        spacing: 12

        Logo {
            id: logo
            objectName: "taskLogo"
            anchors.verticalCenter: parent.verticalCenter
            address: tile.streamIcon
            fallbackIcon: "movie"
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - logo.width - openButton.width - folderButton.width - 3 * row.spacing
            Text {
                objectName: "taskName"
                width: parent.width
                text: tile.name
                color: Theme.lightText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Black
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 5 }
            Text {
                objectName: "taskStatus"
                width: parent.width
                text: tile.statusText
                color: tile.failed ? tile.errorRed : Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 8; visible: bar.visible }
            Basic.ProgressBar {
                id: bar
                objectName: "taskProgress"
                width: parent.width
                visible: tile.status === "downloading"
                indeterminate: tile.indeterminate
                from: 0
                to: 1
                value: Math.max(0, Math.min(1, tile.progress))
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: Theme.line
                }
                contentItem: Item {
                    implicitHeight: 4
                    clip: true
                    Rectangle {
                        objectName: "taskProgressFill"
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                        width: bar.indeterminate ? parent.width * 0.3 : bar.visualPosition * parent.width
                        // The indeterminate bar sweeps across while the length is unknown.
                        NumberAnimation on x {
                            running: bar.indeterminate && bar.visible
                            from: -bar.width * 0.3
                            to: bar.width
                            duration: 1200
                            loops: Animation.Infinite
                        }
                        Binding on x {
                            when: !bar.indeterminate
                            value: 0
                        }
                    }
                }
            }
        }
        OutlinedButton {
            id: openButton
            objectName: "openButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Apri"
            iconName: "play"
            enabled: tile.canOpen
            onClicked: tile.open()
        }
        OutlinedButton {
            id: folderButton
            objectName: "openFolderButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Apri cartella"
            iconName: "folderOpen"
            enabled: tile.canOpen
            onClicked: tile.openFolder()
        }
    }
}
