import QtQuick
import Vorni.Screens

// Makes the wrapped control react to the OK keys (Select, Enter, numeric-pad Enter, Space,
// without modifiers, repeats included) while it or something inside it holds keyboard focus.
// The key stops here, so the shell's handler does not see it.
Item {
    id: wrapper
    signal activated()
    // Whether the wrapper itself is a focus stop (for children that cannot take focus).
    property bool focusable: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: focusable

    Item {
        id: holder
        anchors.fill: parent
    }

    Keys.onPressed: event => {
        if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
            return
        switch (event.key) {
        case Qt.Key_Select:
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            event.accepted = true
            wrapper.activated()
            break
        default:
            break
        }
    }
}
