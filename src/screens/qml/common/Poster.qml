import QtQuick
import Vorni.Theme
import Vorni.Screens

// A movie poster or series cover filling what its parent gives it: centred, scaled down to
// fit, never enlarged; the film placeholder when there is no address or the image fails.
Item {
    id: poster
    property string address

    readonly property bool showsPlaceholder: address.length === 0 || image.status === Image.Error

    Image {
        id: image
        objectName: "posterImage"
        source: poster.address
        asynchronous: true
        cache: true
        visible: status === Image.Ready
        readonly property real fit: implicitWidth > 0 && implicitHeight > 0
            ? Math.min(1, poster.width / implicitWidth, poster.height / implicitHeight) : 0
        width: implicitWidth * fit
        height: implicitHeight * fit
        anchors.centerIn: parent
        fillMode: Image.PreserveAspectFit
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
