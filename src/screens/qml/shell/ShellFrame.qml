import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens
import Vorni.Playback

// The whole window content. One key listener, bound to the shell's focus node, wraps every
// layout: keys that no focused control consumes reach it and go to the shell. The layout is
// the player alone in player focus mode, a top bar with a drawer on a compact window (shorter
// side under 700), and the side bar beside the content otherwise.
Item {
    id: frame
    objectName: "shellFrame"
    focus: true

    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth, windowHeight)
    readonly property bool playerFocusMode: Shell.playerFocusMode
    readonly property int highlightedSection: Shell.menuMode ? Shell.menuSection : -1
    // On a compact window the drawer is the side bar: it is open exactly while the remote's
    // cursor is in the menu, so that cursor (and the status line) is never hidden.
    readonly property bool menuInDrawer: compact && !playerFocusMode && Shell.menuMode
    onMenuInDrawerChanged: menuInDrawer ? drawer.open() : drawer.close()

    // Hands a key-down event to the shell, which answers whether it used it.
    function shellKeyPressed(event) {
        event.accepted = Shell.handleShellKey(event.key, event.modifiers, event.isAutoRepeat)
    }
    Keys.onPressed: event => frame.shellKeyPressed(event)

    // The keys every desktop program has. A shortcut takes its key before the focused control,
    // unless that control handles the key itself (a text field its editing keys): either way
    // one press does one thing. Ctrl+Q closes the window, the same end as its close button;
    // the media keys work whatever has focus, even with a dialog open.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: frame.Window.window.close()
    }
    // F11: the player alone in the window and back, while something plays.
    Shortcut {
        sequence: "F11"
        enabled: frame.playerFocusMode || Shell.player.loadedMedia.length > 0
        onActivated: Shell.togglePlayerFocusMode()
    }
    // The media keys (named, since a number would be read as a standard key).
    Shortcut {
        sequence: "Media Play"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaPlay)
    }
    Shortcut {
        sequence: "Media Pause"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaPause)
    }
    Shortcut {
        sequence: "Toggle Media Play/Pause"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaTogglePlayPause)
    }
    Shortcut {
        sequence: "Media Stop"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaStop)
    }
    Shortcut {
        sequence: "Media Next"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaNext)
    }
    Shortcut {
        sequence: "Media Previous"
        context: Qt.ApplicationShortcut
        onActivated: Shell.handleMediaKey(Qt.Key_MediaPrevious)
    }

    Component.onCompleted: {
        forceActiveFocus()
        if (menuInDrawer)
            drawer.open()
    }

    // The shell's keys are taken by the frame, or by the drawer while it is open (the drawer
    // keeps Tab among its own controls).
    Connections {
        target: Shell.shellFocusNode
        function onFocusRequested() {
            if (drawer.visible)
                drawerSidebar.forceActiveFocus()
            else
                frame.forceActiveFocus()
        }
    }
    Connections {
        target: Shell
        function onFocusReleaseRequested(node) {
            const window = frame.Window.window
            if (node === null && window && window.activeFocusItem && window.activeFocusItem !== frame)
                window.activeFocusItem.focus = false
        }
        function onTopmostOverlayCloseRequested() { drawer.close() }
    }
    Binding {
        target: Shell.shellFocusNode
        property: "hasFocus"
        value: frame.activeFocus || drawerSidebar.activeFocus
    }

    // Starting a section change from the side bar; in the drawer the drawer closes first.
    function selectSectionFromSidebar(section, fromDrawer) {
        if (fromDrawer)
            drawer.close()
        Shell.requestChangeSection(section)
    }

    // Ctrl+K: to the side bar's search field; on a compact window the drawer opens for it.
    function focusSearch(sidebar) {
        if (sidebar.inDrawer && !drawer.opened)
            openMenu()
        sidebar.focusSearchField()
    }

    function openMenu() {
        Shell.requestShellKeyboardFocus()
        drawer.open()
    }

    Component {
        id: sidebarComponent
        VorniSidebar {
            property bool inDrawer: false
            currentSection: Shell.section
            highlightedSection: frame.highlightedSection
            searchController: Shell.searchController
            accountExpiresAt: Shell.accountExpiresAt
            activeProfileTitle: Shell.activeProfileTitle
            statusText: Shell.status
            busy: Shell.busy
            compact: inDrawer
            onSearchChanged: text => Shell.changeSearchQuery(text)
            onClearSearch: {
                Shell.requestClearSearchAndReturnHome()
                // The button pressed hides with the text: the keys go back to the shell.
                frame.forceActiveFocus()
            }
            onSelectSection: section => frame.selectSectionFromSidebar(section, inDrawer)
            onSearchFocusRequested: frame.focusSearch(this)
            onSearchSubmitted: {
                frame.forceActiveFocus()
                if (inDrawer)
                    drawer.close()
            }
        }
    }

    // Wide layout: the side bar, 300 wide, beside the content.
    Loader {
        id: wideSidebar
        objectName: "wideSidebar"
        active: !frame.playerFocusMode && !frame.compact
        visible: active
        width: 300
        height: parent.height
        sourceComponent: sidebarComponent
    }

    // Compact layout: a 52-high top bar with the menu button and the brand.
    Rectangle {
        id: topBar
        objectName: "topBar"
        visible: !frame.playerFocusMode && frame.compact
        width: parent.width
        height: visible ? 52 : 0
        color: Theme.background

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.line
        }
        Row {
            x: 8
            height: parent.height
            spacing: 6
            // Opening the drawer puts the remote's cursor in the menu; the OK keys, which the
            // button passes on, open it too.
            RemoteActivate {
                width: menuButton.width
                height: menuButton.height
                anchors.verticalCenter: parent.verticalCenter
                onActivated: frame.openMenu()

                IconButton {
                    id: menuButton
                    objectName: "menuButton"
                    width: 44
                    height: 44
                    focusPolicy: Qt.StrongFocus
                    iconName: "menu"
                    iconSize: 24
                    iconColor: Theme.lightText
                    toolTipText: "Menu"
                    onClicked: frame.openMenu()
                }
            }
            Brand {
                compact: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Basic.Drawer {
        id: drawer
        objectName: "drawer"
        edge: Qt.LeftEdge
        width: Math.min(304, frame.width * 0.85)
        height: frame.height
        interactive: !frame.playerFocusMode && frame.compact
        // Escape and Back are the remote's Back, handled by the shell as on the wide side bar.
        closePolicy: T.Popup.CloseOnPressOutside
        background: Rectangle { color: Theme.background }
        // Dims the window behind the open drawer (the plain style would lighten it grey).
        T.Overlay.modal: Rectangle {
            objectName: "drawerScrim"
            color: Qt.rgba(0, 0, 0, 0.5)
        }
        // Opened or closed by the pointer (a drag, a press beside it), the drawer takes the
        // remote's cursor into the menu or out of it, to the page.
        onAboutToShow: if (!Shell.menuMode) Shell.requestShellKeyboardFocus()
        onAboutToHide: {
            frame.forceActiveFocus()
            if (frame.menuInDrawer)
                Shell.requestEnterContentMode()
        }

        contentItem: Loader {
            id: drawerSidebar
            objectName: "drawerSidebar"
            active: frame.compact && !frame.playerFocusMode
            focus: true
            sourceComponent: sidebarComponent
            onLoaded: item.inDrawer = true
            // The drawer lives above the window content; its keys reach the shell too.
            Keys.onPressed: event => frame.shellKeyPressed(event)
        }
    }
    onCompactChanged: if (!compact) drawer.close()
    onPlayerFocusModeChanged: if (playerFocusMode) drawer.close()

    ContentArea {
        id: content
        visible: !frame.playerFocusMode
        shellFocusTarget: frame
        anchors.left: frame.compact ? parent.left : wideSidebar.right
        anchors.right: parent.right
        anchors.top: frame.compact ? topBar.bottom : parent.top
        anchors.bottom: parent.bottom
    }

    // Player focus mode: only the player, filling the window.
    Loader {
        objectName: "playerFocusLayout"
        anchors.fill: parent
        active: frame.playerFocusMode
        sourceComponent: PlayerFocusLayout {}
    }
}
