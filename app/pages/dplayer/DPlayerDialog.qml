pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The alternative player's dialogs: "speed", "hd" (quality) and "episodes" (a grid of 18
// columns), each a rounded box whose current choice takes the focus; and "vip" (the free time
// is used up: membership or leave). A choice closes the dialog first and then tells the player.
Item {
    id: root

    property DPlayerState playerState
    property string kind: "speed"
    // Set by the navigator: closes the dialog.
    property var dialog: null

    readonly property real uw: Theme.uw
    readonly property real uh: Theme.uh
    readonly property real urpx: Theme.urpx
    readonly property color accent: "#FF6E40"
    readonly property bool zh: Translator.locale === "zh"

    objectName: "dPlayerDialog_" + kind
    width: kind === "episodes" ? 0.8 * Theme.windowWidth
         : kind === "vip" ? 0.4 * Theme.windowWidth : 0.48 * Theme.windowWidth
    height: kind === "episodes" ? 0.6 * Theme.windowHeight
          : kind === "vip" ? 0.35 * Theme.windowHeight : 0.3 * Theme.windowHeight

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    function close() {
        if (root.dialog)
            root.dialog.close()
    }

    // A choice button of the speed and quality rows and of the episode grid.
    component Choice: CustomFocusWidget {
        id: choice
        property string label
        property bool current: false
        property bool bold: false
        // A square cell's side (0: the label's own size).
        property real side: 0
        borderRadius: 10 * root.uw
        unfocusedColors: SetColors { color: choice.current ? "#99FF6E40" : "#26FFFFFF" }
        focusedColors: SetColors { color: root.accent }
        focusBorderColor: "white"
        borderWidth: 2

        Item {
            implicitWidth: choice.side > 0 ? choice.side : labelText.implicitWidth
            implicitHeight: choice.side > 0 ? choice.side : labelText.implicitHeight
            Text {
                id: labelText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: choice.label
                color: "white"
                font.family: "UKIJEkran"
                font.bold: choice.bold
                font.pixelSize: 32 * root.urpx
            }
        }
    }

    // ---- speed and quality: one row of choices -----------------------------------------------
    Rectangle {
        visible: root.kind === "speed" || root.kind === "hd"
        anchors.fill: parent
        radius: 20 * root.uw
        color: "#E6151A22"

        Text {
            id: rowTitle
            objectName: "dPlayerDialogTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 30 * root.uh
            textFormat: Text.PlainText
            text: root.kind === "speed" ? "قويۇش سۈرئىتى" : "سۈزۈكلۈك"
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 40 * root.urpx
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: rowTitle.bottom
            anchors.topMargin: 50 * root.uh
            spacing: 30 * root.uw

            Repeater {
                model: !root.playerState ? []
                     : root.kind === "speed" ? root.playerState.speedChoices
                     : root.kind === "hd" ? root.playerState.qualityChoices : []

                Choice {
                    required property var modelData
                    required property int index
                    objectName: "dPlayerChoice_" + index
                    horizontalPadding: 30 * root.uw
                    verticalPadding: 14 * root.uh
                    label: modelData.label
                    current: modelData.current
                    autofocus: modelData.current
                    onSelect: {
                        const state = root.playerState
                        if (root.kind === "speed") {
                            state.chooseSpeed(modelData.value)
                            root.close()
                        } else {
                            const row = index
                            root.close()
                            state.chooseQuality(row)
                        }
                    }
                }
            }
        }
    }

    // ---- episodes: header and an 18-column grid -------------------------------------------------
    Rectangle {
        visible: root.kind === "episodes"
        anchors.fill: parent
        radius: 20 * root.uw
        color: "#E6151A22"

        Item {
            id: header
            x: 30 * root.uw
            y: 20 * root.uh
            width: parent.width - 60 * root.uw
            height: 70 * root.uh
            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "قىسىملىرى"
                color: "white"
                font.family: "UKIJEkran"
                font.pixelSize: 40 * root.urpx
            }
            Text {
                objectName: "dPlayerCollected"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.playerState ? root.playerState.collectedText : ""
                color: "#B3FFFFFF"
                font.family: "UKIJEkran"
                font.pixelSize: 30 * root.urpx
            }
        }

        GridView {
            id: grid
            objectName: "dPlayerEpisodeGrid"
            x: header.x
            anchors.top: header.bottom
            anchors.topMargin: 10 * root.uh
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20 * root.uh
            width: header.width
            clip: true
            reuseItems: true
            cellWidth: width / 18
            cellHeight: cellWidth
            model: root.kind === "episodes" && root.playerState ? root.playerState.episodeCount : 0
            currentIndex: root.playerState ? root.playerState.qisimIndex : 0
            Component.onCompleted: positionViewAtIndex(currentIndex, GridView.Contain)

            delegate: Item {
                id: cell
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Choice {
                    anchors.centerIn: parent
                    side: grid.cellWidth - 10 * root.uw
                    objectName: "dPlayerEpisode_" + cell.index
                    label: String(cell.index + 1)
                    bold: true
                    current: root.playerState && cell.index === root.playerState.qisimIndex
                    autofocus: current
                    onSelect: {
                        const state = root.playerState
                        const i = cell.index
                        root.close()
                        state.chooseEpisode(i)
                    }
                }
            }
        }
    }

    // ---- the membership dialog ----------------------------------------------------------------
    CustomDialogs {
        visible: root.kind === "vip"
        anchors.fill: parent
        title: root.zh ? "提醒" : "ئەسكەرتىش"
        content: root.zh ? "免费试看时间已到，请开通VIP继续观看"
                         : "ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ"

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30 * root.uw
            visible: root.kind === "vip"

            Repeater {
                model: root.kind === "vip" ? [{ choice: "vip", text: "ئالى ئەزا" }, { choice: "back", text: "قايتىش" }] : []

                CustomFocusWidget {
                    id: vipButton
                    required property var modelData
                    required property int index
                    objectName: "dPlayerVip_" + modelData.choice
                    autofocus: index === 0
                    horizontalPadding: 40 * root.uw
                    verticalPadding: 12 * root.uh
                    borderRadius: 8 * root.uw
                    unfocusedColors: SetColors { color: "#D7D7D7" }
                    focusedColors: SetColors { color: "#3809AE" }
                    focusBorderColor: "#CFAFF3"
                    borderWidth: 2
                    onSelect: {
                        const state = root.playerState
                        const choice = modelData.choice
                        root.close()
                        state.vipChosen(choice)
                    }

                    Text {
                        textFormat: Text.PlainText
                        text: vipButton.modelData.text
                        color: "#F68C02"
                        font.family: "UKIJEkran"
                        font.pixelSize: 36 * root.urpx
                    }
                }
            }
        }
    }
}
