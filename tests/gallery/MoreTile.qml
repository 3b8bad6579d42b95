import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// The four "more" tiles; the plain one focused.
Item {
    width: 960
    height: 420
    property int galleryDelay: 600

    Timer { interval: 100; running: true; onTriggered: plain.tile.forceActiveFocus() }

    Row {
        anchors.centerIn: parent
        spacing: 40
        MoreTile { id: plain; width: 170; height: 320; shape: "plain" }
        MoreTile { width: 140; height: 320; shape: "circle" }
        MoreTile { width: 140; height: 320; shape: "curved" }
        MoreTile { width: 200; height: 320; shape: "picture" }
    }
}
