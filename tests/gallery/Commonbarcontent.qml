import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// The standard row without a title, the membership button focused.
Item {
    width: 1280
    height: 100
    property int galleryDelay: 500

    Component.onCompleted: Controller.set("userInfo", null)
    Timer { interval: 100; running: true; onTriggered: Samples.find(row, "vip").forceActiveFocus() }

    Rectangle { anchors.fill: parent; color: "#2A2A36" }
    Commonbarcontent {
        id: row
        x: 40
        width: parent.width - 80
        height: parent.height
    }
}
