import QtQuick
import Sarvek 1.0

// The picture shown blurred behind every page. The picture is blurred once, in C++, by the
// "blurred" image provider; here two layers only cross-fade. A new address fades the old
// picture out and the new one in over 800 ms once the new one is there; no address removes
// the picture at once. A picture that fails leaves nothing, so what lies below shows.
// Under the software renderer the background fills the window, so every step of a fade
// repaints the whole window and everything over it (tens of ms a frame on the CPU): there the
// new picture replaces the old one at once.
Item {
    id: root

    // The address shown; the shared page background unless a view gives its own.
    property string address: BgImageManager.bgImage
    // Standard deviation of the Gaussian blur, in logical pixels of this item.
    property real blurSigma: 30
    readonly property int fadeDuration: 800
    // Whether a new picture fades in; not under the software renderer (see above).
    property bool crossFade: GraphicsInfo.api !== GraphicsInfo.Software
    // The layer holding `address`.
    property Image front: layerA
    readonly property Image back: front === layerA ? layerB : layerA

    clip: true

    // The picture is decoded 640 pixels wide and stretched over the item, so its blur is
    // given in pixels of the picture.
    function sourceFor(a) {
        const sigma = root.blurSigma * 640 / Math.max(1, root.width > 0 ? root.width : Theme.windowWidth)
        return "image://blurred/" + encodeURIComponent(a) + "?sigma=" + sigma.toFixed(1)
    }

    function show(a, animated) {
        fade.stop()
        if (!a) {
            layerA.source = ""
            layerB.source = ""
            layerA.opacity = 0
            layerB.opacity = 0
            return
        }
        const incoming = back
        const source = sourceFor(a)
        // Coming back to the picture that is still fading out continues from where it is.
        if (incoming.source != source)
            incoming.opacity = 0
        root.front = incoming
        root.animated = animated
        incoming.source = source
        if (incoming.status !== Image.Loading)
            reveal()
    }

    property bool animated: true

    function reveal() {
        const outgoing = back
        fadeIn.target = front
        fadeIn.to = front.status === Image.Ready ? 1 : 0
        fadeOut.target = outgoing
        if (!animated) {
            fade.stop()
            front.opacity = fadeIn.to
            outgoing.opacity = 0
            outgoing.source = ""
            return
        }
        fade.restart()
    }

    onAddressChanged: show(address, crossFade)
    Component.onCompleted: show(address, false)

    ParallelAnimation {
        id: fade
        NumberAnimation { id: fadeIn; property: "opacity"; duration: root.fadeDuration }
        NumberAnimation { id: fadeOut; property: "opacity"; to: 0; duration: root.fadeDuration }
        // The faded-out layer lets go of its texture.
        onFinished: if (fadeOut.target) fadeOut.target.source = ""
    }

    Image {
        id: layerA
        objectName: "backgroundLayerA"
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        onStatusChanged: if (root.front === layerA && status !== Image.Loading && source != "") root.reveal()
    }
    Image {
        id: layerB
        objectName: "backgroundLayerB"
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        onStatusChanged: if (root.front === layerB && status !== Image.Loading && source != "") root.reveal()
    }
}
