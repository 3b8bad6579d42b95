// The splash screen: mountain art, the logo with its shimmer, a line of text, a fan of the
// newest posters and the countdown badge. SplashState decides when each animation may start.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

Item {
    id: page

    required property SplashState pageState

    // Design units of the 1920 x 1080 frame.

    readonly property color ground: "#0A0E18"
    readonly property var posters: pageState ? pageState.posters : []

    // The mountain pictures come 1920 and 1280 pixels wide: a window up to 1280 wide decodes
    // the smaller one at the size it shows, instead of the larger one and a scaling pass.
    function art(name) {
        return "qrc:/assets/images/" + name + (page.width <= 1280 ? "-1280.png" : ".png")
    }

    // The state says when the first frame is shown (SplashState); without a state (the module's
    // own checks) there is nothing to wait for.
    readonly property bool afterFirstFrame: page.pageState === null || page.pageState.afterFirstFrame

    // Animated values; SplashState says when they may run.
    property real bgZoom: 1.0
    property real logoScale: 0.6
    property real logoOpacity: 0.0
    property real shimmerPosition: 1.5
    property bool shimmerShown: false
    property real spread: 0.0

    NumberAnimation {
        target: page
        property: "bgZoom"
        running: true
        from: 1.0
        to: 1.08
        duration: 8000
        easing.type: Easing.Linear
    }

    ParallelAnimation {
        id: logoAnimation
        NumberAnimation {
            target: page
            property: "logoScale"
            from: 0.6
            to: 1.0
            duration: 1200
            easing.type: Easing.OutElastic
            easing.amplitude: 1.0
            easing.period: 0.4
        }
        NumberAnimation {
            // The first half of the run, ease-in.
            target: page
            property: "logoOpacity"
            from: 0.0
            to: 1.0
            duration: 600
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0.0, 1.0, 1.0, 1.0, 1.0]
        }
        onFinished: {
            page.shimmerShown = true
            shimmerAnimation.start()
        }
    }

    NumberAnimation {
        id: shimmerAnimation
        target: page
        property: "shimmerPosition"
        from: 1.5
        to: -1.5
        duration: 2500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
    }

    NumberAnimation {
        id: fanAnimation
        target: page
        property: "spread"
        from: 0.0
        to: 1.0
        duration: 2000
        easing.type: Easing.OutCubic
    }

    Connections {
        target: page.pageState
        ignoreUnknownSignals: true
        function onLogoStartedChanged() {
            if (page.pageState.logoStarted)
                logoAnimation.start()
        }
        function onFanStartedChanged() {
            if (page.pageState.fanStarted)
                fanAnimation.start()
        }
    }

    // 1. Ground.
    Rectangle {
        anchors.fill: parent
        color: page.ground
    }

    // 2. The mountains above, slowly drawing nearer. The picture itself fades out downwards
    // (opaque in its upper 40 %), which at 16:9 is exactly this box.
    Image {
        objectName: "mountains"
        y: 0.04 * page.height
        width: page.width
        height: 0.6 * page.height
        source: page.width > 0 && page.afterFirstFrame ? page.art("baxtag") : ""   // once, at the laid-out width
        cache: false
        sourceSize.width: page.width
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        scale: page.bgZoom
    }

    // 3. The ridge below; the picture fades out upwards (opaque in its lower 40 %).
    Image {
        objectName: "ridge"
        anchors.bottom: parent.bottom
        width: page.width
        height: 0.6 * page.height
        source: page.width > 0 && page.afterFirstFrame ? page.art("tag") : ""   // once, at the laid-out width
        cache: false
        sourceSize.width: page.width
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    // 4. A radial veil centred a little below the middle, over the pictures (after the first
    // frame, as they are).
    Loader {
        anchors.fill: parent
        active: page.afterFirstFrame
        asynchronous: true
        source: "SplashVeil.qml"
    }

    // 5. The lower part darkens towards the ground colour.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.6; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(10 / 255, 14 / 255, 24 / 255, 0.7) }
        }
    }

    // 6. Logo, text and posters, shown at the logo's opacity.
    Item {
        id: content
        y: 0.42 * page.height
        width: page.width
        height: page.height - y - 0.05 * page.height
        opacity: page.logoOpacity

        Item {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300 * Theme.uw
            height: logoImage.implicitWidth > 0 ? width * logoImage.implicitHeight / logoImage.implicitWidth : 0
            scale: page.logoScale

            Image {
                id: logoImage
                anchors.fill: parent
                source: page.afterFirstFrame ? "qrc:/assets/images/yanlogo.png" : ""
                cache: false
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                mipmap: true
            }

            // The light band, drawn only where the logo is; made when the logo starts moving.
            Loader {
                anchors.fill: parent
                active: page.pageState !== null && page.pageState.logoStarted
                asynchronous: true
                visible: page.shimmerShown
                source: "LogoShimmer.qml"
                onLoaded: {
                    item.logo = logoImage
                    item.position = Qt.binding(() => page.shimmerPosition)
                }
            }
        }

        Text {
            id: tagline
            textFormat: Text.PlainText
            anchors.top: logo.bottom
            anchors.topMargin: 10 * Theme.uh
            anchors.horizontalCenter: parent.horizontalCenter
            text: "سارۋېك كىنوخانمىزنىڭ بۇھەپتىلىك يېڭى فىلىملىرى"
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "UKIJEkran"
            font.pixelSize: Math.max(1, 32 * Theme.urpx)
        }

        Item {
            id: fan
            anchors.top: tagline.bottom
            anchors.topMargin: 15 * Theme.uh
            anchors.bottom: parent.bottom
            width: parent.width
            visible: page.posters.length > 0

            Repeater {
                model: page.posters

                delegate: Item {
                    id: card

                    required property var modelData
                    required property int index
                    readonly property int count: page.posters.length
                    readonly property string picture: page.pageState ? page.pageState.posterImage(modelData) : ""
                    readonly property string caption: page.pageState ? page.pageState.posterCaption(modelData) : ""

                    width: 210 * Theme.uw
                    height: 0.3 * page.height
                    x: (fan.width - width) / 2 + (page.pageState ? page.pageState.fanShift(index, count, page.spread) : 0) * 155 * Theme.uw
                    y: (fan.height - height) / 2
                    z: index
                    scale: page.pageState ? page.pageState.fanScale(index, count, page.spread) : 1
                    opacity: page.pageState ? page.pageState.fanOpacity(index, count, page.spread) : 1

                    // A soft shadow below the card while the fan is open: rings of black,
                    // denser towards the card, 5 down.
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            readonly property real grow: 2 + index * 4
                            visible: page.spread > 0.1
                            x: -grow
                            y: 5 - grow
                            width: card.width + 2 * grow
                            height: card.height + 2 * grow
                            radius: 12 * Theme.ur + grow
                            color: Qt.rgba(0, 0, 0, 0.5 * page.spread / 4)
                        }
                    }

                    // The picture, the shade along its bottom and the caption.
                    CachedImage {
                        anchors.fill: parent
                        address: card.picture
                        memCacheWidth: 300
                        fit: CachedPicture.Cover
                        radius: 12 * Theme.ur
                        errorWidget: Component {
                            Rectangle {
                                width: card.width
                                height: card.height
                                radius: 12 * Theme.ur
                                color: "#424242"
                            }
                        }
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 80 * Theme.uh
                        // Transparent at the top, so only the lower corners show their rounding.
                        radius: 12 * Theme.ur
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: "transparent" }
                            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 8 * Theme.uw
                        anchors.rightMargin: 8 * Theme.uw
                        anchors.bottomMargin: 10 * Theme.uh
                        text: card.caption
                        color: "white"
                        font.family: "UKIJEkran"
                        font.pixelSize: Math.max(1, 22 * Theme.urpx)
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }

    // 7. The countdown badge, at the right edge in either direction.
    Rectangle {
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.topMargin: 40 * Theme.uh
        anchors.right: parent.right
        anchors.rightMargin: 50 * Theme.uw
        width: badgeText.implicitWidth + 2 * 20 * Theme.uw
        height: badgeText.implicitHeight + 2 * 8 * Theme.uh
        radius: 20 * Theme.ur
        color: Qt.rgba(0, 0, 0, 0.4)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.24)

        Text {
            id: badgeText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: (page.pageState ? page.pageState.countdown : 6) + " s"
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "Qaruvel"
            font.pixelSize: Math.max(1, 28 * Theme.urpx)
        }
    }
}
