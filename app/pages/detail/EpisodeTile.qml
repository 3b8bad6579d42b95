// The badge's component reads ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// One numbered episode tile of the title page's grid and of the episode dialog: the label
// "<n>-قىسىم" (the same in both languages), the orange fill while the episode is the current one
// (Controller.qisimIndex, and nothing else, so moving the current episode repaints only the
// tiles), an orange border while focused, and the "VIP" mark of a paid episode where the
// variant shows it. The more tile of the grid is a tile of this kind with its own look.
//
//     EpisodeTile { episode: model.index; label: model.label; paidMark: model.paid && !television }
CustomFocusWidget {
    id: tile

    // The episode's position in the title's "qisim"; -1 for the more tile.
    property int episode: -1
    property string label
    // Shows the "VIP" mark in the top right corner.
    property bool paidMark: false
    property real labelSize: 26 * Theme.urpx
    // Fill of a tile that is not the current episode.
    property color idleColor: Theme.tileGround

    readonly property bool current: episode >= 0 && Controller.qisimIndex === episode

    objectName: episode >= 0 ? "episode" + episode : "moreEpisodes"
    focusBorderColor: Theme.accent
    borderWidth: 1
    borderRadius: 8 * Theme.ur
    scaleOnFocus: false
    unfocusedColors: SetColors { color: tile.current ? Theme.accent : tile.idleColor }

    Text {
        objectName: "label"
        textFormat: Text.PlainText
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: tile.label
        color: "white"
        font.family: "UKIJEkran"
        font.pixelSize: tile.labelSize
        font.bold: true
    }

    // Over the tile, in its top right corner whatever the reading direction; made only for a
    // paid episode, so the free ones of a long dialog cost no badge.
    Loader {
        objectName: "vipMark"
        active: tile.paidMark
        visible: active
        x: parent.width - width
        y: 0
        sourceComponent: Badge {
            text: "VIP"
            color: Qt.rgba(0, 0, 0, 0.6)
            horizontalPadding: 6 * Theme.uw
            verticalPadding: 1 * Theme.uh
            topRightRadius: tile.borderRadius
            bottomLeftRadius: 6 * Theme.ur
            topLeftRadius: 0
            bottomRightRadius: 0
            font.pixelSize: 18 * Theme.urpx
            font.bold: true
        }
    }
}
