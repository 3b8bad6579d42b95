import QtQuick
import Sarvek 1.0

// The poster badges on a grey ground: VIP with two rounded corners, the episode count in
// both languages.
Item {
    width: 520
    height: 140

    Rectangle { anchors.fill: parent; color: "#5A6470" }
    Row {
        anchors.centerIn: parent
        spacing: 30
        Badge {
            text: "VIP"
            horizontalPadding: 12; verticalPadding: 5
            topRightRadius: 15; bottomLeftRadius: 10
            font.pixelSize: 24; font.weight: Font.Bold
        }
        Badge {
            text: "20 قىسىم"
            color: Qt.rgba(0, 0, 0, 0.7)
            radius: 6; horizontalPadding: 8; verticalPadding: 2
            font.family: "UKIJEkran"; font.pixelSize: 22
        }
        Badge {
            text: "20 集全"
            color: Qt.rgba(0, 0, 0, 0.7)
            radius: 6; horizontalPadding: 8; verticalPadding: 2
            font.family: "UKIJEkran"; font.pixelSize: 22
        }
    }
}
