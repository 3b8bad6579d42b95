pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The desktop short-drama player: the poster blurred behind everything, the episode panel, the
// portrait video box with its control layer and progress bar, and the title's information, in
// reading order; Back at the top left and the episode counter at the top right over them.
// WindowsShortPlayerState decides everything; this file lays it out.
Rectangle {
    id: page

    required property WindowsShortPlayerState pageState
    required property var routeArguments

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real ur: Theme.ur
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    readonly property string icons: "Material Icons"
    readonly property var texts: pageState.texts
    readonly property string textFamily: pageState.zh ? "Microsoft" : "UKIJEkran"

    objectName: "windowsShortPlayerPage"
    width: Theme.windowWidth
    height: Theme.windowHeight
    color: "black"
    focus: true

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    // The root region: every key the focused control leaves goes here (also while loading, so
    // Back and Escape leave then too).
    Keys.onPressed: (event) => { event.accepted = page.pageState.handleKey(event.key, event.isAutoRepeat) }
    Component.onCompleted: {
        pageState.keyFocus.item = page
        pageState.keyFocus.requestFocus()
    }

    // A round icon button of the control layer.
    component IconButton: CustomFocusWidget {
        id: iconButton
        property string glyph
        property real iconSize: 80 * page.urpx
        borderRadius: 50 * page.ur
        borderWidth: 3 * page.urpx
        focusBorderColor: page.accent
        padding: 6 * page.uw

        Text {
            textFormat: Text.PlainText
            text: iconButton.glyph
            color: "white"
            font.family: page.icons
            font.pixelSize: iconButton.iconSize
        }
    }

    Loading {
        objectName: "shortPlayerLoading"
        anchors.centerIn: parent
        size: 200 * page.uw
        color: page.accent
        visible: !page.pageState.loaded
    }

    Item {
        id: screen
        objectName: "shortPlayerScreen"
        anchors.fill: parent
        visible: page.pageState.loaded

        // ---- background: the poster blurred, under black at 60 % --------------------------
        PageBackground {
            anchors.fill: parent
            address: page.pageState.posterUrl
            blurSigma: 40
        }
        Rectangle {
            anchors.fill: parent
            color: "#99000000"
        }

        // ---- the main row, in reading order -----------------------------------------------
        Row {
            id: mainRow
            anchors.fill: parent

            // The episode panel.
            Item {
                id: episodePanel
                objectName: "episodePanel"
                width: 0.3 * page.width
                height: page.height

                Column {
                    visible: page.pageState.shownCount > 1
                    anchors.top: parent.top
                    anchors.topMargin: 0.08 * page.height
                    anchors.right: parent.right
                    anchors.rightMargin: 20 * page.uw
                    width: parent.width - 80 * page.uw
                    spacing: 12 * page.uh

                    Text {
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: page.texts.episodes
                        color: "white"
                        font.bold: true
                        font.family: page.textFamily
                        font.pixelSize: 38 * page.urpx
                    }

                    GridView {
                        id: grid
                        objectName: "episodeGrid"
                        readonly property int rows: Math.ceil(count / 5)
                        width: parent.width
                        cellWidth: width / 5
                        cellHeight: (cellWidth - 12 * page.uw) / 1.5 + 12 * page.uh
                        height: page.pageState.expanded
                                ? Math.min(rows * cellHeight, page.height * 0.92 - grid.y - 160 * page.uh)
                                : rows * cellHeight
                        interactive: page.pageState.expanded
                        clip: true
                        reuseItems: true
                        model: page.pageState.episodes

                        delegate: Item {
                            id: cell
                            required property int index
                            required property int number
                            required property bool current
                            required property bool locked
                            width: grid.cellWidth
                            height: grid.cellHeight

                            CustomFocusWidget {
                                objectName: "episodeCell_" + cell.index
                                anchors.fill: parent
                                anchors.rightMargin: 12 * page.uw
                                anchors.bottomMargin: 12 * page.uh
                                focusNode: cell.index === 0 ? page.pageState.firstEpisodeFocus : null
                                borderRadius: 10 * page.ur
                                borderWidth: 3 * page.urpx
                                focusBorderColor: page.accent
                                unfocusedColors: SetColors { color: cell.current ? page.accent : "#1AFFFFFF" }
                                focusedColors: SetColors { color: cell.current ? page.accent : "#1AFFFFFF" }
                                onSelect: page.pageState.chooseEpisode(cell.index)

                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4 * page.uw
                                    Text {
                                        textFormat: Text.PlainText
                                        text: cell.number.toString()
                                        color: "white"
                                        font.bold: cell.current
                                        font.pixelSize: 30 * page.urpx
                                    }
                                    Text {
                                        objectName: "lockMark"
                                        visible: cell.locked
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "\ue897"
                                        color: page.accent
                                        font.family: page.icons
                                        font.pixelSize: 22 * page.urpx
                                    }
                                }
                            }
                        }
                    }

                    CustomFocusWidget {
                        id: expandButton
                        objectName: "expandButton"
                        width: parent.width - 12 * page.uw
                        borderRadius: 12 * page.ur
                        focusBorderColor: page.accent
                        borderWidth: 3 * page.urpx
                        verticalPadding: 8 * page.uh
                        unfocusedColors: SetColors { color: "#1AFFFFFF" }
                        focusedColors: SetColors { color: "#1AFFFFFF" }
                        onSelect: page.pageState.toggleExpanded()

                        Column {
                            width: expandButton.width
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: page.pageState.expanded ? page.texts.collapse : page.texts.expand
                                color: "white"
                                font.family: "UKIJEkran"
                                font.pixelSize: 28 * page.urpx
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: page.pageState.expanded ? "\ue316" : "\ue313"
                                color: "#B3FFFFFF"
                                font.family: page.icons
                                font.pixelSize: 40 * page.urpx
                            }
                        }
                    }
                }
            }

            // The video column with the 9:16 box in its middle.
            Item {
                id: videoColumn
                width: 0.35 * page.width
                height: page.height

                Rectangle {
                    id: videoBox
                    objectName: "videoBox"
                    readonly property real fullHeight: 0.92 * page.height
                    width: Math.min(fullHeight * 9 / 16, videoColumn.width)
                    height: width * 16 / 9
                    anchors.centerIn: parent
                    radius: 25 * page.ur
                    color: "black"
                    clip: true

                    VideoView {
                        id: shortSurface
                        objectName: "videoSurface"
                        anchors.fill: parent
                        fit: "contain"
                        engine: page.pageState.engine
                        visible: page.pageState.started
                    }
                    // Until the episode opening now shows its first picture.
                    Loading {
                        objectName: "playerSpinner"
                        anchors.centerIn: parent
                        size: 80 * page.uw
                        color: "white"
                        visible: !page.pageState.started || !shortSurface.hasFrame
                    }

                    // Taps toggle the controls; a quick vertical swipe changes the episode.
                    MouseArea {
                        objectName: "tapLayer"
                        property real lastY: 0
                        property real lastTime: 0
                        property real speed: 0
                        property real startY: 0
                        anchors.fill: parent
                        onPressed: (mouse) => { startY = lastY = mouse.y; lastTime = Date.now(); speed = 0 }
                        onPositionChanged: (mouse) => {
                            const now = Date.now()
                            if (now > lastTime) speed = (mouse.y - lastY) * 1000 / (now - lastTime)
                            lastY = mouse.y
                            lastTime = now
                        }
                        onReleased: (mouse) => {
                            if (Math.abs(mouse.y - startY) < 20 * page.uh) page.pageState.toggleControls()
                            else page.pageState.swipeEnded(speed)
                        }
                    }

                    // The control layer: while shown it takes every pointer press over the box.
                    Rectangle {
                        objectName: "controlLayer"
                        anchors.fill: parent
                        color: "#33000000"
                        opacity: page.pageState.showControls ? 1 : 0
                        visible: opacity > 0
                        enabled: page.pageState.showControls
                        Behavior on opacity { NumberAnimation { duration: 300 } }

                        MouseArea { anchors.fill: parent }

                        Column {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 20 * page.uh
                            spacing: 30 * page.uh

                            // Previous at the left and next at the right in both languages, as
                            // their icons point; the arrows move the way they show.
                            Row {
                                objectName: "playbackButtons"
                                LayoutMirroring.enabled: false
                                LayoutMirroring.childrenInherit: true
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 60 * page.uw

                                IconButton {
                                    objectName: "prevButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    focusNode: page.pageState.prevFocus
                                    glyph: "\ue045"
                                    onSelect: page.pageState.playPrev()
                                    onRightKey: page.pageState.playPauseFocus.requestFocus()
                                }
                                IconButton {
                                    objectName: "playPauseButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    focusNode: page.pageState.playPauseFocus
                                    glyph: page.pageState.playing ? "\ue034" : "\ue037"
                                    iconSize: 100 * page.urpx
                                    onSelect: page.pageState.togglePlay()
                                    onLeftKey: page.pageState.prevFocus.requestFocus()
                                    onRightKey: page.pageState.nextFocus.requestFocus()
                                }
                                IconButton {
                                    objectName: "nextButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    focusNode: page.pageState.nextFocus
                                    glyph: "\ue044"
                                    onSelect: page.pageState.playNext()
                                    onLeftKey: page.pageState.playPauseFocus.requestFocus()
                                }
                            }

                            // The progress bar runs left to right in both languages.
                            Column {
                                LayoutMirroring.enabled: false
                                LayoutMirroring.childrenInherit: true
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.leftMargin: 30 * page.uw
                                anchors.rightMargin: 30 * page.uw
                                spacing: 10 * page.uh

                                Rectangle {
                                    objectName: "progressTrack"
                                    width: parent.width
                                    height: 6 * page.uh
                                    radius: 5 * page.ur
                                    color: "#3DFFFFFF"
                                    Rectangle {
                                        objectName: "progressFill"
                                        width: parent.width * page.pageState.progress
                                        height: parent.height
                                        radius: parent.radius
                                        color: page.accent
                                    }
                                }
                                Item {
                                    width: parent.width
                                    height: positionLabel.height
                                    Text {
                                        id: positionLabel
                                        objectName: "positionText"
                                        anchors.left: parent.left
                                        textFormat: Text.PlainText
                                        text: page.pageState.positionText
                                        color: "#B3FFFFFF"
                                        font.pixelSize: 24 * page.urpx
                                    }
                                    Text {
                                        objectName: "durationText"
                                        anchors.right: parent.right
                                        textFormat: Text.PlainText
                                        text: page.pageState.durationText
                                        color: "#B3FFFFFF"
                                        font.pixelSize: 24 * page.urpx
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                width: 20 * page.uw
                height: 1
            }

            // The information panel.
            Column {
                id: infoPanel
                objectName: "infoPanel"
                width: page.width - episodePanel.width - videoColumn.width - 20 * page.uw - 60 * page.uw
                topPadding: 0.06 * page.height
                spacing: 0

                Text {
                    objectName: "titleText"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: page.pageState.titleText
                    color: "white"
                    font.bold: true
                    font.family: page.textFamily
                    font.pixelSize: 36 * page.urpx
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Item { width: 1; height: 5 * page.uh }
                Item {
                    anchors.left: parent.left
                    width: poster.status === CachedPicture.Error ? 180 * page.uw : poster.width
                    height: poster.status === CachedPicture.Error ? 160 * page.uh : poster.height
                    CachedImage {
                        id: poster
                        objectName: "poster"
                        address: page.pageState.posterUrl
                        imageWidth: 300 * page.uw
                        imageHeight: 280 * page.uh
                        memCacheWidth: 400
                        radius: 15 * page.ur
                        visible: status !== CachedPicture.Error
                    }
                    // A poster that cannot be loaded: the grey film box.
                    Rectangle {
                        objectName: "posterFallback"
                        anchors.fill: parent
                        visible: poster.status === CachedPicture.Error
                        radius: 15 * page.ur
                        color: "#1AFFFFFF"
                        Text {
                            anchors.centerIn: parent
                            text: "\ue02c"
                            color: "white"
                            font.family: page.icons
                            font.pixelSize: 60 * page.urpx
                        }
                    }
                }
                Item { width: 1; height: 15 * page.uh }
                Flow {
                    objectName: "tags"
                    width: parent.width
                    spacing: 10 * page.uw
                    Repeater {
                        model: page.pageState.tags
                        Rectangle {
                            id: tag
                            required property string modelData
                            width: tagText.width + 30 * page.uw
                            height: tagText.height + 10 * page.uh
                            radius: 10 * page.ur
                            color: "#26FFFFFF"
                            Text {
                                id: tagText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: tag.modelData
                                color: "#B3FFFFFF"
                                font.family: page.textFamily
                                font.pixelSize: 28 * page.urpx
                            }
                        }
                    }
                }
                Item { width: 1; height: 20 * page.uh }
                Text {
                    objectName: "keyHint"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: page.texts.hint
                    color: "#8AFFFFFF"
                    wrapMode: Text.Wrap
                    font.family: "UKIJEkran"
                    font.pixelSize: 32 * page.urpx
                    horizontalAlignment: Text.AlignLeft
                }
                Item { width: 1; height: 8 * page.uh }
                Row {
                    objectName: "keyLegend"
                    anchors.left: parent.left
                    spacing: 6 * page.uw
                    Text { text: "\ue316\ue313"; color: "#8AFFFFFF"; font.family: page.icons; font.pixelSize: 40 * page.urpx }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: page.texts.switchEpisodes
                        color: "#8AFFFFFF"
                        font.family: "UKIJEkran"
                        font.pixelSize: 26 * page.urpx
                    }
                    Item { width: 14 * page.uw; height: 1 }
                    Text { text: "\ue314\ue315"; color: "#8AFFFFFF"; font.family: page.icons; font.pixelSize: 40 * page.urpx }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: page.texts.seek
                        color: "#8AFFFFFF"
                        font.family: "UKIJEkran"
                        font.pixelSize: 26 * page.urpx
                    }
                }
                Item { width: 1; height: 15 * page.uh }
                // The score keeps to the panel's left side in both languages.
                Item {
                    width: parent.width
                    height: scoreText.height
                    visible: page.pageState.score !== ""
                    Text {
                        id: scoreText
                        objectName: "score"
                        LayoutMirroring.enabled: false
                        anchors.left: parent.left
                        textFormat: Text.PlainText
                        text: page.pageState.score
                        color: page.accent
                        font.bold: true
                        font.pixelSize: 50 * page.urpx
                    }
                }
            }
        }

        // ---- Back, top left; the counter, top right ---------------------------------------
        CustomFocusWidget {
            objectName: "backButton"
            LayoutMirroring.enabled: false
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: 40 * page.uw
            anchors.topMargin: 40 * page.uh
            focusNode: page.pageState.backFocus
            borderRadius: 50 * page.ur
            borderWidth: 3 * page.urpx
            focusBorderColor: page.accent
            padding: 10 * page.uw
            unfocusedColors: SetColors { color: "#1AFFFFFF" }
            focusedColors: SetColors { color: "#1AFFFFFF" }
            onSelect: page.pageState.goBack()
            Text {
                text: "\ue5c4"
                color: "white"
                font.family: page.icons
                font.pixelSize: 50 * page.urpx
            }
        }
        Rectangle {
            objectName: "episodeCounter"
            LayoutMirroring.enabled: false
            visible: page.pageState.shownCount > 1
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: 40 * page.uw
            anchors.topMargin: 40 * page.uh
            width: counterText.width + 30 * page.uw
            height: counterText.height + 12 * page.uh
            radius: 10 * page.ur
            color: "#80000000"
            Text {
                id: counterText
                objectName: "counterText"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: (page.pageState.currentIndex + 1) + " / " + page.pageState.shownCount
                color: "white"
                font.pixelSize: 28 * page.urpx
            }
        }
    }
}
