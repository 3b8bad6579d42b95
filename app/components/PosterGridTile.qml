import QtQuick
import Sarvek 1.0

// A title of a catalogue grid (category filter, search): the poster as a focus tile with the
// VIP badge at its top right and the episode badge at its bottom left, the caption below.
//
//     PosterGridTile {
//         width: grid.cellWidth - 30; height: grid.cellHeight - 20
//         address: model.picture; caption: model.caption; vip: model.vip; episodes: model.episodes
//         onSelect: pageState.openTile(index)
//     }
Item {
    id: cell

    property string address
    property string caption
    property bool vip: false
    // The episode badge's text; empty: no badge.
    property string episodes
    property real captionSize: 30 * Theme.urpx
    // The poster's unfocused ground.
    property color ground: Theme.tileGround
    property FocusHandle focusNode: null
    // Shown while the poster loads and when it cannot be had.
    property Component placeholder: null
    property Component errorWidget: defaultError
    readonly property alias tile: tile

    signal select()
    signal focused()

    implicitWidth: 200
    implicitHeight: 300

    CustomFocusWidget {
        id: tile
        objectName: "posterTile"
        width: parent.width
        height: Math.max(0, parent.height - captionText.height)
        focusNode: cell.focusNode
        focusBorderColor: Theme.accent
        borderWidth: 2
        unfocusedColors: SetColors { color: cell.ground }
        onSelect: cell.select()
        onFocusChange: (hasFocus) => { if (hasFocus) cell.focused() }

        CachedImage {
            anchors.fill: parent
            address: cell.address
            memCacheWidth: 300
            fit: CachedPicture.Cover
            placeholder: cell.placeholder
            errorWidget: cell.errorWidget
        }
        Badge {
            objectName: "vipBadge"
            visible: cell.vip
            LayoutMirroring.enabled: false
            anchors.right: parent.right
            anchors.top: parent.top
            text: "VIP"
            color: Qt.rgba(0, 0, 0, 0.6)
            horizontalPadding: 10 * Theme.uw
            verticalPadding: 4 * Theme.uh
            bottomLeftRadius: 8 * Theme.ur
            font.pixelSize: 22 * Theme.urpx
            font.weight: Font.Bold
        }
        Badge {
            objectName: "episodeBadge"
            visible: cell.episodes !== ""
            LayoutMirroring.enabled: false
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            text: cell.episodes
            color: Qt.rgba(0, 0, 0, 0.7)
            horizontalPadding: 8 * Theme.uw
            verticalPadding: 2 * Theme.uh
            topRightRadius: 8 * Theme.ur
            font.family: "UKIJEkran"
            font.pixelSize: 22 * Theme.urpx
        }
    }
    ThemeText {
        id: captionText
        objectName: "caption"
        anchors.bottom: parent.bottom
        width: parent.width
        text: cell.caption
        font.pixelSize: cell.captionSize
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Component {
        id: defaultError
        ErrorIcon {}
    }
}
