pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The television short-drama player: the title's blurred poster, and across it, in reading
// order, the episode panel, the 9:16 video frame and the information panel; a back button and
// the "N / M" counter in the top corners. ShortPlayerState decides everything; this lays it out.
Item {
    id: page

    required property ShortPlayerState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property real sw: Theme.windowWidth
    readonly property real sh: Theme.windowHeight
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"
    readonly property var texts: pageState ? pageState.texts : ({})
    // The panels' Uyghur texts keep their own font in both languages.
    readonly property string uyghurFont: "UKIJEkran"
    readonly property string bodyFont: pageState && pageState.zh ? "Microsoft" : "UKIJEkran"

    objectName: "shortPlayerPage"
    width: Theme.windowWidth
    height: Theme.windowHeight

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Component.onCompleted: pageState.videoFocus.item = videoInput

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Waiting for the title.
    ProgressRing {
        objectName: "shortPlayerLoading"
        anchors.centerIn: parent
        color: page.accent
        visible: !page.pageState.hasDetail
    }

    Item {
        id: screen
        anchors.fill: parent
        visible: page.pageState.hasDetail

        // ---- 1: the poster, blurred and darkened ------------------------------------------
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            sourceSize.width: 800
            source: page.pageState.posterUrl
                    ? "image://blurred/" + encodeURIComponent(page.pageState.posterUrl) + "?sigma=" + (40 * 800 / Math.max(1, page.sw)).toFixed(1)
                    : ""
        }
        Rectangle {
            anchors.fill: parent
            color: "#99000000"
        }

        // ---- 2: episode panel, video frame, information panel --------------------------------
        Row {
            anchors.fill: parent

            // The episode panel.
            Item {
                id: episodePanel
                objectName: "episodePanel"
                width: 0.3 * page.sw
                height: page.sh

                Column {
                    id: episodeColumn
                    visible: page.pageState.heldCount > 1
                    anchors.top: parent.top
                    anchors.topMargin: 0.08 * page.sh
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 40 * page.uw
                    anchors.rightMargin: 40 * page.uw
                    spacing: 20 * page.uh

                    Text {
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: page.texts.episodes || ""
                        color: "white"
                        font.family: page.uyghurFont
                        font.bold: true
                        font.pixelSize: 36 * page.urpx
                    }

                    GridView {
                        id: grid
                        objectName: "episodeGrid"
                        readonly property real cell: width / 5
                        width: parent.width
                        height: page.pageState.expanded
                                ? Math.min(contentHeight, episodePanel.height - 0.08 * page.sh - 220 * page.uh)
                                : Math.ceil(count / 5) * cellHeight
                        cellWidth: cell
                        cellHeight: cell / 1.5
                        clip: true
                        interactive: page.pageState.expanded
                        reuseItems: true
                        model: page.pageState.episodes

                        delegate: Item {
                            id: tileCell
                            required property int index
                            required property int number
                            required property bool locked
                            readonly property bool current: index === page.pageState.currentIndex
                            width: grid.cellWidth
                            height: grid.cellHeight

                            CustomFocusWidget {
                                id: tile
                                objectName: "episodeTile_" + tileCell.index
                                anchors.fill: parent
                                anchors.margins: 6 * page.uw
                                autofocus: tileCell.current
                                borderRadius: 8 * Theme.ur
                                borderWidth: 2
                                focusBorderColor: page.accent
                                unfocusedColors: SetColors { color: tileCell.current ? page.accent : "#33FFFFFF" }
                                focusedColors: SetColors { color: tileCell.current ? page.accent : "#55FFFFFF" }
                                onSelect: page.pageState.selectEpisode(tileCell.index)

                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4 * page.uw
                                    LayoutMirroring.enabled: false
                                    Text {
                                        textFormat: Text.PlainText
                                        text: tileCell.number
                                        color: "white"
                                        font.bold: tileCell.current
                                        font.pixelSize: 30 * page.urpx
                                    }
                                    Text {
                                        objectName: "lock"
                                        visible: tileCell.locked
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: "\ue897"
                                        color: "#FFD54F"
                                        font.family: page.icons
                                        font.pixelSize: 24 * page.urpx
                                    }
                                }
                            }
                        }
                    }

                    CustomFocusWidget {
                        id: expandButton
                        objectName: "expandButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalPadding: 24 * page.uw
                        verticalPadding: 10 * page.uh
                        borderRadius: 30 * Theme.ur
                        borderWidth: 2
                        focusBorderColor: page.accent
                        unfocusedColors: SetColors { color: "#33FFFFFF" }
                        focusedColors: SetColors { color: "#55FFFFFF" }
                        onSelect: page.pageState.toggleExpanded()

                        Row {
                            spacing: 8 * page.uw
                            Text {
                                textFormat: Text.PlainText
                                text: page.pageState.expanded ? (page.texts.collapse || "") : (page.texts.expand || "")
                                color: "white"
                                font.family: page.uyghurFont
                                font.pixelSize: 28 * page.urpx
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: page.pageState.expanded ? "\ue316" : "\ue313"
                                color: "white"
                                font.family: page.icons
                                font.pixelSize: 30 * page.urpx
                            }
                        }
                    }
                }
            }

            // The video frame: a 9:16 box, 92 % of the screen high.
            Item {
                width: 0.35 * page.sw
                height: page.sh

                Rectangle {
                    id: videoBox
                    objectName: "videoBox"
                    anchors.centerIn: parent
                    height: 0.92 * page.sh
                    width: height * 0.5625
                    radius: 16 * Theme.ur
                    color: "black"
                    clip: true

                    VideoView {
                        objectName: "videoView"
                        anchors.fill: parent
                        fit: "contain"
                        visible: page.pageState.engine !== null
                        engine: page.pageState.engine
                    }

                    Loading {
                        anchors.centerIn: parent
                        size: 60 * page.uw
                        color: "white"
                        visible: page.pageState.preparing
                    }

                    // The input layer: keys while it holds the focus, taps and vertical flings
                    // while the controls are hidden.
                    Item {
                        id: videoInput
                        objectName: "videoInput"
                        anchors.fill: parent
                        z: 1
                        FocusSystem.focusable: true
                        Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key) }

                        property real flingVelocity: 0

                        TapHandler {
                            onTapped: page.pageState.toggleControls()
                        }
                        DragHandler {
                            target: null
                            xAxis.enabled: false
                            onCentroidChanged: if (active) videoInput.flingVelocity = centroid.velocity.y
                            onActiveChanged: {
                                if (active)
                                    videoInput.flingVelocity = 0
                                else
                                    page.pageState.verticalDragEnded(videoInput.flingVelocity)
                            }
                        }
                    }

                    // The controls: above the input layer while shown (they take the pointer
                    // then), beneath it while hidden; their buttons keep the focus either way.
                    Item {
                        id: controls
                        objectName: "controls"
                        anchors.fill: parent
                        z: page.pageState.controlsVisible ? 2 : 0
                        opacity: page.pageState.controlsVisible ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 300 } }

                        Rectangle {
                            anchors.fill: parent
                            color: "#33000000"
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: page.pageState.controlsVisible
                        }

                        Column {
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 30 * page.uh
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width - 48 * page.uw
                            spacing: 16 * page.uh
                            LayoutMirroring.enabled: false
                            LayoutMirroring.childrenInherit: true

                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 36 * page.uw

                                ControlButton {
                                    objectName: "prevButton"
                                    focusNode: page.pageState.prevFocus
                                    glyph: "\ue045"
                                    onSelect: page.pageState.playPrev()
                                    onRightKey: page.pageState.playFocus.requestFocus()
                                }
                                ControlButton {
                                    objectName: "playButton"
                                    focusNode: page.pageState.playFocus
                                    glyph: page.pageState.playing ? "\ue034" : "\ue037"
                                    iconSize: 80 * page.urpx
                                    onSelect: page.pageState.togglePlay()
                                    onLeftKey: page.pageState.prevFocus.requestFocus()
                                    onRightKey: page.pageState.nextFocus.requestFocus()
                                }
                                ControlButton {
                                    objectName: "nextButton"
                                    focusNode: page.pageState.nextFocus
                                    glyph: "\ue044"
                                    onSelect: page.pageState.playNext()
                                    onLeftKey: page.pageState.playFocus.requestFocus()
                                }
                            }

                            // The progress bar with the position and the length.
                            Column {
                                width: parent.width
                                spacing: 6 * page.uh

                                Rectangle {
                                    objectName: "progressTrack"
                                    width: parent.width
                                    height: 6 * page.uh
                                    radius: height / 2
                                    color: "#40FFFFFF"
                                    Rectangle {
                                        objectName: "progressFill"
                                        height: parent.height
                                        radius: parent.radius
                                        width: parent.width * page.pageState.progress
                                        color: page.accent
                                    }
                                }
                                Item {
                                    width: parent.width
                                    height: positionLabel.implicitHeight
                                    Text {
                                        id: positionLabel
                                        objectName: "positionText"
                                        anchors.left: parent.left
                                        textFormat: Text.PlainText
                                        text: page.pageState.positionText
                                        color: "white"
                                        font.pixelSize: 22 * page.urpx
                                    }
                                    Text {
                                        objectName: "durationText"
                                        anchors.right: parent.right
                                        textFormat: Text.PlainText
                                        text: page.pageState.durationText
                                        color: "white"
                                        font.pixelSize: 22 * page.urpx
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The information panel.
            Item {
                width: page.sw - 0.65 * page.sw
                height: page.sh

                Column {
                    objectName: "infoPanel"
                    anchors.top: parent.top
                    anchors.topMargin: 0.06 * page.sh
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 40 * page.uw
                    anchors.rightMargin: 60 * page.uw
                    spacing: 22 * page.uh

                    Text {
                        objectName: "titleText"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: page.pageState.titleText
                        color: "white"
                        font.family: page.bodyFont
                        font.bold: true
                        font.pixelSize: 44 * page.urpx
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }

                    // The poster box sits at the start edge.
                    Item {
                        width: parent.width
                        height: 280 * page.uh

                        Item {
                            anchors.left: parent.left
                            width: Math.min(parent.width, 300 * page.uw)
                            height: parent.height

                            CachedImage {
                                id: infoPoster
                                anchors.fill: parent
                                visible: page.pageState.posterUrl !== "" && status !== CachedPicture.Error
                                address: page.pageState.posterUrl
                                imageWidth: width
                                imageHeight: height
                                memCacheWidth: 400
                                fit: CachedPicture.Contain
                                radius: 10 * Theme.ur
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: !infoPoster.visible
                                radius: 10 * Theme.ur
                                color: "#22FFFFFF"
                                Text {
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: "\ue02c"
                                    color: "#88FFFFFF"
                                    font.family: page.icons
                                    font.pixelSize: 80 * page.urpx
                                }
                            }
                        }
                    }

                    Flow {
                        width: parent.width
                        spacing: 12 * page.uw
                        Repeater {
                            model: page.pageState.tags
                            Rectangle {
                                id: tag
                                required property string modelData
                                width: tagText.implicitWidth + 28 * page.uw
                                height: tagText.implicitHeight + 12 * page.uh
                                radius: 8 * Theme.ur
                                color: "#26FFFFFF"
                                Text {
                                    id: tagText
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: tag.modelData
                                    color: "white"
                                    font.family: page.bodyFont
                                    font.pixelSize: 24 * page.urpx
                                }
                            }
                        }
                    }

                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: page.texts.hint || ""
                        color: "#CCFFFFFF"
                        wrapMode: Text.Wrap
                        font.family: page.uyghurFont
                        font.pixelSize: 26 * page.urpx
                    }

                    Row {
                        anchors.left: parent.left
                        spacing: 10 * page.uw
                        Text {
                            textFormat: Text.PlainText
                            text: "\ue5d8\ue5db"
                            color: "white"
                            font.family: page.icons
                            font.pixelSize: 30 * page.urpx
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: page.texts.switchLegend || ""
                            color: "#CCFFFFFF"
                            font.family: page.uyghurFont
                            font.pixelSize: 24 * page.urpx
                        }
                        Item { width: 24 * page.uw; height: 1 }
                        Text {
                            textFormat: Text.PlainText
                            text: "\ue5c4\ue5c8"
                            color: "white"
                            font.family: page.icons
                            font.pixelSize: 30 * page.urpx
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: page.texts.seekLegend || ""
                            color: "#CCFFFFFF"
                            font.family: page.uyghurFont
                            font.pixelSize: 24 * page.urpx
                        }
                    }

                    Item {
                        visible: page.pageState.hasScore
                        width: parent.width
                        height: scoreText.implicitHeight
                        Text {
                            id: scoreText
                            objectName: "scoreText"
                            // At the left edge in either direction.
                            x: 0
                            LayoutMirroring.enabled: false
                            textFormat: Text.PlainText
                            text: page.pageState.scoreText
                            color: page.accent
                            font.bold: true
                            font.pixelSize: 64 * page.urpx
                        }
                    }
                }
            }
        }

        // ---- 3: back, always drawn left to right in the top-left corner ---------------------
        CustomFocusWidget {
            objectName: "backButton"
            LayoutMirroring.enabled: false
            x: 30 * page.uw
            y: 30 * page.uh
            width: 72 * page.uw
            height: width
            borderRadius: width / 2
            borderWidth: 2
            focusBorderColor: page.accent
            unfocusedColors: SetColors { color: "#44000000" }
            focusedColors: SetColors { color: "#66000000" }
            onSelect: page.pageState.leave()

            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "\ue5c4"
                color: "white"
                font.family: page.icons
                font.pixelSize: 44 * page.urpx
            }
        }

        // ---- 4: the counter of the held episodes, top right ---------------------------------
        Text {
            objectName: "episodeCounter"
            LayoutMirroring.enabled: false
            visible: page.pageState.heldCount > 1
            x: page.sw - width - 40 * page.uw
            y: 36 * page.uh
            textFormat: Text.PlainText
            text: (page.pageState.currentIndex + 1) + " / " + page.pageState.heldCount
            color: "white"
            font.bold: true
            font.pixelSize: 36 * page.urpx
        }
    }

    // A control button: an icon on a transparent box with the accent focus border.
    component ControlButton: CustomFocusWidget {
        id: button
        property string glyph
        property real iconSize: 60 * page.urpx
        borderRadius: 40 * Theme.ur
        borderWidth: 2
        padding: 6 * page.uw
        focusBorderColor: page.accent
        unfocusedColors: SetColors { color: "transparent" }
        focusedColors: SetColors { color: "transparent" }

        Text {
            textFormat: Text.PlainText
            text: button.glyph
            color: "white"
            font.family: page.icons
            font.pixelSize: button.iconSize
        }
    }
}
