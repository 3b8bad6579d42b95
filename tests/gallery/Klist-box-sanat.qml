import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// Box form carousel.
Item {
    id: scene
    width: 1280
    height: 760
    property bool galleryReady: tileFocused
    property bool tileFocused: true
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
            kind: "sanat"
            columns: 5
            items: Samples.movies(galleryServer, 5)
            ismore: true
            title: "zuixinsannat"
            scrollView: flick
            firstItemFocusNode: first
            boxForm: true
        }
    }
}
