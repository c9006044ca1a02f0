import QtQuick
import Vorni.Screens

// A quiet action: an accent label (and icon) with no fill or border until hovered.
ActionButton {
    look: "text"
    radius: 12
}
