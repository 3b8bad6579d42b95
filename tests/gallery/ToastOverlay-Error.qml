import QtQuick
import Sarvek 1.0

// The error variant of the toast: the mark before the text, in reading order.
Item {
    width: 1280
    height: 720
    // After the fade-in.
    property int galleryDelay: 300

    Component.onCompleted: LoadingService.showError("APK ھۆججىتى تېپىلمىدى: /tmp/TOVRIM_update-a1B2c3.apk")

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/tag.png"
        fillMode: Image.PreserveAspectCrop
    }
    ToastOverlay {
        anchors.fill: parent
    }
}
