pragma Singleton
import QtQuick

// The palette by role and the shared metrics of the dark theme.
QtObject {
    readonly property color background: "#081016"
    readonly property color surface: "#121A20"
    readonly property color fieldFill: "#172028"
    readonly property color raised: "#1F2B34"
    readonly property color line: "#2D3A44"
    readonly property color accent: "#45C7F1"
    readonly property color secondaryText: "#9AA7B1"
    readonly property color lightText: "#F4F8FB"

    readonly property int fieldRadius: 14
    readonly property int tooltipRadius: 12
    readonly property int tooltipPadding: 12
    readonly property int tooltipDelay: 250
    readonly property int themeAnimation: 200

    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"
}
