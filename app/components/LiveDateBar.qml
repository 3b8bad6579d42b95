import QtQuick
import Sarvek 1.0

// A calendar symbol and the live pages' date line (UTC+8, Uyghur names), centred.
Row {
    property string text

    objectName: "dateBar"
    spacing: 10 * Theme.uw
    Text {
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "\ue935"
        color: Qt.rgba(1, 1, 1, 0.54)
        font.family: "Material Icons"
        font.pixelSize: 26 * Theme.urpx
    }
    Text {
        objectName: "dateText"
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: parent.text
        color: Qt.rgba(1, 1, 1, 0.7)
        font.family: "UKIJEkran"
        font.pixelSize: 36 * Theme.urpx
    }
}
