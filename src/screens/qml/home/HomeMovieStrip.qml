import QtQuick
import Vorni.Theme
import Vorni.Screens

// A titled row of movie posters, or its empty text. The cards only open their movie: no marks,
// no download, never drawn as the remote's.
Column {
    id: strip
    property string title
    property string emptyText
    // A list model of movies (the first few of a list).
    property var movies: null
    // Opens a movie (a function taking it).
    property var openAction: null
    property bool compact: false
    property var metrics: HomeRules.metrics(compact)

    readonly property int movieCount: movies ? movies.count : 0

    spacing: 14

    Text {
        objectName: "stripTitle"
        width: parent.width
        text: strip.title
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: strip.metrics.stripTitleSize
        font.weight: Font.Black
        elide: Text.ElideRight
    }

    InlineEmptyStrip {
        objectName: "emptyStrip"
        width: parent.width
        visible: strip.movieCount === 0
        text: strip.emptyText
    }

    ListView {
        id: posters
        objectName: "stripPosters"
        width: parent.width
        height: strip.metrics.stripHeight
        visible: strip.movieCount > 0
        orientation: ListView.Horizontal
        spacing: strip.metrics.stripGap
        clip: true
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: strip.movies
        delegate: MoviePosterCard {
            required property int index
            objectName: "stripCard" + index
            width: strip.metrics.stripCardWidth
            height: posters.height
            openAction: strip.openAction
        }
    }
}
