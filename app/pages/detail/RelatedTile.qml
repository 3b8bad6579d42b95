import QtQuick
import Sarvek 1.0

// One related title: the poster in a focus box, the caption below it and, on the desktop, the
// "VIP" badge of a priced title and its episode count. Its focus makes the poster the page
// background; selecting it reloads the page with this title; Up from the first row of six goes
// back to the episodes, or to the play button when the page shows none.
Item {
    id: cell

    property DetailState pageState: null
    // The position in the related list and its row (roles id, img, caption, vip, countText).
    property int index: 0
    property var entry: null

    readonly property bool television: pageState ? pageState.television : false
    readonly property string poster: entry ? entry.img : ""

    objectName: "related" + index

    CustomFocusWidget {
        id: tile
        objectName: "relatedTile"
        width: parent.width
        height: Math.max(0, parent.height - 18 * Theme.uh - caption.height)
        focusNode: cell.index === 0 && cell.pageState ? cell.pageState.relatedFocusNode : null
        focusBorderColor: Theme.accent
        unfocusedColors: SetColors { color: Theme.tileGround }
        borderWidth: 5 * Theme.urpx
        borderRadius: 15 * Theme.ur
        scaleOnFocus: false
        onFocusChange: (hasFocus) => { if (hasFocus) cell.pageState.relatedFocused(cell.index) }
        onSelect: cell.pageState.reloadWithNewMovie(cell.entry.id)

        CachedImage {
            anchors.fill: parent
            address: cell.poster
            memCacheWidth: 300
            fit: CachedPicture.Cover
            radius: 15 * Theme.ur
            placeholder: Component { Item { ProgressRing { anchors.centerIn: parent; strokeWidth: 8 } } }
            errorWidget: Component { ErrorIcon {} }
        }
    }
    // Up leaves the first row for the section above; on later rows it moves as usual.
    Connections {
        target: cell.index < 6 ? tile : null
        function onUpKey() { cell.pageState.focusAboveRelated() }
    }

    Badge {
        objectName: "vipBadge"
        visible: !cell.television && cell.entry !== null && cell.entry.vip === true
        x: tile.width - width
        text: "VIP"
        color: Qt.rgba(0, 0, 0, 0.6)
        horizontalPadding: 12 * Theme.uw
        verticalPadding: 5 * Theme.uh
        topRightRadius: 15 * Theme.ur
        bottomLeftRadius: 10 * Theme.ur
        topLeftRadius: 0
        bottomRightRadius: 0
        font.pixelSize: 24 * Theme.urpx
        font.bold: true
    }
    Badge {
        objectName: "countBadge"
        readonly property string count: cell.entry ? cell.entry.countText : ""
        visible: !cell.television && count !== ""
        x: 8 * Theme.uw
        y: tile.height - height - 6 * Theme.uh
        text: count
        color: Qt.rgba(0, 0, 0, 0.7)
        radius: 6 * Theme.ur
        horizontalPadding: 8 * Theme.uw
        verticalPadding: 2 * Theme.uh
        font.family: "UKIJEkran"
        font.pixelSize: 22 * Theme.urpx
    }

    Text {
        id: caption
        objectName: "caption"
        textFormat: Text.PlainText
        y: parent.height - height
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: cell.entry ? cell.entry.caption : ""
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 30 * Theme.urpx
    }
}
