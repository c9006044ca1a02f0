import QtQuick
import QtTest
import Vorni.Shell
import Vorni.Screens

Item {
    id: root
    width: 1100
    height: 800

    Component {
        id: screenComponent
        DownloadsScreen {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "DownloadsScreen"
        when: windowShown

        function init() { testSupport.reset() }
        function cleanup() { testSupport.reset() }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, root)
            verify(screen)
            // The grid places its cards when it is polished.
            waitForItemPolished(findChild(screen, "readyGrid"))
            return screen
        }

        function task(screen, row) {
            const tile = findChild(screen, "downloadTask" + row)
            verify(tile, "task row " + row)
            return tile
        }

        function test_nothingYet() {
            const screen = makeScreen()
            const notice = findChild(screen, "noTasksNotice")
            verify(notice.visible)
            compare(findChild(notice, "noticeText").text,
                    "Nessun download ancora avviato. Usa il pulsante Download su un film o da questa pagina.")
            compare(findChild(screen, "downloadTask0"), null)
            compare(findChild(screen, "readyHeading").text, "Pronti da scaricare")
            const empty = findChild(screen, "noMoviesState")
            verify(empty.visible)
            compare(empty.message, "Aggiungi film a Da vedere per prepararli al download.")
            compare(empty.icon, "download")
        }

        function test_statusLines_data() {
            return [
                { tag: "queued", status: "queued", progress: 0, error: "",
                  text: "In coda", bar: false, indeterminate: false, open: false, failed: false },
                { tag: "running", status: "downloading", progress: 0.426, error: "",
                  text: "43%", bar: true, indeterminate: false, open: false, failed: false },
                { tag: "unknown length", status: "downloading", progress: -1, error: "",
                  text: "Scaricamento in corso...", bar: true, indeterminate: true, open: false,
                  failed: false },
                { tag: "completed", status: "completed", progress: 1, error: "",
                  text: testSupport.filePath(1), bar: false, indeterminate: false, open: true,
                  failed: false },
                { tag: "failed", status: "failed", progress: 0.3, error: "HTTP 404: x",
                  text: "HTTP 404: x", bar: false, indeterminate: false, open: false, failed: true },
                { tag: "failed without text", status: "failed", progress: 0, error: "",
                  text: "Errore download", bar: false, indeterminate: false, open: false,
                  failed: true },
            ]
        }
        function test_statusLines(data) {
            testSupport.setTask(1, data.status, data.progress, data.error)
            const screen = makeScreen()
            verify(!findChild(screen, "noTasksNotice").visible)
            const tile = task(screen, 0)
            compare(findChild(tile, "taskName").text, "Film 1")
            const status = findChild(tile, "taskStatus")
            compare(status.text, data.text)
            const bar = findChild(tile, "taskProgress")
            compare(bar.visible, data.bar)
            if (data.bar) {
                compare(bar.indeterminate, data.indeterminate)
                if (!data.indeterminate)
                    fuzzyCompare(bar.value, data.progress, 1e-9)
            }
            compare(findChild(tile, "openButton").enabled, data.open)
            compare(Qt.colorEqual(tile.border.color, tile.errorRed), data.failed)
            compare(Qt.colorEqual(status.color, tile.errorRed), data.failed)
        }

        // "Apri cartella" hands the file's folder to the opener, for a finished file only; "Apri"
        // plays the file here, and says so when it is gone from the disk.
        function test_openOnlyAFinishedFile() {
            testSupport.setTask(1, "downloading", 0.5)
            testSupport.setTask(2, "completed", 1)
            const screen = makeScreen()
            verify(!findChild(task(screen, 0), "openFolderButton").enabled)
            mouseClick(findChild(task(screen, 0), "openFolderButton"))
            mouseClick(findChild(task(screen, 0), "openButton"))
            // A fixed pause: no opener may run meanwhile.
            wait(200)
            compare(testSupport.opened(), "")
            verify(!Shell.status.startsWith("File non trovato"))
            const finished = task(screen, 1)
            verify(findChild(finished, "openFolderButton").enabled)
            mouseClick(findChild(finished, "openFolderButton"))
            tryVerify(function() {
                return testSupport.opened() === "/home/viewer/Downloads/DezavEZIV\n"
            }, 5000)
            mouseClick(findChild(finished, "openButton"))
            tryCompare(Shell, "status", "File non trovato sul disco: Film 2")
        }

        // The watch-later movies as cards, by the grid rule of the movie grids, sized to
        // their content under the task list.
        function test_readyGrid() {
            testSupport.setWatchLater(6)
            const screen = makeScreen()
            verify(!findChild(screen, "noMoviesState").visible)
            const grid = findChild(screen, "readyGrid")
            verify(grid.visible)
            const first = findChild(screen, "readyCard0")
            const fifth = findChild(screen, "readyCard4")
            const sixth = findChild(screen, "readyCard5")
            verify(first && fifth && sixth)
            compare(findChild(screen, "readyCard6"), null)
            compare(findChild(first, "cardTitle").text, "Film 1")
            compare(findChild(sixth, "cardTitle").text, "Film 6")
            // 1100 wide less two margins of 28: five columns of at most 210.
            compare(fifth.y, first.y)
            verify(sixth.y > first.y)
            verify(first.width <= 210)
            compare(first.height, 332)
            compare(grid.height, 2 * 332 + 20)
            verify(findChild(first, "downloadButton").visible)
            verify(!first.selected)
            screen.selectedIndex = 4
            verify(fifth.selected)
            verify(!first.selected)
        }

        // A card's download button downloads the movie: its row appears, and finishes.
        function test_downloadFromTheGrid() {
            testSupport.setWatchLater(3)
            const screen = makeScreen()
            mouseClick(findChild(findChild(screen, "readyCard1"), "downloadButton"))
            tryVerify(function() { return findChild(screen, "downloadTask0") !== null })
            const tile = task(screen, 0)
            compare(findChild(tile, "taskName").text, "Film 2")
            tryCompare(findChild(tile, "taskStatus"), "text", testSupport.downloadedPath("Film 2.mkv"),
                       10000)
            verify(findChild(tile, "openButton").enabled)
            compare(Shell.status, "Download completato: Film 2")
        }

        // A task replaced keeps its row; a new movie comes last.
        function test_rowsKeepTheirPlace() {
            testSupport.setTask(1, "completed", 1)
            testSupport.setTask(2, "failed", 0, "HTTP 500: x")
            const screen = makeScreen()
            const first = task(screen, 0)
            testSupport.setTask(1, "downloading", 0)
            compare(task(screen, 0), first)
            compare(findChild(task(screen, 0), "taskName").text, "Film 1")
            compare(findChild(task(screen, 0), "taskStatus").text, "Scaricamento in corso...")
            compare(findChild(task(screen, 1), "taskName").text, "Film 2")
            testSupport.setTask(3, "downloading", 0.5)
            compare(findChild(task(screen, 2), "taskName").text, "Film 3")
            compare(task(screen, 0), first)
        }
    }
}
