// The number pad of the sign-in screen on television devices: a display of the working value
// ("---" while empty), the keys "7 8 9 / 4 5 6 / 1 2 3 / C 0 ⌫" with "7" focused, and Cancel
// and Confirm. Only Confirm hands the value to the screen; Cancel, Back or a tap beside the
// dialog leave the screen's value as it was.
pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    property LoginState loginState: null
    property NumberEntry entry: null
    readonly property color orange: "#FF6E40"

    function tr(key, locale) { return Translator.tr(key) }

    objectName: "numberInputDialog"
    width: 620 * Theme.uw
    height: column.implicitHeight + 80 * Theme.uw
    decoration: ({ color: "#F01E2430", radius: 20 * Theme.ur })

    // The remote's and the keyboard's digit keys type as the pad's keys do, and Backspace takes
    // a digit away rather than closing the dialog.
    Keys.onPressed: (event) => { event.accepted = root.entry !== null && root.entry.typeKey(event.key) }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 22 * Theme.uh

        Text {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.entry ? root.tr(root.entry.titleKey, Translator.locale) : ""
            font.family: Theme.titleFamily
            font.pixelSize: 38 * Theme.urpx
            color: "white"
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500 * Theme.uw
            height: 90 * Theme.uh
            radius: 12 * Theme.ur
            color: "#33FFFFFF"
            Text {
                objectName: "display"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: root.entry ? root.entry.display : "---"
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 46 * Theme.urpx
                font.letterSpacing: 8 * Theme.uw
                color: "white"
            }
        }

        Grid {
            objectName: "pad"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 16 * Theme.uw
            // The pad reads the same in both languages.
            LayoutMirroring.enabled: false

            Repeater {
                model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "C", "0", "\u232B"]

                CustomFocusWidget {
                    id: key
                    required property string modelData
                    readonly property bool clear: modelData === "C"
                    readonly property bool erase: modelData === "\u232B"
                    objectName: "key_" + (erase ? "back" : modelData)
                    boxWidth: 140 * Theme.uw
                    boxHeight: 90 * Theme.uh
                    borderRadius: 12 * Theme.ur
                    unfocusedColors: SetColors { color: key.clear ? "#F57C00" : key.erase ? "#D32F2F" : "#37474F" }
                    focusedColors: SetColors { color: key.clear ? "#F57C00" : key.erase ? "#D32F2F" : "#455A64" }
                    focusBorderColor: key.clear || key.erase ? "white" : root.orange
                    borderWidth: 3
                    autofocus: modelData === "7"
                    // Every press types: the same digit twice in a row is two digits.
                    activationGuard: false
                    onSelect: root.entry.press(modelData)

                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: key.erase ? "\ue14a" : key.modelData
                        font.family: key.erase ? "Material Icons" : Theme.fontFamily
                        font.pixelSize: 40 * Theme.urpx
                        color: "white"
                    }
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40 * Theme.uw

            Repeater {
                model: [{ name: "cancel", confirm: false }, { name: "confirm", confirm: true }]

                CustomFocusWidget {
                    id: action
                    required property var modelData
                    objectName: modelData.name + "Button"
                    boxWidth: 220 * Theme.uw
                    boxHeight: 70 * Theme.uh
                    borderRadius: 35 * Theme.ur
                    unfocusedColors: SetColors { color: action.modelData.confirm ? "#1E88E5" : "#616161" }
                    focusedColors: SetColors { color: root.orange }
                    focusBorderColor: "white"
                    borderWidth: 2
                    onSelect: {
                        if (modelData.confirm)
                            root.loginState.confirmNumberInput()
                        else
                            root.loginState.cancelNumberInput()
                    }

                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: root.tr(action.modelData.name, Translator.locale)
                        font.family: Theme.fontFamily
                        font.pixelSize: 30 * Theme.urpx
                        color: "white"
                    }
                }
            }
        }
    }
}
