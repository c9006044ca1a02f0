import QtQuick
import Vorni.Theme
import Vorni.Screens

// The page frame of every section: caption in capitals, the title, and the body under them,
// on a teal-to-page radial background.
Item {
    id: scaffold
    property string title
    property string caption
    // The body fills the rest of the height; screens pad it themselves.
    default property alias body: bodyArea.data
    // The narrow rule reads the window, not the frame.
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property var headerMargins: ScreenRules.pageHeaderMargins(windowWidth)
    // A screen whose content keeps its own side margin (by the compact rule, not the narrow
    // one) gives it here, so its title starts where its content does; -1 keeps the header's.
    property real contentSideMargin: -1
    readonly property real headerLeft: contentSideMargin >= 0 ? contentSideMargin : headerMargins.left
    readonly property real headerRight: contentSideMargin >= 0 ? contentSideMargin : headerMargins.right

    RadialBackdrop {
        id: backdrop
        objectName: "backdrop"
        anchors.fill: parent
        innerColor: "#0D2A34"
        outerColor: Theme.background
        reach: 1.1
    }

    Column {
        id: header
        objectName: "pageHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: scaffold.headerLeft
        anchors.rightMargin: scaffold.headerRight
        anchors.topMargin: scaffold.headerMargins.top
        spacing: 6

        Text {
            objectName: "pageCaption"
            width: parent.width
            text: ScreenRules.pageCaptionText(scaffold.caption)
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.bold: true
            font.letterSpacing: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "pageTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            text: scaffold.title
            color: Theme.lightText
            font.family: Theme.fontFamily
            font.pixelSize: ScreenRules.pageTitleSize(scaffold.windowWidth)
            font.weight: Font.Black
            lineHeight: 0.95
            elide: Text.ElideRight
        }
    }

    Item {
        id: bodyArea
        objectName: "pageBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: scaffold.headerMargins.bottom
        anchors.bottom: parent.bottom
    }
}
