pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The main television player: the picture with the control panel over it, the free-time
// countdown and the stall hint, over a gesture layer; the screen's keys go to the state.
// RuvikPlayState decides everything; this file lays it out.
BasePage {
    id: page

    required property RuvikPlayState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property var texts: pageState ? pageState.texts : ({})
    readonly property string icons: "Material Icons"

    objectName: "ruvikPlayPage"
    scroll: false
    ispaddig: false
    color: SetColors { color: "black" }

    Item {
        id: stage
        objectName: "playerStage"
        width: Theme.windowWidth
        height: Theme.windowHeight
        focus: true

        Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key, event.isAutoRepeat) }
        Component.onCompleted: {
            page.pageState.screenFocus.item = stage
            page.pageState.screenFocus.requestFocus()
        }

        // ---- the gesture layer around the picture -------------------------------------------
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

        // ---- 1: the picture, with the panel as its overlay ----------------------------------
        Rectangle {
            objectName: "pictureGround"
            anchors.fill: parent
            color: "black"

            IjkVideoView {
                id: video
                objectName: "videoView"
                anchors.fill: parent
                player: page.pageState.session.engine
                fit: page.pageState.fit

                // The control panel, its fields in the panel's order.
                RuvikPanel2 {
                    id: panel
                    anchors.fill: parent
                    player: page.pageState.session.engine
                    panelVisible: page.pageState.panelVisible
                    seekPreviewVisible: page.pageState.remote.previewVisible
                    pendingSeekOffset: page.pageState.remote.pendingOffset
                    seekPreview: page.pageState.remote.preview
                    fallbackTitle: page.pageState.panelTitle
                    onInteraction: page.pageState.onInteraction()
                    detail: page.pageState.detail
                    opening: page.pageState.starting
                    // The buttons by name; the panel reports which one was chosen.
                    actions: page.pageState.actions
                    Connections {
                        target: panel.panelState
                        function onActionTriggered(index: int) {
                            page.pageState.runAction(page.pageState.actions[index])
                        }
                    }
                }
            }
        }

        // ---- 2: the free-time countdown ------------------------------------------------------
        Rectangle {
            objectName: "freeTimeBadge"
            visible: page.pageState.freeTime.freeTimeLeft >= 0
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.rightMargin: 60 * page.uw
            y: 50 * page.uh
            radius: 10 * Theme.ur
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
                    font.pixelSize: 34 * page.urpx
                }
                Text {
                    objectName: "freeTimeText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.pageState.freeTime.freeTimeText
                    color: page.pageState.freeTime.freeTimeUrgent ? "#FF4444" : "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 34 * page.urpx
                }
            }
        }

        // ---- 3: the stall hint ---------------------------------------------------------------
        Rectangle {
            objectName: "stallHint"
            anchors.centerIn: parent
            radius: 12 * Theme.ur
            color: "#B3000000"
            width: hintText.implicitWidth + 60 * page.uw
            height: hintText.implicitHeight + 40 * page.uh
            opacity: page.pageState.session.stuckHint ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 600 } }

            Text {
                id: hintText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: page.texts.stallHint || ""
                color: "white"
                font.family: "UKIJEkran"
                font.pixelSize: 36 * page.urpx
            }
        }
    }
}
