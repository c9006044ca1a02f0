import QtQuick
import Vorni.Theme

// The present across a row's timeline; not drawn when now lies outside the window.
Rectangle {
    property bool shown
    property real position

    visible: shown
    x: position
    width: 2
    color: Theme.accent
}
