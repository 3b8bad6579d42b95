import QtQuick
import Sarvek 1.0
import "qrc:/components"

Item {
    width: 200
    height: 200
    ProgressRing { anchors.centerIn: parent }
}
