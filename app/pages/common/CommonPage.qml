// Favourites, watch history or the latest short dramas as one paged grid of posters.
// CommonState asks for the pages, the grid tells it how far it has been scrolled.
// The grid's delegates read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which the module's pages leave off (see HomePage.qml).
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property CommonState pageState
    required property var routeArguments

    readonly property bool uyghur: Translator.languageCode === "ug"

    objectName: "commonPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 5 over a 20 % black layer.
    backdropFilter: ({ sigma: 5, color: "#33000000" })

    // The kind's title in the stored language; no translation key, so it shows as it stands.
    appBar: Appbars {
        content: Commonbarcontent {
            title: page.pageState && page.pageState.title !== "" ? "\u2060" + page.pageState.title : ""
        }
    }

    GridView {
        id: grid
        objectName: "commonGrid"
        readonly property real spacingAcross: 30
        readonly property real spacingAlong: 20
        // Each cell carries the spacing, half on either side of its tile.
        readonly property real cellW: Math.floor((width - 2) / 5) - spacingAcross
        readonly property real cellH: cellW / (page.pageState ? page.pageState.cellAspect : 0.68)
        anchors.fill: parent
        leftMargin: 1
        rightMargin: 1
        topMargin: 1
        bottomMargin: 1
        cellWidth: Math.floor((width - 2) / 5)
        cellHeight: cellH + spacingAlong
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        // No current item: the view would give it the focus each time it makes it anew.
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        model: page.pageState ? page.pageState.entryModel : null
        // Every move of the view is a scroll notification; the state judges the distance to the end.
        onContentYChanged: page.pageState.scrolled(contentY - originY, Math.max(0, contentHeight + topMargin + bottomMargin - height))

        delegate: Item {
            id: cell
            required property int index
            required property string picture
            required property string nameUg
            required property string nameZh
            objectName: "entry" + index
            width: grid.cellWidth
            height: grid.cellH

            CustomFocusWidget {
                id: tile
                objectName: "entryTile" + cell.index
                x: grid.spacingAcross / 2
                width: grid.cellW
                height: parent.height - 18 * Theme.uh - name.height
                borderRadius: 15 * Theme.ur
                focusBorderColor: Theme.accent
                borderWidth: 5 * Theme.urpx
                unfocusedColors: SetColors { color: Theme.tileGround }
                onFocusChange: (hasFocus) => { if (hasFocus) page.pageState.focusEntry(cell.index) }
                onSelect: page.pageState.openEntry(cell.index)

                CachedImage {
                    anchors.fill: parent
                    address: cell.picture
                    memCacheWidth: 300
                    fit: CachedPicture.Cover
                    radius: 15 * Theme.ur
                    placeholder: Component {
                        Item { Loading { anchors.centerIn: parent; size: 48; color: "white" } }
                    }
                    errorWidget: Component { ErrorIcon {} }
                }
            }
            ThemeText {
                id: name
                anchors.top: tile.bottom
                anchors.topMargin: 18 * Theme.uh
                x: tile.x
                width: grid.cellW
                text: page.uyghur ? cell.nameUg : cell.nameZh
                font.family: "UKIJEkran"
                font.pixelSize: 30 * Theme.urpx
                lineHeight: 1.7 * Theme.uh
                lineHeightMode: Text.ProportionalHeight
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // A guest's lists say why they are empty instead of showing a blank page.
    ThemeText {
        objectName: "emptyNotice"
        visible: text !== ""
        anchors.centerIn: grid
        width: Math.min(grid.width, 1000 * Theme.uw)
        text: page.pageState ? page.pageState.emptyNotice : ""
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 34 * Theme.urpx
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
