import QtQuick
import Sarvek 1.0

// The live pages' date line with its calendar symbol.
Item {
    width: 640
    height: 100

    Rectangle { anchors.fill: parent; color: "#1B1F24" }
    LiveDateBar {
        anchors.centerIn: parent
        width: parent.width
        text: "2026-12-15 سەيشەنبە 10:30"
    }
}
