pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The main player's setting dialogs in one frame: "speed", "episodes", "player", "quality" and
// "fit". A full-screen barrier (a tap on it closes the dialog) holds a centred, blurred-looking
// box with a header and the entries; choosing an entry tells the player, which closes the dialog.
Item {
    id: root

    property RuvikPlayState playerState
    property string kind: "speed"
    property DialogHandle dialog: null

    readonly property var texts: playerState ? playerState.texts : ({})
    readonly property bool episodes: kind === "episodes"
    readonly property int count: playerState ? playerState.episodeCount : 0
    // The shown page of the episode grid.
    property int page: playerState ? playerState.episodePageOf(Controller.qisimIndex) : 0

    objectName: "ruvikSetting_" + kind
    width: Theme.windowWidth
    height: Theme.windowHeight

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: "settingBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.38)
        MouseArea {
            anchors.fill: parent
            onClicked: if (root.dialog) root.dialog.close()
        }
    }

    Rectangle {
        id: box
        objectName: "settingBox"
        anchors.centerIn: parent
        width: (root.episodes ? 0.8 : 0.48) * root.width
        height: (root.episodes ? 0.6 : 0.2) * root.height
        radius: 20 * Theme.ur
        // Dark enough that the picture's own text does not show through the entries.
        color: Qt.rgba(0, 0, 0, 0.8)
        border.color: "#33FFFFFF"
        border.width: 1
        // A tap on the box stays in it.
        MouseArea { anchors.fill: parent }

        Column {
            anchors.fill: parent
            anchors.margins: 24 * Theme.uw
            spacing: 20 * Theme.uh

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 30 * Theme.uw
                Text {
                    objectName: "settingHeader"
                    textFormat: Text.PlainText
                    text: root.kind === "speed" ? root.texts.speedHeader || ""
                        : root.kind === "episodes" ? root.texts.episodesHeader || ""
                        : root.kind === "player" ? root.texts.playerHeader || ""
                        : root.kind === "quality" ? root.texts.qualityHeader || ""
                        : root.texts.fitHeader || ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 40 * Theme.urpx
                    font.bold: true
                }
                Text {
                    objectName: "episodeSummary"
                    visible: root.episodes
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.episodes && root.playerState ? root.playerState.episodeHeader() : ""
                    color: "#B3FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 30 * Theme.urpx
                }
            }

            // ---- entries of the small dialogs ----------------------------------------------
            Row {
                objectName: "settingEntries"
                visible: !root.episodes
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24 * Theme.uw
                // The speed row reads right to left, the slowest at the right, in both
                // languages; the other rows read as the interface does, so that in Uyghur every
                // row starts at the right.
                layoutDirection: root.kind === "speed" || Translator.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                LayoutMirroring.enabled: false

                Repeater {
                    model: !root.playerState || root.episodes ? []
                         : root.kind === "speed" ? root.playerState.speedEntries()
                         : root.kind === "player" ? root.playerState.playerEntries()
                         : root.kind === "quality" ? root.playerState.qualityEntries()
                         : root.playerState.fitEntries()

                    CustomFocusWidget {
                        id: entry
                        required property var modelData
                        required property int index
                        readonly property bool marked: modelData.marked === true
                        objectName: "settingEntry_" + index
                        autofocus: modelData.marked === true || modelData.focused === true
                        horizontalPadding: 36 * Theme.uw
                        verticalPadding: 14 * Theme.uh
                        borderRadius: 12 * Theme.ur
                        scaleOnFocus: marked
                        focusScale: 1.2
                        unfocusedColors: SetColors { color: entry.marked ? "#66FFFFFF" : "#26FFFFFF" }
                        focusedColors: SetColors { color: entry.marked ? "#FF8A65" : "#FF6E40" }
                        onSelect: {
                            const state = root.playerState
                            if (root.kind === "speed")
                                state.chooseSpeed(modelData.rate)
                            else if (root.kind === "player")
                                state.choosePlayer(modelData.key)
                            else if (root.kind === "quality")
                                state.chooseQuality(index)
                            else
                                state.chooseFit(index)
                        }

                        Text {
                            textFormat: Text.PlainText
                            text: entry.modelData.label || ""
                            color: entry.focused ? "white" : "#B3FFFFFF"
                            font.family: Theme.fontFamily
                            font.pixelSize: 34 * Theme.urpx
                        }
                    }
                }
            }

            // ---- episode range tabs ---------------------------------------------------------
            ListView {
                id: tabs
                objectName: "episodeTabs"
                visible: root.episodes && count > 0
                width: parent.width
                height: visible ? 64 * Theme.uh : 0
                orientation: ListView.Horizontal
                spacing: 16 * Theme.uw
                model: root.episodes && root.playerState ? root.playerState.episodeTabs() : []

                delegate: CustomFocusWidget {
                    id: tab
                    required property string modelData
                    required property int index
                    objectName: "episodeTab_" + index
                    horizontalPadding: 24 * Theme.uw
                    verticalPadding: 8 * Theme.uh
                    borderRadius: 10 * Theme.ur
                    unfocusedColors: SetColors { color: tab.index === root.page ? "#FF8C00" : "#1AFFFFFF" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    onSelect: root.page = tab.index

                    Text {
                        textFormat: Text.PlainText
                        text: tab.modelData
                        color: tab.focused || tab.index === root.page ? "white" : "#80FFFFFF"
                        font.family: Theme.fontFamily
                        font.pixelSize: 28 * Theme.urpx
                    }
                }
            }

            // ---- the episode grid: 10 columns of the shown page -----------------------------
            GridView {
                id: grid
                objectName: "episodeGrid"
                visible: root.episodes
                width: parent.width
                height: visible ? box.height - y - 24 * Theme.uh : 0
                readonly property int columns: 10
                readonly property real gap: 10
                cellWidth: width / columns
                cellHeight: (cellWidth - gap) / 2.5 + gap
                clip: true
                reuseItems: true
                readonly property int first: root.page * 40
                model: !root.episodes ? 0 : root.count <= 40 ? root.count : Math.max(0, Math.min(first + 40, root.count) - first)

                delegate: Item {
                    id: cell
                    required property int index
                    readonly property int episode: (root.count <= 40 ? 0 : grid.first) + index
                    readonly property bool current: episode === Controller.qisimIndex
                    width: grid.cellWidth
                    height: grid.cellHeight

                    CustomFocusWidget {
                        id: tile
                        objectName: "episodeTile_" + cell.episode
                        boxWidth: grid.cellWidth - grid.gap
                        boxHeight: grid.cellHeight - grid.gap
                        autofocus: cell.current
                        borderRadius: 10 * Theme.ur
                        unfocusedColors: SetColors { color: cell.current ? "#FF8C00" : "#26FFFFFF" }
                        focusedColors: SetColors { color: "#FF6E40" }
                        onSelect: root.playerState.chooseEpisode(cell.episode)

                        Row {
                            anchors.centerIn: parent
                            layoutDirection: Qt.RightToLeft
                            LayoutMirroring.enabled: false
                            spacing: 4
                            Text {
                                textFormat: Text.PlainText
                                text: String(cell.episode + 1)
                                font.bold: true
                                color: tile.focused || cell.current ? "white" : "#B3FFFFFF"
                                font.family: Theme.fontFamily
                                font.pixelSize: 30 * Theme.urpx
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: "-" + (root.texts.episodeWord || "")
                                color: tile.focused || cell.current ? "white" : "#B3FFFFFF"
                                font.family: Theme.fontFamily
                                font.pixelSize: 26 * Theme.urpx
                            }
                        }
                    }
                }
            }
        }
    }
}
