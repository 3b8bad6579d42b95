pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sarvek 1.0

// The alternative television player: the picture at the player's own ratio, the buffering ring,
// the free-time countdown and, while shown, the control panel (shade, Back, the round play
// button, the progress row and the speed, episodes and quality buttons). DPlayerState decides
// everything; this file lays it out.
BasePage {
    id: page

    required property DPlayerState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"

    objectName: "dPlayerPage"
    scroll: false
    ispaddig: false
    color: SetColors { color: "black" }

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key) }
    // The picture's keys are held by the stage, not by the page: the page is a focus scope, and
    // asking it for the focus would give it back to the panel button it last held, hidden or not.
    // Keys the stage does not take go on to the page's handler above.
    Component.onCompleted: {
        pageState.screenFocus.item = stage
        pageState.screenFocus.requestFocus()
    }

    // One function button of the panel's row.
    component FuncButton: CustomFocusWidget {
        id: func
        property string label
        horizontalPadding: 36 * page.uw
        verticalPadding: 12 * page.uh
        borderRadius: 40 * page.uw
        unfocusedColors: SetColors { color: "#33FFFFFF" }
        focusedColors: SetColors { color: page.accent }
        focusBorderColor: "transparent"

        Text {
            textFormat: Text.PlainText
            text: func.label
            color: func.focused ? "white" : "#B3FFFFFF"
            font.family: "UKIJEkran"
            font.pixelSize: 34 * page.urpx
        }
    }

    Item {
        id: stage
        objectName: "dPlayerStage"
        width: Theme.windowWidth
        height: Theme.windowHeight

        TapHandler {
            onSingleTapped: page.pageState.tap()
            onDoubleTapped: page.pageState.doubleTap()
        }

        // ---- 1: the picture, centred at the player's ratio ----------------------------------
        VideoView {
            id: view
            objectName: "dPlayerView"
            readonly property real ratio: page.pageState.aspectRatio > 0 ? page.pageState.aspectRatio : 16 / 9
            anchors.centerIn: parent
            width: Math.min(stage.width, stage.height * ratio)
            height: width / ratio
            fit: "fill"
            engine: page.pageState.viewPlayer
        }

        // ---- 2: buffering -------------------------------------------------------------------
        ProgressRing {
            objectName: "dPlayerBuffering"
            anchors.centerIn: parent
            // Also while a source opens, so that the wait does not look like a dead picture.
            visible: page.pageState.buffering || page.pageState.starting
            color: page.accent
            strokeWidth: 4
            diameter: 80 * page.uw
        }

        // ---- 3: the free-time countdown -----------------------------------------------------
        Rectangle {
            id: countdown
            objectName: "dPlayerCountdown"
            visible: page.pageState.freeTimeLeft >= 0
            readonly property color tint: page.pageState.freeTimeUrgent ? "#F44336" : "white"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 40 * page.uh
            anchors.rightMargin: 40 * page.uw
            width: countdownRow.implicitWidth + 40 * page.uw
            height: countdownRow.implicitHeight + 20 * page.uh
            radius: 12 * page.uw
            color: "#B3000000"
            LayoutMirroring.enabled: false

            Row {
                id: countdownRow
                anchors.centerIn: parent
                spacing: 10 * page.uw
                layoutDirection: Qt.RightToLeft
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "\ue8b5"   // schedule
                    font.family: page.icons
                    font.pixelSize: 38 * page.urpx
                    color: countdown.tint
                }
                Text {
                    objectName: "dPlayerCountdownText"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: page.pageState.freeTimeText
                    font.family: "UKIJEkran"
                    font.pixelSize: 36 * page.urpx
                    color: countdown.tint
                }
            }
        }

        // ---- 4: the control panel -----------------------------------------------------------
        Item {
            id: panel
            anchors.fill: parent
            visible: page.pageState.panelVisible
            Item {
                objectName: "dPlayerPanel"
                anchors.fill: parent

                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "#B3000000" }
                        GradientStop { position: 0.25; color: "transparent" }
                        GradientStop { position: 0.7; color: "transparent" }
                        GradientStop { position: 1.0; color: "#CC000000" }
                    }
                }

                CustomFocusWidget {
                    objectName: "dPlayerBack"
                    x: 40 * page.uw
                    y: 40 * page.uh
                    focusNode: page.pageState.backFocus
                    horizontalPadding: 20 * page.uw
                    verticalPadding: 10 * page.uh
                    borderRadius: 30 * page.uw
                    unfocusedColors: SetColors { color: "transparent" }
                    focusedColors: SetColors { color: page.accent }
                    onSelect: page.pageState.panelBack()

                    Row {
                        spacing: 10 * page.uw
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: Translator.rightToLeft ? "\ue5c8" : "\ue5c4"   // arrow_forward / arrow_back
                            font.family: page.icons
                            font.pixelSize: 40 * page.urpx
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: "قايتىش"
                            font.family: "UKIJEkran"
                            font.pixelSize: 36 * page.urpx
                            color: "white"
                        }
                    }
                }

                Rectangle {
                    objectName: "dPlayerDisc"
                    anchors.centerIn: parent
                    width: 140 * page.uw
                    height: width
                    radius: width / 2
                    color: "#99000000"
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: page.pageState.playing ? "\ue034" : "\ue037"   // pause / play_arrow
                        font.family: page.icons
                        font.pixelSize: 90 * page.urpx
                        color: "white"
                    }
                    // Takes the press, so that the picture's own tap does not fire too.
                    TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: page.pageState.togglePlayPause() }
                }

                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 40 * page.uw
                    spacing: 16 * page.uh

                    // The progress row reads left to right in both languages.
                    Row {
                        id: progressRow
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        width: parent.width
                        spacing: 20 * page.uw
                        Text {
                            id: elapsed
                            objectName: "dPlayerElapsed"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: page.pageState.elapsedText
                            font.family: "UKIJEkran"
                            font.pixelSize: 30 * page.urpx
                            color: "white"
                        }
                        Slider {
                            id: slider
                            objectName: "dPlayerSlider"
                            anchors.verticalCenter: parent.verticalCenter
                            width: progressRow.width - elapsed.width - total.width - 2 * progressRow.spacing
                            from: 0
                            to: 1
                            focusPolicy: Qt.NoFocus
                            value: Math.max(0, Math.min(1, page.pageState.progress))
                            onMoved: page.pageState.sliderChanged(value)
                            background: Rectangle {
                                x: slider.leftPadding
                                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                width: slider.availableWidth
                                height: 6 * page.uh
                                radius: height / 2
                                color: "#4DFF6E40"
                                Rectangle {
                                    width: slider.visualPosition * parent.width
                                    height: parent.height
                                    radius: parent.radius
                                    color: page.accent
                                }
                            }
                            handle: Rectangle {
                                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                                width: 24 * page.uw
                                height: width
                                radius: width / 2
                                color: page.accent
                            }
                        }
                        Text {
                            id: total
                            objectName: "dPlayerTotal"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: page.pageState.durationText
                            font.family: "UKIJEkran"
                            font.pixelSize: 30 * page.urpx
                            color: "white"
                        }
                    }

                    // The buttons follow the text direction; their arrows follow the table.
                    Row {
                        anchors.right: parent.right
                        spacing: 24 * page.uw
                        layoutDirection: Translator.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                        LayoutMirroring.enabled: false

                        FuncButton {
                            objectName: "dPlayerSpeed"
                            label: "قويۇش سۈرئىتى"
                            focusNode: page.pageState.speedFocus
                            autofocus: true
                            onSelect: page.pageState.showSpeedDialog()
                            onRightKey: (page.pageState.hasEpisodes ? page.pageState.episodesFocus : page.pageState.qualityFocus).requestFocus()
                        }
                        FuncButton {
                            objectName: "dPlayerEpisodes"
                            visible: page.pageState.hasEpisodes
                            label: "قىسىملىرى"
                            focusNode: page.pageState.episodesFocus
                            onSelect: page.pageState.showEpisodeDialog()
                            onLeftKey: page.pageState.speedFocus.requestFocus()
                            onRightKey: page.pageState.qualityFocus.requestFocus()
                        }
                        FuncButton {
                            objectName: "dPlayerQuality"
                            label: "سۈزۈكلۈك"
                            focusNode: page.pageState.qualityFocus
                            onSelect: page.pageState.showHdDialog()
                            onLeftKey: (page.pageState.hasEpisodes ? page.pageState.episodesFocus : page.pageState.speedFocus).requestFocus()
                        }
                    }
                }
            }
        }
    }
}
