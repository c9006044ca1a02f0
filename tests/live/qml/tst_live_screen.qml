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
        LiveScreen {}
    }

    TestCase {
        name: "LiveScreen"
        when: windowShown

        // The content area beside the side bar of a 1280×800 window, and the one under the top
        // bar of a 1000×650 window.
        readonly property var wide: ({width: 980, height: 800})
        readonly property var compact: ({width: 1000, height: 598})

        function init() {
            testSupport.setCatalogue(5)
            testSupport.reset()
            tryCompare(Shell, "loadingGuide", false)
        }

        function cleanup() {
            testSupport.endStall()
        }

        function makeScreen(size, props) {
            const all = Object.assign({width: size.width, height: size.height}, props || {})
            const screen = createTemporaryObject(screenComponent, root, all)
            verify(screen)
            return screen
        }

        // The player's controls come in a wide and a narrow arrangement; one shows.
        function findVisible(item, name) {
            if (item.objectName === name && item.visible)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findVisible(children[i], name)
                if (found)
                    return found
            }
            return null
        }

        // The list makes its rows when it is first laid out.
        function tile(screen, index) {
            tryVerify(() => findChild(screen, "channelTile" + index) !== null, 1000, "tile " + index)
            return findChild(screen, "channelTile" + index)
        }

        function test_layoutFollowsTheSpace_data() {
            return [
                {tag: "wide", size: wide, compact: false},
                {tag: "compact", size: compact, compact: true},
            ]
        }
        function test_layoutFollowsTheSpace(data) {
            const screen = makeScreen(data.size)
            compare(screen.compact, data.compact)
            compare(!!findChild(screen, "livePlayerCard"), !data.compact)
            compare(!!findChild(screen, "programmeListView"), !data.compact)
            compare(!!findChild(screen, "liveCategoryStrip"), data.compact)
        }

        function test_captionCountsShownOfAll() {
            const screen = makeScreen(wide)
            compare(findChild(screen, "pageCaption").text, "5 DI 5 CANALI")
            Shell.changeLiveCategory("1")
            compare(findChild(screen, "pageCaption").text, "3 DI 5 CANALI")
            compare(findChild(screen, "channelList").count, 3)
        }

        function test_tileSubtitles() {
            const screen = makeScreen(wide)
            compare(findChild(tile(screen, 0), "tileTitle").text, "Canale 1")
            compare(findChild(tile(screen, 0), "tileSubtitle").text, "Sport · #1")
            compare(findChild(tile(screen, 1), "tileSubtitle").text, "News · #2")
            compare(findChild(tile(screen, 3), "tileSubtitle").text, "Categoria 99 · #4")
        }

        // Wide: a tap plays. Compact: a tap only selects the channel and loads its guide.
        // OK on a focused row does what a tap does.
        function test_rowTap_data() {
            return [
                {tag: "wide plays", size: wide, plays: true},
                {tag: "compact selects", size: compact, plays: false},
                {tag: "wide, OK key", size: wide, plays: true, key: Qt.Key_Return},
                {tag: "compact, OK key", size: compact, plays: false, key: Qt.Key_Space},
            ]
        }
        function test_rowTap(data) {
            const screen = makeScreen(data.size)
            if (data.key) {
                findChild(tile(screen, 2), "remoteActivate").forceActiveFocus()
                keyClick(data.key)
            } else {
                mouseClick(tile(screen, 2), 120, 36)
            }
            tryVerify(() => Shell.selectedChannel !== null && Shell.selectedChannel.id === 3)
            if (data.plays) {
                tryCompare(Shell, "status", "In riproduzione: Canale 3 (M3U8)")
                compare(Shell.player.loadedMedia.length, 1)
                verify(Shell.player.loadedMedia[0].indexOf("/live/demo/") > 0)
            } else {
                compare(Shell.status, "Canale selezionato: Canale 3")
                compare(Shell.player.loadedMedia.length, 0)
            }
            // Both load the channel's guide.
            tryVerify(() => testSupport.requestedPaths().indexOf("/player_api.php") >= 0)
        }

        function test_playButtonPlaysInBothLayouts_data() {
            return [{tag: "wide", size: wide}, {tag: "compact", size: compact}]
        }
        function test_playButtonPlaysInBothLayouts(data) {
            const screen = makeScreen(data.size)
            mouseClick(findChild(tile(screen, 0), "playButton"))
            tryCompare(Shell, "status", "In riproduzione: Canale 1 (M3U8)")
        }

        // Compact: the list is the whole page, with the panels above the rows; the notice
        // takes the rows' place in it.
        function test_emptyChannelList_data() {
            return [{tag: "wide", size: wide, listShown: false}, {tag: "compact", size: compact, listShown: true}]
        }
        function test_emptyChannelList(data) {
            testSupport.setCatalogue(0)
            const screen = makeScreen(data.size)
            let empty = null
            tryVerify(() => (empty = findChild(screen, "channelsEmpty")) !== null)
            verify(empty.visible)
            verify(empty.height >= 160)
            compare(findChild(empty, "emptyText").text, "Nessun canale caricato.")
            compare(findChild(empty, "emptyText").lineCount, 1)
            const list = findChild(screen, "channelList")
            compare(list.count, 0)
            compare(list.visible, data.listShown)
            compare(findChild(screen, "pageCaption").text, "0 DI 0 CANALI")
        }

        // Compact: the notice until a channel is selected, then its card with "Apri player".
        function test_compactSelectedChannelPanel() {
            const screen = makeScreen(compact)
            const notice = findChild(screen, "selectChannelNotice")
            verify(notice.visible)
            compare(findChild(notice, "noticeText").text,
                    "Tocca un canale per aprire il player in orizzontale e vedere qui la guida estesa.")
            verify(!findChild(screen, "selectedChannelCard").visible)

            mouseClick(tile(screen, 1), 120, 36)
            tryCompare(findChild(screen, "selectedChannelCard"), "visible", true)
            verify(!notice.visible)
            compare(findChild(screen, "selectedChannelName").text, "Canale 2")
            compare(findChild(screen, "selectedChannelCategory").text, "News")
            const rail = findChild(screen, "programmeRailView")
            compare(rail.height, 112)
            const button = findChild(screen, "openPlayerButton")
            compare(button.height, 48)
            compare(Shell.player.loadedMedia.length, 0)
            // The page stays at its top as the card appears.
            const page = findChild(screen, "channelList")
            // Settled: the list has laid out the taller header (its column takes the card's height
            // at a later layout pass than the card's appearance), come back to its top, and moved
            // the rows below it; a click before then reaches the first row drawn there. All of it
            // in one wait: the header can still grow while an earlier, partial check holds.
            tryVerify(() => {
                const first = tile(screen, 0)
                const at = button.mapToItem(page, 0, 0)
                return page.headerItem.height === page.settledHeaderHeight
                       && page.headerItem.height > button.height
                       && page.contentY <= page.originY + 1
                       && at.y >= 0 && at.y + button.height <= page.height
                       && (!first || first.mapToItem(page, 0, 0).y >= at.y + button.height)
            })
            mouseClick(button)
            tryCompare(Shell, "status", "In riproduzione: Canale 2 (M3U8)")
            // There is no player on the compact screen: the player shows alone.
            verify(Shell.playerFocusMode)
        }

        // The remote's row is drawn selected; in menu mode (-1) none is.
        function test_selectedRow_data() {
            return [{tag: "menu mode", index: -1}, {tag: "second row", index: 1}]
        }
        function test_selectedRow(data) {
            const screen = makeScreen(wide, {selectedIndex: data.index})
            for (let i = 0; i < 5; ++i) {
                const background = findChild(tile(screen, i), "tileBackground")
                const selected = i === data.index
                tryVerify(() => Qt.colorEqual(background.color, selected ? Theme.raised : Theme.surface),
                          1000, "row " + i)
                tryVerify(() => background.border.color.a === (selected ? 1 : 0), 1000, "border " + i)
            }
        }

        function test_categoryChoice_data() {
            return [{tag: "toolbar", size: wide}, {tag: "quick strip", size: compact}]
        }
        function test_categoryChoice(data) {
            const screen = makeScreen(data.size)
            if (data.size === compact) {
                const strip = findChild(screen, "liveCategoryStrip")
                compare(strip.count, 3)
                waitForRendering(strip)
                const chip = strip.itemAtIndex(2)
                verify(chip)
                mouseClick(chip)
            } else {
                const select = findChild(findChild(screen, "liveToolbar"), "categorySelect")
                compare(select.count, 3)
                compare(select.displayText, "Tutte le categorie")
                select.activated(2)
                compare(select.displayText, "News")
            }
            compare(Shell.liveCategoryId, "2")
            compare(findChild(screen, "channelList").count, 1)
        }

        // A past programme of a channel with an archive plays its recording.
        function test_programmePlaysFromTheArchive() {
            testSupport.showGuide(2, 1)
            const screen = makeScreen(wide)
            const list = findChild(screen, "programmeListView")
            tryCompare(list.model, "count", 5)
            const past = findChild(list.view, "programme0")
            compare(findChild(past, "badge").text, "REC")
            mouseClick(past)
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            verify(Shell.player.loadedMedia[0].indexOf("/timeshift/demo/") > 0)
            verify(Shell.player.loadedMedia[0].indexOf("/60/") > 0)
        }

        // The card's full-screen button hands the picture to the window's player; the screen's
        // card lets go of the video output meanwhile (one picture at a time), and takes it
        // back after.
        function test_fullScreenButtonEntersPlayerFocusMode() {
            const screen = makeScreen(wide)
            const card = findChild(screen, "livePlayerCard")
            verify(findChild(card, "video"))
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(() => card.cardState.overlayShown)
            const button = findVisible(card, "fullscreenButton")
            verify(button)
            mouseClick(button)
            tryCompare(Shell, "playerFocusMode", true)
            tryVerify(() => findChild(card, "video") === null)
            Shell.togglePlayerFocusMode()
            tryCompare(Shell, "playerFocusMode", false)
            tryVerify(() => findChild(card, "video") !== null)
        }

        // The guide page's load hangs on a provider that stopped answering; the selected
        // channel's programmes come meanwhile. They show, not the ring, opened at the programme
        // on the air; the side bar's ring still tells that a load runs.
        function test_programmesShowWhileTheGuidePageHangs_data() {
            return [
                {tag: "wide list", size: wide, view: "programmeListView", entry: "programme"},
                {tag: "compact rail", size: compact, view: "programmeRailView",
                 entry: "programmeCard"},
            ]
        }
        function test_programmesShowWhileTheGuidePageHangs(data) {
            const screen = makeScreen(data.size)
            testSupport.startStalledGuidePage(2, 5)
            tryCompare(Shell, "status", "XMLTV: 0/5 canali, 0 programmi")
            Shell.requestSelectLiveChannel(2)
            let programmes = null
            tryVerify(() => (programmes = findChild(screen, data.view)) !== null
                      && programmes.model.count === 9, 5000)
            verify(Shell.loadingGuide)
            verify(Shell.busy)
            verify(!findChild(programmes, "loadingRing").visible)
            verify(programmes.view.visible)
            // Five past entries from the archive, then the one on the air.
            const view = programmes.view
            const horizontal = view.orientation === ListView.Horizontal
            tryVerify(() => {
                const live = findChild(view, data.entry + "5")
                return live && live.live && (horizontal
                    ? live.x >= view.contentX && live.x + live.width <= view.contentX + view.width
                    : live.y >= view.contentY && live.y + live.height <= view.contentY + view.height)
            }, 2000, "the programme on the air in view")
        }

        // Other state changes leave the scroll alone; a reloaded guide scrolls to the programme
        // on the air again.
        function test_programmeListScrollsOncePerGuide() {
            testSupport.showGuide(2, 5)
            const screen = makeScreen(wide)
            const list = findChild(screen, "programmeListView").view
            tryVerify(() => Math.abs(list.contentY - 429.2) < 0.01, 2000)
            // Let the 280 ms animation end before moving the list by hand.
            wait(300)
            list.contentY = 0
            testSupport.touchState()
            Shell.changeLiveCategory("1")
            // A fixed pause: the list must not scroll meanwhile.
            wait(400)
            compare(list.contentY, 0)
            testSupport.reloadGuide()
            tryVerify(() => Math.abs(list.contentY - 429.2) < 0.01, 2000)
        }
    }
}
