import QtQuick
import QtTest
import Vorni.Playback
import Vorni.Shell

Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: cardComponent
        PlayerCard {
            x: 20
            y: 20
            width: 900
            height: 560
            title: "Canale"
        }
    }
    Component {
        id: menuComponent
        CompactMenu {
            trackLabel: track => Shell.trackLabel(track)
        }
    }
    Component {
        id: focusComponent
        PlayerFocusLayout {
            anchors.fill: parent
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: maskedComponent
        Rectangle {
            color: "#FF0000"
            CornerMask {
                anchors.fill: parent
                color: "#0000FF"
                radius: 18
            }
        }
    }
    // A window-sized area for the focus-mode layout.
    Component {
        id: areaComponent
        Item {}
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            const found = find(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const found = find(item.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "PlayerCard"
        when: windowShown

        // Whatever a test played is closed, so the next one starts with nothing loaded.
        function cleanup() {
            if (Shell.player.loadedMedia.length > 0) {
                Shell.requestClosePlayer()
                tryVerify(() => Shell.player.loadedMedia.length === 0)
            }
        }

        function test_formatDuration_data() {
            return [
                { tag: "hours", ms: 3723000, text: "1:02:03" },
                { tag: "minutes", ms: 307000, text: "05:07" },
                { tag: "zero", ms: 0, text: "00:00" },
                { tag: "fraction dropped", ms: 59999, text: "00:59" },
                { tag: "ten hours", ms: 36000000, text: "10:00:00" },
            ]
        }
        function test_formatDuration(data) {
            compare(PlayerControls.formatDuration(data.ms), data.text)
        }

        function test_overlayShowsOnMovementAndHidesAfterRest() {
            const card = createTemporaryObject(cardComponent, root)
            verify(!card.cardState.overlayShown)
            mouseMove(card, 100, 100)
            verify(card.cardState.overlayShown)
            // Fixed pauses, as the hiding is a time: 1.4 s in all, past the 1.1 s only if the
            // second movement did not restart it.
            wait(700)
            mouseMove(card, 120, 120) // restarts the 1.1 s
            wait(700)
            verify(card.cardState.overlayShown)
            tryVerify(() => !card.cardState.overlayShown, 1000)
            // Moving again shows it again.
            mouseMove(card, 140, 140)
            verify(card.cardState.overlayShown)
        }

        function test_leavingHidesAtOnce() {
            const card = createTemporaryObject(cardComponent, root)
            mouseMove(card, 100, 100)
            verify(card.cardState.overlayShown)
            mouseMove(root, 990, 690) // outside the card
            verify(!card.cardState.overlayShown)
            verify(!card.cardState.hideTimerActive)
            // A fixed pause past the 1.1 s: nothing may show the controls again meanwhile.
            wait(1300)
            verify(!card.cardState.overlayShown)
        }

        // The full-window player shows its controls at first, hides them after the card's
        // pause (leaving the card does not hide them at once), and shows them again on a
        // movement or a key.
        function test_focusModeControlsHideAndComeBack() {
            const card = createTemporaryObject(cardComponent, root, { focusMode: true })
            verify(card.cardState.overlayShown)
            verify(!find(card, "titleBar").visible)
            mouseMove(card, 100, 100)
            mouseMove(root, 990, 690) // outside the card
            verify(card.cardState.overlayShown)
            verify(card.cardState.hideTimerActive)
            tryVerify(() => !card.cardState.overlayShown, 2000)
            keyClick(Qt.Key_Right)
            verify(card.cardState.overlayShown)
            tryVerify(() => !card.cardState.overlayShown, 2000)
            mouseMove(card, 200, 200)
            verify(card.cardState.overlayShown)
        }

        // In the focus layout the close button goes and comes with the controls, and a
        // movement anywhere in the window, over the button too, brings both back.
        function test_focusLayoutHidesTheCloseButtonWithTheControls() {
            const layout = createTemporaryObject(focusComponent, root)
            const close = find(layout, "closePlayerButton")
            verify(layout.card.cardState.overlayShown)
            tryVerify(() => !layout.card.cardState.overlayShown, 2000)
            tryCompare(close, "opacity", 0)
            verify(!close.enabled)
            mouseMove(layout, close.x + close.width / 2, close.y + close.height / 2)
            verify(layout.card.cardState.overlayShown)
            verify(close.enabled)
            tryCompare(close, "opacity", 1)
        }

        function test_tapRevealsAndDoubleTapTogglesFocus() {
            const card = createTemporaryObject(cardComponent, root, { player: Shell.player })
            const spy = createTemporaryObject(spyComponent, root,
                                              { target: card, signalName: "toggleFocusRequested" })
            const timeline = find(card, "timeline")
            verify(!timeline.enabled)
            // Where the play button would be: the hidden overlay takes nothing, the tap reveals.
            const play = find(card, "playPauseButton")
            const at = play.mapToItem(card, play.width / 2, play.height / 2)
            card.cardState.hideControls()
            mouseClick(card, at.x, at.y)
            verify(card.cardState.overlayShown)
            mouseDoubleClickSequence(card, 400, 100)
            compare(spy.count, 1)
        }

        function test_noVideoOutputSaysSo() {
            const card = createTemporaryObject(cardComponent, root)
            verify(find(card, "noVideoText").visible)
            compare(find(card, "noVideoText").text, "Player non inizializzato")
            verify(!find(card, "timeline").visible) // no player, no controls
        }

        function test_liveStreamHasNoSeeking() {
            const card = createTemporaryObject(cardComponent, root,
                                               { player: Shell.player, focusMode: true })
            compare(Shell.player.duration, 0)
            compare(find(card, "timeText").text, "00:00 / 00:00")
            verify(!find(card, "seekSlider").enabled)
            verify(!find(card, "backButton").enabled)
            verify(!find(card, "forwardButton").enabled)
            verify(find(card, "playPauseButton").enabled)
            compare(find(card, "playPauseButton").text, "Play")
        }

        function test_playAfterTheEndStartsOver() {
            const card = createTemporaryObject(cardComponent, root,
                                               { player: Shell.player, focusMode: true })
            verify(testHelper.openMovie(true))
            tryVerify(() => Shell.player.playing, 10000)
            const play = find(card, "playPauseButton")
            const time = find(card, "timeText")
            // Played to its end: the time stands at the length, the slider still works, and
            // the button offers Play.
            tryVerify(() => !Shell.player.playing, 10000)
            // The controls hid meanwhile: bring them back first.
            card.cardState.revealControls()
            tryCompare(find(card, "timeline"), "opacity", 1)
            compare(time.text, "00:02 / 00:02")
            verify(find(card, "seekSlider").enabled)
            compare(play.text, "Play")
            mouseClick(play)
            tryVerify(() => Shell.player.playing, 5000)
            compare(play.text, "Pausa")
            // From the start, with its length.
            tryCompare(time, "text", "00:00 / 00:02", 5000)
            tryCompare(time, "text", "00:01 / 00:02", 5000)
        }

        function test_volumeIcon() {
            compare(PlayerControls.volumeIcon(0), "volume_off")
            compare(PlayerControls.volumeIcon(0.5), "volume_up")
            compare(PlayerControls.volumeValue(130), 100)
        }

        function test_audioMenuDropsDuplicatesAndMarksCurrent() {
            const tracks = PlayerControls.audioMenuTracks([testHelper.track("auto"),
                                                           testHelper.track("no"),
                                                           testHelper.track("1", "English", "eng"),
                                                           testHelper.track("1", "Again")])
            const menu = createTemporaryObject(menuComponent, root,
                                               { tracks: tracks,
                                                 current: testHelper.track("1", "English", "eng") })
            compare(menu.entries.length, 3)
            compare(menu.entryText(0), "Automatico")
            compare(menu.entryText(1), "Nessuno")
            compare(menu.entryText(2), "Traccia 1 \u2013 English (eng)")
            compare(menu.currentIndex, 2)
            compare(menu.popup.count, 3)
            verify(menu.popup.itemAt(2).checked)
            verify(!menu.popup.itemAt(0).checked)
            compare(menu.popup.itemAt(2).height, 48)

            const spy = createTemporaryObject(spyComponent, root,
                                              { target: menu, signalName: "selected" })
            menu.popup.open()
            tryVerify(() => menu.popup.opened)
            // Only the current entry shows its check mark.
            verify(menu.popup.itemAt(2).indicator.visible)
            verify(!menu.popup.itemAt(0).indicator.visible)
            verify(!menu.popup.itemAt(1).indicator.visible)
            menu.popup.itemAt(1).triggered()
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0].id, "no")
        }

        function test_subtitleMenuFallsBackToTheFirstEntry() {
            const tracks = PlayerControls.subtitleMenuTracks([testHelper.track("3", "", "ita")])
            const menu = createTemporaryObject(menuComponent, root,
                                               { tracks: tracks, current: testHelper.track("9") })
            compare(menu.entryText(0), "Nessuno")
            compare(menu.entryText(1), "Automatico")
            compare(menu.entryText(2), "Traccia 3 (ita)")
            compare(menu.currentIndex, 0)
        }

        function test_speedMenu() {
            const menu = createTemporaryObject(menuComponent, root, {
                tracks: PlayerControls.speedRates(), current: 1.25,
                trackLabel: rate => PlayerControls.speedLabel(rate) })
            const texts = []
            for (let i = 0; i < menu.entries.length; ++i)
                texts.push(menu.entryText(i))
            compare(texts, ["0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2.0x"])
            compare(menu.currentIndex, 3)
        }

        function test_narrowControlsWrap() {
            const card = createTemporaryObject(cardComponent, root,
                                               { player: Shell.player, focusMode: true, width: 420 })
            verify(!find(card, "timeline").wide)
            const full = find(card, "fullscreenButton")
            const audio = find(card, "audioMenu")
            verify(full && audio)
            const fullAt = full.mapToItem(card, 0, 0)
            const audioAt = audio.mapToItem(card, 0, 0)
            verify(fullAt.y > audioAt.y, "the full-screen button moved to a later line")
            compare(full.text, "Esci fullscreen")

            const wide = createTemporaryObject(cardComponent, root, { player: Shell.player })
            verify(find(wide, "timeline").wide)
            const wideFull = find(wide, "fullscreenButton").mapToItem(wide, 0, 0)
            const wideAudio = find(wide, "audioMenu").mapToItem(wide, 0, 0)
            verify(Math.abs(wideFull.y - wideAudio.y) < 20, "one row")
            compare(find(wide, "fullscreenButton").text, "Fullscreen")
        }

        function test_tooltipsGoWithTheControls_data() {
            return [
                { tag: "play", name: "playPauseButton", text: "Play" },
                { tag: "audio", name: "audioMenu", text: "Cambia traccia audio" },
            ]
        }
        function test_tooltipsGoWithTheControls(data) {
            const card = createTemporaryObject(cardComponent, root, { player: Shell.player })
            const control = find(card, data.name)
            verify(control)
            waitForRendering(card) // the controls are laid out
            const at = control.mapToItem(card, control.width / 2, control.height / 2)
            mouseMove(card, at.x, at.y)
            verify(card.cardState.overlayShown)
            // The first movement only reveals the controls; the next one, once they have faded
            // in, reaches the control.
            tryCompare(find(card, "timeline"), "opacity", 1)
            mouseMove(card, at.x + 1, at.y + 1)
            tryVerify(() => control.toolTip.visible && control.toolTip.opened, 3000)
            compare(control.toolTip.text, data.text)
            // The pointer rests on the control until the controls hide: its tooltip goes too.
            tryVerify(() => !card.cardState.overlayShown, 2000)
            tryVerify(() => !control.toolTip.visible, 500)
            // Moving again brings both back.
            mouseMove(card, at.x + 1, at.y)
            verify(card.cardState.overlayShown)
            tryCompare(find(card, "timeline"), "opacity", 1)
            mouseMove(card, at.x, at.y)
            tryVerify(() => control.toolTip.visible, 3000)
            card.cardState.hideControls()
            verify(!control.toolTip.visible)
        }

        function test_focusLayoutKeepsItsControlsInside_data() {
            return [
                { tag: "1000x650", width: 1000, height: 650 },
                { tag: "1280x800", width: 1280, height: 800 },
            ]
        }
        function test_focusLayoutKeepsItsControlsInside(data) {
            // A 16:9 movie in a window of another shape: black bands around the picture.
            verify(testHelper.openMovie())
            tryVerify(() => Shell.player.videoSize.width > 0 && Shell.player.videoSize.height > 0,
                      10000)
            // The window's right edge inside the test's window, for the picture of it below.
            const area = createTemporaryObject(areaComponent, root,
                                               { x: root.width - data.width,
                                                 width: data.width, height: data.height })
            const layout = createTemporaryObject(focusComponent, area)
            const card = layout.card
            verify(card.cardState.overlayShown)
            const video = find(card, "video")
            verify(video)
            const fitted = video.pictureRect
            verify(fitted.height < video.height - 20, "the picture has bands above and below")
            const shown = video.mapToItem(card, fitted.x, fitted.y, fitted.width, fitted.height)
            for (const name of ["timeline", "optionsRow", "playPauseButton", "seekSlider",
                                "audioMenu", "speedMenu", "volumeSlider", "fullscreenButton",
                                "pipButton"]) {
                const item = find(card, name)
                verify(item, name)
                const r = item.mapToItem(card, 0, 0, item.width, item.height)
                verify(r.x >= shown.x - 0.5 && r.y >= shown.y - 0.5
                       && r.x + r.width <= shown.x + shown.width + 0.5
                       && r.y + r.height <= shown.y + shown.height + 0.5,
                       name + " lies over the picture")
            }
            const timeline = find(card, "timeline")
            const row = find(card, "optionsRow")
            const rowRect = row.mapToItem(timeline, 0, 0, row.width, row.height)
            verify(rowRect.y + rowRect.height <= timeline.height, "the row stays in its panel")

            // The close button: whole, inside the window and the card, its round visible even
            // where it lies over the black band.
            const close = find(layout, "closePlayerButton")
            const closeRect = close.mapToItem(card, 0, 0, close.width, close.height)
            verify(closeRect.x >= 0 && closeRect.y >= 0
                   && closeRect.x + closeRect.width <= card.width
                   && closeRect.y + closeRect.height <= card.height)
            compare(close.background.width, close.background.height)
            compare(close.background.radius, close.background.width / 2)
            verify(closeRect.y < shown.y, "the button's top lies over the band")
            card.cardState.revealControls()
            tryCompare(close, "opacity", 1)
            waitForRendering(layout)
            const image = grabImage(root)
            const top = close.mapToItem(root, close.width / 2, 0)
            let brightest = 0
            for (let dy = 0; dy < 4; ++dy) {
                const pixel = image.pixel(Math.round(top.x), Math.round(top.y) + dy)
                brightest = Math.max(brightest, pixel.r, pixel.g, pixel.b)
            }
            verify(brightest > 0.08, "the top of the round shows on black: " + brightest)
        }

        // Outside the radius shows the mask's colour, inside shows what lies beneath; a card
        // smaller than two radii gets corners of half its side, which do not overlap.
        function test_cornerMask_data() {
            return [
                {tag: "card", width: 200, height: 120, radius: 18},
                // Half of 24: the two corners of each short side meet.
                {tag: "smaller than two radii", width: 30, height: 24, radius: 12},
            ]
        }
        function test_cornerMask(data) {
            const masked = createTemporaryObject(maskedComponent, root,
                                                 {width: data.width, height: data.height})
            waitForRendering(masked)
            const image = grabImage(masked)
            const r = data.radius
            const isMask = (x, y) => {
                const pixel = image.pixel(x, y)
                return pixel.b > 0.9 && pixel.r < 0.1
            }
            const isBeneath = (x, y) => {
                const pixel = image.pixel(x, y)
                return pixel.r > 0.9 && pixel.b < 0.1
            }
            const w = data.width - 1
            const h = data.height - 1
            for (const [x, y] of [[0, 0], [w, 0], [0, h], [w, h], [2, 2], [w - 2, h - 2]])
                verify(isMask(x, y), "mask at " + x + "," + y)
            // Just inside the circle on the diagonal, the middle, and the edges between corners.
            const inside = Math.round(r - r * 0.6)
            const points = [[inside, inside], [w - inside, inside], [inside, h - inside],
                            [w - inside, h - inside], [Math.round(w / 2), Math.round(h / 2)]]
            if (data.width > 2 * r + 2)
                points.push([r + 1, 0], [r + 1, h])
            if (data.height > 2 * r + 2)
                points.push([0, r + 1], [w, r + 1])
            for (const [x, y] of points)
                verify(isBeneath(x, y), "beneath at " + x + "," + y)
        }

        function test_cardCornersShowTheColourBehind() {
            const card = createTemporaryObject(cardComponent, root, {cornerColor: "#00FF00"})
            waitForRendering(card)
            const image = grabImage(root)
            const green = (x, y) => {
                const pixel = image.pixel(x, y)
                return pixel.g > 0.9 && pixel.r < 0.1 && pixel.b < 0.1
            }
            const right = card.x + card.width - 1
            const bottom = card.y + card.height - 1
            for (const [x, y] of [[card.x, card.y], [right, card.y], [card.x, bottom], [right, bottom]])
                verify(green(x, y), "corner at " + x + "," + y)
            verify(!green(card.x + card.width / 2, card.y + 1))
            verify(!green(card.x + card.width / 2, bottom))
        }

        function test_focusLayoutCloseButtonEndsPlayback() {
            verify(testHelper.openMovie())
            tryVerify(() => Shell.player.loadedMedia.length === 1)
            testHelper.setPlayerFocusMode(true)
            const layout = createTemporaryObject(focusComponent, root)
            verify(layout.card.focusMode)
            verify(layout.card.cardState.overlayShown)
            compare(layout.card.anchors.margins, 16)
            const close = find(layout, "closePlayerButton")
            compare(close.text, "Chiudi player")
            mouseClick(close)
            tryCompare(Shell, "status", "Riproduzione chiusa")
            compare(Shell.playerFocusMode, false)
            compare(Shell.player.loadedMedia.length, 0)
            compare(Shell.nowPlayingTitle, "Scegli qualcosa da guardare.")
        }
    }
}
