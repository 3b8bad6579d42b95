import QtQuick
import Sarvek 1.0

Item {
    width: 200
    height: 200
    Rectangle { anchors.fill: parent; color: "#30343C" }
    ErrorIcon { anchors.centerIn: parent }
}
