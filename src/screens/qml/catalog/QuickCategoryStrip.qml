import QtQuick
import Vorni.Screens

// A scrolling row of chips: "Tutte" and the first six categories.
ListView {
    id: strip
    property var categories: []
    property string selectedCategoryId
    signal categorySelected(string categoryId)

    orientation: ListView.Horizontal
    implicitHeight: 58
    height: 58
    leftMargin: 16
    rightMargin: 16
    topMargin: 2
    bottomMargin: 8
    spacing: 8
    clip: true
    // Left and Right from a focused chip belong to the shell's remote handling.
    keyNavigationEnabled: false
    model: CatalogToolbarRules.quickChips(categories, selectedCategoryId)
    delegate: CategoryChipButton {
        required property var modelData
        label: modelData.label
        selected: modelData.selected
        onClicked: strip.categorySelected(modelData.id)
    }
}
