// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The signed-in user's picture (buildAvatar): round, 40 design pixels wide; the default
// picture when the user has none or it cannot be loaded.
Item {
    id: avatar

    readonly property var user: Controller.store["userInfo"]
    readonly property string address: user && typeof user.avatarUrl === "string" ? user.avatarUrl : ""
    readonly property real size: 40 * Theme.uw
    readonly property string defaultAddress: "qrc:/assets/images/avatar.svg"

    implicitWidth: size
    implicitHeight: size

    CachedImage {
        objectName: "avatarPicture"
        anchors.fill: parent
        address: avatar.address !== "" ? avatar.address : avatar.defaultAddress
        memCacheWidth: 60
        fit: CachedPicture.Cover
        radius: Math.min(150 * Theme.ur, avatar.size / 2)
        errorWidget: Component {
            CachedImage {
                objectName: "defaultAvatar"
                width: avatar.size
                height: avatar.size
                address: avatar.defaultAddress
                memCacheWidth: 60
                fit: CachedPicture.Cover
                radius: avatar.size / 2
            }
        }
    }
}
