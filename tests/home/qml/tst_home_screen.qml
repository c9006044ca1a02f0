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
        id: homeComponent
        HomeScreen {}
    }
    Component {
        id: contentComponent
        SectionContent {}
    }

    TestCase {
        name: "HomeScreen"
        when: windowShown

        // The content area beside the side bar of a 1280×800 window, and the one under the top
        // bar of a 1000×650 window.
        readonly property var wide: ({width: 980, height: 800, windowWidth: 1280, windowHeight: 800})
        readonly property var compact: ({width: 1000, height: 598, windowWidth: 1000, windowHeight: 650})

        function init() { testSupport.reset() }

        function make(size, props) {
            const item = createTemporaryObject(homeComponent, root, Object.assign({}, size, props || {}))
            verify(item)
            return item
        }
        function child(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function text(item, name) { return child(item, name).text }
        function chip(screen, index) {
            tryVerify(() => findChild(screen, "quickAction" + index) !== null, 1000, "chip " + index)
            return findChild(screen, "quickAction" + index)
        }
        // The posters a strip shows, by title.
        function posters(screen, strip) {
            const list = child(child(screen, "movieStrip" + strip), "stripPosters")
            if (!list.visible)
                return []
            const titles = []
            for (let i = 0; i < list.count; ++i) {
                tryVerify(() => list.itemAtIndex(i) !== null, 1000, "poster " + i)
                titles.push(findChild(list.itemAtIndex(i), "cardTitle").text)
            }
            return titles
        }
        function emptyText(screen, strip) {
            const empty = child(child(screen, "movieStrip" + strip), "emptyStrip")
            return empty.visible ? findChild(empty, "emptyStripText").text : null
        }

        function test_frame() {
            const screen = make(wide)
            compare(text(screen, "pageTitle"), "Dezav EZIV")
            compare(text(screen, "pageCaption"), "IN EVIDENZA")
        }

        // Before any list is loaded every count is 0 and the strips show their empty texts.
        function test_nothingLoaded() {
            const screen = make(wide)
            compare(text(child(screen, "hubTile0"), "tileSubtitle"), "0 canali e cosa va in onda adesso.")
            compare(text(child(screen, "hubTile1"), "tileSubtitle"), "0 titoli nel catalogo.")
            compare(text(child(screen, "hubTile2"), "tileSubtitle"), "0 serie e stagioni complete.")
            compare(text(chip(screen, 0), "chipSubtitle"), "0 salvati")
            compare(text(chip(screen, 1), "chipSubtitle"), "0 titoli")
            compare(emptyText(screen, 0), "Nessun preferito salvato.")
            compare(emptyText(screen, 1), "Nessun titolo in Da vedere.")
            compare(emptyText(screen, 2), "Carica una playlist in Impostazioni.")
            verify(!child(screen, "homeLoading").visible)
        }

        // The counts come from the loaded lists; the strips show the first six of theirs, and
        // favourite ids of movies no longer in the catalogue count without a poster.
        function test_loadedCatalogue() {
            testSupport.setCatalogue(testSupport.names("Canale ", 30), testSupport.names("Film ", 40),
                                     testSupport.names("Serie ", 12))
            testSupport.setMarks([3, 999, 1], [2, 4, 6, 8, 10, 12, 14, 16])
            const screen = make(wide)
            compare(text(child(screen, "hubTile0"), "tileSubtitle"), "30 canali e cosa va in onda adesso.")
            compare(text(child(screen, "hubTile1"), "tileSubtitle"), "40 titoli nel catalogo.")
            compare(text(child(screen, "hubTile2"), "tileSubtitle"), "12 serie e stagioni complete.")
            compare(text(chip(screen, 0), "chipSubtitle"), "3 salvati")
            compare(text(chip(screen, 1), "chipSubtitle"), "8 titoli")
            // In catalogue order, as the Preferiti list keeps them.
            compare(posters(screen, 0), ["Film 1", "Film 3"])
            compare(posters(screen, 1), ["Film 2", "Film 4", "Film 6", "Film 8", "Film 10", "Film 12"])
            compare(posters(screen, 2), ["Film 1", "Film 2", "Film 3", "Film 4", "Film 5", "Film 6"])
            compare(emptyText(screen, 0), null)
        }

        // Marking a movie puts it in its strip and raises the chip's count at once.
        function test_markingShowsAtOnce() {
            testSupport.setCatalogue([], testSupport.names("Film ", 10), [])
            const screen = make(wide)
            compare(emptyText(screen, 0), "Nessun preferito salvato.")
            Shell.toggleFavoriteMovieById(7)
            compare(text(chip(screen, 0), "chipSubtitle"), "1 salvati")
            compare(emptyText(screen, 0), null)
            compare(posters(screen, 0), ["Film 7"])
            Shell.toggleWatchLaterMovieById(5)
            compare(text(chip(screen, 1), "chipSubtitle"), "1 titoli")
            compare(posters(screen, 1), ["Film 5"])
        }

        // A strip card opens its movie and offers nothing else; it is never the remote's.
        function test_stripCardOpensTheMovie() {
            testSupport.setCatalogue([], testSupport.names("Film ", 10), [])
            testSupport.setMarks([4], [])
            const content = createTemporaryObject(contentComponent, root, {width: 980, height: 800})
            tryCompare(content.item, "objectName", "homeScreen")
            const card = child(content.item, "movieStrip0")
            const poster = child(card, "stripCard0")
            for (const button of ["favoriteButton", "watchLaterButton", "downloadButton"])
                verify(!child(poster, button).visible, button)
            compare(poster.selected, false)
            compare(child(poster, "cardBorder").border.width, 1)
            // Scrolled into sight, as the user would.
            const page = content.item.page
            page.contentY = Math.min(poster.mapToItem(page.contentItem, 0, 0).y,
                                     page.contentHeight - page.height)
            mouseClick(child(poster, "cardTitle"))
            tryCompare(content.item, "objectName", "movieDetailScreen")
            compare(Shell.section, 2)
            compare(text(content.item, "pageTitle"), "Film 4")
        }

        // The band shows the status under the tiles while the catalogue loads.
        function test_loadingBand() {
            const screen = make(wide)
            const band = child(screen, "homeLoading")
            verify(!band.visible)
            testSupport.setLoading(true, "Caricamento film...")
            verify(band.visible)
            compare(text(band, "loadingText"), "Caricamento film...")
            const hero = child(screen, "heroGrid")
            // The band lies 18 under the tiles, above the quick actions (once laid out).
            tryVerify(() => band.mapToItem(hero, 0, 0).y === hero.height + 18)
            tryVerify(() => band.mapToItem(chip(screen, 0), 0, 0).y + band.height + 18 <= 0.5)
            testSupport.setLoading(false, "Caricati 0 canali")
            verify(!band.visible)
        }

        // Wide: Live TV on two thirds of a 360-high row, Film above Serie on the last third.
        // Compact: the three stacked with 14 between them. Each tile's metrics follow its width.
        function test_layout_data() {
            return [
                {tag: "wide", size: wide, margin: 28, rowHeight: 82, stripTitle: 22, stripHeight: 290},
                {tag: "compact", size: compact, margin: 16, rowHeight: 72, stripTitle: 18, stripHeight: 240},
            ]
        }
        function test_layout(data) {
            testSupport.setCatalogue([], testSupport.names("Film ", 10), [])
            const screen = make(data.size)
            const hero = child(screen, "heroGrid")
            const tiles = [0, 1, 2].map(i => child(screen, "hubTile" + i))
            const inner = data.size.width - 2 * data.margin
            compare(hero.width, inner)
            compare(hero.mapToItem(screen, 0, 0).x, data.margin)
            if (data.tag === "wide") {
                compare(hero.height, 360)
                fuzzyCompare(tiles[0].width, (inner - 16) * 2 / 3, 0.5)
                compare(tiles[0].height, 360)
                fuzzyCompare(tiles[1].x, tiles[0].width + 16, 0.5)
                compare(tiles[2].x, tiles[1].x)
                fuzzyCompare(tiles[1].width + tiles[0].width + 16, inner, 0.5)
                fuzzyCompare(tiles[1].height, (360 - 16) / 2, 0.5)
                fuzzyCompare(tiles[2].y, tiles[1].height + 16, 0.5)
                // The big tile is wide, the two small ones narrow.
                compare(child(tiles[0], "tileTitle").font.pixelSize, 72)
                compare(child(tiles[1], "tileTitle").font.pixelSize, 24)
                compare(child(tiles[1], "tileIcon").size, 34)
                compare(child(tiles[1], "tileSubtitle").maximumLineCount, 2)
            } else {
                for (const tile of tiles) {
                    compare(tile.x, 0)
                    compare(tile.width, inner)
                }
                compare(tiles[1].y, tiles[0].height + 14)
                compare(tiles[2].y, tiles[1].y + tiles[1].height + 14)
                // Full-width tiles in a 1000-wide window are wide ones, at least as high as
                // their minimum.
                verify(tiles[0].height >= 220)
                verify(tiles[1].height >= 150 && tiles[1].height < 220)
                compare(tiles[2].height, tiles[1].height)
                compare(child(tiles[0], "tileTitle").font.pixelSize, 72)
                compare(child(tiles[2], "tileTitle").font.pixelSize, 30)
                compare(child(tiles[2], "tileIcon").size, 42)
                compare(hero.height, tiles[2].y + tiles[2].height)
            }
            const row = child(screen, "quickActions")
            compare(row.height, data.rowHeight)
            compare(chip(screen, 0).width, 240)
            compare(chip(screen, 1).x, 240 + 12)
            compare(row.mapToItem(hero, 0, 0).y, hero.height + 18)
            const strip = child(screen, "movieStrip2")
            compare(child(strip, "stripTitle").font.pixelSize, data.stripTitle)
            compare(child(strip, "stripPosters").height, data.stripHeight)
            compare(child(screen, "movieStrip0").mapToItem(row, 0, 0).y, row.height + 28)
            // The title starts where the content does.
            compare(child(screen, "pageTitle").mapToItem(screen, 0, 0).x, data.margin)
        }

        // The wheel over the chips scrolls the row sideways, not the page, and a fade marks
        // the side where more chips lie; at the row's end the wheel goes on to the page.
        function test_wheelScrollsTheChipRow() {
            const screen = make(wide)
            const row = child(screen, "quickActions")
            const page = child(screen, "homePage")
            verify(row.contentWidth > row.width)
            tryVerify(() => child(screen, "quickActionsFadeAfter").visible)
            verify(!child(screen, "quickActionsFadeBefore").visible)
            for (let i = 0; i < 10; ++i)
                mouseWheel(row, row.width / 2, row.height / 2, 0, -120)
            tryCompare(row, "contentX", row.originX + row.contentWidth - row.width)
            compare(page.contentY, 0)
            const last = chip(screen, 4)
            verify(last.x + last.width <= row.contentX + row.width + 0.5, "the fifth chip shows whole")
            verify(!child(screen, "quickActionsFadeAfter").visible)
            verify(child(screen, "quickActionsFadeBefore").visible)
            // Nothing more to the side: the page scrolls.
            mouseWheel(row, row.width / 2, row.height / 2, 0, -120)
            tryVerify(() => page.contentY > 0, 2000, "the page did not scroll")
            // And back.
            for (let i = 0; i < 10; ++i)
                mouseWheel(row, row.width / 2, row.height / 2, 0, 120)
            tryCompare(row, "contentX", row.originX)
        }

        // A narrow hub tile (under 520) in a narrow window takes the narrow metrics, the primary
        // one three lines of subtitle.
        function test_narrowWindow() {
            const screen = make({width: 500, height: 800, windowWidth: 500, windowHeight: 800})
            const live = child(screen, "hubTile0")
            compare(live.width, 500 - 32)
            verify(live.height >= 180)
            compare(child(live, "tileTitle").font.pixelSize, 42)
            compare(child(live, "tileIcon").size, 54)
            compare(child(live, "tileSubtitle").maximumLineCount, 3)
            const film = child(screen, "hubTile1")
            verify(film.height >= 128 && film.height < 180)
            compare(child(film, "tileTitle").font.pixelSize, 24)
        }

        // The remote's tile or chip carries the raised fill and the 2-wide accent border;
        // nothing is marked in menu mode.
        function test_selectionLook_data() {
            return [{tag: "menu mode", index: -1}, {tag: "Live TV", index: 0}, {tag: "Serie", index: 2},
                    {tag: "Preferiti", index: 3}, {tag: "Impostazioni", index: 7}]
        }
        function test_selectionLook(data) {
            const screen = make(wide, {selectedIndex: data.index})
            for (let i = 0; i < 8; ++i) {
                const item = i < 3 ? child(screen, "hubTile" + i) : chip(screen, i - 3)
                const background = child(item, i < 3 ? "tileBackground" : "chipBackground")
                const selected = i === data.index
                compare(item.selected, selected, "item " + i)
                compare(background.border.width, selected ? 2 : 1, "item " + i)
                compare(Qt.colorEqual(background.border.color, selected ? Theme.accent : Theme.line), true,
                        "item " + i)
            }
        }

        // The remote on "Download" scrolls the chip row until that chip shows whole.
        function test_selectedChipScrollsIntoView() {
            const screen = make(wide, {selectedIndex: 3})
            const row = child(screen, "quickActions")
            verify(row.contentWidth > row.width)
            compare(row.contentX, 0)
            screen.selectedIndex = 6
            const target = chip(screen, 3)
            tryVerify(() => target.x >= row.contentX - 0.5 && target.x + target.width <= row.contentX + row.width + 0.5,
                      2000, "chip in view")
            verify(row.contentX > 0)
        }

        // Tiles and chips open their sections with a click; OK on a focused tile does too.
        function test_sectionsOpen_data() {
            return [
                {tag: "Live TV", item: "hubTile0", section: 1},
                {tag: "Film", item: "hubTile1", section: 2},
                {tag: "Serie", item: "hubTile2", section: 3},
                {tag: "Preferiti", chip: 0, section: 4},
                {tag: "Da vedere", chip: 1, section: 5},
                {tag: "Guida TV", chip: 2, section: 7},
                {tag: "Download", chip: 3, section: 8},
                {tag: "Impostazioni", chip: 4, section: 9},
                {tag: "OK on Serie", item: "hubTile2", key: Qt.Key_Return, section: 3},
                {tag: "Space on Film", item: "hubTile1", key: Qt.Key_Space, section: 2},
            ]
        }
        function test_sectionsOpen(data) {
            const screen = make(wide)
            const item = data.item ? child(screen, data.item) : chip(screen, data.chip)
            if (data.key) {
                item.focusItem.forceActiveFocus()
                keyClick(data.key)
            } else {
                // The row scrolls to a chip a click would miss.
                if (data.chip !== undefined)
                    child(screen, "quickActions").positionViewAtIndex(data.chip, ListView.Contain)
                mouseClick(item)
            }
            tryCompare(Shell, "section", data.section)
        }

        // Keyboard focus on a tile moves with the remote: to the remote's tile, and off the
        // tiles when the remote is on a chip, which takes no keys.
        function test_focusFollowsTheRemote() {
            const screen = make(wide, {selectedIndex: 0})
            const live = child(screen, "hubTile0")
            live.focusItem.forceActiveFocus()
            screen.selectedIndex = 2
            tryVerify(() => child(screen, "hubTile2").focusItem.activeFocus)
            screen.selectedIndex = 5
            tryVerify(() => child(screen, "homeFocusHolder").activeFocus)
            // OK now is the shell's: the focused holder takes no key.
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(Shell.section, 0)
            screen.selectedIndex = 1
            tryVerify(() => child(screen, "hubTile1").focusItem.activeFocus)
            // Focus elsewhere (a strip card) stays where the user put it.
            testSupport.setCatalogue([], testSupport.names("Film ", 3), [])
            const strip = child(screen, "movieStrip2")
            tryVerify(() => findChild(strip, "stripCard0") !== null)
            const card = findChild(strip, "stripCard0")
            card.focusItem.forceActiveFocus()
            screen.selectedIndex = 0
            // A fixed pause: the focus must not move meanwhile.
            wait(50)
            verify(card.focusItem.activeFocus)
        }
    }
}
