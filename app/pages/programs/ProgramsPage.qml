// The programmes screen: its own top bar, a carousel of large cards, the category chips, a
// heading and the grid of the chosen category. ProgramsState loads channel 70, advances the
// carousel and decides what every key and selection does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import QtQuick.Layouts
import Sarvek 1.0

BasePage {
    id: page

    required property ProgramsState pageState
    required property var routeArguments

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    readonly property bool uyghur: Translator.languageCode === "ug"
    // Names and labels of this screen follow the stored language's font.
    readonly property string storedFont: Theme.storedLanguageFamily()
    readonly property color orange: "#FF6E40"
    // The twelve category pictograms (Material Icons): apps, smiling face, laughing face, chat
    // bubble, house, music video, globe with magnifier, school, science flask, football,
    // palette, history scroll.
    readonly property var pictograms: ["\ue5c3", "\ue813", "\ue815", "\ue0ca", "\ue88a", "\ue063",
                                       "\ue2db", "\ue80c", "\uea4b", "\uea2f", "\ue40a", "\uea3e"]

    objectName: "programsPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 5 over a 30 % black layer.
    backdropFilter: ({ sigma: 5, color: "#4D000000" })

    // The heading of the selected chip; the index is an argument so that the binding follows it.
    function sectionText(index, languageCode) { return pageState.sectionTitle(languageCode) }

    // Scrolls the page to its top, as when the carousel or a chip takes the focus.
    function scrollToTop() {
        toTop.stop()
        toTop.from = body.contentY
        toTop.to = body.originY
        toTop.start()
    }

    appBar: Appbars {
        content: Item {
            id: programsBar
            objectName: "programsBar"
            implicitHeight: 80 * Theme.uh
            LayoutMirroring.enabled: Translator.rightToLeft
            LayoutMirroring.childrenInherit: true

            readonly property var user: Controller.store["userInfo"]
            readonly property bool signedIn: user !== undefined && user !== null && typeof user === "object"

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Text {
                    objectName: "clock"
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignVCenter
                    text: TopBar.clockText(Utils.currentTime.value)
                    color: "white"
                    font.pixelSize: 36 * Theme.urpx
                }
                Item { implicitWidth: 25 * Theme.uw }
                Text {
                    objectName: "networkIcon"
                    Layout.alignment: Qt.AlignVCenter
                    text: Utils.networkStatus.value === "No_Network" ? "\ue657" : "\ue6d7"
                    color: "white"
                    font.family: "iconfont"
                    font.pixelSize: 50 * Theme.urpx
                }
                Item { implicitWidth: 25 * Theme.uw }
                BarButton {
                    objectName: "back"
                    Layout.alignment: Qt.AlignVCenter
                    glyph: "\uead8"
                    label: page.tr("fanhui", Translator.locale)
                    labelSize: 26 * Theme.urpx
                    borderRadius: 50 * Theme.ur
                    onSelect: page.pageState.barButton("back")
                    onDownKey: page.pageState.swiperFocusNode.requestFocus()
                }
                Item { implicitWidth: 25 * Theme.uw }
                BarButton {
                    objectName: "home"
                    Layout.alignment: Qt.AlignVCenter
                    iconFamily: "tovrim"
                    glyph: "\ue9bc"
                    gap: 5 * Theme.uw
                    label: page.tr("baxbat", Translator.locale)
                    labelSize: 26 * Theme.urpx
                    onSelect: page.pageState.barButton("home")
                    onDownKey: page.pageState.swiperFocusNode.requestFocus()
                }
                ThemeText {
                    objectName: "title"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: page.tr("zuixinsannat", Translator.locale)
                    font.family: Theme.titleFamily
                    font.pixelSize: 45 * Theme.urpx
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
                CustomFocusWidget {
                    id: member
                    objectName: "member"
                    Layout.alignment: Qt.AlignVCenter
                    boxHeight: 60 * Theme.uh
                    horizontalPadding: 20 * Theme.uw
                    verticalPadding: 5 * Theme.uh
                    borderRadius: 50 * Theme.ur
                    unfocusedColors: SetColors { color: Theme.tileGround }
                    focusBorderColor: page.orange
                    borderWidth: 1.8
                    onSelect: page.pageState.barButton("member")

                    Row {
                        spacing: 10 * Theme.uw
                        height: parent.height
                        readonly property bool signedIn: programsBar.signedIn

                        Text {
                            objectName: "guestIcon"
                            visible: !parent.signedIn
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\ue602"
                            color: page.orange
                            font.family: "iconfont"
                            font.pixelSize: 35 * Theme.urpx
                        }
                        ThemeText {
                            objectName: "guestText"
                            visible: !parent.signedIn
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.tr("kehu", Translator.locale)
                            color: page.orange
                            font.family: member.fontFamily
                            font.pixelSize: 32 * Theme.urpx
                        }
                        BarAvatar { visible: parent.signedIn; anchors.verticalCenter: parent.verticalCenter }
                        BarName { visible: parent.signedIn; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }

    Loading {
        objectName: "programsLoading"
        anchors.centerIn: parent
        visible: page.pageState && page.pageState.loading
        running: visible
        size: 120 * Theme.uw
        color: page.orange
    }

    NumberAnimation {
        id: toTop
        target: body
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
    }

    // The page: carousel, chips and heading as the header of the grid, which makes only the
    // cards in view.
    GridView {
        id: body
        objectName: "programsScroll"
        readonly property real sidePadding: 30 * Theme.uw
        readonly property real cardCell: Math.floor((width - 2 * sidePadding) / 6)
        readonly property real cardW: cardCell - 30 * Theme.uw
        readonly property real cardH: cardW / 0.68
        anchors.fill: parent
        // Hidden while the channel loads; kept visible to the pictures, which wait to be shown.
        opacity: page.pageState && !page.pageState.loading ? 1 : 0
        currentIndex: -1
        leftMargin: sidePadding
        rightMargin: sidePadding
        cellWidth: cardCell
        cellHeight: cardH + 20 * Theme.uh
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: page.pageState ? page.pageState.contentModel : null

        header: Column {
            width: body.width - 2 * body.sidePadding
            // The header grows when the channel arrives: the page then starts at its top.
            onHeightChanged: if (!body.moving) body.positionViewAtBeginning()

            Item { width: 1; height: 30 * Theme.uh }

            // ---- carousel ---------------------------------------------------------------
            FocusScope {
                id: carousel
                objectName: "carousel"
                width: parent.width
                height: visible ? 500 * Theme.uh : 0
                visible: cards.count > 0
                activeFocusOnTab: true
                FocusSystem.focusable: visible

                Binding {
                    target: page.pageState ? page.pageState.swiperFocusNode : null
                    property: "item"
                    value: carousel
                    when: page.pageState !== null
                }
                onActiveFocusChanged: if (activeFocus) page.scrollToTop()
                Keys.onPressed: (event) => { event.accepted = !event.isAutoRepeat && page.pageState.carouselKey(event.key) }

                ListView {
                    id: cards
                    objectName: "cards"
                    readonly property real cardWidth: 0.23 * width
                    anchors.fill: parent
                    orientation: ListView.Horizontal
                    clip: true
                    reuseItems: true
                    keyNavigationEnabled: false
                    snapMode: ListView.SnapOneItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    preferredHighlightBegin: (width - cardWidth) / 2
                    preferredHighlightEnd: (width + cardWidth) / 2
                    highlightMoveVelocity: -1
                    highlightMoveDuration: page.pageState ? page.pageState.swiperMoveMs : 0
                    currentIndex: 0
                    model: page.pageState ? page.pageState.cardModel : null
                    onCurrentIndexChanged: if (page.pageState) page.pageState.setCurrentSwiperIndex(currentIndex)

                    Connections {
                        target: page.pageState
                        function onCurrentSwiperIndexChanged() { cards.currentIndex = page.pageState.currentSwiperIndex }
                    }

                    delegate: Item {
                        id: card
                        required property int index
                        required property string picture
                        required property string nameUg
                        required property string nameZh
                        readonly property bool current: index === cards.currentIndex
                        objectName: "card" + index
                        width: cards.cardWidth
                        height: cards.height

                        Item {
                            id: cardBox
                            anchors.fill: parent
                            anchors.leftMargin: 12 * Theme.uw
                            anchors.rightMargin: 12 * Theme.uw
                            anchors.topMargin: card.current ? 15 * Theme.uh : 35 * Theme.uh
                            anchors.bottomMargin: card.current ? 15 * Theme.uh : 35 * Theme.uh
                            Behavior on anchors.topMargin { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
                            Behavior on anchors.bottomMargin { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }

                            // The current card's glow.
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -6
                                radius: 20 * Theme.ur + 6
                                color: "transparent"
                                border.width: 6
                                border.color: Qt.rgba(1, 0.43, 0.25, card.current ? 0.3 : 0)
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 20 * Theme.ur
                                color: "#424242"
                            }
                            CachedImage {
                                anchors.fill: parent
                                address: card.picture
                                memCacheWidth: 400
                                fit: CachedPicture.Cover
                                radius: 20 * Theme.ur
                                errorWidget: Component { Rectangle { color: "#424242"; radius: 20 * Theme.ur } }
                            }
                            // The sheen on the current card's top.
                            Rectangle {
                                visible: card.current
                                width: parent.width
                                height: 90 * Theme.uh
                                radius: 20 * Theme.ur
                                gradient: Gradient {
                                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.11) }
                                    GradientStop { position: 1; color: "transparent" }
                                }
                            }
                            // Title and watch bar over a shade at the bottom.
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: captionColumn.height + 60 * Theme.uh
                                radius: 20 * Theme.ur
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "transparent" }
                                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
                                }

                                Column {
                                    id: captionColumn
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 15 * Theme.uw
                                    spacing: 10 * Theme.uh

                                    ThemeText {
                                        width: parent.width
                                        text: page.uyghur ? card.nameUg : card.nameZh
                                        font.family: page.storedFont
                                        font.pixelSize: 26 * Theme.urpx
                                        font.bold: true
                                        horizontalAlignment: Text.AlignHCenter
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        objectName: "watchBar"
                                        width: parent.width
                                        height: 50 * Theme.uh
                                        radius: 25 * Theme.ur
                                        gradient: Gradient {
                                            orientation: Gradient.Horizontal
                                            GradientStop { position: 0; color: card.current ? "#FF6E40" : Qt.rgba(1, 1, 1, 0.2) }
                                            GradientStop { position: 1; color: card.current ? "#FF8A65" : Qt.rgba(1, 1, 1, 0.1) }
                                        }
                                        ThemeText {
                                            anchors.centerIn: parent
                                            text: page.pageState ? page.pageState.watchLabel : ""
                                            font.family: page.storedFont
                                            font.pixelSize: 22 * Theme.urpx
                                        }
                                    }
                                }
                            }
                            // The frame of the current card while the carousel holds the focus.
                            FocusMark {
                                objectName: "focusFrame"
                                anchors.fill: parent
                                visible: card.current && carousel.activeFocus
                                radius: 20 * Theme.ur
                            }
                            TapHandler { onTapped: page.pageState.openCard(card.index) }
                        }
                    }
                }
            }
            Item { width: 1; height: carousel.visible ? 30 * Theme.uh : 0 }

            // ---- category chips ---------------------------------------------------------
            ListView {
                id: chips
                objectName: "chips"
                width: parent.width
                height: count > 0 ? 70 * Theme.uh : 0
                visible: count > 0
                orientation: ListView.Horizontal
                spacing: 15 * Theme.uw
                clip: false
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: page.pageState ? page.pageState.chipModel : null

                delegate: CustomFocusWidget {
                    id: chip
                    required property int index
                    required property string nameUg
                    required property string nameZh
                    required property int pictogram
                    required property var handle
                    readonly property bool selected: page.pageState && index === page.pageState.selectedIndex
                    objectName: "chip" + index
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    boxHeight: 65 * Theme.uh
                    horizontalPadding: 25 * Theme.uw
                    borderRadius: 35 * Theme.ur
                    focusBorderColor: page.orange
                    borderWidth: 3 * Theme.urpx
                    scaleOnFocus: true
                    focusScale: 1.05
                    focusNode: chip.handle
                    unfocusedColors: chip.selected ? selectedFill : plainFill
                    SetColors {
                        id: selectedFill
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#FF6E40" }
                            GradientStop { position: 1; color: "#FF8A65" }
                        }
                    }
                    SetColors { id: plainFill; color: "#30FFFFFF" }
                    onSelect: page.pageState.selectCategory(index)
                    onUpKey: page.pageState.swiperFocusNode.requestFocus()
                    onFocusChange: (hasFocus) => {
                        if (!hasFocus)
                            return
                        page.scrollToTop()
                        page.pageState.chipFocused(index)
                    }

                    Row {
                        height: parent.height
                        spacing: 10 * Theme.uw
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.pictograms[chip.pictogram]
                            color: chip.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
                            font.family: "Material Icons"
                            font.pixelSize: 32 * Theme.urpx
                        }
                        ThemeText {
                            objectName: "chipName"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.uyghur ? chip.nameUg : chip.nameZh
                            color: chip.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
                            font.family: page.storedFont
                            font.pixelSize: 24 * Theme.urpx
                            font.bold: chip.selected
                        }
                    }
                }
            }
            Item { width: 1; height: 30 * Theme.uh }

            // ---- heading ----------------------------------------------------------------
            Item {
                width: parent.width
                height: heading.implicitHeight
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: leftDot.left
                    anchors.rightMargin: 15 * Theme.uw
                    anchors.verticalCenter: parent.verticalCenter
                    height: 1.5
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.5) }
                    }
                }
                Rectangle {
                    id: leftDot
                    anchors.right: heading.left
                    anchors.rightMargin: 15 * Theme.uw
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10 * Theme.uw; height: width; radius: width / 2
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                ThemeText {
                    id: heading
                    objectName: "sectionTitle"
                    anchors.centerIn: parent
                    text: page.pageState ? page.sectionText(page.pageState.selectedIndex, Translator.languageCode) : ""
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.family: page.storedFont
                    font.pixelSize: 30 * Theme.urpx
                    font.weight: Font.Medium
                }
                Rectangle {
                    id: rightDot
                    anchors.left: heading.right
                    anchors.leftMargin: 15 * Theme.uw
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10 * Theme.uw; height: width; radius: width / 2
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                Rectangle {
                    anchors.left: rightDot.right
                    anchors.leftMargin: 15 * Theme.uw
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 1.5
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.5) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
            Item { width: 1; height: 30 * Theme.uh }
        }

        // ---- grid cards -------------------------------------------------------------------
        delegate: Item {
            id: gridCard
            required property int index
            required property string picture
            required property string nameUg
            required property string nameZh
            objectName: "content" + index
            width: body.cardCell
            height: body.cardH
            // A slight turn about the vertical axis through the card's centre.
            transform: Rotation {
                origin.x: gridCard.width / 2
                origin.y: gridCard.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: -0.05 * 180 / Math.PI
            }

            CustomFocusWidget {
                id: poster
                objectName: "contentTile" + gridCard.index
                x: 15 * Theme.uw
                width: body.cardW
                height: parent.height - 15 * Theme.uh - caption.height
                borderRadius: 18 * Theme.ur
                focusBorderColor: page.orange
                borderWidth: 5 * Theme.urpx
                unfocusedColors: SetColors { color: Theme.tileGround }
                scaleOnFocus: true
                focusScale: 1.05
                onFocusChange: (hasFocus) => { if (hasFocus) page.pageState.focusContent(gridCard.index) }
                onSelect: page.pageState.openContent(gridCard.index)

                Item {
                    anchors.fill: parent
                    CachedImage {
                        anchors.fill: parent
                        address: gridCard.picture
                        memCacheWidth: 300
                        fit: CachedPicture.Cover
                        radius: 18 * Theme.ur
                        placeholder: Component {
                            Item { Loading { anchors.centerIn: parent; size: 60 * Theme.uw; color: page.orange } }
                        }
                        errorWidget: Component {
                            Rectangle {
                                width: poster.width
                                height: poster.height
                                radius: 18 * Theme.ur
                                color: "#424242"
                                Text {
                                    anchors.centerIn: parent
                                    text: "\ue54d"
                                    color: Qt.rgba(1, 1, 1, 0.24)
                                    font.family: "Material Icons"
                                    font.pixelSize: 50 * Theme.uw
                                }
                            }
                        }
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 80 * Theme.uh
                        radius: 18 * Theme.ur
                        gradient: Gradient {
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
                        }
                    }
                }
            }
            ThemeText {
                id: caption
                anchors.top: poster.bottom
                anchors.topMargin: 15 * Theme.uh
                x: poster.x
                width: body.cardW
                text: page.uyghur ? gridCard.nameUg : gridCard.nameZh
                color: poster.focused ? page.orange : "white"
                font.family: page.storedFont
                font.pixelSize: 28 * Theme.urpx
                font.bold: poster.focused
                lineHeight: 2
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                // The title opens the card as its poster does.
                TapHandler { onTapped: page.pageState.openContent(gridCard.index) }
            }
        }

        footer: Item {
            width: body.width - 2 * body.sidePadding
            height: body.count === 0 ? 300 * Theme.uh + 150 * Theme.uh : 150 * Theme.uh

            Column {
                objectName: "emptyGrid"
                visible: body.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 0
                height: 300 * Theme.uh
                spacing: 20 * Theme.uh
                Item { width: 1; height: 60 * Theme.uh }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\ue43a"
                    color: Qt.rgba(1, 1, 1, 0.24)
                    font.family: "Material Icons"
                    font.pixelSize: 100 * Theme.uw
                }
                ThemeText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.tr("munasiwatlikmazmunyok", Translator.locale)
                    color: Qt.rgba(1, 1, 1, 0.38)
                    font.family: page.storedFont
                    font.pixelSize: 32 * Theme.urpx
                }
            }
        }
    }
}
