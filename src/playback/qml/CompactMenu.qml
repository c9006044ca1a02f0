import QtQuick
import QtQml.Models
import QtQuick.Controls
import Vorni.Theme
import Vorni.Playback

// A menu button over a list of entries (tracks or rates): duplicates are dropped, the current
// entry is marked, and choosing one reports it.
Item {
    id: compactMenu

    property string icon
    property string label
    property string tooltip
    property var current
    property var tracks: []
    property var trackLabel: function (entry) { return String(entry) }

    signal selected(var track)

    readonly property var entries: PlayerControls.uniqueEntries(tracks)
    readonly property int currentIndex: PlayerControls.currentEntryIndex(entries, current)
    readonly property alias popup: popup
    readonly property alias toolTip: tip

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    function entryText(index) {
        return compactMenu.trackLabel(compactMenu.entries[index])
    }

    AbstractButton {
        id: button
        objectName: "menuButton"
        anchors.fill: parent
        hoverEnabled: true
        implicitWidth: chip.implicitWidth
        implicitHeight: chip.implicitHeight
        contentItem: PlayerMenuChip {
            id: chip
            icon: compactMenu.icon
            label: compactMenu.label
        }
        background: null
        onClicked: popup.open()
        // Named by the chip's visible word; the tooltip says more.
        Accessible.name: compactMenu.label
        Accessible.description: compactMenu.tooltip
        Accessible.onPressAction: if (button.enabled) button.clicked()

        VorniToolTip {
            id: tip
            // Not while the overlay is hidden (disabled), where the chip no longer shows.
            visible: button.hovered && button.enabled && !popup.opened
            text: compactMenu.tooltip
        }
    }

    Menu {
        id: popup
        y: -height

        Instantiator {
            model: compactMenu.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                required property int index
                height: 48
                text: compactMenu.trackLabel(modelData)
                checkable: true
                checked: index === compactMenu.currentIndex
                onTriggered: compactMenu.selected(modelData)
                // One track is chosen at a time: a check mark on it, not a box on every entry.
                indicator: Text {
                    objectName: "entryCheck"
                    x: entry.mirrored ? entry.width - width - entry.rightPadding : entry.leftPadding
                    y: entry.topPadding + (entry.availableHeight - height) / 2
                    width: 18
                    height: 18
                    visible: entry.checked
                    text: "\ue5ca"
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.accent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            onObjectAdded: (index, object) => popup.insertItem(index, object)
            onObjectRemoved: (index, object) => popup.removeItem(object)
        }
    }
}
