import QtQuick
import Sarvek 1.0

// A page over a blurred poster: the packaged picture, the blurred background, the veil and
// some content.
Item {
    id: scene
    width: 1280
    height: 720
    readonly property bool zh: Translator.languageCode !== "ug"

    Component.onCompleted: BgImageManager.updateBgImage(galleryServer + "/posters/3.png")

    BasePage {
        anchors.fill: parent

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 50 * ScreenScaler.widthFactor
            y: 60 * ScreenScaler.heightFactor
            spacing: 30 * ScreenScaler.heightFactor

            Text {
                text: scene.zh ? "最新电影" : "ئەڭ يىڭى كىنو فىلىملەر"
                color: "white"
                font.family: scene.zh ? "Microsoft" : "UKIJEkran"
                font.pixelSize: 40 * ScreenScaler.rpxFactor
            }
            Row {
                spacing: 25 * ScreenScaler.widthFactor
                Repeater {
                    model: 5
                    CustomFocusWidget {
                        required property int index
                        boxWidth: 200 * ScreenScaler.widthFactor
                        boxHeight: 290 * ScreenScaler.heightFactor
                        borderRadius: 10
                        borderWidth: 2
                        focusBorderColor: "#FF6E40"
                        unfocusedColors: SetColors { color: "#38252525" }
                        autofocus: index === 0
                        Image {
                            anchors.fill: parent
                            source: galleryServer ? "image://cached/" + encodeURIComponent(galleryServer + "/posters/" + (index + 3) + ".png") : ""
                            sourceSize: Qt.size(width, height)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                }
            }
        }
    }
}
