import QtQuick
import Sarvek 1.0

// The one focus mark of the application: a white frame between two dark lines, drawn over
// whatever holds the focus and inside its box, so that it shows on any fill and on any ground
// around the box (the screens' own borders are often the colour of their fills; on a white
// dialog the white frame alone would melt into the ground) and no clipping list cuts it off.
//
//     FocusMark { anchors.fill: parent; radius: 10; visible: tile.activeFocus }
Rectangle {
    id: mark

    readonly property real frameWidth: Math.max(2, Math.round(4 * Theme.ur))
    readonly property real lineWidth: Math.max(1, Math.round(frameWidth / 2))
    readonly property color lineColor: "#B3000000"
    // How far in from its edge the mark reaches: what must show whole while marked stands
    // inside this.
    readonly property real inset: 2 * lineWidth + frameWidth

    color: "transparent"
    border.width: lineWidth
    border.color: lineColor
    antialiasing: radius > 0

    Rectangle {
        anchors.fill: parent
        anchors.margins: mark.lineWidth
        radius: Math.max(0, mark.radius - mark.lineWidth)
        color: "transparent"
        border.width: mark.frameWidth
        border.color: "white"
        antialiasing: radius > 0

        Rectangle {
            anchors.fill: parent
            anchors.margins: mark.frameWidth
            radius: Math.max(0, parent.radius - mark.frameWidth)
            color: "transparent"
            border.width: mark.lineWidth
            border.color: mark.lineColor
            antialiasing: radius > 0
        }
    }
}
