// The sign-in screen as a full-screen dialog over a player: no arguments, so it starts in
// WeChat mode. The opener shows it modal (a tap beside it closes nothing), Back closes it, and
// the opener learns of the close through the DialogHandle's closed signal.
//
//     const handle = Navigator.showDialog("qrc:/Sarvek/pages/login/LoginDialog.qml", true)
//     handle.closed.connect(() => ...)
import QtQuick
import Sarvek 1.0

Item {
    id: root

    // Set by the navigator: the handle that closes this dialog.
    property DialogHandle dialog: null

    objectName: "loginDialog"
    width: Theme.windowWidth
    height: Theme.windowHeight

    LoginState {
        id: loginState
        dialog: root.dialog
    }

    // Taps anywhere on the dialog stay in it.
    MouseArea {
        anchors.fill: parent
    }

    LoginView {
        anchors.fill: parent
        loginState: loginState
    }
}
