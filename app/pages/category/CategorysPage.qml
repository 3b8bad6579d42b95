// The category filter: the chip rows over the grid of matching titles, which loads its next
// page as it scrolls near its end. CategorysState decides what each chip and tile does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property CategorysState pageState
    required property var routeArguments

    readonly property real columnGap: 30
    readonly property real rowGap: 20

    objectName: "categoryPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 5 under a 20 % black veil.
    backdropFilter: ({ sigma: 5, color: "#33000000" })
    onRefresh: pageState.refresh()

    appBar: Appbars { content: Commonbarcontent { title: "fenlei" } }

    GridView {
        id: grid
        objectName: "resultGrid"
        // The cells carry the gap after them: the last column's gap lies outside the content.
        x: Translator.rightToLeft ? -page.columnGap : 0
        width: parent.width + page.columnGap + 0.5
        height: parent.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        cacheBuffer: 0
        model: page.pageState.results
        cellWidth: (width - 0.5) / 5
        cellHeight: (cellWidth - page.columnGap) / page.pageState.aspectRatio + page.rowGap

        // The end is judged on the rows laid out, once the change at hand is over: a scroll
        // step may land after a page arrived and before the grid laid it out, or inside the
        // grid's own layout, when the old end would ask for the page after it.
        onContentYChanged: endCheck.restart()
        Timer {
            id: endCheck
            interval: 0
            onTriggered: {
                grid.forceLayout()
                page.pageState.scrolled(grid.contentY - grid.originY, Math.max(0, grid.contentHeight - grid.height))
            }
        }

        header: Item {
            width: grid.width
            height: page.pageState.filterRows.length === 0 ? 0.8 * Theme.windowHeight
                                                           : rowsColumn.height + 20 * Theme.uh

          Item {
            x: Translator.rightToLeft ? page.columnGap : 0
            width: parent.width - page.columnGap - 0.5
            height: parent.height

            Loading {
                objectName: "filterLoading"
                anchors.centerIn: parent
                visible: page.pageState.filterRows.length === 0
                size: 200 * Theme.uw
                color: "#FF6E40"
            }

            Column {
                id: rowsColumn
                width: parent.width
                spacing: 15 * Theme.uh
                visible: page.pageState.filterRows.length > 0

                Repeater {
                    model: page.pageState.filterRows

                    ListView {
                        id: chipRow
                        required property var modelData
                        required property int index
                        readonly property string rowType: modelData.type
                        objectName: "filterRow_" + rowType
                        width: rowsColumn.width
                        height: 70 * Theme.uh
                        orientation: ListView.Horizontal
                        // Mirrored to right to left with the page.
                        layoutDirection: Qt.LeftToRight
                        spacing: 20 * Theme.uw
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        keyNavigationEnabled: false
                        model: modelData.items

                        delegate: CustomFocusWidget {
                            id: chip
                            required property var modelData
                            required property int index
                            readonly property bool chosen: page.pageState.selection[chipRow.rowType] === modelData.id
                            objectName: "chip_" + chipRow.rowType + "_" + index
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            boxHeight: 60 * Theme.uh
                            horizontalPadding: 30 * Theme.uw
                            borderRadius: 30 * Theme.ur
                            focusBorderColor: "#FF6E40"
                            borderWidth: 2
                            unfocusedColors: SetColors { color: chip.chosen ? "#FF6E40" : Theme.tileGround }
                            onSelect: page.pageState.selectChip(chipRow.rowType, modelData)

                            ThemeText {
                                anchors.centerIn: parent
                                text: chip.modelData.label
                                font.family: Theme.storedLanguageFamily()
                                font.pixelSize: 35 * Theme.urpx
                            }
                        }
                    }
                }
            }
          }
        }

        delegate: Item {
            id: cell
            required property int index
            required property string picture
            required property string caption
            required property bool vip
            required property string episodes
            objectName: "result" + index
            width: grid.cellWidth
            height: grid.cellHeight

            PosterGridTile {
                x: Translator.rightToLeft ? page.columnGap : 0
                width: grid.cellWidth - page.columnGap
                height: grid.cellHeight - page.rowGap
                address: cell.picture
                caption: cell.caption
                vip: cell.vip
                episodes: cell.episodes
                placeholder: Component { ProgressRing {} }
                onFocused: page.pageState.tileFocused(cell.index)
                onSelect: page.pageState.openTile(cell.index)
            }
        }

        footer: Item {
            width: grid.width
            height: 120 * Theme.uh

            Loading {
                objectName: "pageLoading"
                anchors.centerIn: parent
                visible: page.pageState.loading
                size: 100 * Theme.uw
                color: "#FF6E40"
            }
        }
    }
}
