import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// A drop-down select in the filled field look, with its label floating above the current
// value. Choosing an entry reports its value; closing the list without a choice reports nothing.
// Closed, it leaves the remote's keys to the shell (focus lands on it when a section opens):
// the arrows do not change its value and OK does not open it. A click or F4 opens it, and open
// it takes the arrows, Return and Escape as usual.
Basic.ComboBox {
    id: select
    property string label
    property var value
    property var values: []
    // Value to text for the button and the entries.
    property var labelFor: function (value) { return String(value) }
    signal chosen(var value)

    model: values
    currentIndex: values.indexOf(value)
    displayText: labelFor(value)
    implicitHeight: 56
    font.family: Theme.fontFamily
    font.pixelSize: 15
    leftPadding: 14
    rightPadding: 40
    topPadding: 24
    bottomPadding: 8

    onActivated: index => select.chosen(select.values[index])
    // Named by its label; the value it shows is the combo box's own.
    Accessible.name: label

    KeyPassThrough {
        target: select
        enabled: !select.popup.visible
        // Home, End, the page keys and typed letters would choose another entry as well.
        keys: remoteKeys.concat([Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp, Qt.Key_PageDown])
        text: true
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F4 && !select.popup.visible) {
            select.popup.open()
            event.accepted = true
        }
    }

    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.fieldFill
        border.width: 1
        border.color: select.activeFocus || select.popup.visible ? Theme.accent : Theme.line
    }

    Text {
        objectName: "selectLabel"
        text: select.label
        x: 14
        y: 7
        color: select.activeFocus ? Theme.accent : Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }

    contentItem: Text {
        objectName: "selectValue"
        text: select.displayText
        color: Theme.lightText
        font: select.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    indicator: Icon {
        name: "dropDown"
        size: 24
        x: select.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
    }

    delegate: Basic.ItemDelegate {
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : select.width
        height: 48
        highlighted: select.highlightedIndex === index
        contentItem: Text {
            text: select.labelFor(modelData)
            color: modelData === select.value ? Theme.accent : Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: parent.highlighted ? Theme.raised : "transparent"
        }
    }

    popup: Basic.Popup {
        y: select.height + 4
        width: select.width
        implicitHeight: Math.min(contentItem.implicitHeight + 12, 360)
        padding: 6
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: select.popup.visible ? select.delegateModel : null
            currentIndex: select.highlightedIndex
            Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}
        }
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.line
        }
    }
}
