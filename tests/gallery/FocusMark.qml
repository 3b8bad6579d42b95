import QtQuick
import Sarvek 1.0

// The focus mark over the fills it must stand out on: the orange of a current chip, white,
// a dark tile and a picture-like middle grey.
Item {
    width: 640
    height: 180

    Rectangle { anchors.fill: parent; color: "#2A3038" }
    Row {
        anchors.centerIn: parent
        spacing: 24
        Repeater {
            model: ["#FF7A00", "#FFFFFF", "#1B1F24", "#808080"]
            Rectangle {
                required property string modelData
                width: 130; height: 120
                radius: 10
                color: modelData
                FocusMark { anchors.fill: parent; radius: 10 }
            }
        }
    }
}
