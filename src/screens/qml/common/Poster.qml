import QtQuick
import Vorni.Theme
import Vorni.Screens
import Vorni.Artwork

// A movie poster or series cover in what its parent gives it: centred and scaled down to fit,
// never enlarged; or, with `fill`, covering the whole area and cut at its edges (the cards,
// whose posters would otherwise stand between dark bands). The film placeholder when there is
// no address or the image fails.
Item {
    id: poster
    property string address
    property bool fill: false

    // Empty when there is nothing to load: no address, not a web address, or one that failed
    // for good or a moment ago (shown as the placeholder at once, without asking again; a card
    // made after the pause asks again).
    readonly property url source: Artwork.poster(address)
    readonly property bool showsPlaceholder: source.toString().length === 0
                                             || image.status === Image.Error

    Image {
        id: image
        objectName: "posterImage"
        // Asked for once laid out, decoded at about the drawn size (the engine multiplies the
        // source size by the screen's pixel ratio). The size is rounded up to steps of 64 so a
        // window being resized does not reload every poster on each pixel.
        source: poster.width > 0 && poster.height > 0 ? poster.source : ""
        // Filling bounds the width alone: a portrait poster decoded at least as wide as the area
        // is tall enough to cover it too, and is cut rather than enlarged.
        sourceSize: Qt.size(Math.ceil(poster.width / 64) * 64,
                            poster.fill ? 0 : Math.ceil(poster.height / 64) * 64)
        asynchronous: true
        // The artwork pipeline keeps decoded images within its own byte budget.
        cache: false
        visible: status === Image.Ready
        readonly property real fit: implicitWidth > 0 && implicitHeight > 0
            ? Math.min(1, poster.width / implicitWidth, poster.height / implicitHeight) : 0
        width: poster.fill ? poster.width : implicitWidth * fit
        height: poster.fill ? poster.height : implicitHeight * fit
        anchors.centerIn: parent
        // Fitting: stretched to the size worked out above, which keeps the aspect already (the
        // engine's own aspect fit would change the implicit size with the width and loop with
        // "fit"). Filling: the area's own size, so no such loop.
        fillMode: poster.fill ? Image.PreserveAspectCrop : Image.Stretch
        clip: poster.fill
        smooth: true
    }

    Rectangle {
        objectName: "posterPlaceholder"
        anchors.fill: parent
        visible: poster.showsPlaceholder
        color: Theme.fieldFill
        Icon {
            anchors.centerIn: parent
            name: "movie"
            size: 44
        }
    }
}
