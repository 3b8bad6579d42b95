import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// Box form programme cards: the centred heading, untranslated, and the detail line.
Item {
    id: scene
    width: 1280
    height: 420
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
            kind: "remin"
            columns: 4
            items: Samples.remin(galleryServer, 4)
            ismore: false
            title: "Programmes as given"
            scrollView: flick
            firstItemFocusNode: first
            boxForm: true
        }
    }
}
