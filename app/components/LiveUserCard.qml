import QtQuick
import Sarvek 1.0

// The signed-in user at the top of a live page's channel column: a round avatar ringed in the
// accent colour, "ID: " and the id, and the membership line while days are left; a small gap
// without a user. card: the page's userCard (present, avatarUrl, idText, memberLine).
Item {
    id: root

    property var card: ({})
    readonly property bool present: card.present === true
    readonly property string avatar: card.avatarUrl || ""

    objectName: "userCard"
    height: present ? cardColumn.implicitHeight + 30 * Theme.uh : 15 * Theme.uh

    Column {
        id: cardColumn
        visible: root.present
        y: 15 * Theme.uh
        width: parent.width
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140 * Theme.uw
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 3
            border.color: "#FF6E40"
            CachedImage {
                anchors.fill: parent
                anchors.margins: 3
                visible: root.avatar !== ""
                address: root.avatar
                memCacheWidth: 120
                fit: CachedPicture.Cover
                radius: width / 2
                errorWidget: Component { Text {
                    textFormat: Text.PlainText; text: "\ue7fd"; color: "white"
                    font.family: "Material Icons"; font.pixelSize: 45 * Theme.urpx
                } }
            }
            Text {
                anchors.centerIn: parent
                visible: root.avatar === ""
                textFormat: Text.PlainText
                text: "\ue7fd"
                color: "white"
                font.family: "Material Icons"
                font.pixelSize: 45 * Theme.urpx
            }
        }
        Item { width: 1; height: 12 * Theme.uh }
        Text {
            objectName: "userId"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.card.idText || ""
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "UKIJEkran"
            font.pixelSize: 30 * Theme.urpx
        }
        Item { width: 1; height: 6 * Theme.uh; visible: memberLine.visible }
        Text {
            id: memberLine
            objectName: "memberLine"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            textFormat: Text.PlainText
            text: root.card.memberLine || ""
            color: "#FF6E40"
            font.family: Theme.fontFamily
            font.pixelSize: 24 * Theme.urpx
        }
    }
}
