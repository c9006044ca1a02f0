import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The home section while the search text is not blank: the channels, movies and series that
// match, the first few of each, under a caption that counts them all. A row plays its channel
// or opens its movie or series; the search text stays.
PageScaffold {
    id: screen
    objectName: "searchResultsScreen"

    // The query as typed, blanks kept.
    property string query: Shell.searchQuery
    readonly property var sections: SearchRules.sections()
    readonly property int total: Shell.filteredLiveModel.count + Shell.filteredMoviesModel.count
                                 + Shell.filteredSeriesModel.count

    title: ScreenRules.screenTitle(ScreenRules.SearchResults)
    caption: SearchRules.caption(total, query)

    FirstRowsModel {
        id: liveHead
        source: Shell.filteredLiveModel
        limit: SearchRules.rowLimit()
    }
    FirstRowsModel {
        id: moviesHead
        source: Shell.filteredMoviesModel
        limit: SearchRules.rowLimit()
    }
    FirstRowsModel {
        id: seriesHead
        source: Shell.filteredSeriesModel
        limit: SearchRules.rowLimit()
    }

    Component {
        id: channelRow
        ChannelTile {
            required property int index
            objectName: "channelResult" + index
            width: parent ? parent.width : 0
            onTapped: channel => Shell.requestOpenSearchChannel(channel.id)
            onPlayRequested: channel => Shell.requestOpenSearchChannel(channel.id)
        }
    }
    Component {
        id: movieRow
        SearchMediaTile {
            id: movieResult
            required property int index
            required property var id
            required property string name
            required property string streamIcon
            required property string containerExtension
            objectName: "movieResult" + index
            width: parent ? parent.width : 0
            title: name
            imageAddress: streamIcon
            subtitle: SearchRules.movieSubtitle(containerExtension)
            onTapped: Shell.requestOpenSearchMovie(movieResult.id)
        }
    }
    Component {
        id: seriesRow
        SearchMediaTile {
            id: seriesResult
            required property int index
            required property var id
            required property string name
            required property string cover
            required property string year
            objectName: "seriesResult" + index
            width: parent ? parent.width : 0
            title: name
            imageAddress: cover
            subtitle: year
            onTapped: Shell.requestOpenSearchSeries(seriesResult.id)
        }
    }

    Flickable {
        id: page
        objectName: "searchPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 2 * 28
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: column
            x: 28
            y: 28
            width: page.width - 2 * 28
            spacing: 26

            Repeater {
                model: screen.sections
                SearchSection {
                    required property var modelData
                    objectName: "searchSection_" + modelData.kind
                    width: column.width
                    title: modelData.title
                    emptyText: modelData.emptyText
                    model: modelData.kind === "live" ? liveHead
                         : modelData.kind === "movies" ? moviesHead : seriesHead
                    row: modelData.kind === "live" ? channelRow
                       : modelData.kind === "movies" ? movieRow : seriesRow
                }
            }
        }
    }

    ScrollTrack {
        flickable: page
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
    }
}
