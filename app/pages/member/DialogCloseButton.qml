import QtQuick
import Sarvek 1.0

// The close button of the member centre's dialogs: "关闭" / "تاقاش" by the stored "lang".
CustomFocusWidget {
    id: button

    // The member centre asking; its dialog handle closes the dialog.
    property MemberState memberState
    property var dialog: null

    objectName: "close"
    boxHeight: 60 * Theme.uh
    horizontalPadding: 40 * Theme.uw
    borderRadius: 8 * Theme.ur
    unfocusedColors: SetColors { color: "#EEEEEE" }
    focusedColors: SetColors { color: "#FF6E40" }
    focusBorderColor: "#CFAFF3"
    borderWidth: 2
    scaleOnFocus: true
    focusScale: 1.3
    onSelect: if (button.dialog) button.dialog.close()

    ThemeText {
        anchors.centerIn: parent
        text: button.memberState ? button.memberState.closeText() : ""
        color: button.focused ? "white" : "#212121"
        font.family: Theme.titleFamilyOf(button.memberState && button.memberState.storedChinese ? "zh" : "ug")
        font.pixelSize: 30 * Theme.urpx
    }
}
