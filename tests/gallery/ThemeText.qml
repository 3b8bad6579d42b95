import QtQuick
import Sarvek 1.0

// The application's text view on a dark ground: a title, a body line in the interface
// language, a wrapped Uyghur description (its letters joined) and a line centred in a tall
// line height.
Item {
    width: 900
    height: 360

    Rectangle { anchors.fill: parent; color: "#202830" }
    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        ThemeText {
            width: parent.width
            text: "سىناق فىلىمى 测试电影"
            font.pixelSize: 40
            font.bold: true
        }
        ThemeText {
            width: parent.width
            text: Translator.tr("munasiwatlik")
            font.pixelSize: 30
        }
        ThemeText {
            width: parent.width
            wrapMode: Text.Wrap
            text: Utils.fixText("ئەپ دىتالىمىزنى ئىشلىتىش جەريانىدا مەسلىگە يۇلۇققان بولسىڭىز ئۈستىدىكى باش سۈرىتىڭىزنى چېكىپ مۇلازىم بىلەن ئالاقىلشىڭ")
            opacity: 0.6
            font.family: "UKIJEkran"
            font.pixelSize: 28
        }
        Rectangle {
            width: parent.width
            height: tall.height
            color: "#30FFFFFF"
            ThemeText {
                id: tall
                width: parent.width
                text: "1.5"
                lineHeight: 1.5
                lineHeightMode: Text.ProportionalHeight
                font.pixelSize: 28
            }
        }
    }
}
