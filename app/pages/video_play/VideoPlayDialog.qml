// The panels are the components of one Loader, which Qt 6.4 refuses to instantiate under
// "pragma ComponentBehavior: Bound"; their delegates read ids of this file.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The second player's dialogs, by kind: "speed", "quality", "aspect" and "player" (a panel of
// choices in a row), "episodes" (tabs of 40 and a grid of ten columns), "vip" (the free time is
// used up: membership or leave) and "broken" (the episode cannot be played: leave). A choice
// closes the dialog with {"choice": value}; Back or a tap beside it closes it with nothing, and
// the player acts on either (VideoPlayState::dialogChosen / dialogDismissed).
Item {
    id: root

    property VideoPlayState playerState
    property string kind: "speed"
    property string description
    // Set by the navigator: the handle that closes the dialog.
    property DialogHandle dialog: null
    readonly property color barrierColor: kind === "vip" || kind === "broken" ? "transparent" : "#61000000"
    readonly property var texts: playerState ? playerState.texts : ({})
    readonly property bool panelKind: kind === "speed" || kind === "quality" || kind === "aspect" || kind === "player"
    readonly property color accent: "#FF6E40"

    function choose(value) {
        if (root.dialog)
            root.dialog.close({ choice: value })
    }

    objectName: "videoPlayDialog_" + kind
    width: (kind === "episodes" ? 0.8 : kind === "vip" ? 0.4 : kind === "broken" ? 0.3 : 0.48) * Theme.windowWidth
    height: (kind === "episodes" ? 0.6 : kind === "vip" ? 0.35 : kind === "broken" ? 0.33 : 0.2) * Theme.windowHeight

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: root.kind === "episodes" ? episodesPanel
                       : root.kind === "vip" || root.kind === "broken" ? reminder
                       : choicesPanel
    }

    // ---- speed, quality, picture mode, player choice ----------------------------------------
    Component {
        id: choicesPanel
        Item {
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
            Rectangle {
                anchors.fill: parent
                radius: 20 * Theme.ur
                // The player choice is a plain dark panel; the others stand for a blur of the picture.
                color: root.kind === "player" ? "#F0161616" : Qt.rgba(0, 0, 0, 0.72)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 30 * Theme.uh

                Text {
                    objectName: "dialogTitle"
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.kind === "speed" ? root.texts.speedTitle || ""
                        : root.kind === "quality" ? root.texts.quality || ""
                        : root.kind === "aspect" ? root.texts.aspect || ""
                        : root.texts.playerTitle || ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 40 * Theme.urpx
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 30 * Theme.uw
                    // The speeds run right to left, the slowest at the right, in both
                    // languages; the other rows read as the interface does.
                    layoutDirection: root.kind === "speed" || Translator.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                    LayoutMirroring.enabled: false

                    Repeater {
                        model: root.kind === "player"
                               ? [{ label: root.texts.firstPlayer, first: true, value: 1 },
                                  { label: root.texts.secondPlayer, first: false, value: 2 }]
                               : root.playerState ? root.playerState.dialogRows(root.kind) : []

                        CustomFocusWidget {
                            id: choice
                            required property var modelData
                            required property int index
                            readonly property bool marked: root.kind === "speed" ? modelData.marked === true
                                                          : modelData.first === true
                            objectName: "choice_" + index
                            autofocus: marked || modelData.focused === true
                            scaleOnFocus: root.kind === "speed" && marked
                            focusScale: 1.2
                            borderRadius: 10 * Theme.ur
                            horizontalPadding: 30 * Theme.uw
                            verticalPadding: 12 * Theme.uh
                            borderWidth: root.kind === "player" ? 3 : 0
                            // The focused choice is told from the current player's (orange too) by
                            // a white outline; the current one rests in a dimmer orange.
                            focusBorderColor: root.kind === "player" ? "white" : "transparent"
                            unfocusedColors: SetColors {
                                color: root.kind === "player" ? (choice.index === 1 ? "#80FF6E40" : "#CC222222")
                                     : root.kind === "speed" && choice.marked ? "#59FFFFFF" : "#26FFFFFF"
                            }
                            focusedColors: SetColors {
                                color: root.kind === "player" ? root.accent : "#80FFFFFF"
                            }
                            onSelect: root.choose(root.kind === "speed" ? modelData.value
                                                : root.kind === "player" ? modelData.value : index)

                            Text {
                                textFormat: Text.PlainText
                                text: choice.modelData.label || ""
                                color: choice.focused ? "white" : "#B3FFFFFF"
                                font.family: Theme.fontFamily
                                font.pixelSize: 32 * Theme.urpx
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- episodes -------------------------------------------------------------------------
    Component {
        id: episodesPanel
        Item {
            id: episodes
            property int episodePage: root.playerState ? root.playerState.episodeStartPage() : 0
            readonly property var tabs: root.playerState ? root.playerState.dialogRows("tabs") : []

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
            Rectangle {
                anchors.fill: parent
                radius: 20 * Theme.ur
                color: Qt.rgba(0, 0, 0, 0.75)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
            Item {
                id: header
                x: 30 * Theme.uw
                y: 24 * Theme.uh
                width: parent.width - 60 * Theme.uw
                height: 60 * Theme.uh
                Text {
                    objectName: "episodesTitle"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.texts.episodesTitle || ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 38 * Theme.urpx
                }
                Text {
                    objectName: "episodesCount"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.playerState ? root.playerState.episodeCountLine() : ""
                    color: "#B3FFFFFF"
                    font.family: Theme.fontFamily
                    font.pixelSize: 28 * Theme.urpx
                }
            }
            ListView {
                id: tabRow
                objectName: "episodeTabs"
                visible: episodes.tabs.length > 0
                anchors.top: header.bottom
                anchors.topMargin: 10 * Theme.uh
                x: 30 * Theme.uw
                width: parent.width - 60 * Theme.uw
                height: visible ? 64 * Theme.uh : 0
                orientation: ListView.Horizontal
                spacing: 16 * Theme.uw
                clip: true
                model: episodes.tabs
                delegate: CustomFocusWidget {
                    id: tab
                    required property var modelData
                    objectName: "tab_" + modelData.page
                    borderRadius: 8 * Theme.ur
                    horizontalPadding: 20 * Theme.uw
                    verticalPadding: 8 * Theme.uh
                    unfocusedColors: SetColors { color: tab.modelData.page === episodes.episodePage ? root.accent : "#26FFFFFF" }
                    focusedColors: SetColors { color: tab.modelData.page === episodes.episodePage ? root.accent : "#66FFFFFF" }
                    focusBorderColor: "white"
                    borderWidth: 2
                    onSelect: episodes.episodePage = modelData.page
                    Text {
                        textFormat: Text.PlainText
                        text: tab.modelData.label
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 28 * Theme.urpx
                    }
                }
            }
            GridView {
                id: grid
                objectName: "episodeGrid"
                anchors.top: tabRow.visible ? tabRow.bottom : header.bottom
                anchors.topMargin: 20 * Theme.uh
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24 * Theme.uh
                x: 30 * Theme.uw
                width: parent.width - 60 * Theme.uw
                cellWidth: width / 10
                cellHeight: cellWidth / 2.5
                clip: true
                reuseItems: true
                model: root.playerState ? root.playerState.dialogRows("episodes", episodes.episodePage) : []
                delegate: Item {
                    id: cell
                    required property var modelData
                    width: grid.cellWidth
                    height: grid.cellHeight
                    CustomFocusWidget {
                        id: tile
                        objectName: "episode_" + cell.modelData.index
                        anchors.fill: parent
                        anchors.margins: 5 * Theme.uw
                        autofocus: cell.modelData.current === true
                        borderRadius: 8 * Theme.ur
                        unfocusedColors: SetColors { color: cell.modelData.current ? root.accent : "#26FFFFFF" }
                        focusedColors: SetColors { color: cell.modelData.current ? root.accent : "#66FFFFFF" }
                        focusBorderColor: "white"
                        borderWidth: 2
                        onSelect: {
                            if (root.playerState && root.playerState.episodeSelected(cell.modelData.index))
                                root.choose(cell.modelData.index)
                        }
                        Row {
                            anchors.centerIn: parent
                            layoutDirection: Qt.RightToLeft
                            LayoutMirroring.enabled: false
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                text: cell.modelData.number
                                color: "white"
                                font.bold: true
                                fontSizeMode: Text.Fit
                                font.pixelSize: 28 * Theme.urpx
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: "-قىسىم"
                                color: "white"
                                font.family: "UKIJEkran"
                                font.pixelSize: 26 * Theme.urpx
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- the gate's and the bad address's reminders --------------------------------------
    Component {
        id: reminder
        CustomDialogs {
            id: shell
            anchors.fill: parent
            title: root.texts.remind || ""
            content: root.kind === "vip" ? root.texts.vipMessage
                     : "فىلىم ئادرىسىدا مەسىلە بار ياكى فورماتى توغرا ئەمەس\n" + root.description

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 30 * Theme.uw
                Repeater {
                    model: root.kind === "vip"
                           ? [{ choice: "vip", text: root.texts.vipButton }, { choice: "back", text: root.texts.back }]
                           : [{ choice: "back", text: root.texts.brokenButton }]
                    CustomFocusWidget {
                        id: button
                        required property var modelData
                        required property int index
                        objectName: "dialogButton_" + modelData.choice
                        autofocus: index === 0
                        horizontalPadding: 40 * Theme.uw
                        verticalPadding: 12 * Theme.uh
                        borderRadius: 8 * Theme.ur
                        unfocusedColors: SetColors { color: "#33FFFFFF" }
                        focusedColors: SetColors { color: root.accent }
                        onSelect: root.choose(modelData.choice)
                        Text {
                            textFormat: Text.PlainText
                            text: button.modelData.text || ""
                            color: "white"
                            font.family: Theme.fontFamily
                            font.pixelSize: 34 * Theme.urpx
                        }
                    }
                }
            }
        }
    }
}
