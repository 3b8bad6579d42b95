import QtQuick
import QtQuick.Templates as T
import Sarvek 1.0

// The focus tile's look. Behaviour, looks and text style come from CustomFocusWidgetBase.
CustomFocusWidgetBase {
    id: tile

    // The content, and what is shown instead of it while focused.
    default property alias child: childHolder.data
    property alias focusedChild: focusedHolder.data

    // Space inside the box around the content.
    property real padding: 0
    property real horizontalPadding: padding
    property real verticalPadding: padding
    property real leftPadding: horizontalPadding
    property real rightPadding: horizontalPadding
    property real topPadding: verticalPadding
    property real bottomPadding: verticalPadding

    // Space outside the box; the tile's item includes it.
    property real margin: 0
    property real horizontalMargin: margin
    property real verticalMargin: margin
    property real leftMargin: horizontalMargin
    property real rightMargin: horizontalMargin
    property real topMargin: verticalMargin
    property real bottomMargin: verticalMargin

    // The box's size without the margin; negative: from the content.
    property real boxWidth: -1
    property real boxHeight: -1

    // How far in from the box's edge the focus mark reaches.
    readonly property real markInset: mark.inset
    readonly property Item shownContent: focused && focusedHolder.children.length > 0 ? focusedHolder : childHolder

    boxItem: box
    implicitWidth: leftMargin + rightMargin + (boxWidth >= 0 ? boxWidth
        : leftPadding + rightPadding + 2 * boxBorderWidth + shownContent.implicitWidth)
    implicitHeight: topMargin + bottomMargin + (boxHeight >= 0 ? boxHeight
        : topPadding + bottomPadding + 2 * boxBorderWidth + shownContent.implicitHeight)

    Rectangle {
        id: box
        objectName: "box"
        x: tile.leftMargin
        y: tile.topMargin
        width: Math.max(0, tile.width - tile.leftMargin - tile.rightMargin)
        height: Math.max(0, tile.height - tile.topMargin - tile.bottomMargin)
        radius: tile.borderRadius
        // Qt skips a Rectangle whose colour is transparent even when it has a gradient.
        color: tile.boxGradient ? "black" : tile.boxColor
        gradient: tile.boxGradient
        border.width: tile.boxBorderWidth
        border.color: tile.boxBorderColor

        // A Control only to hand the default font to the content's Labels.
        T.Control {
            id: content
            objectName: "content"
            x: tile.leftPadding + tile.boxBorderWidth
            y: tile.topPadding + tile.boxBorderWidth
            width: Math.max(0, box.width - tile.leftPadding - tile.rightPadding - 2 * tile.boxBorderWidth)
            height: Math.max(0, box.height - tile.topPadding - tile.bottomPadding - 2 * tile.boxBorderWidth)
            padding: 0
            hoverEnabled: false
            font.family: tile.fontFamily
            scale: tile.scaleOnFocus && tile.focused ? tile.focusScale : 1

            Item {
                id: childHolder
                anchors.fill: parent
                visible: tile.shownContent === childHolder
                implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
            Item {
                id: focusedHolder
                anchors.fill: parent
                visible: tile.shownContent === focusedHolder
                implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
        }

        // The focus mark every screen shares, over the content.
        FocusMark {
            id: mark
            objectName: "focusMark"
            visible: tile.focused
            anchors.fill: parent
            radius: box.radius
        }
    }

    // The hover ring: 1.5 px outside the box and its margin.
    Rectangle {
        objectName: "hoverRing"
        visible: tile.hovered && !tile.focused
        x: -border.width
        y: -border.width
        width: tile.width + 2 * border.width
        height: tile.height + 2 * border.width
        radius: tile.borderRadius
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.6)
    }
}
