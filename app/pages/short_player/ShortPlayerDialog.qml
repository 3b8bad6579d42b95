pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The short-drama player's dialogs: "vip" (a paid episode for a non-member: membership or
// leave) and "broken" (the episode's address does not play: leave). The barrier is clear and a
// tap on it does nothing by itself, but the shell closes on a tap beside its box, and Back closes
// it like any dialog; the screen then stays as it was. The buttons close the dialog first and
// then tell the player what was chosen.
Item {
    id: root

    property ShortPlayerState playerState
    property string kind: "broken"
    // Set by the navigator: the handle that closes this dialog.
    property DialogHandle dialog: null

    readonly property var texts: playerState ? playerState.texts : ({})
    readonly property bool vip: kind === "vip"

    objectName: "shortPlayerDialog_" + kind
    width: Theme.windowWidth
    height: Theme.windowHeight

    function choose(choice) {
        const state = root.playerState
        const kind = root.kind
        if (root.dialog)
            root.dialog.close(choice)
        if (state)
            state.dialogChosen(kind, choice)
    }

    // A tap beside the box closes the shell.
    MouseArea {
        objectName: "outside"
        anchors.fill: parent
        onClicked: if (root.dialog) root.dialog.close("outside")
    }

    CustomDialogs {
        objectName: "dialogShell"
        anchors.centerIn: parent
        width: 0.4 * Theme.windowWidth
        height: (root.vip ? 0.35 : 0.3) * Theme.windowHeight
        title: root.texts.remind || ""
        content: root.vip ? root.texts.vipMessage : root.texts.brokenMessage

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30 * Theme.uw

            Repeater {
                model: root.vip ? [{ choice: "vip", text: root.texts.vipButton }, { choice: "back", text: root.texts.back }]
                                : [{ choice: "back", text: root.texts.back }]

                CustomFocusWidget {
                    id: button
                    required property var modelData
                    required property int index
                    objectName: "dialogButton_" + modelData.choice
                    autofocus: index === 0
                    horizontalPadding: 40 * Theme.uw
                    verticalPadding: 12 * Theme.uh
                    borderRadius: 40 * Theme.ur
                    unfocusedColors: SetColors { color: "#D7D7D7" }
                    focusedColors: SetColors { color: "#3809AE" }
                    focusBorderColor: "#CFAFF3"
                    borderWidth: 2
                    onSelect: root.choose(modelData.choice)

                    Text {
                        textFormat: Text.PlainText
                        text: button.modelData.text || ""
                        color: "#F68C02"
                        font.family: Theme.fontFamily
                        font.pixelSize: 36 * Theme.urpx
                    }
                }
            }
        }
    }
}
