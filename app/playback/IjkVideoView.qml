import QtQuick
import Sarvek

// The picture of an IjkMediaPlayer: the frames fitted into the view ("contain" letterboxes,
// "fill" stretches, "cover" fills and cuts the overflow off), on a background colour, with the
// view's own children (the overlay: panels, countdowns) drawn above the picture.
Item {
    id: view

    property IjkMediaPlayer player: null
    property string fit: "contain"
    property color background: "black"
    // True once the first frame of the current player is shown.
    readonly property alias hasFrame: surface.hasFrame
    readonly property alias frameSize: surface.frameSize
    // Children of the view go above the picture.
    default property alias overlay: overlayLayer.data

    clip: true

    Rectangle {
        anchors.fill: parent
        color: view.background
    }

    VlcVideoSurface {
        id: surface
        engine: view.player
        fit: view.fit === "fill" ? "fill" : "contain"
        // Cover: the surface grows beyond the view in the picture's proportions and the view
        // clips what overflows; otherwise it is the view itself.
        width: view.fit === "cover" && hasFrame && frameSize.height > 0 && view.height > 0
               ? Math.max(view.width, view.height * frameSize.width / frameSize.height) : view.width
        height: view.fit === "cover" && hasFrame && frameSize.width > 0 && view.width > 0
                ? Math.max(view.height, view.width * frameSize.height / frameSize.width) : view.height
        anchors.centerIn: parent
    }

    Item {
        id: overlayLayer
        anchors.fill: parent
    }
}
