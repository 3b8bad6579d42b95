import QtQuick
import Sarvek 1.0

// The no-network animation at the moment its cross has appeared.
Item {
    width: 640
    height: 432

    Lotties {
        anchors.fill: parent
        playing: false
        frame: 50
    }
}
