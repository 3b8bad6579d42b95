pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Sarvek 1.0

// The long-form desktop player: the picture, the title bar, the free-time badge, the stall hint,
// the control bar, the four popups and the key-seek strip, in that order from the bottom, over a
// pointer layer that takes clicks, double clicks, drags, the wheel and the right button.
// WindowsPlayerState decides everything; this file lays it out.
BasePage {
    id: page

    required property WindowsPlayerState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    // Icons come from Material Icons (any set with these meanings serves).
    readonly property string icons: "Material Icons"
    readonly property var texts: pageState ? pageState.texts : ({})
    // How far from the left the open side panel reaches over the bar (0: none open). It follows
    // the panels' keys, so the keys move into a panel only once its cells can take them.
    readonly property real panelEdge: !controlBar.enabled ? 0
        : episodeGrid.enabled && pageState.multiEpisode ? episodePanel.width
        : notesView.enabled && !pageState.multiEpisode ? infoPanel.width : 0

    objectName: "windowsPlayerPage"
    scroll: false
    ispaddig: false
    color: SetColors { color: "#DE000000" }

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key, event.isAutoRepeat) }
    Component.onCompleted: {
        pageState.screenFocus.item = screenKeys
        pageState.screenFocus.requestFocus()
        pageState.watchInput(page)
    }

    // Back closed a popup: the keys go back to the control that opened it.
    Connections {
        target: page.pageState
        function onPopupClosedByBack(popup) {
            if (popup === WindowsPlayerState.HdPopup)
                page.pageState.qualityFocus.requestFocus()
            else if (popup === WindowsPlayerState.VolumePopup)
                page.pageState.volumeFocus.requestFocus()
            else if (popup === WindowsPlayerState.EpisodePopup || popup === WindowsPlayerState.InfoPopup)
                listButton.focusHandle.requestFocus()
            else
                speedList.giveBack()
        }
    }

    // The screen's own key holder; its keys reach the page's handler. Not the page itself: the
    // page is a focus scope, and focusing it would hand the keys back to the last bar control.
    Item {
        id: screenKeys
        objectName: "screenKeys"
    }

    // The keys go into the open side panel: the current episode's cell, or the description.
    function keysIntoPanel() {
        if (pageState.multiEpisode)
            episodeGrid.focusCurrent()
        else
            notesView.forceActiveFocus()
    }

    // A control of the bar: an icon without a box until the keyboard focus is on it, which it
    // shows as the quality control does (a keyboard user has to see where OK lands).
    component BarIcon: CustomFocusWidget {
        id: barIcon
        property string glyph
        property real iconSize: 56 * page.urpx
        property int popup: -1
        // An open side panel lies over it: its dark layer would leave only a dim frame of the
        // focus, and OK would act on a control nobody sees. No arrow or Tab lands on it, and
        // keys that were on it as the panel came (opened by its button, by the pointer, or
        // shown again with the bar) go into the panel.
        readonly property bool underPanel: controlBar.x + (parent ? parent.x : 0) + x < page.panelEdge
        FocusSystem.focusable: !underPanel
        onUnderPanelChanged: if (underPanel && focused) page.keysIntoPanel()
        borderRadius: 8
        padding: 4 * page.uw
        focusedColors: SetColors { color: "#26FFFFFF" }
        focusBorderColor: "#3DFFFFFF"
        borderWidth: 2
        onUpKey: page.pageState.upOnBar()
        onHoveredChanged: if (popup >= 0) page.pageState.hoverPopupButton(popup, hovered)
        // Tab and Shift+Tab move the focus without a key reaching the page: the move itself
        // keeps the bars, as the arrows do.
        onFocusedChanged: {
            if (focused && underPanel)
                page.keysIntoPanel()
            else if (focused && page.pageState.showControls)
                page.pageState.resetAutoHide()
        }

        Text {
            textFormat: Text.PlainText
            text: barIcon.glyph
            color: "white"
            font.family: page.icons
            font.pixelSize: barIcon.iconSize
        }
    }

    Item {
        id: stage
        objectName: "playerStage"
        width: Theme.windowWidth
        height: Theme.windowHeight

        // ---- 1: the picture ---------------------------------------------------------------
        Rectangle {
            anchors.fill: parent
            color: "black"

            VideoView {
                id: surface
                objectName: "videoSurface"
                readonly property size box: page.pageState.aspectBox(page.pageState.targetRatio, stage.width, stage.height)
                anchors.centerIn: parent
                width: box.width
                height: box.height
                fit: "fill"
                engine: page.pageState.engine
                visible: page.pageState.started
            }

            // Until the source opening now shows its first picture.
            Loading {
                objectName: "playerSpinner"
                anchors.centerIn: parent
                size: 80 * page.uw
                color: "#D3D3D3"
                visible: !page.pageState.started || !surface.hasFrame
            }
        }

        // ---- the pointer layer ----------------------------------------------------------
        Item {
            id: gestures
            objectName: "gestureLayer"
            anchors.fill: parent

            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onSingleTapped: (eventPoint, button) => {
                    if (button === Qt.RightButton)
                        speedList.popup(eventPoint.position.x, eventPoint.position.y)
                    else
                        page.pageState.pointerClicked()
                }
                onDoubleTapped: (eventPoint, button) => {
                    if (button === Qt.LeftButton)
                        page.pageState.pointerDoubleClicked()
                }
            }
            DragHandler {
                target: null
                yAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        page.pageState.dragStart(centroid.pressPosition.x)
                    else
                        page.pageState.dragEnd()
                }
                onTranslationChanged: if (active) page.pageState.dragUpdate(centroid.pressPosition.x + translation.x)
            }
            WheelHandler {
                onWheel: (event) => page.pageState.wheel(event.angleDelta.y)
            }
            HoverHandler {
                onPointChanged: page.pageState.pointerMoved(point.position.x, point.position.y)
            }
        }

        // ---- 2: the title bar -------------------------------------------------------------
        Item {
            id: titleBar
            objectName: "titleBar"
            width: parent.width
            height: 80 * page.uh
            y: page.pageState.showControls ? 0 : -80 * page.uh
            opacity: page.pageState.showControls ? 1 : 0
            Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            Behavior on opacity { NumberAnimation { duration: 250 } }

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "#DE000000" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 30 * page.uw
                anchors.rightMargin: 30 * page.uw

                Text {
                    objectName: "playerTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: page.pageState.title
                    color: "white"
                    style: Text.Raised
                    styleColor: "#80000000"
                    font.family: "UKIJEkran"
                    font.pixelSize: 36 * page.urpx
                }
                Rectangle {
                    objectName: "titleBack"
                    radius: 8
                    color: "#26FFFFFF"
                    implicitWidth: backRow.implicitWidth + 24 * page.uw
                    implicitHeight: backRow.implicitHeight + 10 * page.uh

                    Row {
                        id: backRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.texts.back || ""
                            color: "white"
                            font.family: "UKIJEkran"
                            font.pixelSize: 28 * page.urpx
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: Translator.rightToLeft ? "\ue5cb" : "\ue5cc"
                            color: "white"
                            font.family: page.icons
                            font.pixelSize: 32 * page.urpx
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.pageState.titleBack()
                    }
                }
            }
        }

        // ---- 3: the free-time badge ---------------------------------------------------------
        Rectangle {
            objectName: "freeTimeBadge"
            visible: page.pageState.freeTimeLeft >= 0
            // Icon at the right, text to its left, in both languages.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.right: parent.right
            anchors.rightMargin: 80 * page.uw
            y: 100 * page.uh
            radius: 10
            color: "#A6000000"
            width: badgeRow.implicitWidth + 30 * page.uw
            height: badgeRow.implicitHeight + 16 * page.uh

            Row {
                id: badgeRow
                anchors.centerIn: parent
                layoutDirection: Qt.RightToLeft
                spacing: 8
                Text {
                    objectName: "freeTimeIcon"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue8b5"
                    color: page.pageState.freeTimeUrgent ? "#FF4444" : "white"
                    font.family: page.icons
                    font.pixelSize: 38 * page.urpx
                }
                Text {
                    objectName: "freeTimeText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.pageState.freeTimeText
                    color: page.pageState.freeTimeUrgent ? "#FF4444" : "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 42 * page.urpx
                }
            }
        }

        // ---- 4: the stall hint ----------------------------------------------------------
        Rectangle {
            objectName: "stuckHint"
            anchors.centerIn: parent
            radius: 12
            color: "#B3000000"
            width: hintText.implicitWidth + 60 * page.uw
            height: hintText.implicitHeight + 40 * page.uh
            opacity: page.pageState.showStuckHint ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 600 } }

            Text {
                id: hintText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: page.texts.stuckHint || ""
                color: "white"
                font.family: "UKIJEkran"
                font.pixelSize: 40 * page.urpx
            }
        }

        // ---- 5: the control bar ---------------------------------------------------------
        Rectangle {
            id: controlBar
            objectName: "controlBar"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            x: 20 * page.uw
            width: parent.width - 40 * page.uw
            height: 110 * page.uh
            y: parent.height - height - 10 * page.uh + (page.pageState.showControls ? 0 : 120 * page.uh + 10 * page.uh)
            opacity: page.pageState.showControls ? 1 : 0
            // Hidden, its controls take neither the keys nor the focus (no Tab, no focus given
            // back to the one nearest a closed list): nothing acts on what is not shown.
            enabled: page.pageState.showControls
            Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            Behavior on opacity { NumberAnimation { duration: 250 } }
            radius: 12
            color: "#B3000000"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16 * page.uw
                anchors.rightMargin: 16 * page.uw
                spacing: 8 * page.uw

                BarIcon {
                    id: listButton
                    objectName: page.pageState.multiEpisode ? "episodeButton" : "infoButton"
                    glyph: page.pageState.multiEpisode ? "\ue896" : "\ue88f"
                    popup: page.pageState.multiEpisode ? WindowsPlayerState.EpisodePopup : WindowsPlayerState.InfoPopup
                    // Opened from the keyboard, its panel takes the keys (see underPanel).
                    onSelect: page.pageState.selectPopupButton(popup)
                }
                BarIcon {
                    objectName: "previousButton"
                    visible: page.pageState.multiEpisode
                    focusNode: page.pageState.previousFocus
                    glyph: "\ue045"
                    onSelect: page.pageState.previousEpisode()
                }
                BarIcon {
                    objectName: "playPauseButton"
                    focusNode: page.pageState.playPauseFocus
                    glyph: page.pageState.playing ? "\ue034" : "\ue037"
                    onSelect: {
                        page.pageState.togglePlay()
                        page.pageState.resetAutoHide()
                    }
                }
                BarIcon {
                    objectName: "nextButton"
                    visible: page.pageState.multiEpisode
                    focusNode: page.pageState.nextFocus
                    glyph: "\ue044"
                    onSelect: page.pageState.nextEpisode()
                }
                Text {
                    objectName: "positionText"
                    Layout.leftMargin: 16 * page.uw
                    textFormat: Text.PlainText
                    text: page.pageState.positionText
                    color: "white"
                    font.pixelSize: 26 * page.urpx
                }
                Slider {
                    id: seekSlider
                    objectName: "seekSlider"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12 * page.uw
                    Layout.rightMargin: 12 * page.uw
                    from: 0
                    to: 1
                    value: page.pageState.sliderValue
                    // The arrows seek by the key step of the picture, not a tenth of the length.
                    // At either end of the picture the arrow goes on to the control beside it.
                    Keys.onLeftPressed: (event) => {
                        event.accepted = true
                        if (!page.pageState.sliderKey(-1))
                            (page.pageState.multiEpisode ? page.pageState.nextFocus : page.pageState.playPauseFocus).requestFocus()
                    }
                    Keys.onRightPressed: (event) => {
                        event.accepted = true
                        if (!page.pageState.sliderKey(1))
                            page.pageState.volumeFocus.requestFocus()
                    }
                    // Up goes back to play/pause, Down on to the controls right of the slider
                    // (nothing lies above or below it).
                    Keys.onUpPressed: (event) => { event.accepted = true; page.pageState.playPauseFocus.requestFocus(); page.pageState.resetAutoHide() }
                    Keys.onDownPressed: (event) => { event.accepted = true; page.pageState.volumeFocus.requestFocus(); page.pageState.resetAutoHide() }
                    onActiveFocusChanged: if (activeFocus && page.pageState.showControls) page.pageState.resetAutoHide()
                    onPressedChanged: pressed ? page.pageState.sliderPressed(value) : page.pageState.sliderReleased(value)
                    onMoved: page.pageState.sliderMoved(value)
                    background: Rectangle {
                        x: seekSlider.leftPadding
                        y: seekSlider.topPadding + seekSlider.availableHeight / 2 - height / 2
                        width: seekSlider.availableWidth
                        height: 4
                        radius: 2
                        color: "#33FFFFFF"
                        Rectangle {
                            width: seekSlider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: page.accent
                        }
                    }
                    // The keys on the slider show as on the other controls of the bar.
                    FocusMark {
                        objectName: "seekSliderMark"
                        anchors.fill: parent
                        radius: 8
                        visible: seekSlider.activeFocus
                    }
                    handle: Rectangle {
                        x: seekSlider.leftPadding + seekSlider.visualPosition * (seekSlider.availableWidth - width)
                        y: seekSlider.topPadding + seekSlider.availableHeight / 2 - height / 2
                        implicitWidth: 16
                        implicitHeight: 16
                        radius: 8
                        color: "white"
                    }
                }
                Text {
                    objectName: "durationText"
                    textFormat: Text.PlainText
                    text: page.pageState.durationText
                    color: "white"
                    font.pixelSize: 26 * page.urpx
                }
                BarIcon {
                    objectName: "volumeButton"
                    focusNode: page.pageState.volumeFocus
                    popup: WindowsPlayerState.VolumePopup
                    glyph: page.pageState.volume <= 0 ? "\ue04f" : page.pageState.volume < 0.5 ? "\ue04d" : "\ue050"
                    onSelect: page.pageState.selectPopupButton(popup)
                }
                BarIcon {
                    objectName: "fullScreenButton"
                    glyph: page.pageState.fullScreen ? "\ue5d1" : "\ue5d0"
                    iconSize: 40 * page.urpx
                    onSelect: {
                        page.pageState.toggleFullScreen()
                        page.pageState.resetAutoHide()
                    }
                }
                BarIcon {
                    objectName: "aspectButton"
                    glyph: page.pageState.aspectIndex === 0 ? "\ue85b" : page.pageState.aspectIndex === 1 ? "\ue3c2" : "\ue3bc"
                    onSelect: page.pageState.cycleAspect()
                }
                CustomFocusWidget {
                    id: qualityButton
                    objectName: "qualityButton"
                    focusNode: page.pageState.qualityFocus
                    borderRadius: 8
                    horizontalPadding: 14 * page.uw
                    verticalPadding: 6 * page.uh
                    focusedColors: SetColors { color: "#26FFFFFF" }
                    focusBorderColor: "#3DFFFFFF"
                    borderWidth: 2
                    onSelect: {
                        page.pageState.selectPopupButton(WindowsPlayerState.HdPopup)
                        // Opened from the keyboard: Up and Down go on in its rows.
                        if (page.pageState.showHdPopup && focused && !hovered)
                            hdList.focusCurrent()
                    }
                    onUpKey: page.pageState.upOnBar()
                    onHoveredChanged: page.pageState.hoverPopupButton(WindowsPlayerState.HdPopup, hovered)
                    onFocusedChanged: if (focused && page.pageState.showControls) page.pageState.resetAutoHide()

                    Text {
                        textFormat: Text.PlainText
                        text: page.pageState.hdButtonText
                        color: "white"
                        font.family: "UKIJEkran"
                        font.pixelSize: 26 * page.urpx
                    }
                }
            }
        }

        // ---- 6: the volume popup ----------------------------------------------------------
        Rectangle {
            objectName: "volumePopup"
            LayoutMirroring.enabled: false
            visible: page.pageState.showControls && page.pageState.showVolumePopup
            width: 50 * page.uw
            height: 200 * page.uh
            x: parent.width - 280 * page.uw - width
            y: parent.height - 100 * page.uh - height
            color: "#CC000000"
            radius: 6

            HoverHandler {
                onHoveredChanged: page.pageState.hoverPopup(WindowsPlayerState.VolumePopup, hovered)
                onPointChanged: if (hovered) page.pageState.pointerInPopup()
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 8 * page.uh
                anchors.bottomMargin: 8 * page.uh
                spacing: 8 * page.uh

                Text {
                    objectName: "volumePercent"
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: String(page.pageState.volumePercent)
                    color: "white"
                    font.pixelSize: 22 * page.urpx
                }
                Slider {
                    id: volumeSlider
                    objectName: "volumeSlider"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillHeight: true
                    orientation: Qt.Vertical
                    from: 0
                    to: 1
                    value: page.pageState.volume
                    onMoved: {
                        page.pageState.setVolume(value)
                        page.pageState.resetAutoHide()
                    }
                    background: Rectangle {
                        x: volumeSlider.leftPadding + volumeSlider.availableWidth / 2 - width / 2
                        y: volumeSlider.topPadding
                        width: 4 * page.uh
                        height: volumeSlider.availableHeight
                        radius: 2
                        color: "#33FFFFFF"
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: (1 - volumeSlider.visualPosition) * parent.height
                            radius: 2
                            color: page.accent
                        }
                    }
                    handle: Rectangle {
                        x: volumeSlider.leftPadding + volumeSlider.availableWidth / 2 - width / 2
                        y: volumeSlider.topPadding + volumeSlider.visualPosition * (volumeSlider.availableHeight - height)
                        implicitWidth: 14 * page.uw
                        implicitHeight: 14 * page.uw
                        radius: width / 2
                        color: page.accent
                    }
                }
                Text {
                    objectName: "speaker"
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: page.pageState.volume > 0 ? "\ue050" : "\ue04f"
                    color: "#B3FFFFFF"
                    font.family: page.icons
                    font.pixelSize: 32 * page.urpx
                    // A MouseArea takes the press, so the picture's click handler beneath does
                    // not also fire (it would close this popup).
                    MouseArea {
                        objectName: "speakerArea"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.pageState.toggleMute()
                    }
                }
            }
        }

        // ---- 7: the information popup (fewer than two episodes) ---------------------------
        Rectangle {
            id: infoPanel
            objectName: "infoPopup"
            // The keys in it stay in it; Back closes it.
            FocusSystem.scope: true
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            visible: page.pageState.showControls && !page.pageState.multiEpisode
            width: 0.4 * parent.width
            height: parent.height
            x: page.pageState.showMovieInfoPopup ? 0 : -0.45 * parent.width
            Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            color: "#E6000000"

            HoverHandler {
                onHoveredChanged: page.pageState.hoverPopup(WindowsPlayerState.InfoPopup, hovered)
                onPointChanged: if (hovered) page.pageState.pointerInPopup()
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 24 * page.uw
                spacing: 12 * page.uh

                PopupHeader {
                    Layout.fillWidth: true
                    playerState: page.pageState
                    withNotes: false
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: "#26FFFFFF" }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // The description holds the keys while the panel is open: Up and Down
                    // scroll it by a few lines.
                    Flickable {
                        id: notesView
                        objectName: "infoNotesView"
                        readonly property real keyStep: 4 * notes.font.pixelSize * notes.lineHeight
                        anchors.fill: parent
                        // The text inside the focus mark, not under its frame.
                        anchors.margins: 12 * page.uw
                        enabled: page.pageState.showMovieInfoPopup
                        FocusSystem.focusable: true
                        clip: true
                        // The text wraps at the panel's width, never wider than what shows.
                        contentWidth: width
                        contentHeight: notes.implicitHeight
                        Keys.onUpPressed: (event) => {
                            event.accepted = true
                            contentY = Math.max(0, contentY - keyStep)
                        }
                        Keys.onDownPressed: (event) => {
                            event.accepted = true
                            contentY = Math.max(0, Math.min(contentHeight - height, contentY + keyStep))
                        }
                        Text {
                            id: notes
                            objectName: "infoNotes"
                            width: notesView.width
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.WrapAnywhere
                            lineHeight: 1.6
                            text: page.pageState.infoNotes
                            color: "#99FFFFFF"
                            font.family: "UKIJEkran"
                            font.pixelSize: 22 * page.urpx
                        }
                    }
                    FocusMark {
                        objectName: "infoNotesMark"
                        anchors.fill: parent
                        radius: 8
                        visible: notesView.activeFocus
                    }
                }
            }
        }

        // ---- 8: the quality popup ----------------------------------------------------------
        Rectangle {
            objectName: "hdPopup"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            visible: page.pageState.showControls && page.pageState.showHdPopup && page.pageState.qualityModel.count > 0
            width: 260 * page.uw
            height: hdColumn.implicitHeight + 8 * page.uh
            x: parent.width - 20 * page.uw - width
            y: parent.height - 100 * page.uh - height
            color: "#D9000000"
            radius: 6

            // A row (a cell) takes the hover itself and hides the pointer from the handler
            // beneath: the pointer is inside while on either, or the list would close under it.
            readonly property bool pointerInside: hdHover.hovered || hdList.hoveredRow >= 0
            onPointerInsideChanged: page.pageState.hoverPopup(WindowsPlayerState.HdPopup, pointerInside)
            HoverHandler {
                id: hdHover
                onPointChanged: if (hovered) page.pageState.pointerInPopup()
            }
            // Closed with the keys on a row (a choice, its timer): they go back to its button.
            onVisibleChanged: {
                if (visible)
                    return
                hdList.hoveredRow = -1
                if (hdList.activeFocus && page.pageState.showControls)
                    page.pageState.qualityFocus.requestFocus()
            }

            Column {
                id: hdColumn
                width: parent.width

                Row {
                    layoutDirection: Qt.RightToLeft
                    anchors.right: parent.right
                    anchors.rightMargin: 16 * page.uw
                    height: 60 * page.uh
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "\ue02c"
                        color: "#B3FFFFFF"
                        font.family: page.icons
                        font.pixelSize: 32 * page.urpx
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: page.texts.quality || ""
                        color: "white"
                        font.family: "UKIJEkran"
                        font.pixelSize: 28 * page.urpx
                    }
                }
                Rectangle { width: parent.width; height: 1; color: "#26FFFFFF" }
                // A view, not a repeater: an episode may list thousands of qualities and only
                // the rows in sight are made.
                ListView {
                    id: hdList
                    objectName: "hdList"
                    // The row under the pointer, -1: none.
                    property int hoveredRow: -1
                    width: hdColumn.width
                    height: Math.min(count, 8) * 56 * page.uh
                    clip: true
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.pageState.qualityModel
                    // The current row takes the keys when the list opens from its button.
                    function focusCurrent() {
                        const at = Math.max(0, page.pageState.currentQualityRow)
                        focusRow(at)
                    }
                    function focusRow(at) {
                        if (at < 0 || at >= count)
                            return
                        // The rows may have been made anew while the list was closed.
                        forceLayout()
                        positionViewAtIndex(at, ListView.Contain)
                        const row = itemAtIndex(at) as CustomFocusWidget
                        if (row)
                            row.focusHandle.requestFocus()
                        page.pageState.resetAutoHide()
                    }

                    // Rows are focus items: Up and Down move between them, OK or a click
                    // chooses; a click takes the press, so the picture beneath never sees it.
                    delegate: CustomFocusWidget {
                        id: hdRow
                        required property string name
                        required property string subtitle
                        required property bool vip
                        required property bool current
                        required property int index
                        objectName: "hdRow" + index
                        width: hdList.width
                        height: 56 * page.uh
                        borderRadius: 0
                        borderWidth: 2
                        focusBorderColor: "#3DFFFFFF"
                        unfocusedColors: SetColors { color: hdRow.current ? "#1AFFFFFF" : "transparent" }
                        focusedColors: SetColors { color: hdRow.current ? "#33FFFFFF" : "#26FFFFFF" }
                        onSelect: {
                            page.pageState.chooseQuality(hdRow.index)
                            if (!page.pageState.showHdPopup && page.pageState.showControls)
                                page.pageState.qualityFocus.requestFocus()
                        }
                        onHoveredChanged: {
                            if (hovered) {
                                hdList.hoveredRow = hdRow.index
                                page.pageState.pointerInPopup()
                            } else if (hdList.hoveredRow === hdRow.index) {
                                hdList.hoveredRow = -1
                            }
                        }
                        onUpKey: hdList.focusRow(hdRow.index - 1)
                        onDownKey: hdList.focusRow(hdRow.index + 1)
                        // Left and Right stay in the list.
                        onLeftKey: page.pageState.resetAutoHide()
                        onRightKey: page.pageState.resetAutoHide()

                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 16 * page.uw
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: hdRow.name
                            color: hdRow.current ? page.accent : "white"
                            font.family: "UKIJEkran"
                            font.pixelSize: 26 * page.urpx
                        }
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 16 * page.uw
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: hdRow.subtitle
                                color: hdRow.current ? page.accent : "#B3FFFFFF"
                                font.pixelSize: 22 * page.urpx
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: hdRow.vip
                                color: "#4CAF50"
                                radius: 3
                                width: vipText.implicitWidth + 8
                                height: vipText.implicitHeight + 2
                                Text {
                                    id: vipText
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: "VIP"
                                    color: "white"
                                    font.bold: true
                                    font.pixelSize: 18 * page.urpx
                                }
                            }
                        }
                        Rectangle {
                            visible: hdRow.index < hdList.count - 1
                            anchors.bottom: parent.bottom
                            x: 16 * page.uw
                            width: parent.width - 32 * page.uw
                            height: 1
                            color: "#1AFFFFFF"
                        }
                    }
                }
            }
        }

        // ---- 9: the episode popup (two or more episodes) ----------------------------------
        Rectangle {
            id: episodePanel
            objectName: "episodePopup"
            // The arrows at its edges stay in it; Back or a chosen episode close it.
            FocusSystem.scope: true
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            visible: page.pageState.showControls && page.pageState.multiEpisode
            width: 0.55 * parent.width
            height: parent.height
            x: page.pageState.showEpisodePopup ? 0 : -0.65 * parent.width
            Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            color: "#E6000000"

            // A row (a cell) takes the hover itself and hides the pointer from the handler
            // beneath: the pointer is inside while on either, or the list would close under it.
            readonly property bool pointerInside: episodeHover.hovered || episodeGrid.hoveredRow >= 0
            onPointerInsideChanged: page.pageState.hoverPopup(WindowsPlayerState.EpisodePopup, pointerInside)
            onVisibleChanged: if (!visible) episodeGrid.hoveredRow = -1
            HoverHandler {
                id: episodeHover
                onPointChanged: if (hovered) page.pageState.pointerInPopup()
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 24 * page.uw
                spacing: 12 * page.uh

                PopupHeader {
                    Layout.fillWidth: true
                    playerState: page.pageState
                    withNotes: true
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: "#26FFFFFF" }
                Text {
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: page.texts.episodes || ""
                    color: "white"
                    font.bold: true
                    font.family: "UKIJEkran"
                    font.pixelSize: 30 * page.urpx
                }
                GridView {
                    id: episodeGrid
                    objectName: "episodeGrid"
                    // The cell under the pointer, -1: none.
                    property int hoveredRow: -1
                    // Its cells take the focus only while the popup is open, not from off screen.
                    enabled: page.pageState.showEpisodePopup
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    reuseItems: true
                    layoutDirection: Qt.RightToLeft
                    cellWidth: width / 8
                    cellHeight: (cellWidth - 10 * page.uw) / 3 + 10 * page.uh
                    model: page.pageState.episodeCount

                    // The current episode's cell takes the focus (the popup was opened by keys).
                    function focusCurrent() {
                        positionViewAtIndex(page.pageState.currentIndex, GridView.Contain)
                        const cell = itemAtIndex(page.pageState.currentIndex) as CustomFocusWidget
                        if (cell)
                            cell.focusHandle.requestFocus()
                    }

                    // Cells take the keyboard focus; the arrows move between them.
                    delegate: CustomFocusWidget {
                        id: cell
                        required property int index
                        objectName: "episodeCell" + index
                        width: episodeGrid.cellWidth
                        height: episodeGrid.cellHeight
                        // The focus mark is drawn inside the box, and a cell's box is too low
                        // to hold its label inside the mark: the focused box takes in most of
                        // the gap after it, short of the next cells.
                        rightMargin: focused ? 1 : 10 * page.uw
                        bottomMargin: focused ? 1 : 10 * page.uh
                        borderRadius: 6
                        borderWidth: 2
                        focusBorderColor: "white"
                        readonly property bool current: index === page.pageState.currentIndex
                        unfocusedColors: SetColors { color: cell.current ? page.accent : "#1AFFFFFF" }
                        focusedColors: SetColors { color: cell.current ? page.accent : "#40FFFFFF" }
                        onSelect: {
                            page.pageState.chooseEpisode(cell.index)
                            // The panel closed with the keys on this cell, which its closing
                            // disables: they would fall to the page, on no control, until the
                            // bar hid. They go back to the button that opened it.
                            if (!page.pageState.showEpisodePopup && page.pageState.showControls)
                                listButton.focusHandle.requestFocus()
                        }
                        onHoveredChanged: {
                            if (hovered) {
                                episodeGrid.hoveredRow = cell.index
                                page.pageState.pointerInPopup()
                            } else if (episodeGrid.hoveredRow === cell.index) {
                                episodeGrid.hoveredRow = -1
                            }
                        }
                        onFocusedChanged: if (focused) page.pageState.resetAutoHide()

                        Text {
                            objectName: "episodeLabel"
                            // While focused, the label stands inside the mark's inner edge. The
                            // tails of the Uyghur letters reach further below the line than the
                            // font's own descent: a label with them keeps more room below it.
                            readonly property real innerEdge: cell.markInset - cell.boxBorderWidth
                            readonly property bool tails: /[\u0600-\u06FF]/.test(text)
                            width: cell.focused ? parent.width - 2 * innerEdge : episodeGrid.cellWidth - 10 * page.uw - 8
                            height: cell.focused ? parent.height - 2 * innerEdge : episodeGrid.cellHeight - 10 * page.uh - 8
                            x: cell.focused ? innerEdge : 4
                            y: cell.focused ? innerEdge : 4
                            topPadding: cell.focused ? 1 : 0
                            bottomPadding: cell.focused ? (tails ? 3 : 1) : 0
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            fontSizeMode: Text.Fit
                            minimumPixelSize: 8
                            textFormat: Text.PlainText
                            text: page.pageState.episodeLabel(cell.index)
                            color: "white"
                            font.bold: cell.current
                            font.family: "UKIJEkran"
                            font.pixelSize: 22 * page.urpx
                        }
                    }
                }
            }
        }

        // ---- 10: the key-seek strip ---------------------------------------------------------
        Rectangle {
            objectName: "seekStrip"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            visible: !page.pageState.showControls && page.pageState.showSeekOverlay
            x: 35 * page.uw
            width: parent.width - 70 * page.uw
            height: 60 * page.uh
            y: parent.height - 18 * page.uh - height
            radius: 10
            color: "#8A000000"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20 * page.uw
                anchors.rightMargin: 20 * page.uw
                spacing: 16 * page.uw
                Text {
                    objectName: "seekStripText"
                    textFormat: Text.PlainText
                    text: page.pageState.seekStripText
                    color: "white"
                    font.pixelSize: 24 * page.urpx
                }
                Rectangle {
                    Layout.fillWidth: true
                    height: 3
                    color: "#4DFF6E40"
                    Rectangle {
                        width: page.pageState.seekStripShare * parent.width
                        height: parent.height
                        color: page.accent
                    }
                    Rectangle {
                        x: page.pageState.seekStripShare * parent.width - width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        radius: 6
                        color: page.accent
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: page.pageState.durationText
                    color: "white"
                    font.pixelSize: 24 * page.urpx
                }
            }
        }

        // ---- the speed list (right button) -------------------------------------------------
        // A list of its own rather than a platform menu, so that it takes the keys as the quality
        // list does: Up and Down move, OK chooses, Back closes it and gives the keys back.
        MouseArea {
            // A press beside the open list only closes it; the picture beneath does not see it.
            objectName: "speedListShield"
            anchors.fill: parent
            visible: page.pageState.speedListOpen
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: speedList.close()
        }
        Rectangle {
            id: speedList
            objectName: "speedMenu"
            readonly property bool opened: visible
            // Where the keys were when it opened, to give them back.
            property Item returnFocus: null
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            visible: page.pageState.speedListOpen
            width: 240 * page.uw
            height: speedColumn.implicitHeight
            color: "#CC000000"

            // Opens at the pointer, inside the window, the keys on the rate in use.
            function popup(px, py) {
                x = Math.max(0, Math.min(px, stage.width - width))
                y = Math.max(0, Math.min(py, stage.height - height))
                // Opening it shows the bars it lives with, which puts the keys on play/pause.
                page.pageState.speedListOpen = true
                returnFocus = page.Window.activeFocusItem
                const entries = page.pageState.speedEntries
                let at = 0
                for (let i = 0; i < entries.length; ++i)
                    if (entries[i].checked)
                        at = i
                focusRow(at)
            }
            function close() {
                if (!page.pageState.speedListOpen)
                    return
                page.pageState.speedListOpen = false
                giveBack()
            }
            function focusRow(at) {
                const row = speedRows.itemAt(at) as CustomFocusWidget
                if (row)
                    row.focusHandle.requestFocus()
            }
            function giveBack() {
                if (returnFocus && returnFocus.visible)
                    returnFocus.forceActiveFocus()
                else
                    page.pageState.screenFocus.requestFocus()
                returnFocus = null
            }

            Column {
                id: speedColumn
                width: parent.width
                Repeater {
                    id: speedRows
                    model: page.pageState.speedEntries
                    delegate: CustomFocusWidget {
                        id: speedItem
                        required property var modelData
                        required property int index
                        objectName: "speed_" + modelData.rate
                        width: speedColumn.width
                        height: 48
                        borderRadius: 0
                        borderWidth: 2
                        focusBorderColor: "#3DFFFFFF"
                        unfocusedColors: SetColors { color: "transparent" }
                        focusedColors: SetColors { color: "#26FFFFFF" }
                        onSelect: {
                            const rate = modelData.rate
                            speedList.close()
                            page.pageState.setSpeed(rate)
                        }
                        onUpKey: speedList.focusRow(index - 1)
                        onDownKey: speedList.focusRow(index + 1)
                        onLeftKey: {}
                        onRightKey: {}

                        Row {
                            x: 12
                            height: 48
                            spacing: 8
                            Text {
                                visible: speedItem.modelData.checked
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: "\ue5ca"
                                color: page.accent
                                font.family: page.icons
                                font.pixelSize: 18
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: speedItem.modelData.label
                                color: "white"
                                font.family: "UKIJEkran"
                                font.pixelSize: 24 * page.urpx
                            }
                        }
                    }
                }
            }
        }
    }
}
