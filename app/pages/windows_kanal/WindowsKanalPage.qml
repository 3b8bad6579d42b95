import Sarvek 1.0

// The desktop live-channel page: the live page, the picture letterboxed in its box. The page's
// texts are Uyghur only.
LivePage {
    id: page

    objectName: "windowsKanalPage"
    engine: (page.pageState as WindowsKanalState).engine
    pictureShown: !(page.pageState as WindowsKanalState).noPlayer
}
