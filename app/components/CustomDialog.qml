pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The plain dialog shell that screens fill with their own content. Show it through the
// navigator's modal dialog (Navigator.showDialog); the caller decides whether a tap beside
// it closes it. A tap on the dialog itself stays in it.
//
//     CustomDialog {
//         width: 600; height: 400; elevation: 10
//         decoration: ({ color: "#EE202028", radius: 12 })
//         Column { ... }
//     }
Item {
    id: dialogRoot

    // The content, inside 30 w of space on every side.
    default property alias child: holder.data
    // The box's look: an object with any of color, gradient (a Gradient), radius, borderColor,
    // borderWidth. Absent: a white box with corners of 20 r.
    property var decoration: undefined
    // The rounding of the dialog's outline (its shadow).
    property real borderRadius: 20 * Theme.ur
    // Shadow depth; 0 draws none.
    property real elevation: 10
    // Set by the navigator when this is the dialog's root: closes the dialog.
    property var dialog: null

    readonly property bool hasDecoration: decoration !== undefined && decoration !== null
    readonly property color boxColor: !hasDecoration ? "white"
        : decoration.color !== undefined ? decoration.color : "transparent"
    readonly property var boxGradient: hasDecoration && decoration.gradient ? decoration.gradient : null
    readonly property real boxRadius: !hasDecoration ? 20 * Theme.ur
        : decoration.radius !== undefined ? decoration.radius : 0

    implicitWidth: 600
    implicitHeight: 400

    // Taps on the dialog neither reach the barrier nor anything under it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    // A soft shadow under the outline: a few widening, fainter rounded rectangles.
    Repeater {
        model: dialogRoot.elevation > 0 && (dialogRoot.boxGradient || dialogRoot.boxColor.a > 0) ? 4 : 0
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * dialogRoot.elevation / 4
            x: -spread
            y: -spread + dialogRoot.elevation / 2
            width: dialogRoot.width + 2 * spread
            height: dialogRoot.height + 2 * spread
            radius: dialogRoot.borderRadius + spread
            color: Qt.rgba(0, 0, 0, 0.10 - index * 0.02)
        }
    }

    Rectangle {
        objectName: "dialogBox"
        anchors.fill: parent
        // Qt draws no gradient on a Rectangle whose colour is transparent.
        color: dialogRoot.boxGradient ? "black" : dialogRoot.boxColor
        gradient: dialogRoot.boxGradient
        radius: dialogRoot.boxRadius
        border.width: dialogRoot.hasDecoration && dialogRoot.decoration.borderWidth !== undefined ? dialogRoot.decoration.borderWidth : 0
        border.color: dialogRoot.hasDecoration && dialogRoot.decoration.borderColor !== undefined ? dialogRoot.decoration.borderColor : "transparent"
    }

    Item {
        id: holder
        objectName: "dialogContent"
        anchors.fill: parent
        anchors.margins: 30 * Theme.uw
    }
}
