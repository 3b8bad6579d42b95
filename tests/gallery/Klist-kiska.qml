import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// A short-drama row of 9 posters and the 'more' tile, first one focused.
Item {
    id: scene
    width: 1280
    height: 780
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
            kind: "kiska"
            columns: 5
            items: Samples.kiska(galleryServer, 9)
            ismore: true
            title: "zuixinduanju"
            scrollView: flick
            firstItemFocusNode: first
            
        }
    }
}
