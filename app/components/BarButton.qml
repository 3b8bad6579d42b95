import QtQuick
import Sarvek 1.0

// A button of the top bars: a round-ended pill holding an icon glyph and a label.
//
//     BarButton { iconFamily: "iconfont"; glyph: "\ue606"; label: Translator.tr("izdax"); onSelect: TopBar.select("search") }
CustomFocusWidget {
    id: button

    property string iconFamily: "iconfont"
    property string glyph
    property real iconSize: 35 * Theme.urpx
    property string label
    property real labelSize: 32 * Theme.urpx
    // Line-height factor of the label, before the height scale.
    property real labelLineHeight: 1.5
    // Space between icon and label.
    property real gap: 10 * Theme.uw
    property color tint: "white"
    // Draws the glyph mirrored: a direction arrow turns with the reading direction.
    property bool mirrorGlyph: false

    boxHeight: 60 * Theme.uh
    horizontalPadding: 20 * Theme.uw
    verticalPadding: 5 * Theme.uh
    borderRadius: 50 * Theme.ur
    unfocusedColors: SetColors { color: Theme.tileGround }
    focusBorderColor: Theme.accent
    borderWidth: 1.8

    Row {
        spacing: button.gap
        height: parent.height

        Text {
            id: icon
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.glyph !== ""
            text: button.glyph
            color: button.tint
            font.family: button.iconFamily
            font.pixelSize: button.iconSize
            transform: Scale {
                origin.x: icon.width / 2
                xScale: button.mirrorGlyph ? -1 : 1
            }
        }
        ThemeText {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.tint
            font.family: button.fontFamily
            font.pixelSize: button.labelSize
            lineHeight: button.labelLineHeight * Theme.uh
            lineHeightMode: Text.ProportionalHeight
        }
    }
}
