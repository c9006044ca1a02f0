import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Screens

Item {
    id: root
    width: 800
    height: 600

    Component { id: posterComponent; Poster { width: 160; height: 240 } }
    Component { id: logoComponent; Logo {} }
    Component { id: scaffoldComponent; PageScaffold { width: 800; height: 600 } }
    Component { id: noticeComponent; InlineNotice { width: 400 } }
    Component { id: pillComponent; MetricPill {} }
    Component { id: loadingComponent; LoadingBand { width: 400 } }
    Component { id: emptyComponent; EmptyState { width: 400; height: 300 } }
    Component {
        id: ringComponent
        Rectangle {
            width: 40
            height: 40
            color: "black"
            ProgressRing { size: 40; stroke: 4; color: "#00FF00"; running: false }
        }
    }
    Component {
        id: activateComponent
        RemoteActivate {
            focusable: true
            Rectangle { width: 100; height: 40 }
        }
    }
    Component {
        id: scrollingComponent
        Flickable {
            width: 200
            height: 200
            contentHeight: column.height
            property alias rows: repeater
            Column {
                id: column
                Repeater {
                    id: repeater
                    model: 10
                    EnsureVisibleWhenSelected {
                        width: 200
                        height: 100
                        selected: false
                    }
                }
            }
        }
    }

    TestCase {
        name: "CommonViews"
        when: windowShown

        function test_posterWithoutAddressShowsThePlaceholder() {
            const poster = createTemporaryObject(posterComponent, root, {address: ""})
            verify(poster.showsPlaceholder)
            verify(findChild(poster, "posterPlaceholder").visible)
        }

        function test_posterLoadsItsImage() {
            const poster = createTemporaryObject(posterComponent, root,
                                                 {address: providerUrl + "/art/poster.png"})
            const image = findChild(poster, "posterImage")
            tryCompare(image, "status", Image.Ready)
            verify(!poster.showsPlaceholder)
            verify(image.visible)
            // 40 x 60 is smaller than the area: shown at its own size, centred, not enlarged.
            compare(image.width, 40)
            compare(image.height, 60)
            compare(image.x, 60)
        }

        function test_posterErrorPageShowsThePlaceholder() {
            const poster = createTemporaryObject(posterComponent, root,
                                                 {address: providerUrl + "/art/error-page.png"})
            tryCompare(poster, "showsPlaceholder", true)
            verify(findChild(poster, "posterPlaceholder").visible)
            verify(!findChild(poster, "posterImage").visible)
        }

        function test_posterMissingImage() {
            const poster = createTemporaryObject(posterComponent, root,
                                                 {address: providerUrl + "/art/missing.png"})
            tryCompare(poster, "showsPlaceholder", true)
        }

        function test_logoWithoutAddressMakesNoRequest() {
            const before = testSupport.providerRequestCount()
            const logo = createTemporaryObject(logoComponent, root, {address: "", fallbackIcon: "movie"})
            verify(logo.showsFallback)
            const fallback = findChild(logo, "logoFallback")
            verify(fallback.visible)
            verify(Qt.colorEqual(fallback.color, Theme.raised))
            compare(logo.width, 48)
            // A fixed pause: no request may go out meanwhile.
            wait(50)
            compare(testSupport.providerRequestCount(), before)
        }

        function test_logoFailureShowsTheFallback() {
            const logo = createTemporaryObject(logoComponent, root,
                                               {address: providerUrl + "/art/error-page.png"})
            tryCompare(logo, "showsFallback", true)
            const ok = createTemporaryObject(logoComponent, root,
                                             {address: providerUrl + "/art/poster.png"})
            tryCompare(findChild(ok, "logoImage"), "status", Image.Ready)
            verify(!ok.showsFallback)
        }

        // A provider's 2000 x 3000 poster drawn in 210 x 240 is decoded at about that size
        // (the area rounded up to 256 x 256), not in full.
        function test_posterIsDecodedAtTheDrawnSize() {
            const poster = createTemporaryObject(posterComponent, root,
                                                 {width: 210, height: 240,
                                                  address: providerUrl + "/art/big.png"})
            const image = findChild(poster, "posterImage")
            tryCompare(image, "status", Image.Ready, 10000)
            verify(image.implicitHeight <= 256, "decoded at " + image.implicitWidth + " x "
                   + image.implicitHeight)
            compare(image.height, 240)
            compare(Math.round(image.width), 160)
            compare(Math.round(image.x), 25)
        }

        // Filling (the cards): the 2000 x 3000 poster covers all of a 210 x 240 area, cut at its
        // top and bottom, decoded at least as large as drawn (not enlarged) and still not in full.
        function test_filledPosterCoversItsArea() {
            const poster = createTemporaryObject(posterComponent, root,
                                                 {width: 210, height: 240, fill: true,
                                                  address: providerUrl + "/art/big.png"})
            const image = findChild(poster, "posterImage")
            tryCompare(image, "status", Image.Ready, 10000)
            compare(image.mapToItem(poster, 0, 0).x, 0)
            compare(image.mapToItem(poster, 0, 0).y, 0)
            compare(image.width, 210)
            compare(image.height, 240)
            verify(image.implicitWidth >= 210 && image.implicitHeight >= 240
                   && image.implicitWidth < 2000, "decoded at " + image.implicitWidth + " x "
                   + image.implicitHeight)
            verify(image.paintedWidth >= 210 && image.paintedHeight >= 240)
            verify(image.clip)
        }

        // A loaded poster whose area changes (a card resized with the window, or a reused card
        // given another movie) fits its image again without a binding loop.
        function test_posterRefitsWithoutABindingLoop() {
            failOnWarning(/Binding loop/)
            const poster = createTemporaryObject(posterComponent, root,
                                                 {width: 210, height: 240,
                                                  address: providerUrl + "/art/big.png"})
            const image = findChild(poster, "posterImage")
            tryCompare(image, "status", Image.Ready, 10000)
            poster.width = 120
            compare(Math.round(image.width), 120)
            compare(Math.round(image.height), 180)
            poster.height = 150
            compare(Math.round(image.height), 150)
            compare(Math.round(image.width), 100)
            poster.address = providerUrl + "/art/poster.png"
            tryCompare(image, "status", Image.Ready)
            compare(image.width, 40)
            compare(image.height, 60)
            poster.address = providerUrl + "/art/big.png"
            tryCompare(image, "status", Image.Ready, 10000)
            compare(Math.round(image.height), 150)
        }

        // A failing address shows the placeholder and is asked for once: a poster or logo made
        // later with it shows the placeholder at once, without a request.
        function test_failedAddressIsAskedOnce_data() {
            return [
                {tag: "404", path: "/art/missing.png"},
                {tag: "error page", path: "/art/error-page.png"},
                {tag: "truncated image", path: "/art/truncated.png"},
            ]
        }
        function test_failedAddressIsAskedOnce(data) {
            const target = data.path + "?askedOnce"
            const first = createTemporaryObject(posterComponent, root,
                                                {address: providerUrl + target})
            tryCompare(findChild(first, "posterImage"), "status", Image.Error)
            verify(first.showsPlaceholder)
            compare(testSupport.requestCount(target), 1)

            const again = createTemporaryObject(posterComponent, root,
                                                {address: providerUrl + target})
            verify(again.showsPlaceholder)
            const logo = createTemporaryObject(logoComponent, root, {address: providerUrl + target})
            verify(logo.showsFallback)
            // A fixed pause: no second request may go out meanwhile.
            wait(100)
            verify(again.showsPlaceholder)
            compare(testSupport.requestCount(target), 1)
        }

        // Real channel logos are mostly wide: fitted across the square, centred, not stretched.
        function test_wideLogoIsNotStretched() {
            const logo = createTemporaryObject(logoComponent, root,
                                               {address: providerUrl + "/art/wide.png"})
            tryCompare(findChild(logo, "logoImage"), "status", Image.Ready)
            waitForRendering(logo)
            const shot = grabImage(logo)
            // 300 x 100 in 48 x 48 is a band 16 high across the middle.
            verify(Qt.colorEqual(shot.pixel(24, 24), "red"))
            verify(Qt.colorEqual(shot.pixel(2, 24), "red"))
            verify(!Qt.colorEqual(shot.pixel(24, 4), "red"), "stretched to the top")
            verify(!Qt.colorEqual(shot.pixel(24, 43), "red"), "stretched to the bottom")
        }

        function test_pageHeader_data() {
            return [
                {tag: "759", width: 759, size: 38, left: 16, top: 14},
                {tag: "760", width: 760, size: 54, left: 28, top: 24},
            ]
        }
        function test_pageHeader(data) {
            const page = createTemporaryObject(scaffoldComponent, root,
                                               {windowWidth: data.width, title: "Film",
                                                caption: "123 di 4567 nel catalogo"})
            const title = findChild(page, "pageTitle")
            compare(title.font.pixelSize, data.size)
            compare(title.text, "Film")
            compare(title.font.weight, Font.Black)
            compare(findChild(page, "pageCaption").text, "123 DI 4567 NEL CATALOGO")
            const header = findChild(page, "pageHeader")
            compare(header.x, data.left)
            compare(header.y, data.top)
        }

        // The page background: the teal of the top left corner fading into the page's colour
        // at 1.1 times the shorter side.
        function test_pageBackdrop() {
            const page = createTemporaryObject(scaffoldComponent, root)
            waitForRendering(page)
            const shot = grabImage(page)
            const inner = Qt.color("#0D2A34")
            const outer = Theme.background
            const radius = 1.1 * 600
            for (const point of [[2, 2], [400, 300], [5, 590], [600, 20], [790, 590]]) {
                const t = Math.min(1, Math.hypot(point[0], point[1]) / radius)
                const pixel = shot.pixel(point[0], point[1])
                for (const channel of ["r", "g", "b"]) {
                    const expected = inner[channel] + (outer[channel] - inner[channel]) * t
                    verify(Math.abs(pixel[channel] - expected) <= 2 / 255,
                           "%1 at %2: %3, not %4".arg(channel).arg(point).arg(pixel[channel] * 255)
                               .arg(expected * 255))
                }
            }
        }

        // Three quarters of a ring, clockwise from three o'clock to twelve: the quarter between
        // twelve and three is open, and so is the middle.
        function test_progressRingDrawsItsArc() {
            const box = createTemporaryObject(ringComponent, root)
            waitForRendering(box)
            const shot = grabImage(box)
            const green = (x, y) => {
                const pixel = shot.pixel(x, y)
                return pixel.g > 0.8 && pixel.r < 0.2 && pixel.b < 0.2
            }
            for (const [x, y] of [[38, 20], [33, 33], [20, 38], [7, 33], [2, 20], [7, 7], [20, 2]])
                verify(green(x, y), "the arc at " + x + "," + y)
            for (const [x, y] of [[33, 7], [30, 4], [36, 10], [20, 20], [10, 20]])
                verify(!green(x, y), "open at " + x + "," + y)
        }

        function test_noticePillAndBands() {
            const notice = createTemporaryObject(noticeComponent, root, {message: "Nessuna lista salvata."})
            compare(findChild(notice, "noticeText").text, "Nessuna lista salvata.")
            compare(notice.implicitHeight, findChild(notice, "noticeBox").height + 18)

            const pill = createTemporaryObject(pillComponent, root, {label: "Film", value: "1200"})
            verify(Qt.colorEqual(findChild(pill, "pillValue").color, Theme.accent))
            compare(findChild(pill, "pillValue").font.pixelSize, 18)
            compare(findChild(pill, "pillLabel").text, "Film")

            const band = createTemporaryObject(loadingComponent, root, {message: "Caricamento guida TV..."})
            compare(findChild(band, "loadingText").text, "Caricamento guida TV...")
            compare(band.radius, 16)

            const empty = createTemporaryObject(emptyComponent, root, {message: "Nessun titolo da mostrare."})
            compare(findChild(empty, "emptyText").text, "Nessun titolo da mostrare.")
        }

        function test_remoteActivateTakesTheOkKeys() {
            const wrapper = createTemporaryObject(activateComponent, root)
            const spy = createTemporaryObject(spyComponent, root, {target: wrapper})
            wrapper.forceActiveFocus()
            for (const key of [Qt.Key_Select, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space])
                keyClick(key)
            compare(spy.count, 4)
            keyClick(Qt.Key_Space, Qt.ShiftModifier)
            keyClick(Qt.Key_Down)
            compare(spy.count, 4)
        }

        // Walking down a long list and back up keeps the selected row in sight both ways,
        // scrolling only as far as needed.
        function test_ensureVisibleScrollsEitherWay() {
            const list = createTemporaryObject(scrollingComponent, root)
            list.rows.itemAt(4).selected = true
            // Far edge of row 4 is at 500: scrolled just far enough, 500 - 200.
            tryCompare(list, "contentY", 300)
            list.rows.itemAt(4).selected = false
            // Row 3 (300 to 400) is in sight already: nothing moves.
            list.rows.itemAt(3).selected = true
            wait(250) // a fixed pause, as nothing is to move
            compare(list.contentY, 300)
            list.rows.itemAt(3).selected = false
            // Row 1 (100 to 200) is above the view: back just far enough to show its top.
            list.rows.itemAt(1).selected = true
            tryCompare(list, "contentY", 100)
            list.rows.itemAt(1).selected = false
            list.rows.itemAt(9).selected = true
            tryCompare(list, "contentY", 800)
        }

        // The common buttons: a click presses them; focused, they leave the remote's keys to
        // whatever holds them (the shell), so focus landing on one never acts.
        function test_buttonsLeaveTheRemoteKeys_data() {
            return [
                {tag: "filled", component: filledComponent},
                {tag: "outlined", component: outlinedComponent},
                {tag: "text", component: textButtonComponent},
                {tag: "icon", component: iconButtonComponent},
            ]
        }
        function test_buttonsLeaveTheRemoteKeys(data) {
            const holder = createTemporaryObject(keyHolderComponent, root)
            const button = data.component.createObject(holder)
            const clicks = createTemporaryObject(clickSpyComponent, root, {target: button})
            button.focusPolicy = Qt.StrongFocus
            button.forceActiveFocus()
            verify(button.activeFocus)
            const keys = [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Select,
                          Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right]
            for (const key of keys)
                keyClick(key)
            compare(clicks.count, 0)
            compare(holder.keys, keys)
            mouseClick(button)
            compare(clicks.count, 1)
        }

        function test_buttonLooks() {
            const filled = createTemporaryObject(filledComponent, root)
            verify(Qt.colorEqual(filled.background.color, Theme.accent))
            compare(filled.background.border.width, 0)
            verify(Qt.colorEqual(findChild(filled, "buttonLabel").color, Theme.background))
            compare(findChild(filled, "buttonLabel").text, "Play")
            compare(findChild(filled, "buttonIcon").name, "play")
            // Sized to its icon and whole label, with the padding around them.
            const label = findChild(filled, "buttonLabel")
            compare(label.width, label.implicitWidth)
            fuzzyCompare(filled.width, 20 + 10 + label.implicitWidth + 40, 0.5)
            fuzzyCompare(filled.height, Math.max(20, label.implicitHeight) + 28, 0.5)
            filled.outlineWidth = 2
            compare(filled.background.border.width, 2)

            const outlined = createTemporaryObject(outlinedComponent, root)
            compare(outlined.background.border.width, 1)
            verify(Qt.colorEqual(outlined.background.border.color, Theme.line))
            verify(Qt.colorEqual(findChild(outlined, "buttonLabel").color, Theme.lightText))
            verify(Qt.colorEqual(findChild(outlined, "buttonIcon").color, Theme.accent))

            const icon = createTemporaryObject(iconButtonComponent, root)
            // Small buttons take no focus from a click or Tab unless a user asks.
            compare(icon.focusPolicy, Qt.NoFocus)
            verify(Qt.colorEqual(icon.background.color, "transparent"))
            icon.tonal = true
            fuzzyCompare(icon.background.color.a, 0.16, 0.01)
            verify(Qt.colorEqual(findChild(icon, "buttonIcon").color, Theme.accent))
        }

        function test_iconButtonToolTipFollowsThePointer() {
            const icon = createTemporaryObject(iconButtonComponent, root, {x: 200, y: 200})
            mouseMove(root, 10, 10)
            verify(!icon.toolTip || !icon.toolTip.visible)
            mouseMove(icon, icon.width / 2, icon.height / 2)
            tryVerify(() => icon.toolTip && icon.toolTip.visible, 3000)
            compare(icon.toolTip.text, "Apri")
            mouseMove(root, 10, 10)
            tryVerify(() => !icon.toolTip || !icon.toolTip.visible, 3000)
        }
    }

    Component { id: spyComponent; SignalSpy { signalName: "activated" } }
    Component { id: clickSpyComponent; SignalSpy { signalName: "clicked" } }
    Component { id: filledComponent; FilledButton { text: "Play"; iconName: "play" } }
    Component { id: outlinedComponent; OutlinedButton { text: "Film"; iconName: "arrowBack" } }
    Component { id: textButtonComponent; TextButton { text: "Usa" } }
    Component { id: iconButtonComponent; IconButton { iconName: "chevronRight"; toolTipText: "Apri" } }
    // Stands for the shell's key listener: records the keys that reach it.
    Component {
        id: keyHolderComponent
        Item {
            property var keys: []
            width: 300
            height: 100
            Keys.onPressed: event => {
                keys = keys.concat([event.key])
                event.accepted = true
            }
        }
    }
}
