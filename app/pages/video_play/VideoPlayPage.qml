// The control bar is a Loader's component (it is made anew each time it shows), which Qt 6.4
// refuses to instantiate under "pragma ComponentBehavior: Bound"; it reads ids of this file.
// qmllint disable unqualified
import QtQuick
import QtQuick.Layouts
import Sarvek 1.0

// The second television player: the picture (or the loading animation until the platform
// player is ready), the free-time countdown, the control bar and the seek strip, from the
// bottom up, under one gesture layer. VideoPlayState decides everything; this file lays it out.
BasePage {
    id: page

    required property VideoPlayState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"
    readonly property var texts: pageState ? pageState.texts : ({})

    objectName: "videoPlayPage"
    scroll: false
    ispaddig: false
    color: SetColors { color: "#DE000000" }

    Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key, event.isAutoRepeat) }
    Component.onCompleted: {
        pageState.screenFocus.item = page
        pageState.screenFocus.requestFocus()
    }

    // A text button of the bar.
    component BarButton: CustomFocusWidget {
        id: barButton
        property string label
        property int place: -1
        focusNode: place >= 0 ? page.pageState.barFocus(place) : null
        borderRadius: 8 * page.uw
        horizontalPadding: 22 * page.uw
        verticalPadding: 8 * page.uh
        unfocusedColors: SetColors { color: "#66000000" }
        focusedColors: SetColors { color: page.accent }
        onUpKey: page.pageState.upFromButtons()

        Text {
            textFormat: Text.PlainText
            text: barButton.label
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 30 * page.urpx
        }
    }

    Item {
        id: stage
        objectName: "playerStage"
        width: Theme.windowWidth
        height: Theme.windowHeight
        layer.enabled: false

        // ---- 1: the picture -------------------------------------------------------------
        Item {
            id: picture
            objectName: "picture"
            anchors.fill: parent

            VideoView {
                id: videoView
                objectName: "videoView"
                readonly property size box: page.pageState.pictureBox(
                    page.pageState.aspectIndex >= 0 ? page.pageState.boxRatio(stage.width, stage.height) : 0,
                    stage.width, stage.height)
                anchors.centerIn: parent
                width: box.width
                height: box.height
                engine: page.pageState.controller
                visible: page.pageState.initialized
            }
            Loading {
                objectName: "loading"
                anchors.centerIn: parent
                size: 200 * page.uw
                color: "#FF6E40"
                visible: !page.pageState.initialized
            }
        }

        // ---- gestures over everything ---------------------------------------------------
        Item {
            objectName: "gestureLayer"
            anchors.fill: parent

            TapHandler {
                onSingleTapped: page.pageState.tap()
                onDoubleTapped: page.pageState.doubleTap()
            }
            DragHandler {
                target: null
                yAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        page.pageState.remote.dragStart(centroid.pressPosition.x)
                    else
                        page.pageState.remote.dragEnd()
                }
                onTranslationChanged: if (active) page.pageState.remote.dragUpdate(centroid.pressPosition.x + translation.x)
            }
        }

        // ---- 2: the countdown -----------------------------------------------------------
        Rectangle {
            objectName: "freeTimeBadge"
            visible: page.pageState.freeTime.freeTimeLeft >= 0
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.rightMargin: 60 * page.uw
            y: 50 * page.uh
            radius: 10 * page.uw
            color: "#A6000000"
            width: badgeRow.implicitWidth + 30 * page.uw
            height: badgeRow.implicitHeight + 16 * page.uh

            Row {
                id: badgeRow
                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 8 * page.uw
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue8b5"
                    color: page.pageState.freeTime.freeTimeUrgent ? "#FF4444" : "white"
                    font.family: page.icons
                    font.pixelSize: 36 * page.urpx
                }
                Text {
                    objectName: "freeTimeText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.pageState.freeTime.freeTimeText
                    color: page.pageState.freeTime.freeTimeUrgent ? "#FF4444" : "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 36 * page.urpx
                }
            }
        }

        // ---- 3: the control bar ---------------------------------------------------------
        Loader {
            objectName: "barLoader"
            anchors.fill: parent
            active: page.pageState.barVisible
            sourceComponent: Item {
                objectName: "controlBar"

                Rectangle {
                    anchors.fill: parent
                    color: "#59000000"
                }
                Text {
                    objectName: "barHeading"
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 50 * page.uh
                    width: parent.width * 0.8
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: page.pageState.heading
                    color: "white"
                    style: Text.Raised
                    styleColor: "#80000000"
                    font.family: "UKIJEkran"
                    font.pixelSize: 44 * page.urpx
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 300 * page.uh
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: "#E6000000" }
                    }
                }
                Column {
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 60 * page.uw
                    anchors.rightMargin: 60 * page.uw
                    anchors.bottomMargin: 50 * page.uh
                    spacing: 24 * page.uh

                    // The progress row.
                    RowLayout {
                        width: parent.width
                        spacing: 24 * page.uw
                        Text {
                            objectName: "barPosition"
                            textFormat: Text.PlainText
                            text: page.pageState.positionText
                            color: "white"
                            font.pixelSize: 30 * page.urpx
                        }
                        CustomFocusWidget {
                            id: slider
                            objectName: "progressSlider"
                            Layout.fillWidth: true
                            focusNode: page.pageState.barFocus(0)
                            borderRadius: 10 * page.uw
                            padding: 10 * page.uh
                            focusBorderColor: page.accent
                            borderWidth: 2
                            onLeftKey: page.pageState.sliderStep(-1)
                            onRightKey: page.pageState.sliderStep(1)
                            onDownKey: page.pageState.downFromSlider()

                            Item {
                                width: slider.width - 2 * slider.padding
                                height: 24 * page.uh
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width
                                    height: 8 * page.uh
                                    radius: height / 2
                                    color: "#4DFFFFFF"
                                    Rectangle {
                                        objectName: "sliderFill"
                                        width: page.pageState.sliderValue * parent.width
                                        height: parent.height
                                        radius: parent.radius
                                        color: page.accent
                                    }
                                }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: page.pageState.sliderValue * parent.width - width / 2
                                    width: 24 * page.uh
                                    height: width
                                    radius: width / 2
                                    color: slider.focused ? page.accent : "white"
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: slider.focused
                                    onPositionChanged: (mouse) => { if (pressed) page.pageState.sliderDragged(mouse.x / width) }
                                    onPressed: (mouse) => page.pageState.sliderDragged(mouse.x / width)
                                }
                            }
                        }
                        Text {
                            objectName: "barDuration"
                            textFormat: Text.PlainText
                            text: page.pageState.durationText
                            color: "white"
                            font.pixelSize: 30 * page.urpx
                        }
                    }

                    // The buttons row, from the left.
                    Row {
                        spacing: 20 * page.uw
                        CustomFocusWidget {
                            id: playButton
                            objectName: "playPauseButton"
                            focusNode: page.pageState.barFocus(1)
                            borderRadius: 8 * page.uw
                            horizontalPadding: 14 * page.uw
                            verticalPadding: 4 * page.uh
                            unfocusedColors: SetColors { color: "#66000000" }
                            focusedColors: SetColors { color: page.accent }
                            onSelect: page.pageState.playPauseSelected()
                            onUpKey: page.pageState.upFromButtons()
                            Text {
                                textFormat: Text.PlainText
                                text: page.pageState.playing ? "\ue034" : "\ue037"
                                color: "white"
                                font.family: page.icons
                                font.pixelSize: 44 * page.urpx
                            }
                        }
                        BarButton {
                            objectName: "speedButton"
                            place: 2
                            label: page.texts.speed || ""
                            onSelect: page.pageState.SetSeek()
                        }
                        BarButton {
                            objectName: "episodesButton"
                            place: 3
                            visible: page.pageState.multiEpisode
                            label: page.texts.episodes || ""
                            onSelect: page.pageState.Setqisim()
                        }
                        BarButton {
                            objectName: "qualityButton"
                            place: 4
                            label: page.texts.quality || ""
                            onSelect: page.pageState.sethd()
                        }
                        BarButton {
                            objectName: "aspectButton"
                            place: 5
                            label: page.texts.aspect || ""
                            onSelect: page.pageState.setAspectRatio()
                        }
                        BarButton {
                            objectName: "playerButton"
                            place: 6
                            label: page.texts.player || ""
                            onSelect: page.pageState.setplayer()
                        }
                    }
                }
            }
        }

        // ---- 4: the seek strip ----------------------------------------------------------
        Rectangle {
            objectName: "seekPreview"
            visible: !page.pageState.barVisible && page.pageState.remote.previewVisible
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 110 * page.uh
            color: "#B3000000"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 60 * page.uw
                anchors.rightMargin: 60 * page.uw
                spacing: 24 * page.uw
                Text {
                    objectName: "seekPreviewTime"
                    textFormat: Text.PlainText
                    text: page.pageState.seekPreviewText
                    color: "white"
                    font.pixelSize: 30 * page.urpx
                }
                Rectangle {
                    Layout.fillWidth: true
                    height: 8 * page.uh
                    radius: height / 2
                    color: "#4DFFFFFF"
                    Rectangle {
                        width: page.pageState.seekPreviewShare * parent.width
                        height: parent.height
                        radius: parent.radius
                        color: page.accent
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: page.pageState.durationText
                    color: "white"
                    font.pixelSize: 30 * page.urpx
                }
            }
        }
    }
}
