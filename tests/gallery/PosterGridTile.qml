import QtQuick
import Sarvek 1.0

// Catalogue grid titles: a paid series with its episode count, a free film, and a focused
// title (the focus frame on the poster).
Item {
    // After the pictures have come from the demo server.
    property int galleryDelay: 1500
    width: 760
    height: 420

    Rectangle { anchors.fill: parent; color: "#2A3038" }
    Row {
        anchors.centerIn: parent
        spacing: 30
        PosterGridTile {
            width: 220; height: 360
            address: galleryServer !== "" ? galleryServer + "/posters/1201.png" : ""
            caption: Translator.languageCode === "ug" ? "تەڭرىتاغ ھېكايىسى" : "天山故事"
            vip: true
            episodes: Translator.languageCode === "ug" ? "24 قىسىم" : "24 集全"
        }
        PosterGridTile {
            width: 220; height: 360
            address: galleryServer !== "" ? galleryServer + "/posters/1301.png" : ""
            caption: Translator.languageCode === "ug" ? "قەشقەر" : "喀什"
        }
        PosterGridTile {
            id: focusedTile
            width: 220; height: 360
            address: galleryServer !== "" ? galleryServer + "/posters/1303.png" : ""
            caption: Translator.languageCode === "ug" ? "فوكۇستا" : "焦点"
            Component.onCompleted: focusedTile.tile.forceActiveFocus()
        }
    }
}
