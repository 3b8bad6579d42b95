import QtQuick
import Sarvek 1.0

// Channel rows of a live page's list: a long name cut with an ellipsis and a row without a
// logo (the live-television symbol at its far end).
Item {
    // After the pictures have come from the demo server.
    property int galleryDelay: 1500
    width: 420
    height: 220

    Rectangle { anchors.fill: parent; color: "#1B1F24" }
    Column {
        anchors.centerIn: parent
        width: 380
        spacing: 10
        LiveChannelRow {
            width: parent.width
            index: 0
            modelData: ({ title: "شىنجاڭ تېلېۋىزىيىسى ئۇيغۇرچە قانىلى 2 ئۇزۇن ئىسىم", img: "" })
        }
        LiveChannelRow {
            width: parent.width
            index: 1
            modelData: ({ title: "CCTV-1 综合频道", img: galleryServer !== "" ? galleryServer + "/posters/1301.png" : "" })
        }
    }
}
