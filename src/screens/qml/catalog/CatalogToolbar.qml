import QtQuick
import Vorni.Theme
import Vorni.Screens

// Category select and, when both sort inputs are given, the sort select: one above the other
// on a narrow window, side by side otherwise.
Item {
    id: toolbar
    // A list model with "id" and "name" roles, or a list of {id, name}.
    property var categories: []
    property string selectedCategoryId
    // Category id to text; by default the naming of the given categories.
    property var categoryLabel: function (id) { return CatalogToolbarRules.categoryLabel(toolbar.categories, id) }
    // "default" or "az"; undefined when the screen does not sort.
    property var sortMode: undefined
    property bool sortable: false
    signal categoryChosen(string categoryId)
    signal sortChosen(string mode)

    // The narrow rule reads the window, not the frame.
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property var layout: CatalogToolbarRules.toolbarLayout(windowWidth)
    readonly property bool narrow: layout.narrow
    readonly property bool showsSort: CatalogToolbarRules.showsSort(sortMode, sortable)

    implicitHeight: layout.topMargin + (narrow && showsSort
                                        ? categorySelect.implicitHeight * 2 + layout.gap
                                        : categorySelect.implicitHeight) + layout.bottomMargin

    ToolbarSelect {
        id: categorySelect
        objectName: "categorySelect"
        label: "Categoria"
        values: CatalogToolbarRules.categoryValues(toolbar.categories)
        value: CatalogToolbarRules.currentCategoryValue(toolbar.categories, toolbar.selectedCategoryId)
        labelFor: toolbar.categoryLabel
        x: toolbar.layout.sideMargin
        y: toolbar.layout.topMargin
        width: toolbar.narrow || !toolbar.showsSort
               ? toolbar.width - 2 * toolbar.layout.sideMargin
               : toolbar.width - 2 * toolbar.layout.sideMargin - toolbar.layout.gap - toolbar.layout.sortWidth
        onChosen: value => toolbar.categoryChosen(value)
    }

    ToolbarSelect {
        id: sortSelect
        objectName: "sortSelect"
        visible: toolbar.showsSort
        label: "Ordina"
        values: CatalogToolbarRules.sortModes()
        value: toolbar.sortMode === undefined ? "default" : toolbar.sortMode
        labelFor: function (mode) { return CatalogToolbarRules.sortLabel(mode) }
        x: toolbar.narrow ? toolbar.layout.sideMargin
                          : categorySelect.x + categorySelect.width + toolbar.layout.gap
        y: toolbar.narrow ? categorySelect.y + categorySelect.height + toolbar.layout.gap
                          : toolbar.layout.topMargin
        width: toolbar.narrow ? categorySelect.width : toolbar.layout.sortWidth
        onChosen: value => toolbar.sortChosen(value)
    }
}
