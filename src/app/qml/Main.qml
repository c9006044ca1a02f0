import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vorni.Theme
import Vorni.Shell

ApplicationWindow {
    id: window
    title: appTitle
    width: 1280
    height: 800
    visible: true
    color: Theme.background

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.lightText

    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    Rectangle {
        anchors.fill: parent
        color: Theme.background

        Text {
            objectName: "statusLine"
            anchors.centerIn: parent
            text: Shell.status
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }
    }
}
