import QtQuick
import Sarvek 1.0

// The loading grid at two moments of its wave, in both colours its callers use.
Item {
    width: 640
    height: 300

    Row {
        anchors.centerIn: parent
        spacing: 80

        Loading {
            size: 200 * ScreenScaler.widthFactor
            running: false
            progress: 0.45
        }
        Loading {
            size: 200 * ScreenScaler.widthFactor
            color: "white"
            running: false
            progress: 0.7
        }
        Loading {
            size: 60 * ScreenScaler.widthFactor
            running: false
            progress: 0.55
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
