import QtQuick
import Vorni.Screens

// The window while the player fills it: black, and the player card with its controls pinned,
// 16 from every edge. The card comes from the playback module once that is part of the build.
Rectangle {
    id: layout
    color: "black"

    readonly property url playerCardUrl: "qrc:/Vorni/Playback/PlayerCard.qml"

    Loader {
        id: card
        objectName: "playerCardSlot"
        anchors.fill: parent
        anchors.margins: 16
        Component.onCompleted: {
            if (ScreenRules.resourceExists(layout.playerCardUrl))
                setSource(layout.playerCardUrl, {"focusMode": true})
        }
    }
}
