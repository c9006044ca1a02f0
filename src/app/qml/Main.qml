import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vorni.Theme
import Vorni.Shell
import Vorni.Screens

ApplicationWindow {
    id: window
    required property string appTitle
    title: appTitle
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.background

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.lightText

    Behavior on color { ColorAnimation { duration: Theme.themeAnimation } }

    ShellFrame {
        anchors.fill: parent
    }
}
