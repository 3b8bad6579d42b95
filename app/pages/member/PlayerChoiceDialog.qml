// The television player choice: automatic, the first or the second player. A choice is stored
// at once and confirmed by a toast; the dialog stays open. The stored choice starts focused.
pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    property MemberState memberState
    readonly property bool chinese: memberState ? memberState.storedChinese : false
    readonly property string family: Theme.titleFamilyOf(chinese ? "zh" : "ug")
    // The stored choice when the dialog opened ("0" also stands for none stored).
    readonly property string initial: memberState ? (memberState.playerChoice === "" ? "0" : memberState.playerChoice) : ""

    objectName: "playerChoiceDialog"
    width: 0.48 * Theme.windowWidth
    height: Math.max(0.25 * Theme.windowHeight, 250 * Theme.uh)
    decoration: ({ color: "#020119", radius: 20 * Theme.ur })

    LayoutMirroring.enabled: !root.chinese
    LayoutMirroring.childrenInherit: true

    Column {
        anchors.fill: parent
        spacing: 30 * Theme.uh

        Item {
            width: parent.width
            height: closeButton.height

            ThemeText {
                objectName: "playerChoiceTitle"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Translator.tr("koyguqalmaxturux")
                font.family: root.family
                font.pixelSize: 40 * Theme.urpx
            }
            DialogCloseButton {
                id: closeButton
                anchors.right: parent.right
                memberState: root.memberState
                dialog: root.dialog
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30 * Theme.uw

            Repeater {
                model: [
                    { value: "0", zh: "自动", ug: "ئاپتۇماتىك" },
                    { value: "1", zh: "第一播放器", ug: "بىرىنچى قويغۇچ" },
                    { value: "2", zh: "第二播放器", ug: "ئىككىنچى قويغۇچ" }
                ]

                CustomFocusWidget {
                    id: choice
                    required property var modelData
                    objectName: "choice" + modelData.value
                    boxHeight: 80 * Theme.uh
                    horizontalPadding: 30 * Theme.uw
                    borderRadius: 10 * Theme.ur
                    borderWidth: 0
                    unfocusedColors: SetColors { color: "#EEEEEE" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    autofocus: modelData.value === root.initial
                    onSelect: root.memberState.choosePlayer(modelData.value)

                    ThemeText {
                        anchors.centerIn: parent
                        text: root.chinese ? choice.modelData.zh : choice.modelData.ug
                        color: choice.focused ? "white" : "#212121"
                        font.family: root.family
                        font.pixelSize: 32 * Theme.urpx
                    }
                }
            }
        }
    }
}
