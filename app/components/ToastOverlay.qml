import QtQuick
import Sarvek 1.0

// The toast of LoadingService over the whole screen: one short message in a dark box near the
// bottom edge, below the middle where the screens show their QR codes and dialogs. It takes no
// input, so everything under it stays usable and a tap does not dismiss it; LoadingService
// decides when it goes. A new toast replaces the shown one at once. A toast belongs to the
// screen it was raised on: when the page stack changes it goes too, unless it was raised by
// the change itself (a result announced as its page closes).
// Lay it above everything, e.g. Navigator.showOverlay("qrc:/Sarvek/components/ToastOverlay.qml").
Item {
    id: overlay

    // When the toast showing was raised (ms since the epoch).
    property double raisedAt: 0
    // A toast raised this shortly before the stack changed belongs to the change.
    readonly property int sameStepMs: 250

    implicitWidth: Theme.windowWidth
    implicitHeight: Theme.windowHeight

    Connections {
        target: LoadingService
        function onToastChanged() {
            if (LoadingService.visible)
                overlay.raisedAt = Date.now()
        }
    }
    Connections {
        target: Navigator
        function onStackChanged() {
            if (LoadingService.visible && Date.now() - overlay.raisedAt > overlay.sameStepMs)
                LoadingService.hide()
        }
    }

    TextMetrics {
        id: natural
        font: message.font
        text: message.text
    }

    Rectangle {
        id: box
        objectName: "toastBox"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // A tenth of the height up: inside the pages' centred panels (75 % of the height, the
        // sign-in page's), below their controls, rather than across their lower border.
        anchors.bottomMargin: Math.round(0.1 * parent.height)
        // The error variant puts a round mark before the text, in reading order.
        readonly property real markSize: LoadingService.error ? Math.round(LoadingService.indicatorSize * Theme.usp) : 0
        readonly property real markGap: LoadingService.error ? 16 : 0
        width: message.width + markSize + markGap + 40
        height: Math.max(message.implicitHeight, markSize) + 30
        radius: LoadingService.cornerRadius
        color: LoadingService.dark ? "#E6000000" : "#F2FFFFFF"
        opacity: LoadingService.visible ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }

        Rectangle {
            id: mark
            objectName: "toastErrorMark"
            visible: LoadingService.error
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: box.markSize
            height: box.markSize
            radius: width / 2
            color: "#E53935"

            Text {
                anchors.centerIn: parent
                text: "!"
                color: "white"
                font.bold: true
                font.pixelSize: Math.round(parent.height * 0.7)
            }
        }

        Text {
            id: message
            objectName: "toastText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 20
            // As wide as the text on one line, at most 80 % of the screen; longer texts wrap.
            width: Math.ceil(Math.min(natural.advanceWidth + 1, Math.max(0, overlay.width * 0.8 - 40 - box.markSize - box.markGap)))
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: LoadingService.message
            color: LoadingService.dark ? "white" : "black"
            font.family: Theme.fontFamily
            // Text-scaled like every other text, so it keeps its share of a smaller window.
            font.pixelSize: Math.round(LoadingService.textSize * Theme.usp)
        }
    }
}
