import QtQuick
import Sarvek 1.0

// The players' reminder dialog with a title, a message and two actions.
Item {
    id: scene
    width: 1280
    height: 720
    readonly property bool zh: Translator.languageCode !== "ug"

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/tag.png"
        fillMode: Image.PreserveAspectCrop
    }

    CustomDialogs {
        anchors.centerIn: parent
        width: 700
        height: 200
        title: scene.zh ? "温馨提示" : "ئەسكەرتىش"
        content: scene.zh ? "免费观看时间已结束，开通会员继续观看" : "ھەقسىز كۆرۈش ۋاقتى توشتى، ئەزا بولۇپ داۋاملىق كۆرۈڭ"

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30
            Repeater {
                model: ["kaivip", "cancel"]
                CustomFocusWidget {
                    id: button
                    required property string modelData
                    required property int index
                    horizontalPadding: 30 * ScreenScaler.widthFactor
                    verticalPadding: 5 * ScreenScaler.heightFactor
                    borderRadius: 50 * ScreenScaler.radiusFactor
                    borderWidth: 1.8
                    focusBorderColor: "#FF6E40"
                    unfocusedColors: SetColors { color: "#38252525" }
                    autofocus: index === 0
                    Text {
                        text: Translator.tr(button.modelData)
                        color: "white"
                        font.family: button.fontFamily
                        font.pixelSize: 30 * ScreenScaler.rpxFactor
                    }
                }
            }
        }
    }
}
