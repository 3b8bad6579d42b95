pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The loading animation: a square grid of nine squares that shrink away and grow back in a
// diagonal wave, one cycle every 1.5 s, from the bottom square on the start side of the
// reading direction to the top square on the end side.
Item {
    id: root

    // Edge length of the whole grid.
    property real size: 100 * Theme.uw
    property color color: "#FF6E40"
    // Where the cycle stands, from 0 to 1. It advances while the view is shown.
    property real progress
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1500
        loops: Animation.Infinite
        running: root.running
    }

    // Scale of square wave n (1 to 5): whole outside 0.1 n .. 0.1 n + 0.5, inside it falling
    // to nothing at the middle and growing back.
    function scaleOf(n) {
        const u = (root.progress - 0.1 * n) / 0.5
        return u <= 0 || u >= 1 ? 1 : Math.abs(1 - 2 * u)
    }

    Grid {
        anchors.centerIn: parent
        columns: 3

        Repeater {
            model: 9
            // Rows from the top: waves 3 4 5, 2 3 4, 1 2 3 in reading order.
            Item {
                required property int index
                readonly property int wave: 3 - Math.floor(index / 3) + index % 3
                objectName: "square" + index
                width: root.size / 3
                height: root.size / 3

                Rectangle {
                    anchors.fill: parent
                    color: root.color
                    scale: root.scaleOf(parent.wave)
                }
            }
        }
    }
}
