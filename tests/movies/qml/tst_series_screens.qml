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
        id: seriesComponent
        SeriesScreen {}
    }
    Component {
        id: contentComponent
        SectionContent {}
    }
    Component {
        id: detailComponent
        SeriesDetailScreen {}
    }
    Component {
        id: tileComponent
        EpisodeTile { width: 400 }
    }

    TestCase {
        name: "SeriesScreens"
        when: windowShown

        readonly property var wide: ({width: 980, height: 800, windowWidth: 1280, windowHeight: 800})
        readonly property var compact: ({width: 1000, height: 598, windowWidth: 1000, windowHeight: 650})

        function init() {
            testSupport.reset()
            testSupport.setSeries(6)
            tryCompare(Shell, "loadingSeries", false)
        }

        function make(component, size, props) {
            const item = createTemporaryObject(component, root, Object.assign({}, size, props || {}))
            verify(item)
            return item
        }
        function card(screen, index) {
            tryVerify(() => findChild(screen, "seriesCard" + index) !== null, 1000, "card " + index)
            return findChild(screen, "seriesCard" + index)
        }
        function tile(screen, index) {
            tryVerify(() => findChild(screen, "episodeTile" + index) !== null, 1000, "tile " + index)
            return findChild(screen, "episodeTile" + index)
        }
        function text(item, name) { return findChild(item, name).text }

        // Opens series 1 with its answer served and waits for it.
        function openLoaded(count, plot) {
            testSupport.serveSeries(1, plot === undefined ? "Una trama." : plot, 1, count, 0)
            Shell.requestOpenSeries(1)
            tryCompare(Shell, "loadingSeries", false)
        }

        function test_captionToolbarAndEmpty() {
            const screen = make(seriesComponent, wide)
            compare(text(screen, "pageTitle"), "Serie")
            compare(text(screen, "pageCaption"), "6 DI 6 NEL CATALOGO")
            Shell.changeSeriesCategory("1")
            compare(text(screen, "pageCaption"), "3 DI 6 NEL CATALOGO")
            verify(!findChild(screen, "seriesEmpty").visible)
            testSupport.setSeries(0)
            compare(text(screen, "pageCaption"), "0 DI 0 NEL CATALOGO")
            const empty = findChild(screen, "seriesEmpty")
            verify(empty.visible)
            compare(text(empty, "emptyText"), "Nessuna serie da mostrare.")
            // The toolbar stays, with both selects.
            const toolbar = findChild(screen, "seriesToolbar")
            verify(toolbar.visible)
            verify(findChild(toolbar, "categorySelect").visible)
            verify(findChild(toolbar, "sortSelect").visible)
        }

        function test_cardTexts() {
            const screen = make(seriesComponent, wide)
            const expected = [
                {pill: "8.1", line: "2001 · Drammi"},
                // No year, no category: the label of "" stands alone.
                {pill: "SERIE", line: "Tutte le categorie"},
                {pill: "SERIE", line: "2003 · Drammi"},
                {pill: "SERIE", line: "2004 · Gialli"},
            ]
            for (let i = 0; i < expected.length; ++i) {
                const c = card(screen, i)
                compare(text(c, "cardTitle"), "Serie " + (i + 1))
                compare(text(c, "ratingText"), expected[i].pill, "card " + i)
                compare(text(c, "cardLine"), expected[i].line, "card " + i)
                compare(text(c, "openEpisodesText"), "Apri episodi")
            }
        }

        function test_gridColumns_data() {
            return [
                {tag: "wide", size: wide, columns: 5, height: 320},
                {tag: "compact", size: compact, columns: ScreenRules.catalogGridColumns(968, true), height: 280},
            ]
        }
        function test_gridColumns(data) {
            testSupport.setSeries(20)
            const screen = make(seriesComponent, data.size)
            compare(screen.columns, data.columns)
            const y = card(screen, 0).mapToItem(screen, 0, 0).y
            compare(card(screen, data.columns - 1).mapToItem(screen, 0, 0).y, y)
            verify(card(screen, data.columns).mapToItem(screen, 0, 0).y > y)
            compare(card(screen, 0).height, data.height)
        }

        // A tap or the open button opens the series: the ring spins and the caption reads
        // 0 episodi while it loads; the episodes follow in season order; "Serie" goes back.
        function test_openLoadAndBack_data() {
            return [{tag: "tap", how: "tap"}, {tag: "open button", how: "button"},
                    {tag: "OK on the card", how: "key"}]
        }
        function test_openLoadAndBack(data) {
            testSupport.serveSeries(1, "Una trama.", 2, 3, 300)
            testSupport.setSection(3)
            const content = make(contentComponent, {width: wide.width, height: wide.height})
            const c = card(content.item, 0)
            if (data.how === "tap")
                mouseClick(findChild(c, "cardTitle"))
            else if (data.how === "button")
                mouseClick(findChild(c, "openButton"))
            else {
                c.focusItem.forceActiveFocus()
                keyClick(Qt.Key_Space)
            }
            tryCompare(content.item, "objectName", "seriesDetailScreen")
            const screen = content.item
            compare(text(screen, "pageTitle"), "Serie 1")
            compare(text(screen, "pageCaption"), "0 EPISODI")
            verify(findChild(screen, "loadingRing").visible)
            verify(findChild(screen, "episodesEmpty").visible)

            tryCompare(Shell, "loadingSeries", false)
            compare(text(screen, "pageCaption"), "3 EPISODI")
            verify(!findChild(screen, "loadingRing").visible)
            compare(text(tile(screen, 0), "episodeCode"), "S02E01")
            compare(text(tile(screen, 0), "episodeTitle"), "Episodio 1")
            compare(text(tile(screen, 0), "episodeSubtitle"), "45 min · MKV")
            compare(text(tile(screen, 2), "episodeSubtitle"), "MKV")

            mouseClick(findChild(screen, "backButton"))
            tryCompare(content.item, "objectName", "seriesScreen")
            compare(Shell.seriesDetailOpen, false)
        }

        function test_noEpisodes() {
            openLoaded(0)
            const screen = make(detailComponent, wide)
            compare(text(screen, "pageCaption"), "0 EPISODI")
            const empty = findChild(screen, "episodesEmpty")
            verify(empty.visible)
            compare(text(empty, "emptyText"), "Nessun episodio caricato.")
            verify(!findChild(screen, "loadingRing").visible)
        }

        // Wide: the 430-wide episode column, the divider and the player card, no plot. Compact:
        // the plot box (or the no-description text) and the whole list, no player card.
        function test_detailLayouts_data() {
            return [
                {tag: "wide", size: wide, compact: false, plot: "Una trama."},
                {tag: "compact", size: compact, compact: true, plot: "Una trama."},
                {tag: "compact, no plot", size: compact, compact: true, plot: ""},
            ]
        }
        function test_detailLayouts(data) {
            openLoaded(12, data.plot)
            const screen = make(detailComponent, data.size)
            compare(!!findChild(screen, "seriesPlayerCard"), !data.compact)
            compare(!!findChild(screen, "plotBox"), data.compact)
            const list = findChild(screen, "episodeList")
            compare(list.count, 12)
            if (!data.compact) {
                compare(findChild(screen, "divider").x, 430)
                compare(list.width, 390)
                return
            }
            compare(text(screen, "plotText"),
                    data.plot.length > 0 ? data.plot : "Nessuna descrizione disponibile dal provider.")
            // One page: the plot and the list scroll together, so the last episode can be
            // brought up under the top.
            list.positionViewAtEnd()
            tryVerify(() => findChild(screen, "episodeTile11") !== null)
        }

        // A tap on the row or its play button plays the episode; compact shows the player alone.
        function test_playEpisode_data() {
            return [
                {tag: "wide row", size: wide, button: false, focusMode: false},
                {tag: "wide button", size: wide, button: true, focusMode: false},
                {tag: "compact row", size: compact, button: false, focusMode: true},
            ]
        }
        function test_playEpisode(data) {
            openLoaded(3)
            const screen = make(detailComponent, data.size)
            const t = tile(screen, 1)
            if (data.button)
                mouseClick(findChild(t, "playButton"))
            else
                mouseClick(findChild(t, "episodeTitle"))
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            verify(Shell.player.loadedMedia[0].indexOf("/series/demo/") > 0)
            compare(Shell.playerFocusMode, data.focusMode)
        }

        // The tile draws the code and subtitle it is given; OK on it plays like a tap.
        function test_episodeTile() {
            const t = createTemporaryObject(tileComponent, root,
                                            {title: "Pilota", code: "S12", subtitle: "MKV"})
            compare(text(t, "episodeCode"), "S12")
            compare(text(t, "episodeTitle"), "Pilota")
            compare(text(t, "episodeSubtitle"), "MKV")
            const spy = createTemporaryObject(spyComponent, root, {target: t, signalName: "playRequested"})
            const row = findChild(t, "remoteActivate")
            row.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            // The play button takes no focus from a tap, so focus stays on the row.
            mouseClick(findChild(t, "playButton"))
            compare(spy.count, 2)
            verify(row.activeFocus)
        }

        // A long title takes a second line and grows the row; one too long even for two shows
        // whole in a tooltip while the pointer is on the row or the row is selected.
        function test_episodeTileLongTitles() {
            const two = "Commissario Lanza - S01E02 - Il ritorno del commissario"
            const t = createTemporaryObject(tileComponent, root,
                                            {title: two, code: "S01E02", subtitle: "45 min · MP4"})
            const title = findChild(t, "episodeTitle")
            verify(title.lineCount === 2, "two lines: " + title.lineCount)
            verify(!title.truncated)
            verify(t.height > 68, "the row grew: " + t.height)
            verify(!findChild(t, "titleToolTipLoader").active)
            mouseMove(t, 100, t.height / 2)
            verify(!findChild(t, "titleToolTipLoader").active, "nothing more to show")

            const longTitle = two + " e la lunga notte di indagini tra le masserie del Salento"
            const cut = createTemporaryObject(tileComponent, root,
                                              {y: 200, title: longTitle, code: "S01E02", subtitle: "MP4"})
            const cutTitle = findChild(cut, "episodeTitle")
            verify(cutTitle.truncated)
            compare(cutTitle.lineCount, 2)
            const loader = findChild(cut, "titleToolTipLoader")
            verify(!loader.active)
            mouseMove(cut, 100, cut.height / 2)
            tryVerify(() => loader.active && loader.item && loader.item.opened, 3000)
            compare(loader.item.text, longTitle)
            mouseMove(root, root.width - 5, root.height - 5)
            verify(!loader.active)
            cut.selected = true // the remote's row
            verify(loader.active)
            compare(loader.item.text, longTitle)
        }
    }

    Component { id: spyComponent; SignalSpy {} }
}
