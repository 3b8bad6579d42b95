import QtQuick
import Sarvek 1.0

// The live pages' user card for a signed-in member, in a channel column's width.
Item {
    // After the pictures have come from the demo server.
    property int galleryDelay: 1500
    width: 360
    height: 320

    Rectangle { anchors.fill: parent; color: "#1B1F24" }
    LiveUserCard {
        width: parent.width
        card: ({
            present: true,
            avatarUrl: galleryServer !== "" ? galleryServer + "/posters/1201.png" : "",
            idText: "ID: 1001",
            memberLine: Translator.tr("aliaza", [30])
        })
    }
}
