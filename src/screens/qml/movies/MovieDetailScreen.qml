import QtQuick
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

// The open movie: "Film" back to the grid and "Play" above, then the poster beside the player
// card (wide) or the poster over its badges and description (compact, no player card: playing
// shows the player alone).
PageScaffold {
    id: screen
    objectName: "movieDetailScreen"

    // {id, name, streamIcon, containerExtension, rating, categoryId}
    readonly property var movie: Shell.selectedMovie || ({})
    readonly property string categoryLabel: Shell.movieCategoryName(movie.categoryId || "")
    readonly property string rating: movie.rating || ""
    readonly property string extension: (movie.containerExtension || "").toUpperCase()
    // Download, when given, adds its button (a function taking the movie).
    property var downloadAction: null
    // The remote's button, outlined, counted as drawn: 0 back to the grid, 1 "Play",
    // 2 "Download"; -1 none.
    property int selectedIndex: -1

    // The compact rule reads the window, not the screen.
    property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: ScreenRules.isCompactWindow(windowWidth, windowHeight)

    title: movie.name || ""
    caption: ScreenRules.movieDetailCaption(categoryLabel, rating, movie.containerExtension || "")

    // The compact layout has no player card: the player shows alone (the shell's rule).
    function play() {
        Shell.showPlayerWhenScreenCompact(screen.compact)
        Shell.requestPlaySelectedMovie()
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: screen.compact ? 16 : 28
        anchors.rightMargin: screen.compact ? 16 : 28
        anchors.topMargin: 8
        anchors.bottomMargin: screen.compact ? 18 : 28

        Flow {
            id: actions
            objectName: "detailActions"
            width: parent.width
            spacing: 12
            OutlinedButton {
                objectName: "backButton"
                text: "Film"
                iconName: "arrowBack"
                outlineWidth: screen.selectedIndex === 0 ? 2 : 1
                outlineColor: screen.selectedIndex === 0 ? Theme.accent : Theme.line
                onClicked: Shell.requestCloseMovieDetail()
            }
            FilledButton {
                objectName: "playButton"
                text: "Play"
                iconName: "play"
                outlineWidth: screen.selectedIndex === 1 ? 2 : 0
                onClicked: screen.play()
            }
            OutlinedButton {
                objectName: "downloadButton"
                visible: !!screen.downloadAction
                text: "Download"
                iconName: "download"
                outlineWidth: screen.selectedIndex === 2 ? 2 : 1
                outlineColor: screen.selectedIndex === 2 ? Theme.accent : Theme.line
                onClicked: screen.downloadAction(screen.movie)
            }
        }

        Loader {
            objectName: "detailLayout"
            anchors.top: actions.bottom
            anchors.topMargin: 18
            anchors.bottom: parent.bottom
            width: parent.width
            sourceComponent: screen.compact ? compactLayout : wideLayout
        }
    }

    // The poster in a rounded box of the placeholder's colour, so a missing poster and the
    // bars beside a narrower one read as one rounded shape.
    component PosterBox: Rectangle {
        property string address
        radius: 18
        color: Theme.fieldFill
        Poster {
            anchors.fill: parent
            anchors.margins: 6
            address: parent.address
        }
    }

    Component {
        id: wideLayout
        Item {
            objectName: "wideLayout"
            PosterBox {
                id: widePoster
                objectName: "detailPoster"
                width: 260
                height: parent.height
                address: screen.movie.streamIcon || ""
            }
            ShellPlayerCard {
                objectName: "moviePlayerCard"
                anchors.left: widePoster.right
                anchors.leftMargin: 22
                anchors.right: parent.right
                height: parent.height
            }
        }
    }

    Component {
        id: compactLayout
        Flickable {
            id: scroller
            objectName: "compactLayout"
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            Column {
                id: column
                width: scroller.width
                spacing: 16

                PosterBox {
                    objectName: "detailPoster"
                    width: parent.width
                    height: 280
                    address: screen.movie.streamIcon || ""
                }
                Rectangle {
                    objectName: "infoBox"
                    width: parent.width
                    height: infoColumn.implicitHeight + 32
                    radius: 18
                    color: Theme.fieldFill
                    border.width: 1
                    border.color: Theme.line

                    Column {
                        id: infoColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Flow {
                            width: parent.width
                            spacing: 8
                            MetaBadge {
                                objectName: "categoryBadge"
                                icon: "movie"
                                text: screen.categoryLabel.length > 0 ? screen.categoryLabel : "Film"
                            }
                            MetaBadge {
                                objectName: "ratingBadge"
                                visible: screen.rating.length > 0
                                icon: "starOutline"
                                text: screen.rating
                            }
                            MetaBadge {
                                objectName: "extensionBadge"
                                icon: "videoFile"
                                text: screen.extension
                            }
                        }
                        Text {
                            objectName: "descriptionText"
                            width: parent.width
                            readonly property string description: Shell.movieDescription.trim()
                            text: description.length > 0 ? description
                                                         : "Nessuna descrizione disponibile dal provider."
                            color: Theme.secondaryText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.bold: true
                            lineHeight: 1.45
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
