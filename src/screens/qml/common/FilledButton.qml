import QtQuick
import Vorni.Screens

// The page's main action: accent fill, icon and label in the page colour.
ActionButton {
    look: "filled"
}
