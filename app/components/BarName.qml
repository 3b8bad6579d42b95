import QtQuick
import Sarvek 1.0

// The signed-in user's name (buildName): the nickname on one line, at most 0.08 of the window
// wide; the guest text when there is no name.
ThemeText {
    id: name

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    readonly property var user: Controller.store["userInfo"]
    readonly property string nickName: user && user.nickName !== undefined && user.nickName !== null ? String(user.nickName) : ""
    readonly property bool hasName: nickName !== ""

    objectName: "userName"
    text: hasName ? nickName : name.tr("kehu", Translator.locale)
    font.pixelSize: (hasName ? 28 : 32) * Theme.urpx
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 1
    width: hasName ? Math.min(implicitWidth, 0.08 * Theme.windowWidth) : implicitWidth
}
