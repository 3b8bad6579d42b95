// The question Back asks on the home screen: only "yes" ends the program; "no", Back or a
// tap beside the dialog close it and the home screen stays.
pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    // The home screen asking.
    property HomeState homeState
    readonly property string family: homeState ? homeState.exitFont : "Qaruvel"

    objectName: "homeExitDialog"
    width: 500 * Theme.uw
    height: 0.25 * Theme.windowHeight
    elevation: 10

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 20 * Theme.uh

        Text {
            objectName: "message"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.homeState ? root.homeState.exitMessage : ""
            color: "#212121"
            font.family: root.family
            font.pixelSize: 30 * Theme.urpx
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 100 * Theme.uw

            Repeater {
                model: [{ name: "confirm", cancel: false }, { name: "cancel", cancel: true }]

                CustomFocusWidget {
                    id: button
                    required property var modelData
                    objectName: modelData.name
                    boxHeight: 60 * Theme.uh
                    horizontalPadding: 30 * Theme.uw
                    borderRadius: 8 * Theme.ur
                    unfocusedColors: SetColors { color: "#EEEEEE" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    focusBorderColor: "#CFAFF3"
                    borderWidth: 2
                    scaleOnFocus: true
                    focusScale: 1.3
                    // The dialog opens with "no" focused.
                    autofocus: modelData.cancel
                    onSelect: {
                        if (modelData.cancel) {
                            if (root.dialog)
                                root.dialog.close()
                        } else if (root.homeState) {
                            root.homeState.confirmExit()
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        text: !root.homeState ? "" : button.modelData.cancel ? root.homeState.exitCancelText
                                                                             : root.homeState.exitConfirmText
                        color: button.focused ? "white" : "#212121"
                        font.family: root.family
                        font.pixelSize: 28 * Theme.urpx
                    }
                }
            }
        }
    }
}
