import QtQuick
import Sarvek 1.0

// The symbol a tile shows in place of a picture that cannot be loaded.
Text {
    property real size: 48 * Theme.urpx

    objectName: "errorIcon"
    text: "\ue73b"
    color: "#BDBDBD"
    font.family: "tovrim"
    font.pixelSize: size
}
