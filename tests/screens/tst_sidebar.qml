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
            compare(findChild(findChild(sidebar, "settingsButton"), "buttonLabel").text, data.label)
        }

        function test_settingsButton() {
            const background = findChild(sidebar, "settingsButton").background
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
            // It turns while shown and holds still once hidden.
            const arc = ring.children[0]
            const start = arc.rotation
            tryVerify(() => arc.rotation !== start, 1000)
            sidebar.busy = false
            const stopped = arc.rotation
            wait(300) // a fixed pause, as the ring is to hold still
            compare(arc.rotation, stopped)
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

        // The parts of the side bar as drawn, in side bar coordinates. An entry counts when the
        // list's viewport shows any of it, and then counts whole: one cut in half against the
        // expiry line reads as drawn over it.
        function drawnParts() {
            const parts = []
            function add(name, item, clip) {
                if (!item || !item.visible || item.width <= 0 || item.height <= 0)
                    return
                const r = item.mapToItem(sidebar, 0, 0, item.width, item.height)
                if (clip && (r.y + r.height <= clip.y + 0.5 || r.y >= clip.y + clip.height - 0.5))
                    return
                parts.push({name: name, rect: r})
            }
            for (const name of ["brandMark", "resetSearchButton", "searchField", "expiryLine",
                                "sidebarStatus", "settingsButton"])
                add(name, findChild(sidebar, name))
            const list = findChild(sidebar, "navigationList")
            const viewport = list.mapToItem(sidebar, 0, 0, list.width, Math.max(0, list.height))
            for (const button of navButtons())
                add(labelOf(button).text, button, viewport)
            return parts
        }

        // Search active, an account expiry and a two-line status: nothing overlaps, at the wide
        // window's height, at the shortest wide one and in the drawer of short compact windows;
        // the entries scroll instead, with a visible sign that they do.
        function test_nothingOverlaps_data() {
            return [
                {tag: "wide 1280x800", height: 800, compact: false},
                {tag: "wide 1280x700", height: 700, compact: false},
                {tag: "drawer 1000x650", height: 650, compact: true},
                {tag: "drawer 760x480", height: 480, compact: true},
            ]
        }
        function test_nothingOverlaps(data) {
            sidebar.height = data.height
            sidebar.compact = data.compact
            controller.text = "rai"
            sidebar.accountExpiresAt = new Date(2027, 2, 5, 12, 0)
            sidebar.statusText = "Film non caricati: la connessione al server è stata interrotta prima della risposta"
            sidebar.busy = true
            const status = findChild(sidebar, "statusText")
            tryCompare(status, "lineCount", 2)
            waitForRendering(sidebar)
            const list = findChild(sidebar, "navigationList")
            verify(list.height >= navButtons()[0].height, "no entry shows")

            const parts = drawnParts()
            verify(parts.length >= 8, parts.map(p => p.name).join(", "))
            for (let i = 0; i < parts.length; ++i) {
                const a = parts[i].rect
                verify(a.y >= 0 && a.y + a.height <= sidebar.height, parts[i].name + " outside")
                for (let j = i + 1; j < parts.length; ++j) {
                    const b = parts[j].rect
                    const overlap = a.x < b.x + b.width && b.x < a.x + a.width
                                 && a.y < b.y + b.height && b.y < a.y + a.height
                    verify(!overlap, parts[i].name + " overlaps " + parts[j].name)
                }
            }
            const indicator = findChild(sidebar, "navigationScrollIndicator")
            compare(indicator.visible, list.contentHeight > list.height)
        }

        // On a short drawer (all nine fit the default 1000x650 one) the entries scroll; the
        // current entry, and the remote's menu cursor while it is in the menu, stay in sight,
        // and the scroll indicator shows.
        function test_currentEntryStaysInView_data() {
            return [
                {tag: "current Download", current: 8, highlighted: -1, shown: 8},
                {tag: "current Guida TV", current: 7, highlighted: -1, shown: 7},
                {tag: "cursor down to Download", current: 0, highlighted: 8, shown: 8},
                {tag: "cursor back to Home", current: 8, highlighted: 0, shown: 0},
            ]
        }
        function test_currentEntryStaysInView(data) {
            sidebar.compact = true
            sidebar.height = 480
            sidebar.accountExpiresAt = new Date(2027, 2, 5, 12, 0)
            const list = findChild(sidebar, "navigationList")
            verify(list.contentHeight > list.height)

            function inView(index) {
                const entry = navButtons()[index]
                const r = entry.mapToItem(list, 0, 0, entry.width, entry.height)
                return r.y >= -0.5 && r.y + r.height <= list.height + 0.5
            }
            // The cursor going back up starts from the end of the list.
            sidebar.currentSection = data.current
            if (data.highlighted === 0) {
                sidebar.highlightedSection = 8
                tryVerify(() => inView(8) && !inView(0), 1000, "not at the end first")
            }
            sidebar.highlightedSection = data.highlighted
            tryVerify(() => inView(data.shown), 1000, labelOf(navButtons()[data.shown]).text + " out of view")
            const indicator = findChild(sidebar, "navigationScrollIndicator")
            verify(indicator && indicator.visible, "no sign that the entries scroll")
        }

        function test_brandSizes() {
            compare(findChild(sidebar, "brandMark").size, 42)
            sidebar.compact = true
            compare(findChild(sidebar, "brandMark").size, 34)
        }
    }
}
