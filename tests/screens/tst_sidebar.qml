import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Screens

Item {
    id: root
    width: 300
    height: 800

    // Stands in for the shell's text controller behind the search field.
    QtObject {
        id: controller
        property string text
    }

    Component {
        id: sidebarComponent
        VorniSidebar {
            width: 300
            height: 800
            searchController: controller
        }
    }

    TestCase {
        name: "Sidebar"
        when: windowShown

        SignalSpy { id: selectSpy; signalName: "selectSection" }
        SignalSpy { id: clearSpy; signalName: "clearSearch" }
        SignalSpy { id: searchSpy; signalName: "searchChanged" }
        SignalSpy { id: submitSpy; signalName: "searchSubmitted" }

        property var sidebar: null

        function init() {
            controller.text = ""
            sidebar = createTemporaryObject(sidebarComponent, root)
            verify(sidebar)
            for (const spy of [selectSpy, clearSpy, searchSpy, submitSpy]) {
                spy.clear()
                spy.target = sidebar
            }
        }

        function navButtons() {
            const list = findChild(sidebar, "navigationList")
            const found = []
            function walk(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "navButton")
                        found.push(child)
                    walk(child)
                }
            }
            walk(list.contentItem)
            return found
        }
        function labelOf(button) { return findChild(button, "navLabel") }
        function iconOf(button) { return findChild(button, "navIcon") }
        function backgroundOf(button) { return button.background }

        function test_nineEntriesInOrder() {
            const labels = navButtons().map(b => labelOf(b).text)
            compare(labels, ["Home", "Live TV", "Film", "Serie", "Preferiti", "Da vedere",
                             "Aggiunti di recente", "Guida TV", "Download"])
        }

        function test_itemStates_data() {
            return [
                {tag: "neither", current: 0, highlighted: -1, index: 2, fill: "transparent",
                 border: 0, borderAlpha: 0, icon: Theme.secondaryText, label: Theme.secondaryText, weight: Font.DemiBold},
                {tag: "selected only", current: 2, highlighted: -1, index: 2, fill: Theme.raised,
                 border: 1, borderAlpha: 0.45, icon: Theme.accent, label: Theme.lightText, weight: Font.Bold},
                {tag: "highlighted only", current: 0, highlighted: 2, index: 2, fill: Theme.raised,
                 border: 1, borderAlpha: 1, icon: Theme.accent, label: Theme.secondaryText, weight: Font.Bold},
                {tag: "selected and highlighted", current: 2, highlighted: 2, index: 2, fill: Theme.raised,
                 border: 1, borderAlpha: 1, icon: Theme.accent, label: Theme.lightText, weight: Font.Bold},
            ]
        }
        function test_itemStates(data) {
            sidebar.currentSection = data.current
            sidebar.highlightedSection = data.highlighted
            const button = navButtons()[data.index]
            const background = backgroundOf(button)
            if (data.fill === "transparent")
                compare(background.color.a, 0)
            else
                verify(Qt.colorEqual(background.color, data.fill))
            compare(background.border.width, data.border)
            if (data.border > 0) {
                fuzzyCompare(background.border.color.a, data.borderAlpha, 0.01)
                fuzzyCompare(background.border.color.r, Theme.accent.r, 0.01)
            }
            verify(Qt.colorEqual(iconOf(button).color, data.icon))
            verify(Qt.colorEqual(labelOf(button).color, data.label))
            compare(labelOf(button).font.weight, data.weight)
        }

        function test_clickSelectsSection() {
            const button = navButtons()[7]
            mouseClick(button)
            compare(selectSpy.count, 1)
            compare(selectSpy.signalArguments[0][0], 7)
        }

        function test_okKeysActivateTheFocusedEntry() {
            const button = navButtons()[3]
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            keyClick(Qt.Key_Select)
            compare(selectSpy.count, 3)
            compare(selectSpy.signalArguments[2][0], 3)
            keyClick(Qt.Key_Return, Qt.ControlModifier) // with a modifier: not an OK key
            compare(selectSpy.count, 3)
        }

        function test_settingsButtonLabels_data() {
            return [
                {tag: "no active list", title: undefined, label: "Impostazioni"},
                {tag: "blank title", title: "   ", label: "Lista attiva"},
                {tag: "title", title: "  Casa  ", label: "Casa"},
            ]
        }
        function test_settingsButtonLabels(data) {
            sidebar.activeProfileTitle = data.title
            compare(findChild(sidebar, "settingsLabel").text, data.label)
        }

        function test_settingsButton() {
            const background = findChild(sidebar, "settingsButtonBackground")
            verify(Qt.colorEqual(background.border.color, Theme.line))
            sidebar.highlightedSection = 9
            verify(Qt.colorEqual(background.border.color, Theme.accent))
            mouseClick(findChild(sidebar, "settingsButton"))
            compare(selectSpy.count, 1)
            compare(selectSpy.signalArguments[0][0], 9)
        }

        function test_expiryLine() {
            const line = findChild(sidebar, "expiryLine")
            verify(!line.visible)
            sidebar.accountExpiresAt = new Date(2027, 2, 5, 12, 0)
            verify(line.visible)
            compare(line.text, "Account scade il 5/3/2027")
            verify(findChild(sidebar, "sidebarStatus").visible)
        }

        function test_statusBlock() {
            sidebar.statusText = "Caricamento Film... Live disponibili: 12"
            const ring = findChild(sidebar, "statusRing")
            compare(findChild(sidebar, "statusText").text, "Caricamento Film... Live disponibili: 12")
            verify(!ring.visible)
            sidebar.busy = true
            verify(ring.visible)
            compare(ring.width, 15)
        }

        // The search field: hint while blank, clear button and reset while there is text.
        function test_searchFieldStates_data() {
            return [
                {tag: "empty", text: "", hint: true, clear: false, reset: false},
                {tag: "blanks only", text: "   ", hint: true, clear: false, reset: false},
                {tag: "text", text: " rai ", hint: false, clear: true, reset: true},
            ]
        }
        function test_searchFieldStates(data) {
            controller.text = data.text
            const hint = findChild(sidebar, "searchHint")
            compare(hint.visible, data.hint)
            compare(hint.text, "Ctrl K")
            compare(findChild(sidebar, "clearSearchButton").visible, data.clear)
            compare(findChild(sidebar, "resetSearchButton").visible, data.reset)
            compare(findChild(sidebar, "searchField").label, "Cerca")
        }

        function test_clearAndReset() {
            controller.text = "tg"
            mouseClick(findChild(sidebar, "clearSearchButton"))
            compare(clearSpy.count, 1)
            mouseClick(findChild(sidebar, "resetSearchButton"))
            compare(clearSpy.count, 2)
        }

        function test_typingAndSubmitting() {
            const field = findChild(sidebar, "searchField")
            field.forceActiveFocus()
            keyClick(Qt.Key_T)
            keyClick(Qt.Key_G)
            compare(searchSpy.count, 2)
            compare(searchSpy.signalArguments[1][0], "tg")
            compare(controller.text, "tg")
            keyClick(Qt.Key_Return)
            compare(searchSpy.count, 3)
            compare(searchSpy.signalArguments[2][0], "tg")
            compare(submitSpy.count, 1)
            verify(!field.activeFocus)
        }

        function test_brandSizes() {
            compare(findChild(sidebar, "brandMark").size, 42)
            sidebar.compact = true
            compare(findChild(sidebar, "brandMark").size, 34)
        }
    }
}
