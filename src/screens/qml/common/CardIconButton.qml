import QtQuick
import Vorni.Theme
import Vorni.Screens

// The small round buttons of poster cards and list tiles: one icon acting on a click, with an
// optional tooltip. Drawn like a plain or tonal IconButton, but built from a mouse area instead
// of a full button control: a poster grid builds hundreds of these while the user types in the
// search field, and the control's style made up almost half of a card. They never take keyboard
// focus (the remote acts on the card), so no key handling is needed either.
Item {
    id: button
    property string iconName
    property int iconSize: 20
    property bool tonal: false
    property color iconColor: tonal ? Theme.accent : Theme.secondaryText
    property string toolTipText
    // What the button acts on (a movie's or channel's name): a screen reader hears "Preferiti:
    // <name>", as a sighted user reads the tooltip beside the card's name.
    property string subject
    // When given, the tooltip stands above this item rather than just above the button (a
    // card's name over its buttons stays readable).
    property Item toolTipAbove: null
    // The tooltip while it exists (the pointer rests on the button), else null.
    readonly property var toolTip: tipLoader.item
    readonly property bool hovered: area.containsMouse
    readonly property bool down: area.pressed

    signal clicked()

    implicitWidth: 36
    implicitHeight: 36

    Accessible.role: Accessible.Button
    Accessible.name: subject.length > 0 ? toolTipText + ": " + subject : toolTipText
    Accessible.onPressAction: button.clicked()

    Rectangle {
        objectName: "buttonBackground"
        anchors.fill: parent
        radius: width / 2
        color: button.tonal
               ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                         button.down ? 0.32 : button.hovered ? 0.24 : 0.16)
               : (button.hovered ? Qt.rgba(1, 1, 1, button.down ? 0.1 : 0.06) : "transparent")
    }

    Icon {
        objectName: "buttonIcon"
        anchors.centerIn: parent
        name: button.iconName
        size: button.iconSize
        color: button.iconColor
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    // Built only while the pointer rests on the button, like IconButton's.
    Loader {
        id: tipLoader
        anchors.fill: parent
        active: button.hovered && button.toolTipText.length > 0
        sourceComponent: VorniToolTip {
            parent: button
            text: button.toolTipText
            y: (button.toolTipAbove ? button.mapFromItem(button.toolTipAbove, 0, 0).y : 0)
               - implicitHeight - 4
            Component.onCompleted: visible = Qt.binding(() => button.hovered)
        }
    }
}
