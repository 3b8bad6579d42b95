// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The live-channel page of both form factors. Windowed: the top bar, Back, the channel column
// with the user card beside the picture and the date bar under it. Full screen: the picture
// alone, the channel overlay sliding in from the right edge and its own Back. The television
// adds the "OK" hint under the picture and the key hint for 5 s after entering full screen.
// The state decides everything; this file lays it out.
FocusScope {
    id: page

    required property LivePageState pageState
    required property var routeArguments
    // The engine whose picture is shown, and whether there is one to show.
    property PlayerEngine engine: null
    property bool pictureShown: true
    // Television: the "OK" hint and the full-screen key hint.
    property bool television: false
    property bool hintVisible: false

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"
    readonly property string font: "UKIJEkran"
    readonly property bool full: pageState.fullscreen
    // What the top bar blurs.
    readonly property Item backdrop: ground

    width: Theme.windowWidth
    height: Theme.windowHeight
    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    // ---- 1: the ground -----------------------------------------------------------------------
    Rectangle {
        id: ground
        anchors.fill: parent
        color: "#1C2530"
        Image {
            anchors.fill: parent
            source: "qrc:/assets/images/tag.png"
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }

    // ---- 2: the top bar ----------------------------------------------------------------------
    Loader {
        objectName: "kanalTopBar"
        active: !page.full
        width: page.width
        height: 90 * page.uh
        sourceComponent: Appbars {
            implicitHeight: 90 * page.uh
            leftPadding: 200 * page.uw
            rightPadding: 50 * page.uw
        }
    }

    // ---- 4: the main row ---------------------------------------------------------------------
    Row {
        id: mainRow
        readonly property real insetSide: page.full ? 0 : 40 * page.uw
        readonly property real insetTop: page.full ? 0 : 90 * page.uh
        readonly property real insetBottom: page.full ? 0 : 15 * page.uh
        x: insetSide
        y: insetTop
        width: page.width - 2 * insetSide
        height: page.height - insetTop - insetBottom
        Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        // The channel column. No layer of its own: the software renderer leaves it black behind
        // the rows once it comes back from full screen, and only the picture's rectangle is
        // repainted for each frame anyway.
        Item {
            id: channelColumn
            objectName: "channelColumn"
            width: page.full ? 0 : page.width / 4
            height: parent.height
            clip: true
            Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

            Loader {
                active: !page.full
                width: page.width / 4
                height: parent.height
                sourceComponent: Column {
                    LiveUserCard {
                        width: parent.width
                        card: page.pageState.userCard
                    }
                    Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.24) }
                    Item { width: 1; height: 8 * page.uh }
                    LiveHeading { objectName: "columnHeading" }
                    ListView {
                        id: columnList
                        objectName: "channelList"
                        width: parent.width
                        height: channelColumn.height - y
                        clip: true
                        topMargin: 10 * page.uh
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.pageState.channels
                        delegate: LiveChannelRow {
                            index: model.index
                            modelData: model.modelData
                            pageState: page.pageState
                            onLeftKey: page.pageState.focusPlayer()
                            onRightKey: page.pageState.focusPlayer()
                        }
                        Connections {
                            target: page.pageState
                            function onRevealChannel(index: int) { columnList.positionViewAtIndex(index, ListView.Contain) }
                        }
                    }
                }
            }
        }

        Item {
            width: page.full ? 0 : 30 * page.uw
            height: 1
            Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }

        // The player column.
        Item {
            id: playerColumn
            width: mainRow.width - channelColumn.width - (page.full ? 0 : 30 * page.uw)
            height: parent.height
            readonly property real topGap: page.full ? 0 : 100 * page.uh
            readonly property real boxHeight: (height - topGap) * (page.full ? 1 : 0.88)
            readonly property real dateHeight: page.full ? 0 : 70 * page.uh

            // C: the player area.
            Item {
                id: playerArea
                objectName: "playerArea"
                y: playerColumn.topGap
                width: parent.width
                height: playerColumn.boxHeight - playerColumn.dateHeight
                FocusSystem.focusable: true
                Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key, event.isAutoRepeat) }
                Component.onCompleted: page.pageState.playerFocus.item = playerArea

                Rectangle {
                    anchors.fill: parent
                    radius: page.full ? 0 : 20
                    color: "black"
                    clip: true
                    VideoView {
                        objectName: page.television ? "videoView" : "videoSurface"
                        anchors.fill: parent
                        anchors.margins: page.full ? 0 : 3
                        visible: page.pictureShown
                        engine: page.engine
                        fit: page.television ? "cover" : "contain"
                    }
                }
                // While a channel is being tried.
                Loading {
                    objectName: "channelSpinner"
                    anchors.centerIn: parent
                    size: 80 * page.uw
                    color: "#D3D3D3"
                    visible: page.pageState.opening
                }
                Rectangle {
                    objectName: "playerBorder"
                    anchors.fill: parent
                    radius: 20
                    color: "transparent"
                    visible: !page.full && page.pageState.playerFocused
                    border.width: 3
                    border.color: page.accent
                }
                TapHandler {
                    onSingleTapped: page.pageState.pointerClicked()
                    onDoubleTapped: page.pageState.pointerDoubleClicked()
                }
                // Television: the "OK" hint at the bottom of the picture (windowed).
                Loader {
                    active: page.television && !page.full
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 24 * page.uh
                    sourceComponent: Row {
                        objectName: "hintBar"
                        spacing: 10 * page.uw
                        LayoutMirroring.enabled: false
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: "نى بېسىپ چوقايتىپ كۆرۈڭ"
                            color: "white"
                            style: Text.Raised
                            styleColor: "#A0000000"
                            font.family: page.font
                            font.pixelSize: 26 * page.urpx
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: okText.implicitWidth + 20 * page.uw
                            height: okText.implicitHeight + 6 * page.uh
                            radius: 8
                            color: page.accent
                            Text {
                                id: okText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: "OK"
                                color: "white"
                                font.bold: true
                                font.pixelSize: 24 * page.urpx
                            }
                        }
                    }
                }
                // The pause overlay.
                Rectangle {
                    objectName: "pauseOverlay"
                    anchors.fill: parent
                    visible: page.pageState.paused
                    color: Qt.rgba(0, 0, 0, 0.4)
                    Rectangle {
                        anchors.centerIn: parent
                        width: 100 * page.uw
                        height: width
                        radius: width / 2
                        color: Qt.rgba(0, 0, 0, 0.6)
                        border.width: 2
                        border.color: Qt.rgba(1, 1, 1, 0.8)
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "\ue037"
                            color: "white"
                            font.family: page.icons
                            font.pixelSize: 60 * page.urpx
                        }
                    }
                    // A MouseArea takes the press, so the picture's tap handler beneath (overlay,
                    // full screen) does not fire as well: a click on the veil only resumes.
                    MouseArea {
                        objectName: "pauseVeilArea"
                        anchors.fill: parent
                        onClicked: page.pageState.togglePlayPause()
                    }
                }
            }

            // H: the date bar.
            LiveDateBar {
                visible: !page.full
                anchors.horizontalCenter: parent.horizontalCenter
                y: playerArea.y + playerArea.height + 14 * page.uh
                text: page.pageState.dateText
            }
        }
    }

    // ---- 3: Back of the windowed layout --------------------------------------------------------
    LiveBackButton {
        objectName: "backButton"
        visible: !page.full
        x: 15 * page.uw
        y: 15 * page.uh
        LayoutMirroring.enabled: false
        focusNode: page.pageState.backFocus
        onSelect: page.pageState.backButton()
        onDownKey: page.pageState.focusChannel(0)
    }

    // ---- 5: the channel overlay (full screen) --------------------------------------------------
    Loader {
        objectName: "channelOverlay"
        active: page.full
        width: page.width * 0.2
        height: page.height
        LayoutMirroring.enabled: false
        x: page.pageState.overlayShown ? page.width - width : page.width + page.width * 0.22 - width
        Behavior on x { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        sourceComponent: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.75)
            LayoutMirroring.enabled: Translator.rightToLeft
            LayoutMirroring.childrenInherit: true
            Column {
                anchors.fill: parent
                anchors.leftMargin: 16 * page.uw
                anchors.rightMargin: 16 * page.uw
                Item { width: 1; height: 30 * page.uh }
                LiveHeading { objectName: "overlayHeading" }
                Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.24) }
                Item { width: 1; height: 8 * page.uh }
                ListView {
                    id: overlayList
                    objectName: "overlayList"
                    width: parent.width
                    height: page.height - y
                    clip: true
                    topMargin: 10 * page.uh
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.pageState.channels
                    delegate: LiveChannelRow {
                        index: model.index
                        modelData: model.modelData
                        pageState: page.pageState
                        rowHeight: 70
                        logoSize: 40
                        symbolSize: 32
                        gap: 12
                        onLeftKey: page.pageState.hideChannelOverlay()
                    }
                    Connections {
                        target: page.pageState
                        function onRevealChannel(index: int) { overlayList.positionViewAtIndex(index, ListView.Contain) }
                    }
                }
            }
        }
    }

    // ---- television: the full-screen key hint, 5 s after entering full screen -----------------
    Loader {
        active: page.television
        anchors.centerIn: parent
        sourceComponent: Rectangle {
            objectName: "fullscreenHint"
            width: hintColumn.implicitWidth + 60 * page.uw
            height: hintColumn.implicitHeight + 40 * page.uh
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.7)
            opacity: page.full && page.hintVisible ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 600 } }
            Column {
                id: hintColumn
                anchors.centerIn: parent
                spacing: 16 * page.uh
                Repeater {
                    model: [["\ue5c8", "قانال تىزىملىكىنى ئېچىش"], ["\ue5c4", "قانال تىزىملىكىنى يوشۇرۇش"]]
                    delegate: Row {
                        id: hintLine
                        required property var modelData
                        spacing: 14 * page.uw
                        LayoutMirroring.enabled: false
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: hintLine.modelData[0]
                            color: page.accent
                            font.family: page.icons
                            font.pixelSize: 34 * page.urpx
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: hintLine.modelData[1]
                            color: "white"
                            font.family: page.font
                            font.pixelSize: 32 * page.urpx
                        }
                    }
                }
            }
        }
    }

    // ---- 6: Back of the full-screen layout -----------------------------------------------------
    Loader {
        active: page.full && !page.pageState.overlayShown
        x: 20 * page.uw
        y: 20 * page.uh
        LayoutMirroring.enabled: false
        sourceComponent: LiveBackButton {
            objectName: "fullscreenBackButton"
            strong: true
            onSelect: page.pageState.toggleFullscreen()
        }
    }
}
