import QtQuick
import Sarvek 1.0

// "قايتىش" with a back arrow pointing to the start of the reading direction, as the live pages
// show it: faint without a box in the windowed layout, white on a dark box in full screen.
CustomFocusWidget {
    id: back

    property bool strong: false

    height: 55 * Theme.uh
    width: backRow.implicitWidth + 40 * Theme.uw
    borderRadius: 30
    borderWidth: 2 * Theme.urpx
    focusBorderColor: "#FF6E40"
    unfocusedColors: SetColors { color: back.strong ? Qt.rgba(0, 0, 0, 0.5) : "transparent" }
    focusedColors: SetColors { color: Qt.rgba(1, 0.43, 0.25, back.strong ? 0.5 : 0.3) }

    Row {
        id: backRow
        anchors.centerIn: parent
        spacing: 6 * Theme.uw
        Text {
            objectName: "backArrow"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Translator.rightToLeft ? "\ue5c8" : "\ue5c4"
            color: back.strong ? "white" : Qt.rgba(1, 1, 1, 0.7)
            font.family: "Material Icons"
            font.pixelSize: 26 * Theme.urpx
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "قايتىش"
            color: back.strong ? "white" : Qt.rgba(1, 1, 1, 0.7)
            font.family: "UKIJEkran"
            font.pixelSize: 28 * Theme.urpx
        }
    }
}
