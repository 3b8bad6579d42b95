// The application frame: scaling from the window size, text direction by locale, the page
// stack and the toast overlay above it.
import QtQuick
import Sarvek 1.0

Rectangle {
    id: frame

    // The toast overlay's view; empty when the build has none.
    property url toastOverlaySource

    color: "black"

    // Uyghur lays out right to left; every page and overlay inherits it.
    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    onWidthChanged: ScreenScaler.setWindowSize(width, height)
    onHeightChanged: ScreenScaler.setWindowSize(width, height)
    Component.onCompleted: ScreenScaler.setWindowSize(width, height)

    NavigatorView {
        anchors.fill: parent
        focus: true
    }

    // No toast is on the first frame: the overlay is made after it, beside the frames that
    // follow. A toast raised meanwhile shows once it is there (LoadingService keeps it). The
    // frame only ever lives in the host's view; it has no window yet while it is being made.
    property bool framed: false
    Connections {
        target: frame.Window.window
        enabled: !frame.framed
        function onFrameSwapped() {
            frame.framed = true
        }
    }

    Loader {
        anchors.fill: parent
        z: 1
        active: frame.framed && String(frame.toastOverlaySource) !== ""
        asynchronous: true
        source: frame.toastOverlaySource
    }
}
