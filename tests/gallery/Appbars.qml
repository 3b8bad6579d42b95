import QtQuick
import Sarvek 1.0

// The built-in bar of the home screen over a page, with no user signed in.
Item {
    width: 1280
    height: 300
    property int galleryDelay: 600

    Component.onCompleted: Controller.set("userInfo", null)

    BasePage {
        anchors.fill: parent
        appBar: Appbars {}
    }
}
