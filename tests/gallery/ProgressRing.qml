import QtQuick
import Sarvek 1.0

Item {
    width: 200
    height: 200
    ProgressRing { anchors.centerIn: parent }
}
