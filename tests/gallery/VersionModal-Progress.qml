import QtQuick
import Sarvek 1.0

// The update dialog while the package downloads: 42 %, the text still black.
Item {
    width: 1280
    height: 720
    property int galleryDelay: 500

    Rectangle { anchors.fill: parent; color: "#1B2330" }

    VersionModal {
        anchors.centerIn: parent
        pageState: VersionModalState {
            id: offer
            title: "مۇھىم يېڭىلاش!"
            version: "1.0.5"
            lines: ["قىسقا تىياتىرلار تېخىمۇ تېز ئېچىلىدۇ"]
            Component.onCompleted: offer.setProgressFraction(0.42)
        }
    }
}
