// The home screen: the side menu of channels with the user panel, and a scrolling content
// area with the carousel, the channel buttons and the rows of titles. HomeState holds every
// value shown here and decides what each selection does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property HomeState pageState
    required property var routeArguments

    readonly property real uw: ScreenScaler.widthFactor
    readonly property real uh: ScreenScaler.heightFactor
    readonly property real ur: ScreenScaler.radiusFactor
    readonly property real urpx: ScreenScaler.rpxFactor
    readonly property real menuWidth: 0.2 * ScreenScaler.windowWidth
    readonly property bool menuOnLeft: pageState ? pageState.sideMenuOnLeft : false
    readonly property color orange: "#FF6E40"
    // Whether the carousel's changes are animated: not under the software renderer, where each
    // frame of a move or a fade is painted on the CPU.
    readonly property bool animated: GraphicsInfo.api !== GraphicsInfo.Software

    objectName: "homePage"
    scroll: false
    ispaddig: false
    loadFailed: pageState !== null && pageState.loadFailed
    onRefresh: pageState.GetHome()

    appBar: Appbars {
        leftPadding: page.menuOnLeft ? page.menuWidth + 50 * page.uw : 50 * page.uw
        rightPadding: page.menuOnLeft ? 50 * page.uw : page.menuWidth + 50 * page.uw
    }

    // ---- content area ---------------------------------------------------------------
    Item {
        id: contentArea
        objectName: "contentArea"
        width: ScreenScaler.windowWidth
        height: ScreenScaler.windowHeight

        // The rows of titles, below the carousel and the channel buttons (its header): only
        // the rows in and near the view are made, and their items are reused.
        ListView {
            id: flick
            objectName: "homeScroll"
            anchors.fill: parent
            anchors.topMargin: 80 * page.uh + 60 * page.uh
            visible: page.pageState && page.pageState.contentVisible
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            reuseItems: true
            // No current row: the view would keep that row made wherever it stands, far from
            // the rows it shows, and an arrow key would pass over the rows not yet made in
            // between to reach it.
            currentIndex: -1
            // The next row exists before the focus moves into it.
            cacheBuffer: Math.max(0, height)
            model: page.pageState ? page.pageState.rowModel : null

            header: Column {
                id: content
                width: flick.width

                // The view keeps its first row in place when the carousel or the buttons come
                // or go; the content's top stays in place instead, as in a plain scroll view.
                // Only once made: while the view makes this header (its first layout, the carousel
                // already there from the stored front page), moving the view would have it make
                // the header a second time, which Qt refuses.
                property real laidOutHeight: 0
                property bool made: false
                Component.onCompleted: {
                    laidOutHeight = height
                    made = true
                }
                onHeightChanged: {
                    if (!made)
                        return
                    const grown = height - laidOutHeight
                    laidOutHeight = height
                    if (grown !== 0 && !flick.dragging)
                        flick.contentY -= grown
                }

                // The carousel.
                Item {
                    id: carouselBox
                    objectName: "carousel"
                    width: parent.width
                    // By what it shows, not by whether it is seen: a page covering the home
                    // screen hides it, and the rows under it must not move meanwhile.
                    height: shown ? 10 * page.uh + 0.62 * ScreenScaler.windowHeight + 15 * page.uh : 0
                    visible: shown
                    readonly property bool shown: !!page.pageState && page.pageState.hasSwiper
                    // A box without entries is drawn, but its Play and strip have nothing to
                    // offer: neither takes the focus or a click, and the keys pass the box by.
                    readonly property bool live: !!page.pageState && page.pageState.swiperCount > 0

                    Item {
                        id: carousel
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: page.menuWidth
                        y: 10 * page.uh
                        height: 0.62 * ScreenScaler.windowHeight
                        clip: true

                        // The entry shown and the one it replaces, cross-fading: two pictures
                        // whatever the number of entries. Each change of entry turns the layers.
                        // Under the software renderer every step of a fade repaints the whole
                        // carousel on the CPU: there the new picture covers the old one at once,
                        // and the old one stays beneath it until the new one is drawn.
                        Item {
                            id: slides
                            objectName: "slides"
                            readonly property int index: page.pageState ? page.pageState.currentSlideIndex : -1
                            readonly property string picture: index >= 0 ? page.pageState.currentSlide.picture : ""
                            readonly property string shownKey: index + " " + picture
                            property int front: 0
                            // Whether the front layer has its picture (or its error view) drawn.
                            property bool frontDrawn: false
                            anchors.fill: parent
                            onShownKeyChanged: {
                                const next = 1 - front
                                const layer = slideRepeater.itemAt(next)
                                if (layer) {
                                    layer.drawn = false
                                    layer.address = picture
                                }
                                // The hold on the last layer starts before it stops being the
                                // front one: a moment without it would unload its picture and
                                // load it again, a decode at every step.
                                frontDrawn = false
                                front = next
                            }

                            Repeater {
                                id: slideRepeater
                                model: 2

                                Loader {
                                    id: slideLayer
                                    required property int index
                                    property string address
                                    readonly property bool current: index === slides.front && slides.index >= 0
                                    // Set by the picture: it is drawn, or its error view is.
                                    property bool drawn: false
                                    readonly property bool held: !current && !page.animated && address !== "" && !slides.frontDrawn
                                    objectName: "slideLayer" + index
                                    anchors.fill: parent
                                    z: current ? 1 : 0
                                    active: current || opacity > 0
                                    opacity: current || held ? 1 : 0
                                    Behavior on opacity { enabled: page.animated; NumberAnimation { duration: 600 } }
                                    onCurrentChanged: if (current) slides.frontDrawn = drawn
                                    onDrawnChanged: if (current) slides.frontDrawn = drawn
                                    Component.onCompleted: if (index === slides.front) address = slides.picture
                                    sourceComponent: CachedImage {
                                        readonly property bool drawn: status === CachedPicture.Ready || status === CachedPicture.Error
                                        address: slideLayer.address
                                        memCacheWidth: 1920
                                        fit: CachedPicture.Cover
                                        errorWidget: Component { Rectangle { color: Qt.rgba(0, 0, 0, 0.54) } }
                                        onDrawnChanged: slideLayer.drawn = drawn
                                        Component.onCompleted: slideLayer.drawn = drawn
                                    }
                                }
                            }
                        }

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 0.7 * parent.height
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: "transparent" }
                                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
                            }
                        }

                        // Caption and play button at the lower right.
                        Column {
                            LayoutMirroring.enabled: false
                            LayoutMirroring.childrenInherit: true
                            anchors.right: parent.right
                            anchors.rightMargin: 30 * page.uw
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 50 * page.uh
                            // Clear of the thumbnail strip, which ends 0.3 sw from the right.
                            width: 0.3 * ScreenScaler.windowWidth - 50 * page.uw
                            spacing: 16 * page.uh

                            Item {
                                id: captionBox
                                readonly property string caption: page.pageState ? page.pageState.currentCaption : ""
                                anchors.right: parent.right
                                width: parent.width
                                height: captionText.implicitHeight

                                // Shadows under the gold caption, farthest first.
                                Repeater {
                                    model: [{ x: 6, y: 10, c: Qt.rgba(0, 0, 0, 0.5) }, { x: 4, y: 6, c: Qt.rgba(0, 0, 0, 0.8) },
                                            { x: 3, y: 4, c: "#8B6914" }, { x: 2, y: 2, c: "#B8860B" },
                                            { x: 1, y: 1, c: "#DAA520" }, { x: 0, y: -1, c: "#FFE55C" }]
                                    Text {
                                        textFormat: Text.PlainText
                                        required property var modelData
                                        x: modelData.x
                                        y: modelData.y
                                        width: captionBox.width
                                        horizontalAlignment: Text.AlignRight
                                        elide: Text.ElideRight
                                        text: captionBox.caption
                                        color: modelData.c
                                        font: captionText.font
                                    }
                                }
                                Text {
                                    id: captionText
                                    objectName: "caption"
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    horizontalAlignment: Text.AlignRight
                                    elide: Text.ElideRight
                                    text: captionBox.caption
                                    color: "#FFD700"
                                    font.family: "UKIJEkran"
                                    font.pixelSize: 76 * page.urpx
                                    font.bold: true
                                    font.italic: true
                                }
                            }

                            CustomFocusWidget {
                                id: playButton
                                objectName: "playButton"
                                anchors.right: parent.right
                                horizontalPadding: 24 * page.uw
                                verticalPadding: 10 * page.uh
                                borderRadius: 8 * page.ur
                                unfocusedColors: SetColors { color: Qt.rgba(1, 1, 1, 0.15) }
                                focusedColors: SetColors { color: Qt.rgba(1, 1, 1, 0.15) }
                                focusBorderColor: page.orange
                                borderWidth: 2
                                scaleOnFocus: false
                                enabled: carouselBox.live
                                onSelect: page.pageState.openCurrentSlide()

                                Row {
                                    spacing: 10 * page.uw
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "\u25B6"
                                        color: "white"
                                        font.pixelSize: 32 * page.urpx
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "قويۇش"
                                        color: "white"
                                        font.family: "UKIJEkran"
                                        font.pixelSize: 26 * page.urpx
                                    }
                                }
                            }
                        }

                        // The thumbnail strip: one focus place of its own.
                        FocusScope {
                            id: strip
                            objectName: "thumbnailStrip"
                            LayoutMirroring.enabled: false
                            LayoutMirroring.childrenInherit: true
                            x: 15 * page.uw
                            width: parent.width - 15 * page.uw - 0.3 * ScreenScaler.windowWidth
                            height: 200 * page.uh
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 15 * page.uh
                            activeFocusOnTab: true
                            enabled: carouselBox.live
                            FocusSystem.focusable: true
                            // The first arrow on the home screen comes here.
                            FocusSystem.start: true

                            Binding {
                                target: page.pageState ? page.pageState.stripFocus : null
                                property: "item"
                                value: strip
                                when: page.pageState !== null && page.pageState.stripFocus !== null
                            }
                            onActiveFocusChanged: if (activeFocus) page.pageState.revealCarousel(carousel)
                            Keys.onPressed: (event) => { event.accepted = page.pageState.stripKey(event.key) }

                            // The strip is no focus tile: it shows the shared mark itself.
                            FocusMark {
                                objectName: "stripFocusMark"
                                z: 1
                                anchors.fill: parent
                                anchors.margins: -6 * page.uw
                                radius: 12 * page.ur
                                visible: strip.activeFocus
                            }

                            Row {
                                anchors.fill: parent
                                // Previous, thumbnails, next in reading order.
                                layoutDirection: Translator.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                                spacing: 10 * page.uw

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "\ue611"
                                    rotation: Translator.rightToLeft ? 0 : 180
                                    color: "white"
                                    font.family: "iconfont"
                                    font.pixelSize: 48 * page.urpx
                                    TapHandler { onTapped: page.pageState.previousSlide() }
                                }

                                ListView {
                                    id: thumbnails
                                    width: parent.width - 2 * (48 * page.urpx + 10 * page.uw)
                                    height: parent.height
                                    orientation: ListView.Horizontal
                                    layoutDirection: Translator.rightToLeft ? Qt.RightToLeft : Qt.LeftToRight
                                    spacing: 18 * page.uw
                                    clip: true
                                    interactive: true
                                    currentIndex: page.pageState ? page.pageState.currentSlideIndex : -1
                                    highlightMoveDuration: page.animated ? 300 : 0
                                    reuseItems: true
                                    model: page.pageState ? page.pageState.swiperModel : null

                                    delegate: Item {
                                        id: thumbCell
                                        required property string picture
                                        required property int index
                                        readonly property bool current: index === page.pageState.currentSlideIndex
                                        width: current ? 155 * page.uw : 130 * page.uw
                                        height: thumbnails.height
                                        Behavior on width { enabled: page.animated; NumberAnimation { duration: 300 } }

                                        Rectangle {
                                            id: thumb
                                            anchors.left: parent.left
                                            anchors.right: parent.right
                                            anchors.bottom: parent.bottom
                                            height: parent.current ? parent.height : parent.height - 30 * page.uh
                                            Behavior on height { enabled: page.animated; NumberAnimation { duration: 300 } }
                                            radius: 8 * page.ur
                                            color: "transparent"
                                            border.width: parent.current ? 2.5 : 0
                                            border.color: "white"
                                            clip: true

                                            CachedImage {
                                                anchors.fill: parent
                                                anchors.margins: thumb.border.width
                                                address: thumbCell.picture
                                                memCacheWidth: 400
                                                fit: CachedPicture.Cover
                                                radius: 8 * page.ur
                                                errorWidget: Component { Rectangle { color: Qt.rgba(0, 0, 0, 0.26) } }
                                            }
                                        }
                                        TapHandler { onTapped: page.pageState.showSlide(index) }
                                    }
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "\ue611"
                                    rotation: Translator.rightToLeft ? 180 : 0
                                    color: "white"
                                    font.family: "iconfont"
                                    font.pixelSize: 48 * page.urpx
                                    TapHandler { onTapped: page.pageState.nextSlide() }
                                }
                            }
                        }
                    }
                }

                // The channel buttons, all of one width; when more than fit, the row scrolls
                // to the focused one and only the buttons in view are made.
                Item {
                    objectName: "channelButtons"
                    width: parent.width
                    height: shown ? 15 * page.uh + 120 * page.uh + 15 * page.uh : 0
                    visible: shown
                    readonly property bool shown: !!page.pageState && page.pageState.hasCateButtons && buttonRow.count > 0

                    ListView {
                        id: buttonRow
                        objectName: "cateButtonRow"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: page.menuWidth
                        anchors.rightMargin: 50 * page.uw - 15 * page.uw
                        y: 15 * page.uh
                        height: 120 * page.uh
                        orientation: ListView.Horizontal
                        interactive: false
                        reuseItems: true
                        model: page.pageState ? page.pageState.cateButtonModel : null
                        readonly property real buttonWidth: Math.max(width / Math.max(1, count), 160 * page.uw)

                        delegate: CustomFocusWidget {
                                id: cateButton
                                required property var record
                                required property int index
                                readonly property var modelData: record
                                objectName: "cateButton" + index
                                width: buttonRow.buttonWidth
                                height: buttonRow.height
                                // Only a row wider than the view scrolls: right to left, Qt 6.4 moves a row
                                // that fits off its content, and every button vanished.
                                onActiveFocusChanged: if (activeFocus && buttonRow.contentWidth > buttonRow.width)
                                                          buttonRow.positionViewAtIndex(index, ListView.Contain)
                                horizontalMargin: 15 * page.uw
                                borderRadius: 15 * page.ur
                                unfocusedColors: SetColors { color: cateButton.modelData.groundColor }
                                focusedColors: SetColors { color: cateButton.modelData.groundColor }
                                focusBorderColor: modelData.focusColor
                                borderWidth: 4 * page.urpx
                                scaleOnFocus: false
                                focusNode: modelData.focusNode ? modelData.focusNode : null
                                onSelect: page.pageState.selectCateButton(index)
                                onDownKey: if (page.pageState && page.pageState.recommendFocus) page.pageState.recommendFocus.requestFocus()
                                // Up goes to the strip while it has entries; without, on over the
                                // box as any arrow goes, to the top bar.
                                onUpKey: {
                                    if (page.pageState && !carouselBox.live)
                                        page.pageState.passUp(cateButton, page.appBar)
                                    else if (!page.pageState || !page.pageState.stripFocus || !page.pageState.stripFocus.requestFocus())
                                        strip.forceActiveFocus()
                                }

                                Item {
                                    anchors.fill: parent

                                    CachedImage {
                                        anchors.fill: parent
                                        visible: cateButton.modelData.picture !== ""
                                        address: cateButton.modelData.picture
                                        fit: CachedPicture.Cover
                                        radius: 15 * page.ur
                                        errorWidget: Component {
                                            Rectangle { color: cateButton.modelData.errorColor; radius: 15 * page.ur }
                                        }
                                    }

                                    Row {
                                        id: captionRow
                                        anchors.verticalCenter: parent.verticalCenter
                                        anchors.left: page.pageState.storedChinese ? parent.left : undefined
                                        anchors.right: page.pageState.storedChinese ? undefined : parent.right
                                        anchors.leftMargin: 20 * page.uw
                                        anchors.rightMargin: 20 * page.uw
                                        width: Math.min(implicitWidth, parent.width - 40 * page.uw)
                                        spacing: 10 * page.uw

                                        Text {
                                            id: iconText
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: cateButton.modelData.hasIcon
                                            text: cateButton.modelData.icon
                                            color: "white"
                                            font.family: "IconFont"
                                            font.pixelSize: 55 * page.urpx
                                        }
                                        Text {
                                            textFormat: Text.PlainText
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Math.min(implicitWidth, captionRow.parent.width - 40 * page.uw
                                                            - (iconText.visible ? iconText.width + captionRow.spacing : 0))
                                            text: cateButton.modelData.caption
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            color: "white"
                                            // Over a picture the caption carries a shadow.
                                            style: cateButton.modelData.textShadow ? Text.Raised : Text.Normal
                                            styleColor: Qt.rgba(0, 0, 0, 0.8)
                                            font.family: cateButton.modelData.fontFamily
                                            font.pixelSize: cateButton.modelData.fontSize * page.urpx
                                        }
                                    }
                                }
                        }
                    }
                }
            }

            delegate: Item {
                id: rowBox
                required property int index
                required property string key
                required property string kind
                required property string title
                required property int columns
                required property var items
                required property bool ismore
                required property var focusNode
                // Set while the item waits in the view's pool: it holds no focus handle then.
                property bool pooled: false
                width: flick.width
                // Until the row has laid itself out, a height near a row's: the view makes
                // items until the view is full, and a row of no height would never fill it.
                height: row.height > 0 ? row.height : 200 * page.uh
                ListView.onPooled: pooled = true
                ListView.onReused: pooled = false
                // A row waiting in the pool keeps its last place: hidden, its tiles are no place
                // for an arrow key to go.
                visible: !pooled
                // A reused item stands elsewhere: its row makes the cells near the view again.
                onYChanged: row.updateWindow()

                Klist {
                    id: row
                    objectName: "row_" + rowBox.key
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: page.menuWidth
                    anchors.rightMargin: 50 * page.uw
                    height: implicitHeight
                    kind: rowBox.kind
                    columns: rowBox.columns
                    items: rowBox.items
                    title: rowBox.title
                    ismore: rowBox.ismore
                    firstItemFocusNode: rowBox.focusNode && !rowBox.pooled ? rowBox.focusNode : null
                    scrollView: flick
                    onMorepages: page.pageState.openMore(rowBox.index)
                    onItemFocus: (item) => page.pageState.itemFocused(item, rowBox.key)
                }
            }

            footer: Item { width: 1; height: 40 * page.uh }

            // A channel chosen anywhere down the page opens at its top, not where the last
            // one was left.
            Connections {
                target: page.pageState
                function onChannelIdChanged() { flick.positionViewAtBeginning() }
            }
        }
    }

    // ---- side menu ------------------------------------------------------------------
    Item {
        id: sideMenu
        objectName: "sideMenu"
        parent: page
        z: 2
        // A region of its own: Up and Down stay in it, Left or Right leaves it.
        FocusSystem.group: true
        LayoutMirroring.enabled: false
        x: page.menuOnLeft ? 0 : ScreenScaler.windowWidth - width
        width: page.menuWidth
        height: ScreenScaler.windowHeight

        Loading {
            objectName: "menuLoading"
            anchors.centerIn: parent
            visible: (!page.pageState || page.pageState.sideMenuModel.count === 0) && !page.loadFailed
            size: 100 * page.uw
            color: page.orange
        }

        Column {
            anchors.fill: parent
            visible: page.pageState && page.pageState.sideMenuModel.count > 0
            LayoutMirroring.enabled: Translator.rightToLeft
            LayoutMirroring.childrenInherit: true

            Item { width: 1; height: 30 * page.uh }
            Image {
                objectName: "logo"
                x: 70 * page.uw
                width: parent.width - 140 * page.uw
                height: width * (implicitWidth > 0 ? implicitHeight / implicitWidth : 0.4)
                source: "qrc:/assets/images/yanlogo.png"
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Math.max(1, width)
            }
            Item { width: 1; height: 8 * page.uh }

            // The user panel.
            Item { width: 1; height: 30 * page.uh }
            Column {
                id: userPanel
                objectName: "userPanel"
                width: parent.width
                spacing: 10 * page.uh

                readonly property bool signedIn: page.pageState && page.pageState.signedIn

                // Signed out: a person symbol and the two sign-in buttons.
                Rectangle {
                    visible: !userPanel.signedIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 100 * page.uw
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, 0.3)
                    Text {
                        anchors.centerIn: parent
                        text: "\ue602"
                        color: "white"
                        font.family: "iconfont"
                        font.pixelSize: parent.width * 0.6
                    }
                }

                Repeater {
                    model: userPanel.signedIn ? [] : [
                        { type: "wechat", label: "ئۈندىدار ئارقىلىق كىرىش", glyph: "\ue6ca", family: "tovrim",
                          glyphColor: "#07C160", ground: "#2007C160", border: "#07C160" },
                        { type: "phone", label: "تېلېفون ئارقىلىق كىرىش", glyph: "\ue7dd", family: "tovrim",
                          glyphColor: "#B3FFFFFF", ground: "#1AFFFFFF", border: "#FF6E40" }]

                    CustomFocusWidget {
                        id: signInButton
                        required property var modelData
                        objectName: "signIn_" + modelData.type
                        anchors.horizontalCenter: parent.horizontalCenter
                        boxWidth: 0.15 * ScreenScaler.windowWidth
                        boxHeight: 55 * page.uh
                        borderRadius: 30 * page.ur
                        unfocusedColors: SetColors { color: signInButton.modelData.ground }
                        focusedColors: SetColors { color: signInButton.modelData.ground }
                        focusBorderColor: modelData.border
                        scaleOnFocus: false
                        onSelect: page.pageState.signIn(modelData.type)

                        Row {
                            anchors.centerIn: parent
                            spacing: 8 * page.uw
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: signInButton.modelData.glyph
                                color: signInButton.modelData.glyphColor
                                font.family: signInButton.modelData.family
                                font.pixelSize: 28 * page.urpx
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: signInButton.modelData.label
                                color: "white"
                                font.family: "UKIJEkran"
                                font.pixelSize: 22 * page.urpx
                            }
                        }
                    }
                }

                // Signed in: avatar, id, name and the days of membership left.
                Rectangle {
                    visible: userPanel.signedIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120 * page.uw
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: page.orange

                    CachedImage {
                        anchors.fill: parent
                        anchors.margins: 3
                        visible: page.pageState && page.pageState.userAvatar !== ""
                        address: page.pageState ? page.pageState.userAvatar : ""
                        memCacheWidth: 120
                        fit: CachedPicture.Cover
                        radius: width / 2
                        errorWidget: Component { Text { text: "\ue602"; color: "white"; font.family: "iconfont"; font.pixelSize: 60 * page.uw } }
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: page.pageState && page.pageState.userAvatar === ""
                        text: "\ue602"
                        color: "white"
                        font.family: "iconfont"
                        font.pixelSize: parent.width * 0.6
                    }
                }
                Item { visible: userPanel.signedIn; width: 1; height: 8 * page.uh }
                Text {
                    objectName: "userId"
                    textFormat: Text.PlainText
                    visible: userPanel.signedIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.pageState ? page.pageState.userIdText : ""
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 28 * page.urpx
                }
                Text {
                    objectName: "userName"
                    textFormat: Text.PlainText
                    visible: userPanel.signedIn && text !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width - 20 * page.uw)
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: page.pageState ? page.pageState.userName : ""
                    color: "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 26 * page.urpx
                }
                Text {
                    objectName: "membership"
                    textFormat: Text.PlainText
                    visible: userPanel.signedIn && text !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 20 * page.uw
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.pageState ? page.pageState.membershipText : ""
                    color: page.orange
                    font.family: page.pageState ? page.pageState.membershipFont : "UKIJEkran"
                    font.pixelSize: 20 * page.urpx
                }
            }
            Item { width: 1; height: 30 * page.uh }

            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.24) }
            Item { width: 1; height: 10 * page.uh }

            // The channels, in the menu's order; only those in view are made.
            ListView {
                id: channelScroll
                objectName: "channelList"
                // Up and Down follow the list's order before leaving it.
                FocusSystem.group: true
                width: parent.width
                height: sideMenu.height - y
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                reuseItems: true
                model: page.pageState ? page.pageState.sideMenuModel : null

                delegate: CustomFocusWidget {
                            id: channelEntry
                            required property var record
                            required property int index
                            readonly property var modelData: record
                            readonly property bool current: page.pageState && modelData.channelNumber === page.pageState.channelId
                            objectName: "channel" + index
                            width: channelScroll.width
                            boxHeight: 70 * page.uh
                            horizontalMargin: 15 * page.uw
                            verticalMargin: 5 * page.uh
                            horizontalPadding: 20 * page.uw
                            borderRadius: 10 * page.ur
                            unfocusedColors: SetColors { color: channelEntry.current ? page.orange : "#38252525" }
                            focusedColors: SetColors { color: channelEntry.current ? page.orange : "#38252525" }
                            focusBorderColor: page.orange
                            borderWidth: 1.8
                            scaleOnFocus: false
                            onSelect: page.pageState.selectChannel(modelData)
                            // The list ends here: Down stays on its last entry.
                            onDownKey: {
                                if (index + 1 < channelScroll.count) {
                                    channelScroll.positionViewAtIndex(index + 1, ListView.Contain)
                                    const next = channelScroll.itemAtIndex(index + 1)
                                    if (next)
                                        next.forceActiveFocus()
                                }
                            }

                            Row {
                                anchors.centerIn: parent
                                spacing: 20 * page.uw
                                CachedImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: channelEntry.modelData.picture !== ""
                                    width: visible ? 60 * page.uw : 0
                                    height: 60 * page.uw
                                    address: channelEntry.modelData.picture
                                    memCacheWidth: 120
                                    fit: CachedPicture.Contain
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, channelEntry.width - 70 * page.uw - 80 * page.uw)
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignHCenter
                                    text: channelEntry.modelData.caption
                                    color: "white"
                                    font.pixelSize: 32 * page.urpx
                                }
                            }
                        }
            }
        }
    }
}
