import QtQuick
import Sarvek 1.0

// The heading over a live page's channel list.
Item {
    width: 480
    height: 100

    Rectangle { anchors.fill: parent; color: "#1B1F24" }
    LiveHeading {
        anchors.centerIn: parent
        width: parent.width
    }
}
