import QtQuick
import Sarvek 1.0

// The plain shell with a question of the kind the home screen asks before closing, in its
// default white look.
Item {
    id: scene
    width: 1280
    height: 720
    readonly property bool zh: Translator.languageCode !== "ug"
    readonly property string family: zh ? "Microsoft" : "UKIJEkran"

    Rectangle { anchors.fill: parent; color: "#8A000000" }

    CustomDialog {
        anchors.centerIn: parent
        width: 560 * ScreenScaler.widthFactor * 1.5
        height: 300 * ScreenScaler.heightFactor * 1.5

        Column {
            anchors.centerIn: parent
            spacing: 60 * ScreenScaler.heightFactor

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: scene.zh ? "确定要退出吗？" : "پروگراممىدىن چېكىنەمسىز؟"
                color: "#202020"
                font.family: scene.family
                font.pixelSize: 48 * ScreenScaler.rpxFactor
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40 * ScreenScaler.widthFactor
                Repeater {
                    model: ["confirm", "cancel"]
                    CustomFocusWidget {
                        id: button
                        required property string modelData
                        required property int index
                        horizontalPadding: 40 * ScreenScaler.widthFactor
                        verticalPadding: 8 * ScreenScaler.heightFactor
                        borderRadius: 30 * ScreenScaler.radiusFactor
                        borderWidth: 2
                        focusBorderColor: "#FF6E40"
                        unfocusedColors: SetColors { color: "#E0E0E0" }
                        focusedColors: SetColors { color: "#FF6E40" }
                        autofocus: index === 0
                        Text {
                            text: Translator.tr(button.modelData)
                            color: button.focused ? "white" : "#202020"
                            font.family: button.fontFamily
                            font.pixelSize: 38 * ScreenScaler.rpxFactor
                        }
                    }
                }
            }
        }
    }
}
