import QtQuick
import Vorni.Theme
import Vorni.Screens
import Vorni.Artwork

// A channel or media logo, fitted inside a 48 by 48 square with rounded corners and never
// stretched, or the fallback icon on a raised circle when there is no address or the image fails.
Item {
    id: logo
    property string address
    property string fallbackIcon: "tv"

    // Empty when there is nothing to load (see Poster).
    readonly property url source: Artwork.logo(address)
    readonly property bool showsFallback: source.toString().length === 0
                                          || image.status === Image.Error

    implicitWidth: 48
    implicitHeight: 48

    // The artwork pipeline delivers the finished square: the logo fitted and centred in it, the
    // corners rounded, the rest transparent.
    Image {
        id: image
        objectName: "logoImage"
        anchors.fill: parent
        source: logo.source
        sourceSize: Qt.size(48, 48)
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: status === Image.Ready
    }

    Rectangle {
        objectName: "logoFallback"
        anchors.fill: parent
        visible: logo.showsFallback
        radius: width / 2
        color: Theme.raised
        Icon {
            anchors.centerIn: parent
            name: logo.fallbackIcon
            size: 24
            color: Theme.accent
        }
    }
}
