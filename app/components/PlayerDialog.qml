pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The desktop players' dialogs: "end" (the last episode ended; a tap beside it closes it and the
// player stays), "vip" (the episode needs a membership: membership or leave; only its buttons
// close it) and "broken" (the episode's address does not play: leave). The buttons close the
// dialog first and then tell the player what was chosen. The texts are the player's own.
CustomDialogs {
    id: root

    property DesktopPlayerState playerState
    property string kind: "end"

    readonly property var texts: playerState ? playerState.dialogTexts : ({})
    readonly property bool twoButtons: kind === "vip"

    // The picture stays in sight around the box: no dark scrim.
    readonly property color barrierColor: "transparent"

    objectName: "playerDialog_" + kind
    width: (kind === "end" ? 0.3 : 0.4) * Theme.windowWidth
    height: (kind === "end" ? 0.33 : kind === "vip" ? 0.35 : 0.3) * Theme.windowHeight
    title: texts.remind || ""
    content: kind === "end" ? texts.endMessage : kind === "vip" ? texts.vipMessage : texts.brokenMessage

    function choose(choice) {
        const state = root.playerState
        const kind = root.kind
        if (root.dialog)
            root.dialog.close(choice)
        if (state)
            state.dialogChosen(kind, choice)
    }

    // Beneath the box's own fill: together nearly opaque, so the picture's own text (credits,
    // subtitles) does not show through the message.
    Rectangle {
        objectName: "dialogBacking"
        parent: root
        z: -1
        anchors.fill: parent
        radius: 10
        color: "#E6131B25"
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 30 * Theme.uw

        Repeater {
            model: root.kind === "vip" ? [{ choice: "vip", text: root.texts.vipButton }, { choice: "back", text: root.texts.back }]
                 : root.kind === "end" ? [{ choice: "ok", text: root.texts.endButton }]
                 : [{ choice: "back", text: root.texts.back }]

            CustomFocusWidget {
                id: button
                required property var modelData
                required property int index
                objectName: "dialogButton_" + modelData.choice
                autofocus: index === 0
                horizontalPadding: 40 * Theme.uw
                verticalPadding: 12 * Theme.uh
                borderRadius: root.twoButtons ? 8 * Theme.ur : 40 * Theme.ur
                unfocusedColors: SetColors { color: root.twoButtons ? "#D7D7D7" : "#EEEEEE" }
                focusedColors: SetColors { color: root.twoButtons ? "#3809AE" : "#FF6E40" }
                focusBorderColor: root.twoButtons ? "#CFAFF3" : "transparent"
                borderWidth: root.twoButtons ? 2 : 0
                onSelect: root.choose(modelData.choice)

                Text {
                    textFormat: Text.PlainText
                    text: button.modelData.text || ""
                    color: root.twoButtons ? "#F68C02" : "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: (root.twoButtons ? 36 : 46) * Theme.urpx
                }
            }
        }
    }
}
