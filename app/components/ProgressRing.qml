import QtQuick
import QtQuick.Shapes
import Sarvek 1.0

// The orange spinning arc shown while a picture of a box tile loads.
Item {
    id: ring

    property color color: "#FF6E40"
    property real strokeWidth: 8
    property real diameter: 36 + strokeWidth

    implicitWidth: diameter
    implicitHeight: diameter

    Shape {
        width: ring.diameter
        height: ring.diameter
        anchors.centerIn: parent
        antialiasing: true
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: ring.visible
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.diameter / 2
                centerY: ring.diameter / 2
                radiusX: (ring.diameter - ring.strokeWidth) / 2
                radiusY: (ring.diameter - ring.strokeWidth) / 2
                startAngle: 0
                sweepAngle: 270
            }
        }
    }
}
