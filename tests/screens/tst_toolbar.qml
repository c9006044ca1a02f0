import QtQuick
import QtTest
import Vorni.Theme
import Vorni.Screens

Item {
    id: root
    width: 1000
    height: 400

    readonly property var nineCategories: {
        const list = []
        for (let i = 1; i <= 9; ++i)
            list.push({id: String(i * 10), name: "Categoria " + i})
        return list
    }

    Component {
        id: toolbarComponent
        CatalogToolbar {
            width: root.width
        }
    }
    Component {
        id: stripComponent
        QuickCategoryStrip {
            width: root.width
        }
    }
    Component {
        id: chipComponent
        CategoryChipButton {}
    }

    TestCase {
        name: "CatalogToolbar"
        when: windowShown

        SignalSpy { id: categorySpy; signalName: "categoryChosen" }
        SignalSpy { id: sortSpy; signalName: "sortChosen" }
        SignalSpy { id: stripSpy; signalName: "categorySelected" }

        function makeToolbar(props) {
            const toolbar = createTemporaryObject(toolbarComponent, root, props)
            verify(toolbar)
            categorySpy.clear(); categorySpy.target = toolbar
            sortSpy.clear(); sortSpy.target = toolbar
            return toolbar
        }

        // Under 760 the selects stand one above the other, from 760 side by side.
        function test_narrowAndWide_data() {
            return [
                {tag: "759", width: 759, narrow: true},
                {tag: "760", width: 760, narrow: false},
            ]
        }
        function test_narrowAndWide(data) {
            const toolbar = makeToolbar({windowWidth: data.width, categories: root.nineCategories,
                                         sortMode: "default", sortable: true})
            const category = findChild(toolbar, "categorySelect")
            const sort = findChild(toolbar, "sortSelect")
            verify(sort.visible)
            if (data.narrow) {
                compare(category.x, 16)
                compare(sort.x, 16)
                compare(sort.width, category.width)
                compare(category.width, toolbar.width - 32)
                compare(sort.y, category.y + category.height + 12)
            } else {
                compare(category.x, 20)
                compare(sort.y, category.y)
                compare(sort.width, 210)
                compare(sort.x, category.x + category.width + 14)
                compare(sort.x + sort.width, toolbar.width - 20)
            }
            compare(category.y, 8)
        }

        function test_sortNeedsBothInputs() {
            const toolbar = makeToolbar({windowWidth: 1000, categories: [], sortMode: "az"})
            verify(!findChild(toolbar, "sortSelect").visible)
            compare(findChild(toolbar, "categorySelect").width, toolbar.width - 40)
        }

        function test_categoryLabelsAndUnknownSelection() {
            const toolbar = makeToolbar({windowWidth: 1000, categories: root.nineCategories,
                                         selectedCategoryId: "999"})
            const category = findChild(toolbar, "categorySelect")
            compare(category.displayText, "Tutte le categorie")
            compare(category.count, 10)
            toolbar.selectedCategoryId = "30"
            compare(category.displayText, "Categoria 3")
        }

        function test_noCategoriesOffersOnlyAll() {
            const toolbar = makeToolbar({windowWidth: 1000, categories: []})
            const category = findChild(toolbar, "categorySelect")
            compare(category.count, 1)
            compare(category.displayText, "Tutte le categorie")
        }

        function test_choosingReportsTheValue() {
            const toolbar = makeToolbar({windowWidth: 1000, categories: root.nineCategories,
                                         sortMode: "default", sortable: true})
            const category = findChild(toolbar, "categorySelect")
            category.activated(2)
            compare(categorySpy.count, 1)
            compare(categorySpy.signalArguments[0][0], "20")
            const sort = findChild(toolbar, "sortSelect")
            compare(sort.displayText, "Recenti")
            sort.activated(1)
            compare(sortSpy.signalArguments[0][0], "az")
            toolbar.sortMode = "az"
            compare(sort.displayText, "A-Z")
        }

        function test_stripShowsAllAndTheFirstSix() {
            const strip = createTemporaryObject(stripComponent, root,
                                                {categories: root.nineCategories, selectedCategoryId: ""})
            stripSpy.clear(); stripSpy.target = strip
            compare(strip.count, 7)
            compare(strip.height, 58)
            strip.currentIndex = 0
            const first = strip.itemAtIndex(0)
            compare(first.label, "Tutte")
            verify(first.selected)
            mouseClick(strip.itemAtIndex(2))
            compare(stripSpy.signalArguments[0][0], "20")
            mouseClick(first)
            compare(stripSpy.signalArguments[1][0], "")
        }

        function test_chipLooks() {
            const chip = createTemporaryObject(chipComponent, root, {label: "Sport"})
            const background = chip.background
            verify(chip.height >= 40)
            // The label stands 16 in from either side, once.
            const label = findChild(chip, "chipText")
            fuzzyCompare(chip.implicitWidth, label.contentWidth + 32, 1)
            fuzzyCompare(label.mapToItem(chip, 0, 0).x + (label.width - label.contentWidth) / 2, 16, 1)
            verify(Qt.colorEqual(background.color, Theme.surface))
            compare(background.border.width, 1)
            verify(Qt.colorEqual(findChild(chip, "chipText").color, Theme.secondaryText))
            chip.selected = true
            fuzzyCompare(background.color.a, 0.16, 0.01)
            compare(background.border.width, 1.5)
            verify(Qt.colorEqual(background.border.color, Theme.accent))
            verify(Qt.colorEqual(findChild(chip, "chipText").color, Theme.lightText))
        }
    }
}
