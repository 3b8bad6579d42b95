pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sarvek 1.0

// The main television player's control panel, drawn over the picture. The player fills the
// nine inputs in this order: player, panelVisible, seekPreviewVisible, pendingSeekOffset,
// seekPreview, fallbackTitle, onInteraction (the handler of the signal interaction()), detail
// and actions. RuvikPanel2State decides everything; this file lays it out.
//
//     RuvikPanel2 {
//         anchors.fill: parent
//         player: pageState.player
//         panelVisible: pageState.panelVisible
//         seekPreviewVisible: pageState.seekPreviewVisible
//         pendingSeekOffset: pageState.pendingSeekOffset
//         seekPreview: pageState.seekPreview
//         fallbackTitle: pageState.panelTitle
//         onInteraction: pageState.onInteraction()
//         detail: pageState.detail
//         actions: pageState.multiEpisode
//             ? [() => pageState.SetSeek(), () => pageState.Setqisim(), () => pageState.setplayer(),
//                () => pageState.sethd(), () => pageState.setAspectRatio()]
//             : [() => pageState.SetSeek(), () => pageState.setplayer(), () => pageState.sethd(),
//                () => pageState.setAspectRatio()]
//     }
Item {
    id: panel

    // 1 - 9, the player's inputs.
    property PlayerEngine player
    property bool panelVisible: false
    property bool seekPreviewVisible: false
    property int pendingSeekOffset: 0
    property real seekPreview: -1.0
    property string fallbackTitle
    signal interaction()
    property var detail: null
    property var actions: []
    // Optional: the player's gate; answers false when it showed its dialog instead of a start.
    property var startGuard
    // Optional: false once the player has no source being opened (a refused address), so that
    // no spinner turns over a screen that waits for nothing.
    property bool opening: true

    // The panel's own state, for the player's tests and views that want it.
    readonly property RuvikPanel2State panelState: RuvikPanel2State {
        player: panel.player
        panelVisible: panel.panelVisible
        // The offset before the target, so that the centre box reads the new offset.
        pendingSeekOffset: panel.pendingSeekOffset
        seekPreviewVisible: panel.seekPreviewVisible
        seekPreview: panel.seekPreview
        fallbackTitle: panel.fallbackTitle
        detail: panel.detail
        actions: panel.actions
        startGuard: panel.startGuard
        onInteraction: panel.interaction()
    }

    readonly property RuvikPanel2State st: panelState
    readonly property real sw: width
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"
    readonly property string family: "UKIJEkran"

    function rpx(x) { return Utils.rpx(x) }

    objectName: "ruvikPanel2"
    // The rows name their own directions; the interface language does not turn them.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // Not playable: only a spinner.
    BusyIndicator {
        objectName: "panelSpinner"
        anchors.centerIn: parent
        width: panel.rpx(90)
        height: width
        visible: !panel.st.playable && panel.opening
        running: visible
    }

    // A function button of the row: dark, the accent colour while focused.
    component FuncButton: CustomFocusWidget {
        id: fb
        required property int place
        required property RuvikPanel2State st
        property string label
        property string glyph
        property bool hasBorder: false
        borderRadius: Utils.rpx(10)
        // The outlined buttons show it only while focused: a resting outline reads as the focus.
        borderWidth: hasBorder ? 2 : 0
        focusBorderColor: hasBorder ? "white" : "transparent"
        unfocusedColors: SetColors { color: "#99000000" }
        focusedColors: SetColors { color: "#FF6E40" }
        horizontalPadding: Utils.rpx(22)
        verticalPadding: Utils.rpx(10)
        onSelect: fb.st.buttonSelected(place)
        onLeftKey: fb.st.buttonLeft(place)
        onRightKey: fb.st.buttonRight(place)
        onUpKey: fb.st.buttonUp(place)

        Row {
            spacing: Utils.rpx(8)
            layoutDirection: Qt.LeftToRight
            Text {
                visible: fb.glyph.length > 0
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: fb.glyph
                color: "white"
                font.family: "Material Icons"
                font.pixelSize: Utils.rpx(34)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: fb.label
                color: "white"
                font.family: "UKIJEkran"
                font.pixelSize: Utils.rpx(28)
            }
        }
    }

    // A strip: the time, a slider and the total.
    component TimeRow: Row {
        id: row
        property string leftText
        property string rightText
        property real value
        property bool interactive: true
        // Each new value of a drag or a tap.
        signal moved(real value)
        spacing: Utils.rpx(20)
        layoutDirection: Qt.LeftToRight
        Text {
            id: leftLabel
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: row.leftText
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: Utils.rpx(26)
        }
        Item {
            id: sliderHolder
            width: row.width - leftLabel.width - rightLabel.width - 2 * row.spacing
            height: Utils.rpx(48)
            anchors.verticalCenter: parent.verticalCenter
            Slider {
                id: sliderItem
                anchors.fill: parent
                from: 0
                to: 1
                value: row.value
                enabled: row.interactive
                focusPolicy: Qt.NoFocus
                onMoved: row.moved(value)
                background: Rectangle {
                    x: sliderItem.leftPadding
                    y: sliderItem.topPadding + sliderItem.availableHeight / 2 - height / 2
                    width: sliderItem.availableWidth
                    height: Utils.rpx(6)
                    radius: height / 2
                    color: Qt.rgba(1, 0.43, 0.25, 0.3)
                    Rectangle {
                        width: sliderItem.visualPosition * parent.width
                        height: parent.height
                        radius: parent.radius
                        color: "#FF6E40"
                    }
                }
                handle: Rectangle {
                    x: sliderItem.leftPadding + sliderItem.visualPosition * (sliderItem.availableWidth - width)
                    y: sliderItem.topPadding + sliderItem.availableHeight / 2 - height / 2
                    width: Utils.rpx(22)
                    height: width
                    radius: width / 2
                    color: "#FF6E40"
                }
            }
        }
        Text {
            id: rightLabel
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: row.rightText
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: Utils.rpx(26)
        }
    }

    // The visible face.
    Item {
        objectName: "panelVisibleFace"
        anchors.fill: parent
        visible: panel.st.playable && panel.st.panelVisible
        Item {
            id: face
            anchors.fill: parent

            // The shade: dark at the top and bottom edges, clear in the middle.
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#B3000000" }
                    GradientStop { position: 0.25; color: "#00000000" }
                    GradientStop { position: 0.6; color: "#00000000" }
                    GradientStop { position: 1.0; color: "#D9000000" }
                }
            }

            CustomFocusWidget {
                objectName: "panelBack"
                x: panel.rpx(40)
                y: panel.rpx(40)
                focusNode: panel.st.handle(7)
                borderRadius: panel.rpx(10)
                borderWidth: 0
                unfocusedColors: SetColors { color: "#66000000" }
                focusedColors: SetColors { color: panel.accent }
                horizontalPadding: panel.rpx(20)
                verticalPadding: panel.rpx(10)
                onSelect: panel.st.backSelected()
                onDownKey: panel.st.backDown()
                Row {
                    spacing: panel.rpx(8)
                    layoutDirection: Qt.LeftToRight
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "\ue5c4"
                        color: "white"
                        font.family: panel.icons
                        font.pixelSize: panel.rpx(36)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: panel.st.backLabel
                        color: "white"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(28)
                    }
                }
            }

            // The centre disc: no focus, a tap toggles.
            Rectangle {
                objectName: "panelDisc"
                anchors.centerIn: parent
                width: panel.rpx(150)
                height: width
                radius: width / 2
                color: "#99000000"
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: panel.st.isPlaying ? "\ue034" : "\ue037"
                    color: "white"
                    font.family: panel.icons
                    font.pixelSize: panel.rpx(96)
                }
                // Takes the press, so that the picture's own tap (panel on/off) does not fire too.
                TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: panel.st.discTapped() }
            }

            // The title block at the lower right.
            Column {
                objectName: "panelTitleBlock"
                visible: panel.st.hasDetail
                width: 0.32 * panel.sw
                anchors.right: parent.right
                anchors.rightMargin: panel.rpx(60)
                anchors.bottom: bottomSection.top
                anchors.bottomMargin: panel.rpx(30)
                spacing: panel.rpx(10)
                Text {
                    objectName: "panelTitle"
                    width: parent.width
                    style: Text.Outline
                    styleColor: "#99000000"
                    textFormat: Text.PlainText
                    text: panel.st.title
                    color: "white"
                    font.family: panel.family
                    font.pixelSize: panel.rpx(56)
                    font.bold: true
                    horizontalAlignment: Text.AlignRight
                    LayoutMirroring.enabled: false
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Row {
                    width: parent.width
                    layoutDirection: Qt.RightToLeft
                    spacing: panel.rpx(16)
                    Text {
                        objectName: "panelScore"
                        visible: panel.st.scoreText.length > 0
                        style: Text.Outline
                        styleColor: "#99000000"
                        textFormat: Text.PlainText
                        text: panel.st.scoreText
                        color: "#FFD700"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(30)
                        font.bold: true
                    }
                    Text {
                        objectName: "panelInfo"
                        width: Math.min(implicitWidth, parent.width - panel.rpx(100))
                        style: Text.Outline
                        styleColor: "#99000000"
                        textFormat: Text.PlainText
                        text: panel.st.detailInfo
                        color: "#E6FFFFFF"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(28)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            // The bottom section: the time row, then the hint line and the button row.
            Column {
                id: bottomSection
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: panel.rpx(50)
                anchors.rightMargin: panel.rpx(50)
                anchors.bottomMargin: panel.rpx(40)
                spacing: panel.rpx(16)

                CustomFocusWidget {
                    id: sliderBox
                    objectName: "panelSlider"
                    width: parent.width
                    focusNode: panel.st.handle(0)
                    borderWidth: 2
                    focusBorderColor: panel.accent
                    borderRadius: panel.rpx(8)
                    focusedColors: SetColors { color: "#26FFFFFF" }
                    verticalPadding: panel.rpx(4)
                    horizontalPadding: panel.rpx(10)
                    onLeftKey: panel.st.sliderLeft()
                    onRightKey: panel.st.sliderRight()
                    onUpKey: panel.st.sliderUp()
                    onDownKey: panel.st.sliderDown()
                    onSelect: {}
                    TimeRow {
                        id: timeRow
                        width: sliderBox.width - 2 * panel.rpx(10)
                        leftText: panel.st.positionText
                        rightText: panel.st.totalText
                        value: panel.st.progress
                        onMoved: (value) => panel.st.sliderMoved(value)
                    }
                }

                Row {
                    objectName: "panelInfoRow"
                    width: parent.width
                    layoutDirection: Qt.LeftToRight
                    spacing: panel.rpx(20)
                    Text {
                        objectName: "panelHint"
                        width: parent.width - buttonRow.width - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        // A right-to-left line even when the title starts in Chinese.
                        text: "\u200F" + panel.st.hintText
                        color: "#CCFFFFFF"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(26)
                        horizontalAlignment: Text.AlignRight
                        LayoutMirroring.enabled: false
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                    }
                    Row {
                        id: buttonRow
                        objectName: "panelButtons"
                        layoutDirection: Qt.RightToLeft
                        spacing: panel.rpx(14)
                        Repeater {
                            model: panel.st.buttons
                            FuncButton {
                                required property var modelData
                                required property int index
                                place: index
                                st: panel.st
                                objectName: "panelButton_" + modelData.kind
                                focusNode: panel.st.handle(modelData.handle)
                                hasBorder: modelData.hasBorder
                                autofocus: index === 0
                                label: index === 0 ? (panel.st.isPlaying ? "تۇرمۇزلاش" : "قويۇش") : modelData.label
                                glyph: index === 0 ? (panel.st.isPlaying ? "\ue034" : "\ue037") : ""
                            }
                        }
                    }
                }
            }
        }
    }

    // The hidden face: only the key-seek preview.
    Item {
        objectName: "panelHiddenFace"
        anchors.fill: parent
        visible: panel.st.playable && !panel.st.panelVisible
        Item {
            anchors.fill: parent
            visible: panel.st.seekPreviewVisible

            Rectangle {
                objectName: "seekPreviewBox"
                visible: panel.st.previewBoxShown
                anchors.centerIn: parent
                width: previewColumn.implicitWidth + panel.rpx(80)
                height: previewColumn.implicitHeight + panel.rpx(50)
                radius: panel.rpx(16)
                color: "#B3000000"
                Column {
                    id: previewColumn
                    anchors.centerIn: parent
                    spacing: panel.rpx(6)
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: panel.st.previewForward ? "\ue01f" : "\ue020"
                        color: "white"
                        font.family: panel.icons
                        font.pixelSize: panel.rpx(72)
                    }
                    Text {
                        objectName: "seekPreviewTime"
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: panel.st.previewTimeText
                        color: "white"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(64)
                        font.bold: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: "/ " + panel.st.totalText
                        color: "#CCFFFFFF"
                        font.family: panel.family
                        font.pixelSize: panel.rpx(30)
                    }
                }
            }

            Rectangle {
                objectName: "seekPreviewBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: panel.rpx(80)
                color: "#B3000000"
                TimeRow {
                    id: barRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: panel.rpx(50)
                    anchors.rightMargin: panel.rpx(50)
                    anchors.verticalCenter: parent.verticalCenter
                    leftText: panel.st.barTimeText
                    rightText: panel.st.totalText
                    value: panel.st.barFraction
                    interactive: false
                }
            }
        }
    }
}
