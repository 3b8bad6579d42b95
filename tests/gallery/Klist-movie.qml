import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// A film row of 13 posters with the 'more' tile; the first poster focused; VIP and episode badges.
Item {
    id: scene
    width: 1280
    height: 720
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
            kind: "movie"
            columns: 7
            items: Samples.movies(galleryServer, 13)
            ismore: true
            title: "zuixindianying"
            scrollView: flick
            firstItemFocusNode: first
            
        }
    }
}
