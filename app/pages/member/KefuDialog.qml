// The customer-service dialog: the service's picture from the settings ("kefuerwm"), loaded
// straight from the network, and the close button.
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    property MemberState memberState
    readonly property string address: memberState ? memberState.kefuUrl : ""

    objectName: "kefuDialog"
    width: Math.max(0.17 * Theme.windowWidth, 460 * Theme.uw)
    height: 0.54 * Theme.windowHeight

    Column {
        anchors.centerIn: parent
        spacing: 25 * Theme.uh

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 400 * Theme.uw
            height: 400 * Theme.uh

            // Loaded afresh at every opening: the service may change it at any time.
            NetworkPicture {
                id: picture
                objectName: "kefuPicture"
                anchors.fill: parent
                source: root.address
                radius: 10 * Theme.ur
                visible: status === NetworkPicture.Ready
            }
            Rectangle {
                objectName: "kefuBroken"
                anchors.fill: parent
                visible: picture.status !== NetworkPicture.Ready
                radius: 10 * Theme.ur
                color: "#E0E0E0"

                Text {
                    anchors.centerIn: parent
                    text: "\ue3ad"
                    color: "#9E9E9E"
                    font.family: Theme.symbolFamily
                    font.pixelSize: 120 * Theme.urpx
                }
            }
        }

        DialogCloseButton {
            anchors.horizontalCenter: parent.horizontalCenter
            memberState: root.memberState
            dialog: root.dialog
            autofocus: true
        }
    }
}
