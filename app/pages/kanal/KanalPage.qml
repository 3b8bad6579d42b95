import Sarvek 1.0

// The television live-channel page: the live page with the television's hints, the picture
// covering its box. While a channel is tried the box shows the spinner on black: the engine
// keeps the last channel's picture until the new one comes, which read as a channel that froze.
LivePage {
    id: page

    objectName: "kanalPage"
    television: true
    engine: (page.pageState as KanalState).player
    hintVisible: (page.pageState as KanalState).hintVisible
    pictureShown: !page.pageState.opening
}
