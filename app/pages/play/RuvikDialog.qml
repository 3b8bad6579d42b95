pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The main player's reminders: "end" (the last episode ended), "broken" (the address does not
// play; with the failure's own words), "error" (the engine failed: no button) and "vip" (the
// free time is used up: membership or leave; a tap beside it does not close it). The buttons
// close the dialog first and then tell the player what was chosen.
CustomDialogs {
    id: root

    property RuvikPlayState playerState
    property string kind: "end"
    property string description

    readonly property var texts: playerState ? playerState.texts : ({})
    readonly property bool vip: kind === "vip"

    objectName: "ruvikDialog_" + kind
    width: (vip ? 0.4 : 0.3) * Theme.windowWidth
    height: (vip ? 0.35 : kind === "error" ? 0.26 : 0.33) * Theme.windowHeight
    title: texts.remind || ""
    content: kind === "end" ? texts.endMessage
           : kind === "error" ? texts.errorMessage
           : kind === "vip" ? texts.vipMessage
           : (texts.brokenMessage || "") + "\n" + description

    function choose(choice) {
        const state = root.playerState
        const kind = root.kind
        if (root.dialog)
            root.dialog.close(choice)
        if (state)
            state.dialogChosen(kind, choice)
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 30 * Theme.uw

        Repeater {
            model: root.vip ? [{ choice: "vip", text: root.texts.vipButton }, { choice: "back", text: root.texts.backButton }]
                 : root.kind === "error" ? []
                 : [{ choice: "ok", text: root.texts.okButton }]

            CustomFocusWidget {
                id: button
                required property var modelData
                required property int index
                objectName: "dialogButton_" + modelData.choice
                autofocus: index === 0
                horizontalPadding: 40 * Theme.uw
                verticalPadding: 12 * Theme.uh
                borderRadius: 40 * Theme.ur
                unfocusedColors: SetColors { color: "#33FFFFFF" }
                focusedColors: SetColors { color: "#FF6E40" }
                onSelect: root.choose(modelData.choice)

                Text {
                    textFormat: Text.PlainText
                    text: button.modelData.text || ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 36 * Theme.urpx
                }
            }
        }
    }
}
