import QtQuick
import Sarvek 1.0

// The blurred picture alone, over the packaged picture it normally covers.
Item {
    width: 960
    height: 540

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/tag.png"
        fillMode: Image.PreserveAspectCrop
    }
    PageBackground {
        anchors.fill: parent
        address: galleryServer ? galleryServer + "/posters/5.png" : ""
    }
}
