pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The dots under a paged carousel: the active slide as a bar, the others as circles.
//
//     PaginationDots { count: 5; activeIndex: 3; activeSize: 50 * ScreenScaler.rpxFactor }
Item {
    id: dots

    property int count: 0
    property int activeIndex: 0
    property color activeColor: "#FF6E40"
    property color color: "#9E9E9E"
    // Width of the active bar.
    property real activeSize: 50 * ScreenScaler.rpxFactor
    // Diameter of the other dots and height of the bar.
    property real size: 15 * ScreenScaler.rpxFactor
    // Margin on every side of each dot.
    property real space: 10 * ScreenScaler.rpxFactor

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    onCountChanged: if (count > 20) console.debug("pagination: " + count + " slides are too many for dots; a number would suit better")

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom

        Repeater {
            model: dots.count

            Item {
                required property int index
                readonly property bool active: index === dots.activeIndex
                objectName: "pagination_" + index
                width: (active ? dots.activeSize : dots.size) + 2 * dots.space
                height: dots.size + 2 * dots.space

                Rectangle {
                    x: dots.space
                    y: dots.space
                    width: parent.active ? dots.activeSize : dots.size
                    height: dots.size
                    radius: parent.active ? Math.min(10, dots.size / 2) : dots.size / 2
                    color: parent.active ? dots.activeColor : dots.color
                }
            }
        }
    }
}
