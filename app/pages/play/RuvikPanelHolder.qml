pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// Where the control panel sits over the picture. Until the panel itself is part of the module
// this stands in for it: a darkened frame with the title while the panel is shown, and the
// key-seek preview's target time while it is hidden.
Item {
    id: holder

    property RuvikPlayState playerState

    objectName: "panelHolder"

    Rectangle {
        objectName: "panelPlaceholder"
        anchors.fill: parent
        visible: holder.playerState && holder.playerState.panelVisible
        gradient: Gradient {
            GradientStop { position: 0; color: "#99000000" }
            GradientStop { position: 0.3; color: "transparent" }
            GradientStop { position: 0.7; color: "transparent" }
            GradientStop { position: 1; color: "#CC000000" }
        }
        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 60 * Theme.uw
            textFormat: Text.PlainText
            text: holder.playerState ? holder.playerState.panelTitle : ""
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 48 * Theme.urpx
        }
    }

    Rectangle {
        objectName: "seekPreviewPlaceholder"
        anchors.centerIn: parent
        visible: holder.playerState && !holder.playerState.panelVisible && holder.playerState.seekPreviewVisible
                 && holder.playerState.seekPreview >= 0
        color: "#B3000000"
        radius: 12 * Theme.ur
        width: 320 * Theme.uw
        height: 140 * Theme.uh
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: holder.playerState ? Math.round(holder.playerState.seekPreview * 100) + "%" : ""
            color: "white"
            font.pixelSize: 56 * Theme.urpx
        }
    }
}
