import Sarvek 1.0

// The television live-channel page: the live page with the television's hints, the picture
// covering its box.
LivePage {
    id: page

    objectName: "kanalPage"
    television: true
    engine: (page.pageState as KanalState).player
    hintVisible: (page.pageState as KanalState).hintVisible
}
