import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Screens

Item {
    id: root
    width: 800
    height: 600

    // 1 May 2024, 20:30 local.
    readonly property date fixedNow: new Date(2024, 4, 1, 20, 30)
    readonly property var noArchive: ({id: 1, name: "Uno", catchup: "", archiveDays: 0})
    readonly property var threeDays: ({id: 2, name: "Due", catchup: "xtream", archiveDays: 3})

    function at(day, hour, minute) { return new Date(2024, 4, day, hour, minute || 0) }

    // Hourly programmes from `firstHour` on 1 May, `count` of them.
    function hourly(firstHour, count) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({title: "Programma " + i, description: "Descrizione " + i,
                       start: at(1, firstHour + i), end: at(1, firstHour + i + 1)})
        return list
    }

    // Past (in and out of a 3-day archive), on the air and coming, out of order.
    readonly property var evening: [
        {title: "Dopo", description: "", start: at(1, 21), end: at(1, 22)},
        {title: "Cinque giorni fa", description: "", start: new Date(2024, 3, 26, 20), end: new Date(2024, 3, 26, 21)},
        {title: "In onda", description: "  Notizie  ", start: at(1, 20), end: at(1, 21)},
        {title: "Oggi prima", description: "", start: at(1, 18), end: at(1, 19)},
    ]

    Component {
        id: listComponent
        EpgProgrammeList { width: 500; height: 300; now: root.fixedNow }
    }
    Component {
        id: railComponent
        CompactEpgRail { width: 700; height: 112; now: root.fixedNow }
    }

    SignalSpy { id: chosenSpy; signalName: "programmeChosen" }

    TestCase {
        name: "ProgrammeViews"
        when: windowShown

        function make(kind, props) {
            const view = createTemporaryObject(kind === "list" ? listComponent : railComponent,
                                               root, props)
            verify(view)
            chosenSpy.clear()
            chosenSpy.target = view
            return view
        }

        function entryName(kind) { return kind === "list" ? "programme" : "programmeCard" }

        function entries(view, kind) {
            const found = []
            for (let i = 0; i < view.model.count; ++i) {
                const entry = findChild(view.view, entryName(kind) + i)
                verify(entry, "entry " + i)
                found.push(entry)
            }
            return found
        }

        function test_loadingShowsOnlyTheSpinner_data() {
            return [{tag: "list", kind: "list"}, {tag: "rail", kind: "rail"}]
        }
        function test_loadingShowsOnlyTheSpinner(data) {
            const view = make(data.kind, {loading: true, channel: root.threeDays,
                                          programmes: root.evening})
            verify(findChild(view, "loadingRing").visible)
            verify(!view.view.visible)
            if (data.kind === "list")
                verify(!findChild(view, "emptyState").visible)
            else
                verify(!findChild(view, "unavailableText").visible)
            view.loading = false
            verify(!findChild(view, "loadingRing").visible)
            verify(view.view.visible)
        }

        function test_emptyTexts_data() {
            return [
                {tag: "list, no programmes", kind: "list", channel: root.threeDays, programmes: [],
                 text: "Seleziona un canale per vedere la guida."},
                {tag: "rail, no programmes", kind: "rail", channel: root.threeDays, programmes: [],
                 text: "Guida non disponibile"},
                {tag: "rail, no channel", kind: "rail", channel: null, programmes: root.evening,
                 text: "Guida non disponibile"},
            ]
        }
        function test_emptyTexts(data) {
            const view = make(data.kind, {channel: data.channel, programmes: data.programmes})
            verify(!view.view.visible)
            if (data.kind === "list") {
                const empty = findChild(view, "emptyState")
                verify(empty.visible)
                compare(findChild(empty, "emptyText").text, data.text)
                compare(findChild(empty, "emptyText").lineCount, 1)
            } else {
                const text = findChild(view, "unavailableText")
                verify(text.visible)
                compare(text.text, data.text)
                compare(text.x, 0)
            }
        }

        // Without a channel the list still shows its entries, but none reacts.
        function test_listWithoutChannelShowsInertEntries() {
            const view = make("list", {channel: null, programmes: root.evening})
            verify(view.view.visible)
            const shown = entries(view, "list")
            compare(shown.length, 2)
            compare(findChild(shown[0], "badge").text, "LIVE")
            for (const entry of shown)
                mouseClick(entry)
            compare(chosenSpy.count, 0)
        }

        // Only the programme on the air and the archived ones react, and each reports the
        // channel it was shown for.
        function test_tapsOnlyOnLiveOrReplayable_data() {
            return [
                {tag: "list, 3-day archive", kind: "list", channel: root.threeDays,
                 headings: ["REC 18:00 - 19:00", "LIVE 20:00 - 21:00", "21:00 - 22:00"],
                 taps: [true, true, false]},
                {tag: "list, no archive", kind: "list", channel: root.noArchive,
                 headings: ["LIVE 20:00 - 21:00", "21:00 - 22:00"], taps: [true, false]},
                {tag: "rail, 3-day archive", kind: "rail", channel: root.threeDays,
                 headings: ["20:00 - 21:00", "REC 18:00 - 19:00", "LIVE 20:00 - 21:00",
                            "21:00 - 22:00"],
                 taps: [false, true, true, false]},
                {tag: "rail, no archive", kind: "rail", channel: root.noArchive,
                 headings: ["20:00 - 21:00", "18:00 - 19:00", "LIVE 20:00 - 21:00",
                            "21:00 - 22:00"],
                 taps: [false, false, true, false]},
            ]
        }
        function test_tapsOnlyOnLiveOrReplayable(data) {
            const view = make(data.kind, {channel: data.channel, programmes: root.evening})
            const shown = entries(view, data.kind)
            compare(shown.length, data.taps.length)
            for (let i = 0; i < shown.length; ++i) {
                const heading = data.kind === "list"
                              ? (findChild(shown[i], "badge").visible ? findChild(shown[i], "badge").text + " " : "")
                                + findChild(shown[i], "timeRange").text
                              : findChild(shown[i], "heading").text
                compare(heading, data.headings[i])
                const before = chosenSpy.count
                if (data.kind === "rail")
                    view.view.positionViewAtIndex(i, ListView.Contain)
                mouseClick(shown[i])
                compare(chosenSpy.count - before, data.taps[i] ? 1 : 0, "entry " + i)
                if (data.taps[i])
                    compare(chosenSpy.signalArguments[chosenSpy.count - 1][0].id, data.channel.id)
            }
        }

        // The programme on the air is drawn raised; the rail outlines what can be played.
        function test_liveAndPlayableLooks() {
            const list = make("list", {channel: root.threeDays, programmes: root.evening})
            const rows = entries(list, "list")
            verify(Qt.colorEqual(rows[1].color, Theme.raised))
            verify(Qt.colorEqual(rows[0].color, Theme.surface))
            const rail = make("rail", {channel: root.threeDays, programmes: root.evening})
            const cards = entries(rail, "rail")
            verify(Qt.colorEqual(cards[2].color, Theme.raised))
            verify(Qt.colorEqual(cards[3].color, Theme.background))
            fuzzyCompare(cards[1].border.color.a, 0.5, 0.01)
            verify(Qt.colorEqual(cards[3].border.color, Theme.line))
        }

        function test_descriptions() {
            const list = make("list", {channel: root.threeDays, programmes: root.evening})
            const live = entries(list, "list")[1]
            compare(findChild(live, "description").text, "  Notizie  ")
            verify(!findChild(entries(list, "list")[0], "description").visible)
            const rail = make("rail", {channel: root.threeDays, programmes: root.evening})
            compare(findChild(entries(rail, "rail")[2], "description").text, "Notizie")
        }

        // After the first frame the list scrolls so the programme on the air sits near the
        // top: index × 104 + 34 for the day's heading − 124.8, never above the top nor past
        // the end.
        function test_scrollsToTheProgrammeOnTheAir_data() {
            return [
                {tag: "sixth entry", firstHour: 15, count: 10, height: 300, contentY: 429.2},
                {tag: "first entry", firstHour: 20, count: 10, height: 300, contentY: 0},
                {tag: "second entry", firstHour: 19, count: 10, height: 300, contentY: 13.2},
                // Six entries and a heading are 648 high; in a 400-high list the end is at 248.
                {tag: "short list", firstHour: 15, count: 6, height: 400, contentY: 248},
            ]
        }
        function test_scrollsToTheProgrammeOnTheAir(data) {
            const view = make("list", {channel: root.threeDays, height: data.height,
                                       programmes: hourly(data.firstHour, data.count)})
            const list = view.view
            if (data.contentY > 0)
                tryVerify(() => Math.abs(list.contentY - data.contentY) < 0.01, 2000,
                          "contentY " + list.contentY)
            else
                wait(400) // a fixed pause: the list must not scroll meanwhile
            fuzzyCompare(list.contentY, data.contentY, 0.01)
        }

        // A list over several days comes in groups under the day's heading, each heading
        // above its day's first entry: yesterday's late evening no longer reads as today's.
        function test_listGroupsByDay() {
            const view = make("list", {channel: root.threeDays, height: 1200, programmes: [
                {title: "Notte", description: "", start: new Date(2024, 3, 30, 22, 45), end: at(1, 0)},
                {title: "In onda", description: "", start: at(1, 20), end: at(1, 21)},
                {title: "Notte", description: "", start: at(1, 22, 45), end: at(2, 0)},
                {title: "Mattina", description: "", start: at(2, 9), end: at(2, 10)},
                {title: "Venerdì", description: "", start: at(3, 9), end: at(3, 10)},
            ]})
            const list = view.view
            list.contentY = 0
            waitForRendering(list)
            const headings = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const item = list.contentItem.children[i]
                if (item.objectName === "dayHeading" && item.visible)
                    headings.push(item)
            }
            headings.sort((a, b) => a.y - b.y)
            compare(headings.map(item => item.text), ["Ieri", "Oggi", "Domani", "Venerdì 3 maggio"])
            const shown = entries(view, "list")
            // The first entry of each day: 0, 1, 3, 4.
            const firsts = [0, 1, 3, 4]
            for (let i = 0; i < firsts.length; ++i) {
                const entry = shown[firsts[i]]
                verify(headings[i].y + headings[i].height <= entry.y, headings[i].text)
                verify(entry.y - (headings[i].y + headings[i].height) < 12, headings[i].text)
            }
        }

        // The rail opens with the card before the one on the air at its start.
        function test_railOpensAtTheProgrammeOnTheAir() {
            const view = make("rail", {channel: root.threeDays, programmes: hourly(10, 16)})
            // On the air: 20:00, the eleventh card; the tenth starts the view (200 per card).
            tryVerify(() => Math.abs(view.view.contentX - 9 * 200) < 0.01, 2000)
        }

        // Hidden under the ring while the programmes arrived, or hidden again between the
        // scroll's request and the frame: once shown, the list still scrolls to the programme
        // on the air (the sixth entry, 429.2).
        function test_scrollsWhenShownAfterAWait_data() {
            return [{tag: "hidden from the start", hideAt: "start"},
                    {tag: "hidden before the frame", hideAt: "request"}]
        }
        function test_scrollsWhenShownAfterAWait(data) {
            const view = make("list", {channel: root.threeDays, loading: data.hideAt === "start"})
            const hide = () => { view.loading = true }
            if (data.hideAt === "request")
                view.model.currentScrollRequested.connect(hide)
            view.programmes = hourly(15, 10)
            tryVerify(() => view.loading, 1000)
            // Frames are drawn meanwhile; the hidden list makes no scroll of them.
            waitForRendering(view)
            wait(100) // a fixed pause: a few more frames
            if (data.hideAt === "request")
                view.model.currentScrollRequested.disconnect(hide)
            view.loading = false
            verify(view.view.visible)
            tryVerify(() => Math.abs(view.view.contentY - 429.2) < 0.01, 2000,
                      "contentY " + view.view.contentY)
        }

        // A rebuild with the same programmes leaves the scroll alone; another channel's
        // programmes scroll again.
        function test_scrollsAgainOnlyForNewProgrammes() {
            const view = make("list", {channel: root.threeDays, programmes: hourly(15, 10)})
            const list = view.view
            tryVerify(() => Math.abs(list.contentY - 429.2) < 0.01, 2000)
            // Let the 280 ms animation end before moving the list by hand.
            wait(300)
            list.contentY = 0
            view.programmes = hourly(15, 10)
            view.channel = {id: 2, name: "Due", catchup: "xtream", archiveDays: 3}
            // A fixed pause: the list must not scroll meanwhile.
            wait(400)
            compare(list.contentY, 0)
            view.programmes = hourly(16, 10)
            view.channel = {id: 5, name: "Cinque", catchup: "xtream", archiveDays: 3}
            tryVerify(() => Math.abs(list.contentY - 325.2) < 0.01, 2000)
        }
    }
}
