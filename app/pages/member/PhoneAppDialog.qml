// The phone app's download code: a QR code of the settings' "apkUrl", a hint and the close
// button.
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    property MemberState memberState
    readonly property bool chinese: memberState ? memberState.storedChinese : false

    objectName: "phoneAppDialog"
    width: 500 * Theme.uw
    height: content.implicitHeight + 60 * Theme.uw

    Column {
        id: content
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        spacing: 20 * Theme.uh

        QrCode {
            objectName: "apkCode"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 400 * Theme.uw
            height: width
            text: root.memberState ? root.memberState.apkUrl : ""
        }
        ThemeText {
            objectName: "apkHint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.chinese ? "微信也浏览器扫码下载" : "ئۈندىداردا ياكى تور كۆرگۈچتە سىكانىرلاپ چۈشۈرۈڭ"
            color: "#212121"
            font.family: Theme.familyFor(root.chinese ? "zh" : "ug")
            font.pixelSize: 30 * Theme.urpx
        }
        DialogCloseButton {
            anchors.horizontalCenter: parent.horizontalCenter
            memberState: root.memberState
            dialog: root.dialog
            autofocus: true
        }
    }
}
