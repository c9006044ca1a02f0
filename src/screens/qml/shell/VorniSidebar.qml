import QtQuick
import Vorni.Theme
import Vorni.Screens

// The navigation side bar: brand, search, the section list, the account's expiry, the status
// block and the settings button. It shows what it is given and reports the user's choices.
Rectangle {
    id: sidebar
    property int currentSection: 0
    // -1 while the remote's cursor is not in the menu.
    property int highlightedSection: -1
    // The shell's text controller behind the search field.
    property var searchController: null
    property var accountExpiresAt: undefined
    property var activeProfileTitle: undefined
    property string statusText
    property bool busy: false
    property bool compact: false

    signal searchChanged(string text)
    signal clearSearch()
    signal selectSection(int section)
    // A search was submitted from the keyboard (the drawer closes on it).
    signal searchSubmitted()
    // Ctrl+K, as the field's hint says: the frame brings the side bar in sight, then calls
    // focusSearchField().
    signal searchFocusRequested()

    function focusSearchField() {
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
        searchField.selectAll()
    }

    // One side bar exists at a time (beside the content or in the drawer), so one shortcut.
    // Inside the drawer it is not held back by the drawer's own modality.
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: sidebar.searchFocusRequested()
    }

    readonly property var metrics: ScreenRules.sidebarMetrics(compact)
    readonly property string searchText: searchController ? searchController.text : ""
    readonly property bool hasSearch: ScreenRules.hasSearchText(searchText)
    readonly property string expiryLine: ScreenRules.accountExpiryLine(accountExpiresAt)
    readonly property int settingsSection: 9

    color: Theme.background

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.line
    }

    Column {
        id: top
        x: 18
        y: sidebar.metrics.topMargin
        width: sidebar.width - 36

        Brand {
            compact: sidebar.compact
        }
        Item { width: 1; height: sidebar.metrics.gapAfterBrand }

        // The button passes the OK keys on; here they clear the search, as a click does.
        RemoteActivate {
            visible: sidebar.hasSearch
            implicitWidth: resetSearch.implicitWidth
            implicitHeight: resetSearch.implicitHeight
            onActivated: sidebar.clearSearch()

            TextButton {
                id: resetSearch
                objectName: "resetSearchButton"
                text: "Reset ricerca"
                iconName: "home"
                iconSize: 18
                spacing: 8
                padding: 8
                leftPadding: 4
                rightPadding: 8
                radius: 10
                font.pixelSize: 14
                onClicked: sidebar.clearSearch()
            }
        }
        Item { width: 1; height: 8; visible: sidebar.hasSearch }

        LabeledField {
            id: searchField
            objectName: "searchField"
            width: parent.width
            label: "Cerca"
            leadingIcon: "search"
            trailingWidth: sidebar.hasSearch ? clearButton.width : hint.implicitWidth + 4
            text: sidebar.searchText
            onTextEdited: {
                if (sidebar.searchController)
                    sidebar.searchController.text = text
                sidebar.searchChanged(text)
            }
            onAccepted: {
                sidebar.searchChanged(text)
                searchField.focus = false
                sidebar.searchSubmitted()
            }

            Text {
                id: hint
                objectName: "searchHint"
                visible: !sidebar.hasSearch
                text: "Ctrl K"
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            // Inside the field: the OK keys it passes on would otherwise reach the field and
            // type (Space) or submit (Return).
            RemoteActivate {
                visible: sidebar.hasSearch
                width: clearButton.width
                height: clearButton.height
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                onActivated: sidebar.clearSearch()

                IconButton {
                    id: clearButton
                    objectName: "clearSearchButton"
                    width: 36
                    height: 36
                    focusPolicy: Qt.StrongFocus
                    iconName: "close"
                    iconSize: 20
                    toolTipText: "Pulisci ricerca"
                    onClicked: sidebar.clearSearch()
                }
            }
        }
        Item { width: 1; height: 18 }
    }

    // The entries take the height between the search field and the foot in whole rows: none is
    // ever drawn cut in half against the foot. When not all fit, the list scrolls by rows, a
    // track beside it shows that it does, and the current entry (the menu cursor's while the
    // remote is in the menu) is kept in sight.
    readonly property var navigationItems: ScreenRules.navigationItems()
    readonly property real rowHeight: navigationItems.length > 0
                                      ? navColumn.implicitHeight / navigationItems.length : 0
    readonly property real freeHeight: Math.max(0, foot.y - navigation.y)
    readonly property int shownRows: rowHeight > 0 ? Math.floor(freeHeight / rowHeight + 0.001) : 0
    readonly property int keptEntry: highlightedSection >= 0 && highlightedSection < navigationItems.length
                                     ? highlightedSection
                                     : (currentSection < navigationItems.length ? currentSection : -1)

    function scrollNavigationTo(target) {
        const end = Math.max(0, navigation.contentHeight - navigation.height)
        const to = Math.max(0, Math.min(end, target))
        if (Math.abs(to - navigation.contentY) < 0.5)
            return
        navigationScroll.to = to
        navigationScroll.restart()
    }
    // Brings the kept entry into sight by whole rows, in either direction.
    function revealKeptEntry() {
        if (sidebar.keptEntry < 0 || sidebar.rowHeight <= 0 || navigation.moving)
            return
        const top = sidebar.keptEntry * sidebar.rowHeight
        const bottom = top + sidebar.rowHeight
        if (top < navigation.contentY)
            sidebar.scrollNavigationTo(top)
        else if (bottom > navigation.contentY + navigation.height)
            sidebar.scrollNavigationTo(bottom - navigation.height)
        else
            sidebar.scrollNavigationTo(Math.round(navigation.contentY / sidebar.rowHeight) * sidebar.rowHeight)
    }
    onKeptEntryChanged: Qt.callLater(revealKeptEntry)
    onShownRowsChanged: Qt.callLater(revealKeptEntry)

    Flickable {
        id: navigation
        objectName: "navigationList"
        x: 18
        y: top.y + top.height
        width: sidebar.width - 36
        height: Math.min(navColumn.implicitHeight, sidebar.shownRows * sidebar.rowHeight)
        contentHeight: navColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A flick or the wheel settles on a whole row.
        onMovementEnded: sidebar.scrollNavigationTo(Math.round(contentY / sidebar.rowHeight)
                                                    * sidebar.rowHeight)

        NumberAnimation {
            id: navigationScroll
            target: navigation
            property: "contentY"
            duration: 160
            easing.type: Easing.OutCubic
        }

        Column {
            id: navColumn
            width: navigation.width
            Repeater {
                model: sidebar.navigationItems
                NavItem {
                    required property var modelData
                    width: navColumn.width
                    icon: modelData.icon
                    label: modelData.label
                    section: modelData.section
                    currentSection: sidebar.currentSection
                    highlightedSection: sidebar.highlightedSection
                    paddingY: sidebar.metrics.navPaddingY
                    rowGap: sidebar.metrics.navRowGap
                    iconSize: sidebar.metrics.navIconSize
                    labelSize: sidebar.metrics.navLabelSize
                    onSelectSection: section => sidebar.selectSection(section)
                }
            }
        }
    }
    ScrollTrack {
        objectName: "navigationScrollIndicator"
        flickable: navigation
        anchors.left: navigation.right
        anchors.leftMargin: 7
        anchors.top: navigation.top
        anchors.bottom: navigation.bottom
    }

    Column {
        id: foot
        x: 18
        width: sidebar.width - 36
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18

        Text {
            objectName: "expiryLine"
            visible: sidebar.expiryLine.length > 0
            width: parent.width
            text: sidebar.expiryLine
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Item { width: 1; height: 8; visible: sidebar.expiryLine.length > 0 }

        SidebarStatus {
            objectName: "sidebarStatus"
            width: parent.width
            text: sidebar.statusText
            busy: sidebar.busy
            lines: sidebar.metrics.statusLines
        }
        Item { width: 1; height: 10 }

        RemoteActivate {
            width: parent.width
            implicitHeight: settingsButton.implicitHeight
            onActivated: sidebar.selectSection(sidebar.settingsSection)

            OutlinedButton {
                id: settingsButton
                objectName: "settingsButton"
                width: parent.width
                alignStart: true
                padding: 14
                topPadding: sidebar.metrics.settingsPaddingY
                bottomPadding: sidebar.metrics.settingsPaddingY
                leftPadding: 14
                rightPadding: 14
                font.pixelSize: 14
                iconName: "settings"
                text: ScreenRules.settingsButtonLabel(sidebar.activeProfileTitle)
                outlineColor: sidebar.highlightedSection === sidebar.settingsSection
                              ? Theme.accent : Theme.line
                onClicked: sidebar.selectSection(sidebar.settingsSection)
            }
        }
    }
}
