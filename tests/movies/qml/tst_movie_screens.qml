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
        id: moviesComponent
        MoviesScreen {}
    }
    Component {
        id: contentComponent
        SectionContent {}
    }
    Component {
        id: detailComponent
        MovieDetailScreen {}
    }
    Component {
        id: cardComponent
        MoviePosterCard {
            favoriteAction: () => {}
            watchLaterAction: () => {}
            downloadAction: () => {}
        }
    }

    TestCase {
        name: "MovieScreens"
        when: windowShown

        // The content area beside the side bar of a 1280×800 window, and the one under the top
        // bar of a 1000×650 window.
        readonly property var wide: ({width: 980, height: 800, windowWidth: 1280, windowHeight: 800})
        readonly property var compact: ({width: 1000, height: 598, windowWidth: 1000, windowHeight: 650})

        function init() {
            testSupport.reset()
            testSupport.setMovies(8)
            testSupport.setMarks([], [])
        }

        function make(component, size, props) {
            const item = createTemporaryObject(component, root, Object.assign({}, size, props || {}))
            verify(item)
            return item
        }

        // The grid makes its cards when it is first laid out.
        function card(screen, index) {
            tryVerify(() => findChild(screen, "movieCard" + index) !== null, 1000, "card " + index)
            return findChild(screen, "movieCard" + index)
        }
        function text(item, name) { return findChild(item, name).text }

        function test_captions_data() {
            return [
                {tag: "Film", kind: ScreenRules.Movies, title: "Film", count: 175,
                 caption: "175 DI 4000 NEL CATALOGO"},
                {tag: "Preferiti", kind: ScreenRules.Favorites, title: "Preferiti", count: 3,
                 caption: "3 NEL CATALOGO"},
                {tag: "Da vedere", kind: ScreenRules.WatchLater, title: "Da vedere", count: 2,
                 caption: "2 NEL CATALOGO"},
                {tag: "Aggiunti di recente", kind: ScreenRules.RecentlyAdded, title: "Aggiunti di recente",
                 count: 175, caption: "175 NEL CATALOGO"},
            ]
        }
        function test_captions(data) {
            testSupport.setMovies(4000)
            testSupport.setMarks([10, 20, 30], [40, 50])
            const screen = make(moviesComponent, wide, {screenKind: data.kind})
            compare(text(screen, "pageTitle"), data.title)
            compare(text(screen, "pageCaption"), data.caption)
            // Only the catalogue has the toolbar, with both selects.
            const toolbar = findChild(screen, "moviesToolbar")
            compare(!!toolbar, data.kind === ScreenRules.Movies)
            if (toolbar) {
                verify(findChild(toolbar, "categorySelect").visible)
                verify(findChild(toolbar, "sortSelect").visible)
            }
            compare(screen.grid.count, data.count)
            // Only the cards in view (and a little beyond) are built.
            tryVerify(() => screen.grid.itemAtIndex(0) !== null)
            let built = 0
            for (let i = 0; i < screen.grid.count; ++i)
                if (screen.grid.itemAtIndex(i))
                    ++built
            verify(built === data.count || built < 40, "built " + built)
        }

        function test_emptyList() {
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Favorites})
            compare(text(screen, "pageCaption"), "0 NEL CATALOGO")
            const empty = findChild(screen, "moviesEmpty")
            verify(empty.visible)
            compare(text(empty, "emptyText"), "Nessun titolo da mostrare.")
            verify(!screen.grid.visible)
            verify(!findChild(screen, "moviesToolbar"))
        }

        // The pill shows the rating or MOVIE; the category line shows only in the catalogue,
        // "Tutte le categorie" for a movie without category.
        function test_cardTexts_data() {
            return [
                {tag: "Film", kind: ScreenRules.Movies,
                 lines: ["Azione", "Commedia", "Tutte le categorie"]},
                {tag: "Preferiti", kind: ScreenRules.Favorites, lines: null},
                {tag: "Aggiunti di recente", kind: ScreenRules.RecentlyAdded, lines: null},
            ]
        }
        function test_cardTexts(data) {
            testSupport.setMarks([1, 2, 3], [])
            const screen = make(moviesComponent, wide, {screenKind: data.kind})
            const pills = ["7.5", "MOVIE", "7.5"]
            for (let i = 0; i < 3; ++i) {
                const c = card(screen, i)
                compare(text(c, "cardTitle"), "Film " + (i + 1))
                compare(text(c, "ratingText"), pills[i])
                const line = findChild(c, "cardCategory")
                compare(line.visible, data.lines !== null, "card " + i)
                if (data.lines)
                    compare(line.text, data.lines[i])
                // No download button until the screen is given one.
                verify(!findChild(c, "downloadButton").visible)
                verify(findChild(c, "detailsButton").visible)
            }
            // Given one, every card offers it, for its own movie.
            let downloaded = []
            screen.downloadAction = movie => { downloaded.push(movie.id) }
            const c = card(screen, 1)
            verify(findChild(c, "downloadButton").visible)
            mouseClick(findChild(c, "downloadButton"))
            compare(downloaded, [2])
        }

        // Cards of one grid, with one- and two-line names, at the wide and compact card sizes:
        // their posters are the same height, the title takes two lines' room either way, and
        // the four buttons stay on one row inside the card.
        function test_cardsOfOneGridMatch_data() {
            return [
                {tag: "wide", width: 168, height: 332},
                {tag: "compact", width: 151, height: 288},
            ]
        }
        // The row's roles a card requires.
        function cardRow(props) {
            return Object.assign({id: 1, streamIcon: "", rating: "", favorite: false, watchLater: false},
                                 props)
        }
        function test_cardsOfOneGridMatch(data) {
            const names = ["Film 1", "Inseguimento a Napoli nella notte (2017)"]
            const cards = names.map(n => createTemporaryObject(cardComponent, root,
                cardRow({name: n, categoryLabel: "Azione", width: data.width, height: data.height})))
            tryVerify(() => cards.every(c => findChild(c, "cardPoster").height > 0))
            const titles = cards.map(c => findChild(c, "cardTitle"))
            compare(titles[0].lineCount, 1)
            compare(titles[1].lineCount, 2)
            compare(titles[0].height, titles[1].height)
            verify(titles[1].contentHeight <= titles[1].height + 0.5)
            compare(findChild(cards[0], "cardPoster").height, findChild(cards[1], "cardPoster").height)
            for (const c of cards) {
                const row = findChild(c, "cardButtons")
                const buttons = ["detailsButton", "favoriteButton", "watchLaterButton", "downloadButton"]
                                .map(n => findChild(c, n))
                const first = buttons[0].mapToItem(c, 0, 0)
                for (const b of buttons) {
                    const at = b.mapToItem(c, 0, 0)
                    compare(at.y, first.y, b.objectName + " on another row")
                    verify(at.x + b.width <= c.width - 12 + 0.5, b.objectName + " outside the card")
                }
                verify(buttons[0].width >= 24)
            }
        }

        // A button's tooltip stands above the name, not over it.
        function test_cardTooltipsLeaveTheNameReadable() {
            const c = createTemporaryObject(cardComponent, root,
                cardRow({name: "Inseguimento a Napoli nella notte (2017)", width: 168, height: 332, y: 300}))
            const title = findChild(c, "cardTitle")
            for (const name of ["favoriteButton", "watchLaterButton"]) {
                const button = findChild(c, name)
                mouseMove(button, button.width / 2, button.height / 2)
                tryVerify(() => button.toolTip && button.toolTip.opened, 2000, name)
                const tip = button.toolTip
                const tipBottom = button.mapToItem(c, 0, tip.y + tip.height).y
                verify(tipBottom <= title.mapToItem(c, 0, 0).y, name + " tooltip over the name")
                mouseMove(root, 1, 1)
                tryVerify(() => !button.toolTip || !button.toolTip.visible)
            }
        }

        function test_starAndBookmarkFlipAtOnce() {
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Movies})
            const c = card(screen, 1)
            const star = findChild(c, "favoriteButton")
            const bookmark = findChild(c, "watchLaterButton")
            compare(findChild(star, "buttonIcon").name, "starOutline")
            compare(findChild(bookmark, "buttonIcon").name, "bookmarkOutline")
            mouseClick(star)
            compare(findChild(star, "buttonIcon").name, "star")
            compare(Shell.favoriteMovieCount, 1)
            mouseClick(bookmark)
            compare(findChild(bookmark, "buttonIcon").name, "bookmark")
            compare(Shell.watchLaterMovieCount, 1)
            // The same card, not a rebuilt one.
            compare(card(screen, 1), c)
            mouseClick(star)
            compare(findChild(star, "buttonIcon").name, "starOutline")
            compare(Shell.favoriteMovieCount, 0)
            // The buttons did not open the movie.
            compare(Shell.movieDetailOpen, false)
        }

        // Un-marking a movie in its own list removes its card at once.
        function test_unmarkingRemovesTheCard_data() {
            return [
                {tag: "Preferiti", kind: ScreenRules.Favorites, button: "favoriteButton"},
                {tag: "Da vedere", kind: ScreenRules.WatchLater, button: "watchLaterButton"},
            ]
        }
        function test_unmarkingRemovesTheCard(data) {
            testSupport.setMarks([2, 4, 6], [2, 4, 6])
            const screen = make(moviesComponent, wide, {screenKind: data.kind})
            compare(screen.grid.count, 3)
            mouseClick(findChild(card(screen, 1), data.button))
            compare(screen.grid.count, 2)
            compare(text(screen, "pageCaption"), "2 NEL CATALOGO")
            tryVerify(() => text(card(screen, 1), "cardTitle") === "Film 6")
            compare(text(card(screen, 0), "cardTitle"), "Film 2")
        }

        // A tap, the details button or OK on the focused card opens the movie in the Film
        // section; "Film" shows the grid of the catalogue again.
        function test_openAndBack_data() {
            return [
                {tag: "tap in Film", section: 2, how: "tap"},
                {tag: "details button", section: 2, how: "details"},
                {tag: "OK on the card", section: 2, how: "key"},
                {tag: "tap in Preferiti", section: 4, how: "tap"},
            ]
        }
        function test_openAndBack(data) {
            testSupport.setMarks([3, 4], [])
            testSupport.setSection(data.section)
            const content = make(contentComponent, {width: wide.width, height: wide.height})
            const index = data.section === 2 ? 3 : 1
            const c = card(content.item, index)
            if (data.how === "tap")
                mouseClick(findChild(c, "cardTitle"))
            else if (data.how === "details")
                mouseClick(findChild(c, "detailsButton"))
            else {
                c.focusItem.forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            tryCompare(content.item, "objectName", "movieDetailScreen")
            compare(Shell.section, 2)
            compare(text(content.item, "pageTitle"), "Film 4")
            mouseClick(findChild(content.item, "backButton"))
            tryCompare(content.item, "objectName", "moviesScreen")
            compare(text(content.item, "pageTitle"), "Film")
            compare(Shell.movieDetailOpen, false)
        }

        function test_detailCaption_data() {
            return [
                {tag: "rated", id: 1, caption: "AZIONE · ★ 7.5 · MKV"},
                {tag: "no rating", id: 2, caption: "COMMEDIA · MKV"},
                {tag: "no category", id: 3, caption: "TUTTE LE CATEGORIE · ★ 7.5 · MKV"},
            ]
        }
        function test_detailCaption(data) {
            Shell.requestOpenMovie(data.id)
            const screen = make(detailComponent, wide)
            compare(text(screen, "pageCaption"), data.caption)
            compare(text(screen, "pageTitle"), "Film " + data.id)
        }

        // Wide: the poster 260 wide beside the player card, no description. Compact: poster,
        // badges and the description (or the no-description text), no player card.
        function test_detailLayouts_data() {
            return [
                {tag: "wide", size: wide, compact: false, id: 1, plot: "Una trama."},
                {tag: "compact, description", size: compact, compact: true, id: 1, plot: "Una trama."},
                {tag: "compact, none", size: compact, compact: true, id: 2, plot: ""},
            ]
        }
        function test_detailLayouts(data) {
            if (data.plot.length > 0)
                testSupport.serveDescription(data.id, data.plot, 0)
            Shell.requestOpenMovie(data.id)
            const screen = make(detailComponent, data.size)
            compare(screen.compact, data.compact)
            compare(!!findChild(screen, "moviePlayerCard"), !data.compact)
            const poster = findChild(screen, "detailPoster")
            if (!data.compact) {
                compare(poster.width, 260)
                verify(!findChild(screen, "descriptionText"))
                return
            }
            compare(poster.height, 280)
            compare(poster.width, screen.width - 32)
            const description = findChild(screen, "descriptionText")
            if (data.plot.length > 0)
                tryCompare(description, "text", data.plot)
            else {
                tryVerify(() => testSupport.requestCount("get_vod_info") > 0)
                // A fixed pause: the provider's 404 arrives meanwhile and must leave the text
                // as it is; nothing tells of it.
                wait(50)
                compare(description.text, "Nessuna descrizione disponibile dal provider.")
            }
        }

        function test_compactBadges_data() {
            return [
                {tag: "rated", id: 1, category: "Azione", rating: true},
                {tag: "no rating", id: 2, category: "Commedia", rating: false},
                {tag: "no category", id: 3, category: "Tutte le categorie", rating: true},
            ]
        }
        function test_compactBadges(data) {
            Shell.requestOpenMovie(data.id)
            const screen = make(detailComponent, compact)
            compare(findChild(screen, "categoryBadge").text, data.category)
            compare(findChild(screen, "ratingBadge").visible, data.rating)
            if (data.rating)
                compare(findChild(screen, "ratingBadge").text, "7.5")
            compare(findChild(screen, "extensionBadge").text, "MKV")
        }

        // Play plays the open movie; the compact detail has no player card, so it shows the
        // player alone.
        function test_play_data() {
            return [{tag: "wide", size: wide, focusMode: false},
                    {tag: "compact", size: compact, focusMode: true}]
        }
        function test_play(data) {
            Shell.requestOpenMovie(2)
            const screen = make(detailComponent, data.size)
            mouseClick(findChild(screen, "playButton"))
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            verify(Shell.player.loadedMedia[0].indexOf("/movie/demo/") > 0)
            compare(Shell.playerFocusMode, data.focusMode)
        }

        // The drawn columns are the shared column rule's, so the remote's row step matches what
        // is drawn: 5 in the content area of a 1280-wide window.
        function test_gridColumns_data() {
            return [
                {tag: "wide 1280", size: wide, columns: 5, maxWidth: 210, height: 332},
                {tag: "compact 1000x650", size: compact,
                 columns: ScreenRules.catalogGridColumns(1000 - 32, true), maxWidth: 170, height: 288},
                {tag: "narrow", size: {width: 400, height: 598, windowWidth: 400, windowHeight: 650},
                 columns: 3, maxWidth: 170, height: 288},
            ]
        }
        function test_gridColumns(data) {
            testSupport.setMovies(40)
            const screen = make(moviesComponent, data.size, {screenKind: ScreenRules.Movies})
            const margin = screen.metrics.margin
            compare(screen.columns, ScreenRules.catalogGridColumns(data.size.width - 2 * margin, screen.compact))
            compare(screen.columns, data.columns)
            // The cards of the first row stand side by side; the next card starts the second.
            const first = card(screen, 0)
            const origin = first.mapToItem(screen, 0, 0)
            compare(origin.x, margin)
            let right = 0
            for (let i = 0; i < data.columns; ++i) {
                const c = card(screen, i)
                const at = c.mapToItem(screen, 0, 0)
                compare(at.y, origin.y, "card " + i)
                verify(c.width <= data.maxWidth, "card " + i + " width " + c.width)
                compare(c.height, data.height)
                right = at.x + c.width
            }
            fuzzyCompare(right, data.size.width - margin, 0.5)
            const next = card(screen, data.columns).mapToItem(screen, 0, 0)
            compare(next.x, margin)
            verify(next.y > origin.y)
        }

        // The remote's card is drawn raised with an accent border and scrolled into view, down
        // the grid and back up.
        function test_selectedCardStaysInView() {
            testSupport.setMovies(4000)
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Movies})
            const grid = screen.grid
            function inView(index) {
                const c = grid.itemAtIndex(index)
                if (!c)
                    return false
                const top = c.mapToItem(grid, 0, 0).y
                return top >= 0 && top + c.height <= grid.height + 0.5
            }
            for (const index of [7, 12, 170, 161, 96, 2]) {
                screen.selectedIndex = index
                tryVerify(() => inView(index), 2000, "card " + index + " contentY " + grid.contentY
                          + " built " + !!grid.itemAtIndex(index))
                const c = grid.itemAtIndex(index)
                verify(c.selected)
                const border = findChild(c, "cardBorder")
                compare(border.border.width, 2)
                verify(Qt.colorEqual(border.border.color, Theme.accent))
                verify(Qt.colorEqual(findChild(c, "cardBackground").color, Theme.raised))
            }
            verify(grid.contentY < 400)
        }

        // Another search text or category shows the top of the new list, even when some of the
        // cards in view stay in it; a card going from a marked list keeps the view where it is.
        function test_aNewSearchOrCategoryShowsTheTop_data() {
            return [
                {tag: "search", change: () => Shell.changeSearchQuery("1")},
                {tag: "category", change: () => Shell.changeMovieCategory("1")},
            ]
        }
        function test_aNewSearchOrCategoryShowsTheTop(data) {
            testSupport.setMovies(4000)
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Movies})
            const grid = screen.grid
            card(screen, 0)
            grid.positionViewAtEnd()
            verify(!grid.atYBeginning)
            data.change()
            tryVerify(() => grid.atYBeginning, 1000)
            const first = grid.itemAtIndex(0)
            verify(first !== null)
            compare(first.mapToItem(grid, 0, 0).y, grid.topMargin)
        }

        function test_unmarkingKeepsTheMarkedListWhereItIs() {
            testSupport.setMovies(400)
            const marked = []
            for (let id = 1; id <= 60; ++id)
                marked.push(id)
            testSupport.setMarks(marked, [])
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Favorites})
            const grid = screen.grid
            card(screen, 0)
            grid.positionViewAtEnd()
            const position = grid.contentY
            verify(!grid.atYBeginning)
            Shell.toggleFavoriteMovieById(60)
            tryCompare(screen, "movieCount", 59)
            // A fixed pause: the grid must not jump back to its top meanwhile.
            wait(50)
            verify(!grid.atYBeginning, "contentY " + grid.contentY + ", was " + position)
        }

        // Keyboard focus on a card follows the remote's card, so OK on the focused card opens
        // the card the remote marks.
        function test_focusFollowsTheRemoteCard() {
            const screen = make(moviesComponent, wide, {screenKind: ScreenRules.Movies, selectedIndex: 0})
            card(screen, 0).focusItem.forceActiveFocus()
            screen.selectedIndex = 6
            tryVerify(() => card(screen, 6).focusItem.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(Shell, "movieDetailOpen", true)
            compare(Shell.selectedMovie.id, 7)
        }
    }
}
