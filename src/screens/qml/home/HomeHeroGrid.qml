import QtQuick
import Vorni.Screens

// The three hub tiles. Wide: one row 360 high, Live TV on two thirds of the width and Film
// above Serie on the last third. Compact: the three stacked, Live TV first.
Item {
    id: grid
    // The home index; the tiles are 0 to 2.
    property int selectedIndex: -1
    property int liveCount: 0
    property int movieCount: 0
    property int seriesCount: 0
    property bool compact: false
    property var metrics: HomeRules.metrics(compact)

    signal sectionChosen(int section)

    readonly property var tiles: HomeRules.hubTiles(liveCount, movieCount, seriesCount)
    readonly property real gap: metrics.heroGap
    readonly property real leftWidth: (width - gap) * 2 / 3
    readonly property real rightWidth: width - leftWidth - gap

    function tileAt(index) { return [live, movies, series][index] || null }

    implicitHeight: compact ? series.y + series.height : metrics.heroHeight

    HubTile {
        id: live
        objectName: "hubTile0"
        width: grid.compact ? grid.width : grid.leftWidth
        height: grid.compact ? implicitHeight : grid.height
        title: grid.tiles[0].title
        subtitle: grid.tiles[0].subtitle
        icon: grid.tiles[0].icon
        primary: grid.tiles[0].primary
        selected: grid.selectedIndex === 0
        onTapped: grid.sectionChosen(grid.tiles[0].section)
    }
    HubTile {
        id: movies
        objectName: "hubTile1"
        x: grid.compact ? 0 : grid.leftWidth + grid.gap
        y: grid.compact ? live.height + grid.gap : 0
        width: grid.compact ? grid.width : grid.rightWidth
        height: grid.compact ? implicitHeight : (grid.height - grid.gap) / 2
        title: grid.tiles[1].title
        subtitle: grid.tiles[1].subtitle
        icon: grid.tiles[1].icon
        primary: grid.tiles[1].primary
        selected: grid.selectedIndex === 1
        onTapped: grid.sectionChosen(grid.tiles[1].section)
    }
    HubTile {
        id: series
        objectName: "hubTile2"
        x: movies.x
        y: grid.compact ? movies.y + movies.height + grid.gap : movies.height + grid.gap
        width: movies.width
        height: grid.compact ? implicitHeight : movies.height
        title: grid.tiles[2].title
        subtitle: grid.tiles[2].subtitle
        icon: grid.tiles[2].icon
        primary: grid.tiles[2].primary
        selected: grid.selectedIndex === 2
        onTapped: grid.sectionChosen(grid.tiles[2].section)
    }
}
