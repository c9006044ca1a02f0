import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

Item {
    id: root
    width: 980
    height: 800

    Component {
        id: resultsComponent
        SearchResultsScreen {}
    }
    Component {
        id: contentComponent
        SectionContent {}
    }

    TestCase {
        name: "SearchResults"
        when: windowShown

        readonly property var wide: ({width: 980, height: 800, windowWidth: 1280})

        function init() { testSupport.reset() }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function text(item, name) { return child(item, name).text }
        function section(screen, kind) { return child(screen, "searchSection_" + kind) }
        // The titles of a section's rows, in order.
        function rows(screen, kind) {
            const repeater = child(section(screen, kind), "sectionRepeater")
            const titles = []
            for (let i = 0; i < repeater.count; ++i)
                titles.push(findChild(repeater.itemAt(i), "tileTitle").text)
            return titles
        }
        function emptyShown(screen, kind) {
            const empty = child(section(screen, kind), "sectionEmpty")
            return empty.visible ? empty.text : null
        }
        function search(query) {
            Shell.searchController.text = query
            Shell.changeSearchQuery(query)
        }

        // 20 channels, no movie and 3 series match: the caption counts 23, the channels stop at
        // nine rows, "Film" says there is none.
        function test_captionCountsMoreThanItShows() {
            testSupport.setCatalogue(testSupport.names("Tele ", 20).concat(["Radio 1"]),
                                     ["Un film"], ["Telefilm 1", "Telefilm 2", "Teleromanzo"])
            search("tele")
            const screen = createTemporaryObject(resultsComponent, root, wide)
            compare(text(screen, "pageTitle"), "Cerca")
            compare(text(screen, "pageCaption"), "23 RISULTATI PER \"TELE\"")
            compare(rows(screen, "live"), testSupport.names("Tele ", 9))
            compare(emptyShown(screen, "live"), null)
            compare(rows(screen, "movies"), [])
            compare(emptyShown(screen, "movies"), "Nessun film trovato.")
            compare(rows(screen, "series"), ["Telefilm 1", "Telefilm 2", "Teleromanzo"])
            compare(text(section(screen, "live"), "sectionTitle"), "Live TV")
            compare(text(section(screen, "movies"), "sectionTitle"), "Film")
            compare(text(section(screen, "series"), "sectionTitle"), "Serie")
            // Nine rows, eight gaps of 8, and the band's margin of 20 around them.
            const band = child(section(screen, "live"), "sectionBand")
            const first = child(section(screen, "live"), "channelResult0")
            compare(band.height, 9 * first.height + 8 * 8 + 40)
            // Typing on narrows the same page.
            search("tele 1")
            compare(text(screen, "pageCaption"), "11 RISULTATI PER \"TELE 1\"")
            compare(rows(screen, "live"), ["Tele 1", "Tele 10", "Tele 11", "Tele 12", "Tele 13",
                                           "Tele 14", "Tele 15", "Tele 16", "Tele 17"])
            compare(emptyShown(screen, "series"), "Nessuna serie trovata.")
        }

        // The query is matched trimmed but shown as typed, blanks and case kept.
        function test_captionKeepsTheQuery() {
            testSupport.setCatalogue(["Tele 1"], ["Telegiornale"], [])
            search("  TeLe ")
            const screen = createTemporaryObject(resultsComponent, root, wide)
            compare(screen.caption, "2 risultati per \"  TeLe \"")
            compare(text(screen, "pageCaption"), "2 RISULTATI PER \"  TELE \"")
        }

        // Rows: a channel shows "#" and its id; a movie its extension in capitals; a series its
        // year, and no second line without one.
        function test_rowTexts() {
            testSupport.setCatalogue(["Tele A", "Tele B"], ["Tele film"], ["Tele serie", "Tele senza anno"], [2])
            search("tele")
            const screen = createTemporaryObject(resultsComponent, root, wide)
            const channel = child(section(screen, "live"), "channelResult1")
            compare(text(channel, "tileSubtitle"), "#2")
            const movie = child(section(screen, "movies"), "movieResult0")
            compare(text(movie, "tileSubtitle"), "MKV")
            verify(child(movie, "tileSubtitle").visible)
            const dated = child(section(screen, "series"), "seriesResult0")
            compare(text(dated, "tileSubtitle"), "2001")
            verify(child(dated, "tileSubtitle").visible)
            const undated = child(section(screen, "series"), "seriesResult1")
            verify(!child(undated, "tileSubtitle").visible)
        }

        // Each row runs its callback through the section dispatch; none clears the search, so
        // home shows the results again. In a window under 900 wide each closes the drawer first.
        function test_callbacks_data() {
            return [
                {tag: "channel row", kind: "live", row: "channelResult1", section: 1},
                {tag: "channel play button", kind: "live", row: "channelResult1", button: "playButton", section: 1},
                {tag: "channel OK", kind: "live", row: "channelResult1", key: Qt.Key_Return, section: 1},
                {tag: "movie", kind: "movies", row: "movieResult1", section: 2, screen: "movieDetailScreen",
                 title: "Telefilm 2"},
                {tag: "movie OK", kind: "movies", row: "movieResult1", key: Qt.Key_Space, section: 2,
                 screen: "movieDetailScreen", title: "Telefilm 2"},
                {tag: "series", kind: "series", row: "seriesResult1", section: 3, screen: "seriesDetailScreen",
                 title: "Teleserie 2"},
                {tag: "series in a narrow window", kind: "series", row: "seriesResult1", section: 3,
                 screen: "seriesDetailScreen", title: "Teleserie 2", windowWidth: 800},
                {tag: "channel in a narrow window", kind: "live", row: "channelResult1", section: 1,
                 windowWidth: 800},
            ]
        }
        function test_callbacks(data) {
            testSupport.setCatalogue(["Tele 1", "Tele 2"], ["Telefilm 1", "Telefilm 2"],
                                     ["Teleserie 1", "Teleserie 2"])
            if (data.windowWidth)
                testSupport.setWindowWidth(data.windowWidth)
            search("tele")
            closes.clear()
            const content = createTemporaryObject(contentComponent, root, {width: 980, height: 800})
            tryCompare(content.item, "objectName", "searchResultsScreen")
            const row = child(section(content.item, data.kind), data.row)
            if (data.button)
                mouseClick(child(row, data.button))
            else if (data.key) {
                (row.focusItem || findChild(row, "remoteActivate") || row).forceActiveFocus()
                keyClick(data.key)
            } else
                mouseClick(child(row, "tileTitle"))
            tryCompare(Shell, "section", data.section)
            if (data.kind === "live") {
                tryVerify(() => testSupport.playing().indexOf("/2.") >= 0, 2000, "channel 2 plays")
                tryCompare(content.item, "objectName", "liveScreen")
            } else {
                tryCompare(content.item, "objectName", data.screen)
                compare(text(content.item, "pageTitle"), data.title)
            }
            compare(closes.count, data.windowWidth ? 1 : 0)
            compare(Shell.searchQuery, "tele")
            compare(Shell.searchController.text, "tele")
            // Back on home, the same results.
            Shell.requestChangeSection(0)
            tryCompare(content.item, "objectName", "searchResultsScreen")
            compare(text(content.item, "pageCaption"), "6 RISULTATI PER \"TELE\"")
        }

        SignalSpy {
            id: closes
            target: Shell
            signalName: "topmostOverlayCloseRequested"
        }
    }
}
