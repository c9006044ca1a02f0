import QtQuick
import QtQuick.Controls.Basic as Basic
import Vorni.Theme
import Vorni.Screens

// One side bar entry. Selected: its section is shown; highlighted: the remote's menu cursor
// is on it. Both can hold at once.
RemoteActivate {
    id: item
    property string icon
    property string label
    property int section: 0
    property int currentSection: 0
    // -1: no menu cursor.
    property int highlightedSection: -1
    // Row metrics: the drawer's rows are tighter than the wide side bar's.
    property int paddingY: 13
    property int rowGap: 3
    property int iconSize: 22
    property int labelSize: 15
    signal selectSection(int section)

    readonly property bool selected: section === currentSection
    readonly property bool highlighted: section === highlightedSection
    readonly property var look: ScreenRules.navItemLook(selected, highlighted)

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight + 2 * rowGap
    onActivated: item.selectSection(item.section)

    Basic.AbstractButton {
        id: button
        objectName: "navButton"
        y: item.rowGap
        width: item.width
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        implicitWidth: row.implicitWidth + 28
        implicitHeight: Math.max(icon.height, text.implicitHeight) + 2 * item.paddingY
        onClicked: item.selectSection(item.section)
        // The label is drawn by the content item, so the button itself has no text to read.
        Accessible.name: item.label
        Accessible.onPressAction: button.clicked()

        background: Rectangle {
            objectName: "navBackground"
            radius: 14
            color: item.look.filled ? Theme.raised
                 : (button.hovered || button.visualFocus ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
            border.width: item.look.borderOpacity > 0 ? 1 : 0
            border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, item.look.borderOpacity)
        }
        contentItem: Item {
            Row {
                id: row
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Icon {
                    id: icon
                    objectName: "navIcon"
                    name: item.icon
                    size: item.iconSize
                    color: item.look.accentIcon ? Theme.accent : Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: text
                    objectName: "navLabel"
                    text: item.label
                    width: button.width - 28 - icon.width - row.spacing
                    color: item.look.lightLabel ? Theme.lightText : Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: item.labelSize
                    font.weight: item.look.bold ? Font.Bold : Font.DemiBold
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
