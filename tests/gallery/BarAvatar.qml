import QtQuick
import Sarvek 1.0

// The user's picture from the server, scaled up to be seen.
Item {
    width: 200
    height: 200
    property int galleryDelay: 800

    Component.onCompleted: Controller.set("userInfo", { "id": 3, "nickName": "Dilnur", "avatarUrl": galleryServer + "/avatars/3.png" })
    Component.onDestruction: Controller.set("userInfo", null)

    BarAvatar { anchors.centerIn: parent; scale: 3 }
}
