import QtQuick
import Sarvek 1.0

// A signed-in user without a name and with a picture that cannot be loaded: the default
// picture and the guest text in white. The title is no key, so it shows as it is.
Item {
    width: 1280
    height: 120
    property int galleryDelay: 800

    Component.onCompleted: Controller.set("userInfo", { "id": 8, "nickName": "", "avatarUrl": "https://127.0.0.1:1/none.png" })
    Component.onDestruction: Controller.set("userInfo", null)

    Rectangle { anchors.fill: parent; color: "#202030" }
    Appbars {
        width: parent.width
        content: Commonbarcontent { title: "Sarvek TV" }
    }
}
