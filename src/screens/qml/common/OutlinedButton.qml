import QtQuick
import Vorni.Screens

// A secondary action: a border, an accent icon and a light label.
ActionButton {
    look: "outlined"
}
