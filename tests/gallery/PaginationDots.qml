import QtQuick
import Sarvek 1.0

// Dots for 5 slides on the fourth, and for a single slide.
Item {
    width: 480
    height: 160

    Column {
        anchors.centerIn: parent
        spacing: 30
        PaginationDots { anchors.horizontalCenter: parent.horizontalCenter; count: 5; activeIndex: 3; width: 400; height: 40 }
        PaginationDots { anchors.horizontalCenter: parent.horizontalCenter; count: 1; activeIndex: 0; width: 400; height: 40 }
    }
}
