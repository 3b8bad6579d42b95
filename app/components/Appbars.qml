// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Qt5Compat.GraphicalEffects
import Sarvek 1.0

// The strip across the top of a page: what lies behind it blurred, the clock running, and a
// row of buttons, the screen's own (usually a Commonbarcontent) or the built-in one.
//
//     BasePage { appBar: Appbars { content: Commonbarcontent { title: "fenlei" } } }
//     BasePage { appBar: Appbars {} }            // the built-in row
Item {
    id: bar

    // The row to show; null: the built-in row.
    property Item content: null
    property real leftPadding: 50 * Theme.uw
    property real rightPadding: 50 * Theme.uw
    property real topPadding: 0
    property real bottomPadding: 0
    // What lies behind the bar, to be blurred; by default the backdrop of the page it
    // stands in.
    property Item backdrop: findBackdrop()
    // The clock of this bar; it stops when the bar goes away.
    readonly property alias clock: clock

    objectName: "appBar"
    implicitWidth: Theme.windowWidth
    implicitHeight: 80 * Theme.uh
    clip: true

    function findBackdrop() {
        for (let p = bar.parent; p; p = p.parent) {
            if (p.backdrop !== undefined && p !== bar)
                return p.backdrop
        }
        return null
    }

    AppbarClock { id: clock }

    onContentChanged: placeContent()
    Component.onCompleted: placeContent()
    function placeContent() {
        if (!content)
            return
        content.parent = slot
        content.anchors.fill = slot
    }

    // Blurring needs shaders; the software renderer leaves the strip clear.
    Loader {
        objectName: "blur"
        anchors.fill: parent
        active: bar.backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software
                && GraphicsInfo.api !== GraphicsInfo.Unknown
        sourceComponent: Item {
            ShaderEffectSource {
                id: behind
                anchors.fill: parent
                visible: false
                sourceItem: bar.backdrop
                sourceRect: bar.mapToItem(bar.backdrop, 0, 0, bar.width, bar.height)
            }
            GaussianBlur {
                anchors.fill: parent
                source: behind
                deviation: 15
                radius: 32
                samples: 65
            }
        }
    }

    Item {
        id: slot
        objectName: "barSlot"
        x: bar.leftPadding
        y: bar.topPadding
        width: Math.max(0, bar.width - bar.leftPadding - bar.rightPadding)
        height: Math.max(0, bar.height - bar.topPadding - bar.bottomPadding)

        Loader {
            anchors.fill: parent
            active: bar.content === null
            sourceComponent: Commonbarcontent { builtIn: true }
        }
    }
}
