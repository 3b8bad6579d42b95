import QtQuick
import QtQuick.Shapes
import Sarvek 1.0

// A small label on a filled box whose four corners may each have their own radius: the VIP
// and episode badges of the posters.
//
//     Badge { text: "VIP"; color: Qt.rgba(0, 0, 0, 0.6); topRightRadius: 15; bottomLeftRadius: 10 }
Item {
    id: badge

    property string text
    property color color: Qt.rgba(0, 0, 0, 0.6)
    property color textColor: "white"
    property real radius: 0
    property real topLeftRadius: radius
    property real topRightRadius: radius
    property real bottomRightRadius: radius
    property real bottomLeftRadius: radius
    property real horizontalPadding: 0
    property real verticalPadding: 0
    property alias font: label.font

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    // Radii no larger than half the box, as a rounded rectangle draws them.
    readonly property real limit: Math.min(width, height) / 2
    readonly property real tl: Math.min(topLeftRadius, limit)
    readonly property real tr: Math.min(topRightRadius, limit)
    readonly property real br: Math.min(bottomRightRadius, limit)
    readonly property real bl: Math.min(bottomLeftRadius, limit)

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillColor: badge.color
            startX: badge.tl
            startY: 0
            PathLine { x: badge.width - badge.tr; y: 0 }
            PathArc { x: badge.width; y: badge.tr; radiusX: badge.tr; radiusY: badge.tr }
            PathLine { x: badge.width; y: badge.height - badge.br }
            PathArc { x: badge.width - badge.br; y: badge.height; radiusX: badge.br; radiusY: badge.br }
            PathLine { x: badge.bl; y: badge.height }
            PathArc { x: 0; y: badge.height - badge.bl; radiusX: badge.bl; radiusY: badge.bl }
            PathLine { x: 0; y: badge.tl }
            PathArc { x: badge.tl; y: 0; radiusX: badge.tl; radiusY: badge.tl }
        }
    }

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.text
        color: badge.textColor
    }
}
