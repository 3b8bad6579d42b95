pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The dots under a paged carousel: the active slide as a bar, the others as circles.
//
//     PaginationDots { count: 5; activeIndex: 3; activeSize: 50 * Theme.urpx }
Item {
    id: dots

    property int count: 0
    property int activeIndex: 0
    property color activeColor: "#FF6E40"
    property color color: "#9E9E9E"
    // Width of the active bar.
    property real activeSize: 50 * Theme.urpx
    // Diameter of the other dots and height of the bar.
    property real size: 15 * Theme.urpx
    // Margin on every side of each dot.
    property real space: 10 * Theme.urpx
    // The widest the dots may be; more dots than fit scroll to keep the active one in view.
    property real maximumWidth: 0.8 * Theme.windowWidth

    readonly property real dotsWidth: count > 0 ? activeSize + count * (size + 2 * space) - size : 0
    implicitWidth: Math.min(dotsWidth, maximumWidth)
    implicitHeight: size + 2 * space

    onCountChanged: if (count > 20) console.debug("pagination: " + count + " slides are too many for dots; a number would suit better")

    ListView {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: dots.implicitWidth
        height: dots.implicitHeight
        orientation: ListView.Horizontal
        interactive: false
        reuseItems: true
        model: dots.count
        readonly property int activeIndex: dots.activeIndex
        onActiveIndexChanged: positionViewAtIndex(activeIndex, ListView.Contain)
        onCountChanged: positionViewAtIndex(activeIndex, ListView.Contain)

        delegate: Item {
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
