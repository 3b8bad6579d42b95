// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The content row: a heading over a grid of poster tiles, in one of the kinds "movie",
// "kiska", "toplam", "qolpan", "qolpan2", "remin" and "sanat" (KlistState holds the rules).
//
// Row form (the default): one part of the owner's vertical scroll view; when scrollView is
// given, cells are made only near its visible part. Box form (boxForm: true): the row as a
// plain view that takes the height of all its cells.
//
//     Klist {
//         width: parent.width
//         kind: "movie"; columns: 7; items: section.list
//         title: "tuysiya"; ismore: true
//         scrollView: page.flickable
//         firstItemFocusNode: rowFocus
//         onMorepages: pageState.openMore(section)
//         onItemFocus: (item) => pageState.remember(item)
//     }
Item {
    id: klist

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    property int columns: 5
    property var items: []
    property string kind
    // Translation key of the heading; empty: no heading.
    property string title: ""
    property bool ismore: false
    property bool centertitle: false
    property bool boxForm: false
    // Given to the tile at index 0 so that the owner can move the focus into the row.
    property FocusHandle firstItemFocusNode: null
    // The scroll view holding a row-form row; cells far outside it are not made.
    property Flickable scrollView: null

    // The heading's "more" button or a "more" tile was selected.
    signal morepages()
    // A tile of the row form gained focus (after it became the page background).
    signal itemFocus(var item)

    readonly property alias rowState: rowState

    KlistState {
        id: rowState
        columns: klist.columns
        items: klist.items ? klist.items : []
        kind: klist.kind
        title: klist.title
        ismore: klist.ismore
        centertitle: klist.centertitle
        boxForm: klist.boxForm
        onMorepages: klist.morepages()
        onItemFocus: (item) => klist.itemFocus(item)
    }

    readonly property real wf: ScreenScaler.widthFactor
    readonly property real hf: ScreenScaler.heightFactor
    readonly property real rf: ScreenScaler.radiusFactor
    readonly property real rpx: ScreenScaler.rpxFactor
    readonly property color orange: "#FF6E40"
    readonly property string languageCode: Translator.languageCode
    // Captions follow the stored language, headings and "more" texts the current locale.
    readonly property string captionFamily: Theme.storedLanguageFamily()
    readonly property string localeFamily: Theme.fontFamily

    readonly property real gridWidth: Math.max(0, width - rowState.insetLeft - rowState.insetRight)
    readonly property real cellWidth: Math.max(0, (gridWidth - (rowState.gridColumns - 1) * rowState.columnSpacing) / rowState.gridColumns)
    readonly property real cellHeight: cellWidth / rowState.cellAspect

    // The part of the scroll view around its viewport, in this row's coordinates.
    property real windowTop: -Infinity
    property real windowBottom: Infinity
    function updateWindow() {
        if (!scrollView || boxForm) {
            windowTop = -Infinity
            windowBottom = Infinity
            return
        }
        const top = klist.mapToItem(scrollView.contentItem, 0, 0).y
        windowTop = scrollView.contentY - top - scrollView.height
        windowBottom = scrollView.contentY - top + 2 * scrollView.height
    }
    Connections {
        target: klist.scrollView
        function onContentYChanged() { klist.updateWindow() }
        function onContentHeightChanged() { klist.updateWindow() }
        function onHeightChanged() { klist.updateWindow() }
    }
    onYChanged: updateWindow()
    onScrollViewChanged: updateWindow()
    Component.onCompleted: updateWindow()

    visible: rowState.shown
    // Summed here rather than taken from the column, which lays itself out only before the
    // next frame: a row made or reused in the scroll view has its height at once, so that the
    // view places the rows after it where they stand, the focused one among them.
    implicitHeight: rowState.shown ? (heading.visible ? heading.height : 0) + gridBox.height
                                     + (carouselBox.visible ? carouselBox.height : 0) : 0

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Column {
        id: column
        width: parent.width

        Loader {
            id: heading
            objectName: "heading"
            width: parent.width
            active: rowState.heading !== KlistState.None
            visible: active
            sourceComponent: rowState.heading === KlistState.Centred ? centredHeading : rowHeading
        }

        // The poster grid, inside its inset. Each cell's place is a light Loader; what it
        // draws is made only near the scroll view's visible part, and dropped again away from it.
        Item {
            id: gridBox
            width: parent.width
            // Its height by what it shows, not by whether it is seen (a covering page hides it).
            visible: shown
            readonly property bool shown: rowState.grid === KlistState.Posters
            readonly property int lines: Math.ceil(rowState.cellCount / rowState.gridColumns)
            readonly property real gridHeight: lines > 0 ? lines * (klist.cellHeight + rowState.rowSpacing) - rowState.rowSpacing : 0
            height: shown ? rowState.insetTop + gridHeight + rowState.insetBottom : 0

            GridView {
                id: grid
                objectName: "grid"
                x: rowState.insetLeft
                y: rowState.insetTop
                // The view's cells carry the spacing after them; the last column's and last
                // line's spacing lies outside the grid.
                width: klist.gridWidth + rowState.columnSpacing + 0.5
                height: gridBox.gridHeight + rowState.rowSpacing
                cellWidth: klist.cellWidth + rowState.columnSpacing
                cellHeight: klist.cellHeight + rowState.rowSpacing
                interactive: false
                keyNavigationEnabled: false
                reuseItems: true
                model: gridBox.visible ? rowState.cellModel : null

                delegate: Loader {
                    id: cell
                    required property int index
                    required property bool more
                    readonly property int cellIndex: index
                    readonly property real cellTop: gridBox.y + grid.y + y
                    objectName: "cell" + index
                    width: klist.cellWidth
                    height: klist.cellHeight
                    active: klist.boxForm || index === 0
                            || (cellTop + height >= klist.windowTop && cellTop <= klist.windowBottom)
                    sourceComponent: more ? moreCell
                                   : klist.kind === "movie" || klist.kind === "kiska" ? posterTile
                                   : klist.kind === "remin" ? programmeCard
                                   : collectionTile
                }
            }
        }

        Loader {
            id: carouselBox
            objectName: "carousel"
            x: 8
            width: parent.width - 16
            active: rowState.grid === KlistState.Carousel
            visible: active
            sourceComponent: sanatContent
        }
    }

    // The heading row: the title at the start, the "more" button at the far end.
    Component {
        id: rowHeading
        Item {
            readonly property real topSpace: !klist.boxForm ? 15 * klist.hf
                                           : klist.kind === "movie" ? 20 * klist.hf : 45 * klist.hf
            readonly property real bottomSpace: !klist.boxForm ? 20 * klist.hf
                                              : klist.kind === "movie" ? 30 * klist.hf : 50 * klist.hf
            implicitHeight: topSpace + Math.max(headingText.implicitHeight, moreButton.visible ? moreButton.height : 0) + bottomSpace

            Text {
                id: headingText
                objectName: "headingText"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: moreButton.visible ? moreButton.left : parent.right
                anchors.leftMargin: 20 * klist.wf
                anchors.rightMargin: 20 * klist.wf
                anchors.verticalCenter: moreButton.visible ? moreButton.verticalCenter : undefined
                y: parent.topSpace
                text: rowState.headingText
                color: "white"
                font.family: Theme.titleFamily
                font.pixelSize: 46 * klist.rpx
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            CustomFocusWidget {
                id: moreButton
                objectName: "moreButton"
                visible: rowState.moreButton
                anchors.right: parent.right
                anchors.rightMargin: 20 * klist.wf
                y: parent.topSpace
                boxHeight: 70 * klist.hf
                horizontalPadding: 20 * klist.wf
                verticalPadding: 10 * klist.hf
                focusBorderColor: klist.orange
                unfocusedColors: SetColors { color: "#38252525" }
                borderWidth: 5 * klist.rpx
                borderRadius: 50 * klist.rf
                onSelect: klist.morepages()

                Row {
                    spacing: 20 * klist.wf
                    height: parent.height

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: klist.tr("gengdo", Translator.locale)
                        color: "white"
                        font.family: klist.boxForm && klist.kind === "sanat" ? klist.captionFamily : moreButton.fontFamily
                        font.pixelSize: 40 * klist.rpx
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue611"
                        color: "white"
                        font.family: "iconfont"
                        font.pixelSize: 45 * klist.rpx
                    }
                }
            }
        }
    }

    // The centred heading: a bar and a disc on either side of the title.
    Component {
        id: centredHeading
        Item {
            implicitHeight: Math.max(title.implicitHeight, 25 * klist.wf) + 20 * klist.hf

            Row {
                id: ornament
                x: 20 * klist.wf
                width: parent.width - 40 * klist.wf
                height: parent.height - 20 * klist.hf

                Rectangle {
                    id: leadingBar
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(0.3 * ScreenScaler.windowWidth, (ornament.width - 2 * disc.width) / 3)
                    height: 5 * klist.hf
                    color: "white"
                }
                Rectangle {
                    id: disc
                    anchors.verticalCenter: parent.verticalCenter
                    width: 25 * klist.wf
                    height: width
                    radius: width / 2
                    color: "white"
                }
                Text {
                    id: title
                    objectName: "headingText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: ornament.width - 2 * disc.width - 2 * leadingBar.width
                    text: rowState.headingText
                    color: "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 28
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: disc.width
                    height: width
                    radius: width / 2
                    color: "white"
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: leadingBar.width
                    height: 5 * klist.hf
                    color: "white"
                }
            }
        }
    }

    Component {
        id: errorIcon
        ErrorIcon {}
    }
    Component {
        id: progressRing
        ProgressRing {}
    }

    // Film and short-drama posters: the picture, the badges of a film row, the caption.
    Component {
        id: posterTile
        Item {
            id: tileCell
            readonly property int cell: { const cellLoader = parent; return cellLoader ? cellLoader.cellIndex : 0 }
            readonly property bool film: klist.kind === "movie"

            CustomFocusWidget {
                id: tile
                objectName: "tile"
                width: parent.width
                height: Math.max(0, parent.height - 18 * klist.hf - caption.height)
                focusNode: tileCell.cell === 0 ? klist.firstItemFocusNode : null
                focusBorderColor: klist.orange
                unfocusedColors: SetColors { color: "#38252525" }
                borderWidth: 5 * klist.rpx
                borderRadius: 15 * klist.rf
                onFocusChange: (hasFocus) => { if (hasFocus) rowState.focusTile(tileCell.cell) }
                onSelect: rowState.select(tileCell.cell)

                CachedImage {
                    anchors.fill: parent
                    address: rowState.picture(tileCell.cell)
                    memCacheWidth: 300
                    fit: CachedPicture.Cover
                    radius: 15 * klist.rf
                    placeholder: klist.boxForm ? progressRing : null
                    errorWidget: errorIcon
                }
            }
            Badge {
                objectName: "vipBadge"
                visible: rowState.vipBadge(tileCell.cell)
                x: tile.width - width
                text: "VIP"
                color: Qt.rgba(0, 0, 0, 0.6)
                horizontalPadding: 12 * klist.wf
                verticalPadding: 5 * klist.hf
                topRightRadius: 15 * klist.rf
                bottomLeftRadius: 10 * klist.rf
                topLeftRadius: 0
                bottomRightRadius: 0
                font.pixelSize: 24 * klist.rpx
                font.weight: Font.Bold
            }
            Badge {
                objectName: "episodeBadge"
                readonly property string count: rowState.episodeBadge(tileCell.cell, klist.languageCode)
                visible: count !== ""
                x: 8 * klist.wf
                y: tile.height - height - 6 * klist.hf
                text: count
                color: Qt.rgba(0, 0, 0, 0.7)
                radius: 6 * klist.rf
                horizontalPadding: 8 * klist.wf
                verticalPadding: 2 * klist.hf
                font.family: "UKIJEkran"
                font.pixelSize: 22 * klist.rpx
            }
            ThemeText {
                id: caption
                objectName: "caption"
                y: parent.height - height
                width: parent.width
                text: rowState.caption(tileCell.cell, klist.languageCode)
                color: "white"
                font.family: klist.captionFamily
                font.pixelSize: (tileCell.film && !klist.boxForm ? 24 : 30) * klist.rpx
                lineHeight: 1.7 * klist.hf
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Compilations, stars and other collections: round or curved pictures with a caption.
    Component {
        id: collectionTile
        Item {
            id: collectionCell
            readonly property int cell: { const cellLoader = parent; return cellLoader ? cellLoader.cellIndex : 0 }
            readonly property bool ringed: klist.kind === "toplam" && !klist.boxForm
            readonly property real pictureRadius: klist.kind === "qolpan2" ? 20 * klist.rf
                                                : klist.kind === "toplam" && klist.boxForm ? 15 * klist.rf
                                                : 150 * klist.rf
            readonly property real boxRadius: klist.kind === "qolpan2" ? 25 * klist.rf
                                            : klist.kind === "toplam" && klist.boxForm ? 15 * klist.rf
                                            : 150 * klist.rf

            Rectangle {
                objectName: "ring"
                visible: collectionCell.ringed
                width: parent.width
                height: tile.height + 4
                radius: Math.min(collectionCell.boxRadius, height / 2, width / 2)
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(1, 1, 1, 0.3)
            }
            CustomFocusWidget {
                id: tile
                objectName: "tile"
                x: collectionCell.ringed ? 2 : 0
                y: collectionCell.ringed ? 2 : 0
                width: parent.width - 2 * x
                height: Math.max(0, parent.height - 18 * klist.hf - caption.height - 2 * y)
                focusNode: collectionCell.cell === 0 && !klist.boxForm ? klist.firstItemFocusNode : null
                focusBorderColor: klist.orange
                unfocusedColors: SetColors { color: "#38252525" }
                borderWidth: 5 * klist.rpx
                borderRadius: Math.min(collectionCell.boxRadius, width / 2, height / 2)
                onFocusChange: (hasFocus) => { if (hasFocus) rowState.focusTile(collectionCell.cell) }
                onHoveredChanged: if (hovered) rowState.hoverTile(collectionCell.cell)
                onSelect: rowState.select(collectionCell.cell)

                CachedImage {
                    anchors.fill: parent
                    address: rowState.picture(collectionCell.cell)
                    fit: CachedPicture.Cover
                    radius: Math.min(collectionCell.pictureRadius, width / 2, height / 2)
                    placeholder: klist.boxForm ? progressRing : null
                    errorWidget: errorIcon
                }
            }
            ThemeText {
                id: caption
                objectName: "caption"
                y: parent.height - height
                width: parent.width
                text: rowState.caption(collectionCell.cell, klist.languageCode)
                color: "white"
                font.family: klist.captionFamily
                font.pixelSize: 30 * klist.rpx
                lineHeight: 1.7 * klist.hf
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Programme cards: a picture over the title; the box form adds category, region and year.
    Component {
        id: programmeCard
        Item {
            id: cardCell
            readonly property int cell: { const cellLoader = parent; return cellLoader ? cellLoader.cellIndex : 0 }
            readonly property var entry: rowState.item(cell)
            readonly property string detailFamily: klist.captionFamily

            CustomFocusWidget {
                anchors.fill: parent
                objectName: "tile"
                horizontalPadding: 20 * klist.wf
                verticalPadding: 5 * klist.hf
                borderWidth: 1.8
                focusBorderColor: klist.orange
                unfocusedColors: SetColors { color: "#38252525" }
                borderRadius: 50 * klist.rf

                Column {
                    width: parent.width
                    spacing: Utils.height(10)

                    CachedImage {
                        width: parent.width
                        height: 160
                        address: rowState.picture(cardCell.cell)
                        fit: CachedPicture.Cover
                        radius: 10
                        placeholder: klist.boxForm ? progressRing : null
                        errorWidget: errorIcon
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(parent.width, ScreenScaler.windowWidth / 4.38)
                        text: cardCell.entry.title !== undefined ? String(cardCell.entry.title) : ""
                        color: "white"
                        font.family: cardCell.detailFamily
                        font.pixelSize: 23 * klist.rpx
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Item {
                        visible: klist.boxForm
                        width: parent.width
                        height: details.implicitHeight

                        Row {
                            id: details
                            width: 250 * klist.wf
                            readonly property string cate: cardCell.entry.cate && cardCell.entry.cate.title ? String(cardCell.entry.cate.title) : ""
                            readonly property string area: cardCell.entry.area && cardCell.entry.area.title ? String(cardCell.entry.area.title) : ""
                            Text {
                                textFormat: Text.PlainText
                                text: details.cate + (details.cate !== "" && details.area !== "" ? "  /  " : "") + details.area
                                width: details.width
                                color: "white"
                                font.family: cardCell.detailFamily
                                font.pixelSize: 20 * klist.rpx
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            spacing: 0
                            Text {
                                textFormat: Text.PlainText
                                width: 100 * klist.wf
                                leftPadding: 10 * klist.wf
                                text: cardCell.entry.year && cardCell.entry.year.title ? String(cardCell.entry.year.title) : "2025"
                                color: "white"
                                font.family: cardCell.detailFamily
                                font.pixelSize: 20 * klist.rpx
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                text: "\ue935"
                                color: "white"
                                font.family: "tovrim"
                                font.pixelSize: 20 * klist.rpx
                            }
                        }
                    }
                }
            }
        }
    }

    // The "more" cell of a row.
    Component {
        id: moreCell
        MoreTile {
            shape: rowState.moreTile === KlistState.Circle ? "circle"
                 : rowState.moreTile === KlistState.Curved ? "curved"
                 : rowState.moreTile === KlistState.Picture ? "picture" : "plain"
            captionFamily: rowState.moreTile === KlistState.Plain ? "" : klist.captionFamily
            onSelect: klist.morepages()
        }
    }

    // The carousel kind: the current entry large, the strip of all entries over its bottom.
    Component {
        id: sanatContent
        Item {
            id: sanat
            readonly property int current: rowState.sanatIndex
            readonly property var entry: rowState.item(current)
            implicitHeight: 600 * klist.hf

            CustomFocusWidget {
                id: large
                objectName: "largePicture"
                width: Math.min(0.9 * ScreenScaler.windowWidth, parent.width)
                height: 600 * klist.hf
                focusNode: klist.boxForm ? null : klist.firstItemFocusNode
                focusBorderColor: klist.orange
                unfocusedColors: SetColors { color: "#38252525" }
                borderWidth: 4
                borderRadius: 35 * klist.rf
                onFocusChange: (hasFocus) => { if (hasFocus) rowState.focusTile(0) }
                onLeftKey: rowState.sanatController.next()
                onRightKey: rowState.sanatController.previous()
                onSelect: rowState.select(0)

                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(0, 0, 0, 0.8)
                    radius: 30 * klist.rf

                    CachedImage {
                        anchors.fill: parent
                        address: rowState.picture(sanat.current)
                        memCacheWidth: 800
                        fit: CachedPicture.Cover
                        radius: 30 * klist.rf
                        placeholder: klist.boxForm ? progressRing : null
                        errorWidget: errorIcon
                    }
                }
            }

            PagedCarousel {
                objectName: "strip"
                x: (parent.width - width) / 2
                y: parent.height - height - 20 * klist.hf
                width: Math.min(0.8 * ScreenScaler.windowWidth, parent.width - 0.1 * ScreenScaler.windowWidth)
                height: 350 * klist.hf
                model: klist.items
                controller: rowState.sanatController
                initialIndex: sanat.current
                autoplayDelay: 3000
                duration: 300
                viewportFraction: 0.2
                sideScale: 0.9
                onCurrentIndexChanged: rowState.setSanatIndex(currentIndex)
                pagination: Component { PaginationDots {} }
                slide: Component {
                    Item {
                        id: thumb
                        property int index
                        property var modelData
                        Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 10 * klist.wf
                            anchors.rightMargin: 10 * klist.wf
                            color: "transparent"
                            radius: 10
                            border.width: 5
                            border.color: thumb.index === sanat.current ? klist.orange : Qt.rgba(1, 1, 1, 0.6)

                            CachedImage {
                                anchors.fill: parent
                                anchors.margins: 5
                                address: thumb.modelData && typeof thumb.modelData.img === "string" ? thumb.modelData.img : ""
                                fit: CachedPicture.Cover
                                radius: 8
                                placeholder: klist.boxForm ? progressRing : null
                                errorWidget: errorIcon
                            }
                        }
                    }
                }
            }
        }
    }
}
