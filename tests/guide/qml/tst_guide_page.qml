import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

Item {
    id: root
    width: 1000
    height: 800

    Component {
        id: screenComponent
        EpgScreen {}
    }
    Component {
        id: sectionComponent
        SectionContent {}
    }
    Component {
        id: cellComponent
        TimelineProgrammeCell {}
    }

    // Every status text the shell shows after `lastStatus`, in order.
    property var statuses: []
    property string lastStatus
    Connections {
        target: Shell
        function onChanged() {
            if (Shell.status !== root.lastStatus) {
                root.statuses.push(Shell.status)
                root.lastStatus = Shell.status
            }
        }
    }

    TestCase {
        name: "GuidePage"
        when: windowShown

        // The content area beside the side bar of a 1280×800 window, and the one under the top
        // bar of a 1000×650 window.
        readonly property var wide: ({width: 980, height: 800})
        readonly property var compact: ({width: 1000, height: 598})

        function init() {
            tryCompare(Shell, "loadingGuide", false, 10000)
            testSupport.setCatalogue(5)
            testSupport.reset()
            root.statuses = []
            root.lastStatus = Shell.status
        }

        function makeScreen(size, props) {
            const all = Object.assign({width: size.width, height: size.height}, props || {})
            const screen = createTemporaryObject(screenComponent, root, all)
            verify(screen)
            return screen
        }

        // Enters the guide section as the side bar does and waits for its load.
        function enterGuide() {
            Shell.requestChangeSection(7)
            tryCompare(Shell, "section", 7)
            tryVerify(() => root.statuses.length > 0 && !Shell.loadingGuide, 10000)
        }

        function row(screen, index) {
            tryVerify(() => findChild(screen, "timelineRow" + index) !== null, 2000, "row " + index)
            return findChild(screen, "timelineRow" + index)
        }

        // The cell of a row whose title starts with `title`, or null.
        function cell(rowItem, title) {
            for (let i = 0; i < 8; ++i) {
                const found = findChild(rowItem, "programmeCell" + i)
                if (found && findChild(found, "cellTitle").text.indexOf(title) === 0)
                    return found
            }
            return null
        }

        function pad(n) { return (n < 10 ? "0" : "") + n }
        function expectedLabel(shiftHours) {
            const start = new Date(Date.now() - 2 * 3600 * 1000)
            start.setMinutes(0, 0, 0)
            start.setTime(start.getTime() + shiftHours * 3600 * 1000)
            const end = new Date(start.getTime() + 8 * 3600 * 1000)
            return pad(start.getHours()) + ":00 - " + pad(end.getHours()) + ":00"
        }

        function test_entryLoadsAndDrawsTheTimeline() {
            const content = createTemporaryObject(sectionComponent, root,
                                                  {width: wide.width, height: wide.height, selectedIndex: 0})
            enterGuide()
            compare(root.statuses, ["Caricamento guida TV...", "Guida TV: caricamento XMLTV...",
                                    "XMLTV: 5/5 canali, 21 programmi", "Guida TV caricata (21 programmi)"])
            const screen = findChild(content, "epgScreen")
            verify(screen)
            compare(findChild(screen, "pageTitle").text, "Guida TV")
            compare(findChild(screen, "pageCaption").text, "5 CANALI")
            compare(findChild(screen, "windowLabel").text, expectedLabel(0))
            compare(findChild(screen, "channelRows").count, 5)
            const first = row(screen, 0)
            compare(findChild(first, "channelName").text, "Canale 1")
            verify(!findChild(first, "archiveNote").visible)
            verify(findChild(row(screen, 1), "archiveNote").visible)
            compare(findChild(first, "archiveNote").text, "Archivio disponibile")
            // The row of the remote's index is highlighted.
            verify(first.selected)
            verify(!row(screen, 1).selected)
            const live = cell(first, "In onda 1")
            verify(live)
            compare(findChild(live, "cellBadge").text, "LIVE")
            // A screen reader hears the channel, the time, the title and the mark; only the
            // cells a click plays are buttons.
            compare(live.Accessible.name, ["Canale 1", live.entry.timeRange, live.entry.title, "LIVE"].join(", "))
            compare(live.Accessible.role, Accessible.Button)
            const past = cell(first, "Passato 1 1")
            compare(past.Accessible.name, ["Canale 1", past.entry.timeRange, past.entry.title].join(", "))
            compare(past.Accessible.role, Accessible.StaticText)
            // The title comes first; the mark and the time follow it.
            verify(findChild(live, "cellTitle").mapToItem(live, 0, 0).y
                   < findChild(live, "cellBadge").mapToItem(live, 0, 0).y)
            // Drawn opaque, so the timeline's lines do not show through.
            compare(live.color.a, 1)
            verify(findChild(first, "nowLine").visible)
            // The now line lies inside the live programme's cell.
            const line = findChild(first, "nowLine")
            verify(line.x >= live.x && line.x <= live.x + live.width)
        }

        // A click, or a screen reader's Press.
        function test_aLiveCellPlaysTheChannelInLiveTv_data() {
            return [{tag: "click", press: false}, {tag: "Press", press: true}]
        }
        function test_aLiveCellPlaysTheChannelInLiveTv(data) {
            const screen = makeScreen(wide)
            enterGuide()
            const live = cell(row(screen, 0), "In onda 1")
            if (data.press)
                live.Accessible.pressAction()
            else
                mouseClick(live)
            tryCompare(Shell, "section", 1)
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            verify(Shell.player.loadedMedia[0].indexOf("/live/demo/") > 0)
            compare(Shell.selectedChannel.id, 1)
        }

        function test_aRecCellPlaysFromTheArchive() {
            const screen = makeScreen(wide)
            enterGuide()
            const past = cell(row(screen, 1), "Passato 1 2")
            verify(past)
            compare(findChild(past, "cellBadge").text, "REC")
            compare(past.color.a, 1)
            mouseClick(past)
            tryCompare(Shell, "section", 1)
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            verify(Shell.player.loadedMedia[0].indexOf("/timeshift/demo/") > 0)
        }

        function test_aPastCellWithoutArchiveDoesNothing() {
            const screen = makeScreen(wide)
            enterGuide()
            const past = cell(row(screen, 0), "Passato 1 1")
            verify(past)
            verify(!findChild(past, "cellBadge").visible)
            mouseClick(past)
            // A fixed pause: no playback or section change may follow meanwhile.
            wait(100)
            compare(Shell.section, 7)
            compare(Shell.player.loadedMedia.length, 0)
        }

        function test_hoverShowsTheProgrammeAfterAMoment() {
            const screen = makeScreen(wide)
            enterGuide()
            const later = cell(row(screen, 0), "Dopo 1 1")
            verify(later)
            verify(!findChild(later, "cellToolTip"))
            mouseMove(later, 20, 20)
            let tip = null
            tryVerify(() => (tip = findChild(later, "cellToolTip")) !== null && tip.visible, 2000)
            verify(tip.width <= 360)
            mouseMove(root, 1, 1)
            tryVerify(() => findChild(later, "cellToolTip") === null)
        }

        function test_choosingAChannelHighlightsIt() {
            const screen = makeScreen(wide)
            enterGuide()
            mouseClick(findChild(row(screen, 2), "channelArea"))
            tryVerify(() => Shell.selectedChannel !== null && Shell.selectedChannel.id === 3)
            tryVerify(() => row(screen, 2).selected)
            compare(Shell.section, 7)
        }

        function test_categorySelectReloads() {
            const screen = makeScreen(wide)
            enterGuide()
            const select = findChild(screen, "categorySelect")
            compare(select.values, ["", "1", "2", "3"])
            compare(select.displayText, "Tutte le categorie")
            select.chosen("2")
            compare(Shell.liveCategoryId, "2")
            tryCompare(Shell, "loadingGuide", false, 10000)
            compare(Shell.status, "Guida TV caricata (9 programmi)")
            compare(findChild(screen, "channelRows").count, 2)
            compare(findChild(row(screen, 0), "channelName").text, "Canale 2")
            compare(findChild(screen, "pageCaption").text, "2 CANALI")
            compare(testSupport.requestedPaths().filter(p => p === "/xmltv.php").length, 2)
        }

        function test_aCategoryWithoutChannelsShowsTheEmptyPanel() {
            const screen = makeScreen(wide)
            enterGuide()
            findChild(screen, "categorySelect").chosen("3")
            tryCompare(Shell, "status", "Guida TV: nessun canale per la categoria selezionata.")
            const empty = findChild(screen, "epgEmpty")
            verify(empty)
            compare(findChild(empty, "emptyText").text, "Nessun canale caricato.")
            compare(findChild(screen, "pageCaption").text, "0 CANALI")
        }

        // "Aggiorna" shows that it works: the loading band above the rows and the stages on
        // the page's own status line (the compact layout hides the side bar's), then the result.
        function test_refreshShowsItsProgress_data() {
            return [{tag: "wide window", size: wide}, {tag: "1000×650 window", size: compact}]
        }
        function test_refreshShowsItsProgress(data) {
            const screen = makeScreen(data.size)
            enterGuide()
            const status = findChild(screen, "guideStatus")
            verify(status.visible)
            compare(status.text, "Guida TV caricata (21 programmi)")
            root.statuses = []
            root.lastStatus = Shell.status
            testSupport.delayXmlTv(800)
            mouseClick(findChild(screen, "refreshButton"))
            tryCompare(status, "text", "Guida TV: caricamento XMLTV...", 2000)
            verify(status.visible)
            let band = null
            tryVerify(() => (band = findChild(screen, "guideLoadingBand")) !== null && band.visible, 2000)
            compare(findChild(band, "loadingText").text, "Caricamento guida TV...")
            compare(findChild(screen, "pageCaption").text, "CARICAMENTO PROGRAMMI...")
            // The rows make room for the band.
            const list = findChild(screen, "channelRows")
            tryVerify(() => row(screen, 0).mapToItem(list, 0, 0).y >= band.mapToItem(list, 0, 0).y + band.height)
            tryCompare(status, "text", "Guida TV caricata (21 programmi)", 10000)
            compare(root.statuses[0], "Caricamento guida TV...")
            tryVerify(() => !band.visible)
            // A click leaves the keyboard focus where it was, for the remote's OK.
            verify(!findChild(screen, "refreshButton").activeFocus)
        }

        // A cell too narrow for its title: the whole title on hover, and over its neighbours
        // while the remote's cursor is on its row; a cell whose title fits expands for nobody.
        function test_aNarrowCellShowsItsWholeTitle() {
            const entry = {left: 0, width: 30, title: "Pomeriggio in famiglia", badge: "REC",
                           timeRange: "16:00 - 18:05", heading: "REC  16:00 - 18:05",
                           description: "", live: false, replay: true, interactive: true}
            const narrow = createTemporaryObject(cellComponent, root, {entry: entry, areaWidth: 700})
            const wideCell = createTemporaryObject(cellComponent, root, {
                entry: Object.assign({}, entry, {left: 100, width: 300, title: "Tg"}), areaWidth: 700})
            verify(narrow.cut)
            verify(!wideCell.cut)
            verify(!findChild(narrow, "expandedLabel"))
            narrow.remoteFocus = true
            wideCell.remoteFocus = true
            let label = null
            tryVerify(() => (label = findChild(narrow, "expandedLabel")) !== null)
            compare(findChild(label, "expandedTitle").text, "Pomeriggio in famiglia")
            verify(!findChild(label, "expandedTitle").truncated)
            verify(label.width > narrow.width)
            verify(narrow.z > wideCell.z)
            verify(!findChild(wideCell, "expandedLabel"))
            narrow.remoteFocus = false
            tryVerify(() => findChild(narrow, "expandedLabel") === null)
            // Near the timeline's end it opens to the left, inside the timeline.
            narrow.entry = Object.assign({}, entry, {left: 680, width: 20})
            narrow.remoteFocus = true
            tryVerify(() => (label = findChild(narrow, "expandedLabel")) !== null)
            verify(narrow.x + label.x + label.width <= 700)
            narrow.remoteFocus = false
            mouseMove(narrow, 5, 20)
            let tip = null
            tryVerify(() => (tip = findChild(narrow, "cellToolTip")) !== null && tip.visible, 2000)
        }

        // Only the row under the remote's cursor opens a cell up, and only one: the one on the
        // air, so the labels never pile up over each other.
        function test_theRemoteRowFocusesOneCell() {
            const screen = makeScreen(wide, {selectedIndex: 1})
            enterGuide()
            verify(row(screen, 1).remoteFocus)
            verify(!row(screen, 0).remoteFocus)
            const focused = []
            for (let i = 0; i < 8; ++i) {
                const found = findChild(row(screen, 1), "programmeCell" + i)
                if (found && found.remoteFocus)
                    focused.push(findChild(found, "cellTitle").text)
            }
            compare(focused, ["In onda 2"])
            compare(findChild(row(screen, 0), "programmeCell0").remoteFocus, false)
        }

        function test_shiftsAndBack() {
            const screen = makeScreen(wide)
            enterGuide()
            const label = findChild(screen, "windowLabel")
            mouseClick(findChild(screen, "laterButton"))
            compare(label.text, expectedLabel(4))
            verify(!findChild(row(screen, 0), "nowLine").visible)
            mouseClick(findChild(screen, "earlierButton"))
            mouseClick(findChild(screen, "earlierButton"))
            compare(label.text, expectedLabel(-4))
            mouseClick(findChild(screen, "nowButton"))
            compare(label.text, expectedLabel(0))
            compare(findChild(screen, "hourLabel0").text, expectedLabel(0).substring(0, 5))
            // The window survives new programmes.
            mouseClick(findChild(screen, "laterButton"))
            Shell.requestRefreshEpgPage()
            tryCompare(Shell, "loadingGuide", false, 10000)
            compare(label.text, expectedLabel(4))
        }

        function test_loadingShowsItsBand() {
            testSupport.delayXmlTv(800)
            const screen = makeScreen(wide)
            Shell.requestChangeSection(7)
            tryCompare(findChild(screen, "pageCaption"), "text", "CARICAMENTO PROGRAMMI...")
            tryVerify(() => findChild(screen, "guideLoadingBand") !== null
                      && findChild(screen, "guideLoadingBand").visible)
            compare(findChild(findChild(screen, "guideLoadingBand"), "loadingText").text,
                    "Caricamento guida TV...")
            tryCompare(findChild(screen, "pageCaption"), "text", "5 CANALI", 10000)
            verify(!findChild(screen, "guideLoadingBand").visible)
        }

        function test_aFailedXmlTvFallsBack() {
            testSupport.failXmlTv(429)
            const screen = makeScreen(wide)
            enterGuide()
            const failed = "XMLTV non caricato: xmltv HTTP 429: 127.0.0.1/xmltv.php"
            compare(root.statuses.slice(0, 4), ["Caricamento guida TV...", "Guida TV: caricamento XMLTV...",
                                                failed, "Guida TV fallback: 1/5 canali (0 da get_short_epg)"])
            compare(root.statuses[root.statuses.length - 1], failed)
            compare(testSupport.requestedPaths().filter(p => p === "/player_api.php?get_short_epg").length, 5)
            verify(findChild(row(screen, 0), "emptyWindow").visible)
            compare(findChild(row(screen, 0), "emptyWindow").text, "Nessun programma in questa finestra.")
        }

        // The remote's row is kept in sight when it moves down the list and back up.
        function test_theRemoteRowStaysInView() {
            testSupport.setCatalogue(40)
            const screen = makeScreen(wide, {selectedIndex: 0})
            enterGuide()
            const list = findChild(screen, "channelRows")
            const inView = index => {
                const item = findChild(screen, "timelineRow" + index)
                if (!item)
                    return false
                const top = item.mapToItem(list, 0, 0).y
                return top >= 0 && top + item.height <= list.height
            }
            verify(!inView(30))
            screen.selectedIndex = 30
            tryVerify(() => inView(30), 2000)
            verify(!inView(0))
            screen.selectedIndex = 2
            tryVerify(() => inView(2), 2000)
            // The cursor can pass the last row drawn.
            screen.selectedIndex = 41
            // A fixed pause: the grid must not move meanwhile.
            wait(50)
            verify(inView(2))
        }

        function test_narrowGridScrollsSideways_data() {
            return [
                {tag: "wide window", size: wide, sideways: false},
                {tag: "1000×650 window", size: compact, sideways: false},
                {tag: "narrow", size: {width: 700, height: 600}, sideways: true},
            ]
        }
        function test_narrowGridScrollsSideways(data) {
            const screen = makeScreen(data.size)
            enterGuide()
            const scroller = findChild(screen, "gridScroller")
            compare(scroller.interactive, data.sideways)
            const grid = findChild(screen, "epgGrid")
            const usable = Math.max(data.size.width - 56, 760)
            compare(grid.model.usableWidth, usable)
            compare(scroller.contentWidth, Math.max(scroller.width, grid.rowWidth + 56))
            if (data.sideways) {
                scroller.contentX = scroller.contentWidth - scroller.width
                // The header moves with the rows.
                const header = findChild(screen, "hourLabel7")
                const firstRow = row(screen, 0)
                const timeline = findChild(firstRow, "timeline")
                fuzzyCompare(header.mapToItem(scroller, 0, 0).x,
                             timeline.mapToItem(scroller, 7 * grid.model.hourWidth, 0).x, 0.01)
            }
        }
    }
}
