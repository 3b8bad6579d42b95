import QtQuick
import Sarvek 1.0

// The one focus mark of the application: a white frame with a dark line inside it, drawn over
// whatever holds the focus and inside its box, so that it shows on any fill (the screens' own
// borders are often the colour of their fills) and no clipping list cuts it off.
//
//     FocusMark { anchors.fill: parent; radius: 10; visible: tile.activeFocus }
Rectangle {
    id: mark

    readonly property real frameWidth: Math.max(2, Math.round(4 * Theme.ur))

    color: "transparent"
    border.width: frameWidth
    border.color: "white"
    antialiasing: radius > 0

    Rectangle {
        anchors.fill: parent
        anchors.margins: mark.frameWidth
        radius: Math.max(0, mark.radius - mark.frameWidth)
        color: "transparent"
        border.width: Math.max(1, mark.frameWidth / 2)
        border.color: "#B3000000"
        antialiasing: radius > 0
    }
}
