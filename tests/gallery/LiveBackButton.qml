import QtQuick
import Sarvek 1.0

// "قايتىش" with its arrow: faint in the windowed layout, on a dark box in full screen.
Item {
    width: 560
    height: 140

    Rectangle { anchors.fill: parent; color: "#3A4450" }
    Row {
        anchors.centerIn: parent
        spacing: 60
        LiveBackButton {}
        LiveBackButton { strong: true }
    }
}
