import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// Collections with curved corners and the curved 'more' tile.
Item {
    id: scene
    width: 1280
    height: 560
    property bool galleryReady: tileFocused
    property bool tileFocused: false
    property int galleryDelay: 1500

    FocusHandle { id: first }
    Timer { interval: 100; running: true; onTriggered: { first.requestFocus(); scene.tileFocused = true } }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: row.height + 40

        Klist {
            id: row
            x: 50 * ScreenScaler.widthFactor
            y: 20
            width: parent.width - 100 * ScreenScaler.widthFactor
            kind: "qolpan2"
            columns: 6
            items: Samples.qolpan(galleryServer, 5)
            ismore: true
            title: "qolpan"
            scrollView: flick
            firstItemFocusNode: first
            
        }
    }
}
