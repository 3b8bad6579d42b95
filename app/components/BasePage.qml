// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The frame a screen stands in: a transparent page with an optional top bar over a layered
// background (the packaged picture, the blurred poster background, a dark veil) and the
// screen's content on top, padded to clear the top bar and scrolling vertically unless the
// screen says otherwise. While the global store's "Network_Status" is "No_Network", the
// no-network view takes the place of background and content.
//
//     BasePage {
//         appBar: Appbars { content: Commonbarcontent { title: "fenlei" } }
//         filter: true
//         onRefresh: pageState.reload()
//         Column { ... }
//     }
FocusScope {
    id: page

    // The screen's content.
    default property alias content: contentBox.data
    // The top bar shown above the content; the body extends behind it.
    property Item appBar: null
    // Size of the background box; negative: the window's.
    property real bgWidth: -1
    property real bgHeight: -1
    // Fill of the background box (a SetColors: its gradient, else its colour).
    property SetColors color: null
    // Put the content in a vertical scroll view.
    property bool scroll: true
    // Pad the content so that it clears the top bar (only when there is one).
    property bool ispaddig: true
    // True leaves the background box without its fill.
    property bool filter: false
    // Given: the background box has no fill. The value itself is not shown anywhere.
    property var backdropFilter: null

    // The Refresh button of the no-network view.
    signal refresh()

    // The screen's own load failed with nothing to show: the no-network view, as for a lost
    // network, whose Refresh asks the screen to load again.
    property bool loadFailed: false

    readonly property bool noNetwork: loadFailed || Controller.store["Network_Status"] === "No_Network"
    readonly property real boxWidth: bgWidth >= 0 ? bgWidth : Theme.windowWidth
    readonly property real boxHeight: bgHeight >= 0 ? bgHeight : Theme.windowHeight
    // The content's scroll view.
    readonly property alias flickable: flick
    // Everything behind the top bar, for a bar that blurs what lies under it.
    readonly property alias backdrop: body

    readonly property bool padded: appBar !== null && ispaddig
    readonly property real padLeft: padded ? 50 * Theme.uw : 0
    readonly property real padTop: padded ? 100 * Theme.uh : 0
    readonly property real padRight: padded ? 50 * Theme.uw : 0
    // Where the content is cut off: at the top bar's lower edge when the content clears the
    // bar, so that nothing scrolls under the see-through bar.
    readonly property real clipTop: padded ? Math.min(barSlot.height, padTop) : 0
    readonly property string fontFamily: Theme.fontFamily

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    onAppBarChanged: placeAppBar()
    Component.onCompleted: placeAppBar()
    function placeAppBar() {
        for (let i = barSlot.children.length - 1; i >= 0; --i) {
            if (barSlot.children[i] !== appBar)
                barSlot.children[i].parent = null
        }
        if (!appBar)
            return
        appBar.parent = barSlot
        appBar.width = Qt.binding(() => barSlot.width)
    }

    Item {
        id: body
        objectName: "pageBody"
        width: page.boxWidth
        height: page.boxHeight

        // The background box's fill; none when filtered or when there is no colour.
        Rectangle {
            objectName: "backgroundFill"
            anchors.fill: parent
            visible: !page.noNetwork && !page.filter && page.backdropFilter === null && page.color !== null
                     && (page.color.gradient !== null || page.color.color.valid)
            gradient: page.color ? page.color.gradient : null
            // Qt draws no gradient on a Rectangle whose colour is transparent; the gradient
            // covers this colour anyway.
            color: page.color && page.color.gradient ? "black"
                 : page.color && page.color.color.valid ? page.color.color : "transparent"
        }

        Image {
            objectName: "packagedBackground"
            anchors.fill: parent
            visible: !page.noNetwork
            source: "qrc:/assets/images/tag.png"
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        PageBackground {
            objectName: "pageBackground"
            anchors.fill: parent
            visible: !page.noNetwork
        }

        Rectangle {
            objectName: "veil"
            anchors.fill: parent
            visible: !page.noNetwork
            color: Qt.rgba(0, 0, 0, 0.82)
        }

        Flickable {
            id: flick
            objectName: "pageContent"
            y: page.clipTop
            width: parent.width
            height: parent.height - page.clipTop
            visible: !page.noNetwork
            interactive: page.scroll
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: page.scroll ? page.padTop - page.clipTop + contentBox.height : height
            clip: true

            // The content is the page's region of its own, and where the first arrow goes
            // when nothing is focused yet.
            Item {
                id: contentBox
                objectName: "contentRegion"
                x: page.padLeft
                y: page.padTop - page.clipTop
                width: flick.width - page.padLeft - page.padRight
                height: page.scroll ? childrenRect.y + childrenRect.height : flick.height - y
                FocusSystem.group: true
                FocusSystem.start: true
            }
        }

        Loader {
            objectName: "noNetworkView"
            anchors.fill: parent
            active: page.noNetwork
            sourceComponent: Item {
                Column {
                    anchors.centerIn: parent

                    Lotties {
                        objectName: "noNetworkAnimation"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 0.5 * Theme.windowWidth
                        height: 0.6 * Theme.windowHeight
                    }
                    Text {
                        objectName: "noNetworkText"
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Translator.tr("no_network")
                        color: "#FF6E40"
                        font.family: page.fontFamily
                        font.pixelSize: 48 * Theme.urpx
                    }
                    CustomFocusWidget {
                        id: refreshButton
                        objectName: "refreshButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        topMargin: 50 * Theme.uh
                        bottomMargin: 50 * Theme.uh
                        horizontalPadding: 25 * Theme.uw
                        verticalPadding: 5 * Theme.uh
                        borderRadius: 20 * Theme.ur
                        unfocusedColors: SetColors { color: "#5F878787" }
                        focusBorderColor: "#FF6E40"
                        borderWidth: 1.8
                        onSelect: page.refresh()

                        Text {
                            textFormat: Text.PlainText
                            text: Translator.tr("Refresh")
                            color: "white"
                            font.family: refreshButton.fontFamily
                            font.pixelSize: 48 * Theme.urpx
                        }
                    }
                }
            }
        }
    }

    // The top bar's place, above the body.
    Item {
        id: barSlot
        objectName: "appBarSlot"
        width: page.width
        height: page.appBar ? page.appBar.height : 0
        FocusSystem.group: true
    }
}
