import QtQuick
import Vorni.Theme
import Vorni.Screens

// One titled band of the search results: a row per item, or the empty text.
Column {
    id: section
    property string title
    property string emptyText
    // A list model of the rows to show (already cut to the first few).
    property var model: null
    // Builds one row; it gets the model's roles as `model` and its `index`.
    property Component row: null

    readonly property int count: model ? model.count : 0

    spacing: 16

    Text {
        objectName: "sectionTitle"
        width: parent.width
        text: section.title
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Black
        elide: Text.ElideRight
    }

    Rectangle {
        objectName: "sectionBand"
        width: parent.width
        height: rows.height + 40
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.line

        Column {
            id: rows
            objectName: "sectionRows"
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 8

            Repeater {
                objectName: "sectionRepeater"
                model: section.model
                delegate: section.row
            }
            Text {
                objectName: "sectionEmpty"
                width: parent.width
                visible: section.count === 0
                text: section.emptyText
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
}
