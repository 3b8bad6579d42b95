// The short-drama catalogue: the stacked card carousel, the category buttons and the grid of
// the chosen category. ShortFilmsState holds the cards, the categories and the grid, and
// decides what each key does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property ShortFilmsState pageState
    required property var routeArguments

    readonly property real sidePadding: 50 * Theme.uw
    readonly property real cardWidth: 0.22 * Theme.windowWidth
    readonly property real cardHeight: 0.45 * Theme.windowHeight
    readonly property real columnGap: 30 * Theme.uw
    readonly property real rowGap: 20 * Theme.uh

    objectName: "shortFilmsPage"
    scroll: false
    ispaddig: false
    filter: false
    onRefresh: pageState.loadData()

    appBar: Appbars { content: Commonbarcontent {} }

    Item {
        id: body
        width: Theme.windowWidth
        height: Theme.windowHeight

        // Waiting for the first copy.
        Column {
            objectName: "waiting"
            anchors.centerIn: parent
            visible: page.pageState.loading && !page.pageState.hasData
            spacing: 20 * Theme.uh

            Loading {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 120 * Theme.uw
                color: "#FF6E40"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: "يۈكلىنىۋاتىدۇ"
                color: "#B0FFFFFF"
                font.family: "UKIJEkran"
                font.pixelSize: 28 * Theme.urpx
            }
        }

        GridView {
            id: grid
            objectName: "shortGrid"
            visible: page.pageState.hasData
            // The cells carry the gap after them: the last column's gap lies outside the content.
            x: Translator.rightToLeft ? page.sidePadding - page.columnGap : page.sidePadding
            y: 100 * Theme.uh
            width: parent.width - 2 * page.sidePadding + page.columnGap + 0.5
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            model: page.pageState.gridItems
            cellWidth: (width - 0.5) / 6
            cellHeight: (cellWidth - page.columnGap) / 0.65 + page.rowGap

            header: Column {
                x: Translator.rightToLeft ? page.columnGap : 0
                width: grid.width - page.columnGap - 0.5

                // The view keeps its first cell in place when the carousel and the buttons
                // come; the page's top stays in place instead.
                property real laidOutHeight: 0
                onHeightChanged: {
                    const grown = height - laidOutHeight
                    laidOutHeight = height
                    if (grown !== 0 && !grid.dragging)
                        grid.contentY -= grown
                }

                Item { width: 1; height: 10 * Theme.uh }

                // ---- the card carousel --------------------------------------------------
                CustomFocusWidget {
                    id: carousel
                    objectName: "carousel"
                    visible: page.pageState.cards.count > 0
                    width: parent.width
                    height: visible ? page.cardHeight + 30 * Theme.uh : 0
                    focusNode: page.pageState.carouselFocus
                    unfocusedColors: SetColors { color: "transparent" }
                    focusBorderColor: "transparent"
                    borderWidth: 0
                    borderRadius: 20 * Theme.ur
                    onLeftKey: page.pageState.previousCard()
                    onRightKey: page.pageState.nextCard()
                    // Down to the category buttons, or straight to the grid when there are none.
                    onDownKey: page.pageState.firstButtonFocus.requestFocus() || page.pageState.firstCellFocus.requestFocus()
                    onSelect: page.pageState.openCurrentCard()
                    // A card the pointer rests on stays in front until it leaves.
                    onHoveredChanged: page.pageState.carouselPointed = carousel.hovered

                    Item {
                        id: cardArea
                        // Positions are measured from the left in either reading direction.
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        width: carousel.width
                        height: carousel.height

                        Repeater {
                            model: page.pageState.cards

                            Item {
                                id: card
                                required property int index
                                required property string picture
                                required property string caption
                                required property string episodes
                                readonly property var place: page.pageState.cardLayout(index, page.pageState.currentCard,
                                                                                        cardArea.width, page.cardWidth,
                                                                                        page.cardHeight)
                                readonly property bool current: index === page.pageState.currentCard
                                readonly property var colours: page.pageState.colourPair(index)
                                objectName: "card" + index
                                visible: place.visible
                                x: place.x
                                y: place.y
                                z: place.z
                                width: place.width
                                height: place.height
                                opacity: place.opacity
                                Behavior on x { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                                Behavior on y { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                                Behavior on width { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                                Behavior on height { NumberAnimation { duration: 400; easing.type: Easing.OutCubic } }
                                Behavior on opacity { NumberAnimation { duration: 400 } }

                                // The shadow: orange under the focused current card.
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: card.current ? -8 : -2
                                    anchors.topMargin: card.current ? 4 : 6
                                    anchors.bottomMargin: card.current ? -20 : -10
                                    radius: 24 * Theme.ur + 8
                                    color: card.current && carousel.focused ? Qt.rgba(1, 0.43, 0.25, 0.6)
                                         : card.current ? Qt.rgba(card.colours[1].r, card.colours[1].g, card.colours[1].b, 0.5) : Qt.rgba(0, 0, 0, 0.4)
                                    opacity: 0.6
                                }
                                Rectangle {
                                    id: cardBox
                                    anchors.fill: parent
                                    radius: 24 * Theme.ur
                                    clip: true
                                    gradient: Gradient {
                                        GradientStop { position: 0; color: card.colours[0] }
                                        GradientStop { position: 1; color: card.colours[1] }
                                    }

                                    CachedImage {
                                        anchors.fill: parent
                                        address: card.picture
                                        memCacheWidth: card.current ? 600 : 300
                                        fit: CachedPicture.Cover
                                        radius: cardBox.radius
                                        errorWidget: Component { Rectangle { color: card.colours[0] } }
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: cardBox.radius
                                        gradient: Gradient {
                                            GradientStop { position: 0; color: Qt.rgba(card.colours[0].r, card.colours[0].g, card.colours[0].b, 0.3) }
                                            GradientStop { position: 1; color: Qt.rgba(card.colours[1].r, card.colours[1].g, card.colours[1].b, 0.7) }
                                        }
                                    }
                                    Rectangle {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        height: parent.height * 0.5
                                        radius: cardBox.radius
                                        gradient: Gradient {
                                            GradientStop { position: 0; color: "transparent" }
                                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.8) }
                                        }
                                    }
                                    Column {
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.bottom: parent.bottom
                                        anchors.leftMargin: 15 * Theme.uw
                                        anchors.rightMargin: 15 * Theme.uw
                                        anchors.bottomMargin: 15 * Theme.uh
                                        spacing: 8 * Theme.uh

                                        Text {
                                            objectName: "cardCaption"
                                            width: parent.width
                                            textFormat: Text.PlainText
                                            text: card.caption
                                            color: "white"
                                            font.family: Theme.fontFamily
                                            font.bold: true
                                            font.pixelSize: (card.current ? 34 : 24) * Theme.urpx
                                            lineHeight: 1.3
                                            horizontalAlignment: Text.AlignHCenter
                                            wrapMode: Text.Wrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            style: Text.Raised
                                            styleColor: Qt.rgba(0, 0, 0, 0.7)
                                        }
                                        Text {
                                            width: parent.width
                                            visible: card.episodes !== ""
                                            textFormat: Text.PlainText
                                            text: card.episodes
                                            color: Qt.rgba(1, 1, 1, 0.7)
                                            font.family: "UKIJEkran"
                                            font.pixelSize: 20 * Theme.urpx
                                            horizontalAlignment: Text.AlignHCenter
                                        }
                                    }
                                }
                                // The border of the current card while the carousel holds the focus.
                                Rectangle {
                                    anchors.fill: parent
                                    visible: card.current && carousel.focused
                                    radius: 24 * Theme.ur
                                    color: "transparent"
                                    border.width: 5 * Theme.urpx
                                    border.color: "#FF6E40"
                                }
                            }
                        }
                    }
                }

                Item { width: 1; height: carousel.visible ? 25 * Theme.uh : 0 }

                // ---- the category buttons ---------------------------------------------
                ListView {
                    id: categoryRow
                    objectName: "categoryRow"
                    visible: page.pageState.categories.length > 0
                    width: parent.width
                    height: visible ? 65 * Theme.uh : 0
                    orientation: ListView.Horizontal
                    // Mirrored to right to left with the page.
                    layoutDirection: Qt.LeftToRight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    model: page.pageState.categories

                    delegate: Item {
                        id: categoryCell
                        required property var modelData
                        required property int index
                        width: button.width + 20 * Theme.uw
                        height: categoryRow.height

                        CustomFocusWidget {
                            id: button
                            readonly property bool chosen: categoryCell.modelData.id === page.pageState.selectedCategory
                            objectName: "category" + categoryCell.index
                            height: parent.height
                            horizontalPadding: 35 * Theme.uw
                            verticalPadding: 10 * Theme.uh
                            borderRadius: 35 * Theme.ur
                            focusNode: categoryCell.index === 0 ? page.pageState.firstButtonFocus : null
                            focusBorderColor: "#FF6E40"
                            borderWidth: 3 * Theme.urpx
                            unfocusedColors: SetColors { color: button.chosen ? "#FF6E40" : Qt.rgba(1, 1, 1, 0.08) }
                            onUpKey: page.pageState.carouselFocus.requestFocus()
                            onDownKey: page.pageState.firstCellFocus.requestFocus()
                            onSelect: page.pageState.chooseCategory(categoryCell.modelData.id)

                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: categoryCell.modelData.label
                                color: button.chosen ? "white" : Qt.rgba(1, 1, 1, 0.7)
                                font.family: "UKIJEkran"
                                font.pixelSize: 28 * Theme.urpx
                                font.weight: button.chosen ? Font.Bold : Font.Normal
                            }
                        }
                    }
                }

                Item { width: 1; height: 20 * Theme.uh }
            }

            delegate: Item {
                id: cell
                required property int index
                required property string picture
                required property string caption
                required property string episodes
                objectName: "cell" + index
                width: grid.cellWidth
                height: grid.cellHeight

                Item {
                    x: Translator.rightToLeft ? page.columnGap : 0
                    width: grid.cellWidth - page.columnGap
                    height: grid.cellHeight - page.rowGap

                    CustomFocusWidget {
                        id: tile
                        objectName: "cellTile"
                        width: parent.width
                        height: parent.height - 15 * Theme.uh - title.height
                        focusNode: cell.index === 0 ? page.pageState.firstCellFocus : null
                        focusBorderColor: "#FF6E40"
                        borderWidth: 4
                        borderRadius: 15 * Theme.ur
                        unfocusedColors: SetColors { color: Theme.tileGround }
                        scaleOnFocus: true
                        focusScale: 1.08
                        onFocusChange: (hasFocus) => { if (hasFocus) page.pageState.cellFocused(cell.index) }
                        onSelect: page.pageState.openGridItem(cell.index)

                        Item {
                            anchors.fill: parent

                            CachedImage {
                                anchors.fill: parent
                                address: cell.picture
                                memCacheWidth: 300
                                fit: CachedPicture.Cover
                                radius: 15 * Theme.ur
                                errorWidget: Component {
                                    Rectangle {
                                        width: tile.width
                                        height: tile.height
                                        radius: 15 * Theme.ur
                                        color: Qt.rgba(1, 1, 1, 0.1)
                                        Text {
                                            anchors.centerIn: parent
                                            text: "\ue73b"
                                            color: Qt.rgba(1, 1, 1, 0.3)
                                            font.family: "tovrim"
                                            font.pixelSize: 50 * Theme.urpx
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 60 * Theme.uh
                                radius: 15 * Theme.ur
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "transparent" }
                                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
                                }
                            }
                            Text {
                                LayoutMirroring.enabled: false
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.rightMargin: 10 * Theme.uw
                                anchors.bottomMargin: 8 * Theme.uh
                                visible: cell.episodes !== ""
                                textFormat: Text.PlainText
                                text: cell.episodes
                                color: Qt.rgba(1, 1, 1, 0.7)
                                font.family: "UKIJEkran"
                                font.pixelSize: 20 * Theme.urpx
                            }
                        }
                    }
                    // The first row goes up to the first category button, or the carousel.
                    Connections {
                        target: cell.index < 6 ? tile : null
                        function onUpKey() { page.pageState.firstButtonFocus.requestFocus() || page.pageState.carouselFocus.requestFocus() }
                    }
                    ThemeText {
                        id: title
                        anchors.bottom: parent.bottom
                        width: parent.width
                        text: cell.caption
                        font.family: "UKIJEkran"
                        font.pixelSize: 28 * Theme.urpx
                        lineHeight: 1.7 * Theme.uh
                        lineHeightMode: Text.ProportionalHeight
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            footer: Item {
                x: Translator.rightToLeft ? page.columnGap : 0
                width: grid.width - page.columnGap - 0.5
                height: grid.count === 0 ? 0.4 * Theme.windowHeight : 40 * Theme.uh

                Text {
                    objectName: "emptyGrid"
                    anchors.centerIn: parent
                    visible: grid.count === 0
                    textFormat: Text.PlainText
                    text: "مەزمۇن تېپىلمىدى"
                    color: Qt.rgba(1, 1, 1, 0.54)
                    font.family: "UKIJEkran"
                    font.pixelSize: 32 * Theme.urpx
                }
            }
        }
    }
}
