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
                required property var modelData
                required property int index
                height: 48
                text: compactMenu.trackLabel(modelData)
                checkable: true
                checked: index === compactMenu.currentIndex
                onTriggered: compactMenu.selected(modelData)
            }
            onObjectAdded: (index, object) => popup.insertItem(index, object)
            onObjectRemoved: (index, object) => popup.removeItem(object)
        }
    }
}
