import QtQuick
import Vorni.Shell
import Vorni.Screens

// The content area: a focus scope around the current section's screen that admits keyboard
// focus only while the remote is in the content (not in the side bar menu). Tab moves through
// its controls in the order they are laid out.
FocusScope {
    id: area
    objectName: "contentArea"
    // Where focus goes when the scope refuses it.
    property Item shellFocusTarget: null

    readonly property int selectedIndex: Shell.menuMode ? -1 : Shell.tvContentIndex

    onActiveFocusChanged: {
        if (activeFocus && Shell.menuMode && shellFocusTarget)
            shellFocusTarget.forceActiveFocus()
    }

    Connections {
        target: Shell.contentFocusScopeNode
        function onFocusRequested() {
            if (!Shell.menuMode)
                area.forceActiveFocus()
        }
    }
    Connections {
        target: Shell
        function onFocusNextInScopeRequested(scope) {
            if (scope !== Shell.contentFocusScopeNode || !area.activeFocus)
                return
            // The first control in reading order that is not a text field: a field would take
            // the remote's arrows and OK keys as typing (the remote reaches a field with OK).
            // With none, the scope itself keeps focus and the keys go on to the shell.
            const first = area.nextItemInFocusChain(true)
            for (let next = first; next && area.isAncestorOf(next);) {
                if (!area.isEditableText(next)) {
                    next.forceActiveFocus(Qt.TabFocusReason)
                    return
                }
                next = next.nextItemInFocusChain(true)
                if (next === first)
                    return
            }
        }
        function onFocusReleaseRequested(node) {
            if (node === Shell.contentFocusScopeNode)
                area.focus = false
        }
    }
    Binding {
        target: Shell.contentFocusScopeNode
        property: "hasFocus"
        value: area.activeFocus
    }

    // A text input or edit that takes typing, or something inside one.
    function isEditableText(item) {
        for (let p = item; p && p !== area; p = p.parent) {
            if (p.cursorPosition !== undefined && p.readOnly === false)
                return true
        }
        return false
    }

    function isAncestorOf(item) {
        for (let p = item; p; p = p.parent)
            if (p === area)
                return true
        return false
    }

    SectionContent {
        anchors.fill: parent
        selectedIndex: area.selectedIndex
    }
}
