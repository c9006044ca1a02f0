import QtQuick
import Vorni.Theme
import Vorni.Screens

// One icon of the embedded icon font, by name.
Text {
    property string name
    property int size: 22

    text: Icons.glyph(name)
    font.family: Theme.iconFamily
    font.pixelSize: size
    color: Theme.secondaryText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    renderType: Text.QtRendering
}
