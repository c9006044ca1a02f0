import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The series catalogue: the category and sort toolbar over a poster grid of the filtered
// series. Only the cards in view are built.
PageScaffold {
    id: screen
    objectName: "seriesScreen"
    title: "Serie"
    caption: ScreenRules.catalogCaption(seriesCount, Shell.seriesCount)

    // The remote's card; -1 while the remote is in the menu.
    property int selectedIndex: -1

    readonly property var series: Shell.filteredSeriesModel
    readonly property int seriesCount: series ? series.count : 0

    // The grid follows the compact rule on the window's size, as the remote's step does.
    // The compact rule reads the window, not the screen.
    property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth, windowHeight)
    readonly property var metrics: ScreenRules.catalogGridMetrics(compact)
    readonly property int columns: ScreenRules.catalogGridColumns(width - 2 * metrics.margin, compact)
    readonly property alias grid: grid

    function openSeries(show) { Shell.requestOpenSeries(show.id) }

    CatalogToolbar {
        id: toolbar
        objectName: "seriesToolbar"
        width: parent.width
        height: implicitHeight
        categories: Shell.seriesCategoriesModel.rows
        selectedCategoryId: Shell.seriesCategoryId
        categoryLabel: function (id) { return Shell.seriesCategoryName(id) }
        sortMode: Shell.seriesSort
        sortable: true
        onCategoryChosen: id => Shell.changeSeriesCategory(id)
        onSortChosen: mode => Shell.changeSeriesSort(mode)
    }

    PosterGrid {
        id: grid
        objectName: "seriesGrid"
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: screen.series
        columns: screen.columns
        metrics: screen.metrics
        cardHeight: screen.metrics.seriesCardHeight
        selectedIndex: screen.selectedIndex
        listKey: [Shell.searchQuery, Shell.seriesCategoryId, Shell.seriesSort].join("\n")
        visible: screen.seriesCount > 0
        delegate: SeriesPosterCard {
            required property int index
            required property string categoryId
            reveals: false
            objectName: "seriesCard" + index
            width: (GridView.view as PosterGrid).cardWidth
            height: (GridView.view as PosterGrid).cardHeight
            categoryLabel: Shell.seriesCategoryName(categoryId)
            selected: index === screen.selectedIndex
            openAction: screen.openSeries
        }
    }

    EmptyState {
        objectName: "seriesEmpty"
        anchors.top: toolbar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: screen.seriesCount === 0
        message: "Nessuna serie da mostrare."
        icon: "inbox"
    }
}
