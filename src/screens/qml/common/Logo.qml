import QtQuick
import Vorni.Theme
import Vorni.Screens

// A channel or media logo, 48 by 48 with rounded corners, or the fallback icon on a raised
// circle when there is no address or the image fails.
Item {
    id: logo
    property string address
    property string fallbackIcon: "tv"

    readonly property bool showsFallback: address.length === 0 || image.status === Image.Error

    implicitWidth: 48
    implicitHeight: 48

    // Loads the picture; the canvas draws it clipped to the rounded square.
    Image {
        id: image
        objectName: "logoImage"
        source: logo.address
        asynchronous: true
        cache: true
        visible: false
        onStatusChanged: clipped.requestPaint()
    }

    Canvas {
        id: clipped
        anchors.fill: parent
        visible: image.status === Image.Ready
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (image.status !== Image.Ready)
                return
            const r = 10
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, r, r)
            ctx.clip()
            ctx.drawImage(image, 0, 0, width, height)
        }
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
