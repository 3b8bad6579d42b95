import QtQuick
import Sarvek 1.0

// A button of the top bars: a round-ended pill holding an icon glyph and a label.
//
//     BarButton { iconFamily: "iconfont"; glyph: "\ue606"; label: Translator.tr("izdax"); onSelect: TopBar.select("search") }
CustomFocusWidget {
    id: button

    property string iconFamily: "iconfont"
    property string glyph
    property real iconSize: 35 * ScreenScaler.rpxFactor
    property string label
    property real labelSize: 32 * ScreenScaler.rpxFactor
    // Line-height factor of the label, before the height scale.
    property real labelLineHeight: 1.5
    // Space between icon and label.
    property real gap: 10 * ScreenScaler.widthFactor
    property color tint: "white"

    boxHeight: 60 * ScreenScaler.heightFactor
    horizontalPadding: 20 * ScreenScaler.widthFactor
    verticalPadding: 5 * ScreenScaler.heightFactor
    borderRadius: 50 * ScreenScaler.radiusFactor
    unfocusedColors: SetColors { color: "#38252525" }
    focusBorderColor: "#FF6E40"
    borderWidth: 1.8

    Row {
        spacing: button.gap
        height: parent.height

        Text {
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.glyph !== ""
            text: button.glyph
            color: button.tint
            font.family: button.iconFamily
            font.pixelSize: button.iconSize
        }
        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.tint
            font.family: button.fontFamily
            font.pixelSize: button.labelSize
            lineHeight: button.labelLineHeight * ScreenScaler.heightFactor
            lineHeightMode: Text.ProportionalHeight
        }
    }
}
