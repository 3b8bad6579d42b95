// The collection list: the first collection large at the top, then every collection of the
// kind as a grid of picture tiles with a star badge for its film count. QolpanToplamState
// loads the list, the featured collection and the counts. The grid is the page's scroll view
// (the header scrolls with it): it makes tiles only for what is in view, however long the
// list, and clips them below the top bar.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property QolpanToplamState pageState
    required property var routeArguments

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    readonly property bool uyghur: Translator.languageCode === "ug"
    // A collection's film count; the number of known counts is an argument so that a badge
    // calling this is evaluated again when another count arrives.
    function countOf(collectionId, known) { return pageState.filmCount(collectionId) }

    objectName: "qolpanToplamPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 30 over a 50 % black layer.
    backdropFilter: ({ sigma: 30, color: "#80000000" })
    onRefresh: pageState.reload()

    appBar: Appbars { content: Commonbarcontent { title: page.pageState ? page.pageState.barTitle : "" } }

    Item {
        objectName: "loadingBox"
        visible: page.pageState && page.pageState.loading
        width: parent.width
        height: visible ? 0.8 * Theme.windowHeight : 0

        Loading {
            anchors.centerIn: parent
            size: 200 * Theme.uw
            color: "#FF6E40"
            running: parent.visible
        }
    }

    Item {
        objectName: "emptyBox"
        visible: page.pageState && !page.pageState.loading && page.pageState.collectionModel.count === 0
        width: parent.width
        height: visible ? 0.8 * Theme.windowHeight : 0

        ThemeText {
            objectName: "emptyText"
            anchors.centerIn: parent
            text: "مەلۇمات تېپىلمىدى"
            font.pixelSize: 40 * Theme.urpx
        }
    }

    GridView {
        id: grid
        objectName: "collectionGrid"
        readonly property real spacing: 25
        // The tiles' row, inside the page's 30w padding; each cell carries the spacing after it.
        readonly property real rowWidth: width - spacing
        readonly property real cellW: (rowWidth - 5 * spacing) / 5
        readonly property real cellH: cellW / 0.65
        visible: page.pageState && !page.pageState.loading && page.pageState.collectionModel.count > 0
        x: 30 * Theme.uw
        width: parent.width - 60 * Theme.uw + spacing
        height: parent.height
        topMargin: 30 * Theme.uh
        cellWidth: cellW + spacing
        cellHeight: cellH + spacing
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        model: visible ? page.pageState.collectionModel : null

        header: Column {
            objectName: "collectionContent"
            width: grid.rowWidth

            Loader {
                objectName: "featuredHeader"
                width: parent.width
                active: page.pageState !== null && page.pageState.hasFeatured
                visible: active
                sourceComponent: CollectionHeader {
                    header: page.pageState.header
                    expanded: page.pageState.expanded
                    onToggle: page.pageState.toggleExpanded()
                }
            }
            Item { width: 1; height: 40 * Theme.uh }

            // The heading between its two ornaments.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20 * Theme.uw
                LayoutMirroring.enabled: false

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 0.3 * Theme.windowWidth; height: 5 * Theme.uh; color: "white" }
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 25 * Theme.uw; height: width; radius: width / 2; color: "white" }
                }
                ThemeText {
                    objectName: "gridHeading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.tr("tiximukopcholpanlar", Translator.locale)
                    font.family: "UKIJEkran"
                    font.pixelSize: 28
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 25 * Theme.uw; height: width; radius: width / 2; color: "white" }
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 0.3 * Theme.windowWidth; height: 5 * Theme.uh; color: "white" }
                }
            }
            Item { width: 1; height: 20 * Theme.uh }
        }
        footer: Item { width: 1; height: 50 * Theme.uh }

        delegate: Item {
            id: cell
            required property int index
            required property string collectionId
            required property string image
            required property string nameUg
            required property string nameZh
            readonly property var count: page.pageState ? page.countOf(collectionId, page.pageState.countsKnown) : undefined
            objectName: "collection" + index
            width: grid.cellW
            height: grid.cellH

            CustomFocusWidget {
                id: tile
                objectName: "collectionTile" + cell.index
                x: 8 * Theme.uw
                y: 8 * Theme.uw
                width: parent.width - 16 * Theme.uw
                height: parent.height - 16 * Theme.uw - 18 * Theme.uh - name.height
                borderRadius: 20 * Theme.ur
                focusBorderColor: Theme.accent
                borderWidth: 5 * Theme.urpx
                unfocusedColors: SetColors { color: Theme.tileGround }
                onSelect: page.pageState.openCollection(cell.index)

                Item {
                    anchors.fill: parent

                    CachedImage {
                        anchors.fill: parent
                        visible: cell.image !== ""
                        address: cell.image
                        memCacheWidth: 400
                        fit: CachedPicture.Cover
                        radius: 20 * Theme.ur
                        errorWidget: Component { ErrorIcon {} }
                    }
                    ErrorIcon {
                        anchors.centerIn: parent
                        visible: cell.image === ""
                    }

                    // The star badge, once the count is known.
                    Rectangle {
                        objectName: "badge"
                        visible: cell.count !== undefined
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.topMargin: 8 * Theme.uh
                        anchors.rightMargin: 8 * Theme.uw
                        width: badgeRow.implicitWidth + 20 * Theme.uw
                        height: badgeRow.implicitHeight + 8 * Theme.uh
                        radius: 12 * Theme.ur
                        color: Qt.rgba(0, 0, 0, 0.6)

                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: 6 * Theme.uw

                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                Repeater {
                                    model: cell.count !== undefined ? page.pageState.starCount(cell.count) : 0
                                    Text {
                                        text: "\ue838"
                                        color: "#FFC107"
                                        font.family: "Material Icons"
                                        font.pixelSize: 20 * Theme.urpx
                                    }
                                }
                            }
                            ThemeText {
                                objectName: "badgeText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: cell.count !== undefined ? page.pageState.badgeText(cell.count) : ""
                                font.family: "UKIJEkran"
                                font.pixelSize: 22 * Theme.urpx
                            }
                        }
                    }
                }
            }

            ThemeText {
                id: name
                objectName: "collectionCaption"
                anchors.top: tile.bottom
                anchors.topMargin: 18 * Theme.uh
                x: 8 * Theme.uw
                width: parent.width - 16 * Theme.uw
                text: page.uyghur ? cell.nameUg : cell.nameZh
                font.pixelSize: 30 * Theme.urpx
                lineHeight: 1.7 * Theme.uh
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
