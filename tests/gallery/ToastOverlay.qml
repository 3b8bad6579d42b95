import QtQuick
import Sarvek 1.0

// A toast over a page.
Item {
    id: scene
    width: 1280
    height: 720
    // After the fade-in.
    property int galleryDelay: 300

    Component.onCompleted: LoadingService.show(Translator.languageCode === "ug" ? "ساقلىۋىلىندى" : "已收藏")

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/tag.png"
        fillMode: Image.PreserveAspectCrop
    }
    ToastOverlay {
        anchors.fill: parent
    }
}
