import QtQuick
import Sarvek 1.0

// An action button of the title page: an icon glyph and a label side by side in a rounded
// focus box. The caller gives fill, border and shape; the label is bold unless told otherwise.
//
//     DetailButton { glyph: "\ue038"; label: pageState.playLabel; unfocusedColors: SetColors { color: Theme.accent } }
CustomFocusWidget {
    id: button

    property string iconFamily: Theme.iconFamily
    property string glyph
    property real iconSize: 40 * Theme.urpx
    property string label
    property real labelSize: 32 * Theme.urpx
    property bool labelBold: true
    property string labelFamily: fontFamily
    property color tint: "white"

    horizontalPadding: 30 * Theme.uw
    verticalPadding: 8 * Theme.uh
    scaleOnFocus: false

    Row {
        spacing: 12 * Theme.uw
        height: parent.height

        Text {
            objectName: "icon"
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            color: button.tint
            font.family: button.iconFamily
            font.pixelSize: button.iconSize
        }
        Text {
            objectName: "label"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.tint
            font.family: button.labelFamily
            font.pixelSize: button.labelSize
            font.bold: button.labelBold
        }
    }
}
