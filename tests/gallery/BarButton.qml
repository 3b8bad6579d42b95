import QtQuick
import Sarvek 1.0

// Top-bar buttons: plain, focused, and the orange membership look.
Item {
    width: 640
    height: 120

    Timer { interval: 100; running: true; onTriggered: homeButton.forceActiveFocus() }

    Rectangle { anchors.fill: parent; color: "#1C1C26" }
    Row {
        anchors.centerIn: parent
        spacing: 25
        BarButton { glyph: "\ue606"; label: Translator.tr("izdax") }
        BarButton { id: homeButton; iconFamily: "tovrim"; glyph: "\ue9bc"; gap: 5; label: Translator.tr("baxbat") }
        BarButton { glyph: "\ue61c"; label: Translator.tr("kaivip"); tint: "#FF6E40"; unfocusedColors: SetColors { color: "#13FD6D3F" } }
    }
}
