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
            const next = area.nextItemInFocusChain(true)
            if (next && area.isAncestorOf(next))
                next.forceActiveFocus(Qt.TabFocusReason)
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
