import QtQuick
import Sarvek 1.0

// Network pictures through the cache: a poster covering its box with rounded corners, one
// fitted inside, a packaged picture, one that fails with the default (empty) error view and
// and one with an error icon.
Item {
    width: 960
    height: 360
    property int galleryDelay: 1200

    Row {
        anchors.centerIn: parent
        spacing: 24

        CachedImage {
            imageWidth: 140; imageHeight: 200
            address: galleryServer + "/posters/1202.png"
            fit: CachedPicture.Cover
            radius: 15
        }
        Rectangle {
            width: 140; height: 200; color: "#20FFFFFF"
            CachedImage {
                anchors.fill: parent
                address: galleryServer + "/banners/1203.png"
                fit: CachedPicture.Contain
            }
        }
        CachedImage {
            imageWidth: 140; imageHeight: 140
            anchors.verticalCenter: parent.verticalCenter
            address: "qrc:/assets/images/avatar.svg"
            fit: CachedPicture.Cover
            radius: 70
        }
        Rectangle {
            width: 140; height: 200; color: "transparent"; border.color: "#40FFFFFF"
            CachedImage { anchors.fill: parent; address: "" }
        }
        CachedImage {
            imageWidth: 140; imageHeight: 200
            address: "not a picture address"
            errorWidget: Component { ErrorIcon {} }
        }
    }
}
