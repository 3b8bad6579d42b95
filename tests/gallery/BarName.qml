import QtQuick
import Sarvek 1.0

// A long nickname cut to 0.08 of the window width.
Item {
    width: 1280
    height: 100

    Component.onCompleted: Controller.set("userInfo", { "id": 3, "nickName": "ئابدۇرېھىم ئەخمەت ئابدۇللا" })
    Component.onDestruction: Controller.set("userInfo", null)

    Rectangle { anchors.fill: parent; color: "#1C1C26" }
    BarName { anchors.centerIn: parent }
}
