import QtQuick
import Sarvek 1.0

// A tile of the member centre's panel: a white icon over its centred label, growing a little
// while focused.
CustomFocusWidget {
    id: tile

    property string glyph
    property string label
    property string labelFamily: Theme.fontFamily

    height: parent ? parent.height : 200 * Theme.uh
    borderRadius: 25 * Theme.ur
    borderWidth: 3
    focusBorderColor: "#FF6E40"
    unfocusedColors: SetColors { color: Theme.tileGround }
    scaleOnFocus: true
    focusScale: 1.05

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 12 * Theme.uh

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.glyph
            color: "white"
            font.family: Theme.symbolFamily
            font.pixelSize: 80 * Theme.urpx
        }
        ThemeText {
            objectName: "tileLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            elide: Text.ElideRight
            font.family: tile.labelFamily
            font.pixelSize: 34 * Theme.urpx
        }
    }
}
