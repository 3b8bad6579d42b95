import QtQuick
import Sarvek 1.0

// The no-network view in place of background and content.
Item {
    width: 1280
    height: 720
    // The animation's cross is in by then.
    property int galleryDelay: 1800

    Component.onCompleted: Controller.set("Network_Status", "No_Network")

    BasePage {
        anchors.fill: parent
        Text { text: "content that must not show"; color: "white" }
    }
}
