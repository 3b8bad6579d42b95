import QtQuick
import Sarvek 1.0

// Focus tiles in their common looks: unfocused, focused with a border, focused with a fill,
// a gradient, and enlarged on focus.
Item {
    id: scene
    width: 900
    height: 220
    readonly property bool zh: Translator.languageCode !== "ug"

    Row {
        anchors.centerIn: parent
        spacing: 30

        CustomFocusWidget {
            id: plain
            horizontalPadding: 24
            verticalPadding: 6
            borderRadius: 50
            borderWidth: 1.8
            focusBorderColor: "#FF6E40"
            unfocusedColors: SetColors { color: "#38252525" }
            Text { text: Translator.tr("izdax"); color: "white"; font.family: plain.fontFamily; font.pixelSize: 28 }
        }
        CustomFocusWidget {
            id: bordered
            horizontalPadding: 24
            verticalPadding: 6
            borderRadius: 50
            borderWidth: 1.8
            focusBorderColor: "#FF6E40"
            unfocusedColors: SetColors { color: "#38252525" }
            autofocus: true
            Text { text: Translator.tr("baxbat"); color: "white"; font.family: bordered.fontFamily; font.pixelSize: 28 }
        }
        CustomFocusWidget {
            id: filled
            horizontalPadding: 24
            verticalPadding: 6
            borderRadius: 12
            unfocusedColors: SetColors { color: "#FF6E40" }
            Text { text: Translator.tr("play"); color: "white"; font.family: filled.fontFamily; font.pixelSize: 28 }
        }
        CustomFocusWidget {
            id: gradientTile
            horizontalPadding: 24
            verticalPadding: 6
            borderRadius: 12
            unfocusedColors: SetColors {
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#F5C26B" }
                    GradientStop { position: 1; color: "#E0913A" }
                }
            }
            Text { text: Translator.tr("kaivip"); color: "#3A2200"; font.family: gradientTile.fontFamily; font.pixelSize: 28 }
        }
    }
}
