// The splash's radial veil: darker towards the edges, centred a little below the middle. A file
// of its own, loaded after the first frame, so that the shapes module is not read before it.
import QtQuick
import QtQuick.Shapes

Shape {
    id: veil

    readonly property real radius: 1.5 * Math.min(width, height)
    readonly property real cx: width / 2
    readonly property real cy: height / 2 + 0.15 * height / 2

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: veil.cx
            centerY: veil.cy
            centerRadius: veil.radius
            focalX: veil.cx
            focalY: veil.cy
            focalRadius: 0
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.15) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.30) }
        }
        startX: 0
        startY: 0
        PathLine { x: veil.width; y: 0 }
        PathLine { x: veil.width; y: veil.height }
        PathLine { x: 0; y: veil.height }
        PathLine { x: 0; y: 0 }
    }
}
