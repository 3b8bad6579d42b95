import QtQuick
import Sarvek 1.0

// The players' reminder dialog: a dark box with a title, a message and a row of actions.
// Show it through the navigator's dialog; the caller decides whether a tap beside it closes
// it. A tap on the box does nothing.
//
//     CustomDialogs {
//         width: 700; height: 360
//         title: Translator.tr("tishish"); content: 3
//         Row { anchors.horizontalCenter: parent.horizontalCenter; spacing: 20
//             CustomFocusWidget { ... } }
//     }
Item {
    id: dialogRoot

    property string title
    // Any value; shown as its text.
    property var content
    // Placed under the message, usually a row of CustomFocusWidget buttons.
    default property alias actions: actionsHolder.data
    // Set by the navigator when this is the dialog's root: closes the dialog.
    property var dialog: null

    readonly property string fontFamily: Theme.fontFamily

    implicitWidth: 700
    implicitHeight: 360

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: "dialogBox"
        anchors.fill: parent
        color: "#D2131B25"
        radius: 10

        // Taps on the box stay in it: they neither close the dialog nor reach the barrier.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Column {
        width: parent.width

        Text {
            objectName: "dialogTitle"
            textFormat: Text.PlainText
            width: parent.width
            topPadding: 19
            bottomPadding: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialogRoot.title
            color: "white"
            font.family: dialogRoot.fontFamily
            font.pixelSize: 45 * Theme.urpx
        }
        Text {
            objectName: "dialogMessage"
            textFormat: Text.PlainText
            width: parent.width
            leftPadding: 15
            rightPadding: 15
            bottomPadding: 25
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialogRoot.content === undefined || dialogRoot.content === null ? "" : String(dialogRoot.content)
            color: "white"
            font.family: dialogRoot.fontFamily
            font.pixelSize: 32 * Theme.urpx
        }
        Item {
            id: actionsHolder
            objectName: "dialogActions"
            width: parent.width
            height: childrenRect.height
        }
    }
}
