import QtQuick
import Vorni.Theme
import Vorni.Screens

// The infinity-loop mark and the word mark.
Row {
    id: brand
    property bool compact: false
    readonly property var metrics: ScreenRules.sidebarMetrics(compact)

    spacing: metrics.brandGap

    Icon {
        objectName: "brandMark"
        name: "infinity"
        size: brand.metrics.brandMarkSize
        color: Theme.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "brandText"
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.StyledText
        text: "Vorni<font color=\"" + Theme.accent + "\"> IPTV</font>"
        color: Theme.lightText
        font.family: Theme.fontFamily
        font.pixelSize: brand.metrics.brandTextSize
        font.weight: Font.Black
    }
}
