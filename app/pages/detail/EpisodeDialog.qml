// Delegates read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The dialog of every episode, opened by the more tile of the title page: a short summary of
// the title (poster, title, category / region, description) beside a scrolling grid of all
// episodes in eight columns. Only the tiles in view are made, so a title of hundreds of
// episodes opens at once. Episode 1 has the focus when it opens; selecting a tile closes the
// dialog and plays that episode as a grid tile does; Back or a tap beside it closes it and
// changes nothing.
Item {
    id: dialogRoot

    required property DetailState pageState
    // Set by the navigator: the handle that closes the dialog.
    property DialogHandle dialog: null
    // The barrier under the dialog: black at 70 %.
    readonly property color barrierColor: "#B3000000"

    readonly property bool television: pageState.television
    readonly property real padding: 30 * Theme.uw
    readonly property real infoWidth: (television ? 0.28 : 0.2) * Theme.windowWidth
    // The episode panel's width, from the dialog's own size: the grid's cells are right from
    // its first layout on.
    readonly property real episodeWidth: Math.max(0, width - infoWidth - 2 * padding - 1)
    // The first frame shows the grid's first two rows, the rest come with the next one: the
    // dialog fades in meanwhile, and a title of hundreds of episodes opens as fast as a short one.
    property bool filled: false

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    objectName: "episodeDialog"
    width: (television ? 0.85 : 0.95) * Theme.windowWidth
    height: (television ? 0.75 : 0.88) * Theme.windowHeight

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    Connections {
        target: dialogRoot.Window.window
        enabled: !dialogRoot.filled
        function onFrameSwapped() {
            if (grid.count === 0 || grid.itemAtIndex(0) !== null)
                dialogRoot.filled = true
        }
    }

    // Taps on the panel neither reach the barrier nor anything under it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    // Stands in for the blur of what lies beneath, which the software renderer cannot draw: an
    // opaque ground, so that no text of the page under the panel shows through the episodes.
    Rectangle {
        objectName: "dialogGround"
        anchors.fill: parent
        radius: 20 * Theme.ur
        color: "#141414"
    }
    Rectangle {
        objectName: "panel"
        anchors.fill: parent
        radius: 20 * Theme.ur
        color: Qt.rgba(0, 0, 0, 0.5)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    // The summary of the title, on the leading side.
    Item {
        id: infoColumn
        objectName: "dialogInfo"
        anchors.left: parent.left
        anchors.leftMargin: dialogRoot.padding
        y: dialogRoot.padding
        width: dialogRoot.infoWidth - 2 * dialogRoot.padding
        height: parent.height - 2 * dialogRoot.padding

        // Desktop: the largest 3:4 box within the width and five sixths of the height left by
        // the texts; television: the whole width, 280 high.
        readonly property real textsHeight: dialogTitle.height + categoryLine.height + 2 * gap
        readonly property real freeHeight: Math.max(0, height - textsHeight)
        readonly property real gap: 14 * Theme.uh
        readonly property real posterHeight: dialogRoot.television ? 280 * Theme.uh
                                             : Math.min(width / 0.75, freeHeight * 5 / 6)
        readonly property real posterWidth: dialogRoot.television ? width : posterHeight * 0.75

        CachedImage {
            id: dialogPoster
            objectName: "dialogPoster"
            anchors.horizontalCenter: parent.horizontalCenter
            width: infoColumn.posterWidth
            height: infoColumn.posterHeight
            address: dialogRoot.pageState.posterUrl
            fit: CachedPicture.Cover
            radius: 15 * Theme.ur
            placeholder: Component { Item { ProgressRing { anchors.centerIn: parent } } }
            errorWidget: Component { ErrorIcon {} }
        }
        Text {
            id: dialogTitle
            objectName: "dialogTitle"
            textFormat: Text.PlainText
            anchors.top: dialogPoster.bottom
            anchors.topMargin: infoColumn.gap
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: dialogRoot.pageState.titleText
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 36 * Theme.urpx
            font.bold: true
        }
        Text {
            id: categoryLine
            objectName: "dialogCategory"
            textFormat: Text.PlainText
            anchors.top: dialogTitle.bottom
            anchors.topMargin: infoColumn.gap / 2
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            text: dialogRoot.pageState.dialogCategoryText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "UKIJEkran"
            font.pixelSize: 26 * Theme.urpx
        }
        // The description takes what is left and fades out where it does not fit.
        Item {
            id: notesBox
            anchors.top: categoryLine.bottom
            anchors.topMargin: infoColumn.gap
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true

            Text {
                id: notes
                objectName: "dialogNotes"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                lineHeight: 1.6
                text: dialogRoot.pageState.dialogNotesText
                color: Qt.rgba(1, 1, 1, 0.54)
                font.family: "UKIJEkran"
                font.pixelSize: 24 * Theme.urpx
            }
            Rectangle {
                visible: notes.height > notesBox.height
                anchors.bottom: parent.bottom
                width: parent.width
                height: Math.min(notesBox.height, 80 * Theme.uh)
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0.02, 0.02, 0.02, 0.95) }
                }
            }
        }
    }

    Rectangle {
        id: separator
        anchors.left: infoColumn.right
        anchors.leftMargin: dialogRoot.padding
        y: dialogRoot.padding
        width: 1
        height: parent.height - 2 * dialogRoot.padding
        color: Qt.rgba(1, 1, 1, 0.12)
    }

    // Every episode.
    Item {
        id: episodePanel
        anchors.left: separator.right
        anchors.leftMargin: dialogRoot.padding
        y: dialogRoot.padding
        width: dialogRoot.episodeWidth
        height: parent.height - 2 * dialogRoot.padding

        Text {
            id: panelHeading
            objectName: "dialogHeading"
            textFormat: Text.PlainText
            anchors.left: parent.left
            text: dialogRoot.tr("qisimliri", Translator.locale)
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 30 * Theme.urpx
            font.bold: true
        }

        GridView {
            id: grid
            objectName: "dialogGrid"
            readonly property real columnGap: 12 * Theme.uw
            readonly property real rowGap: 12 * Theme.uh
            readonly property real tileWidth: Math.max(0, (dialogRoot.episodeWidth - 7 * columnGap) / 8)
            readonly property real tileHeight: tileWidth / 1.8
            readonly property real fullHeight: Math.max(0, episodePanel.height - panelHeading.height - 20 * Theme.uh)
            anchors.top: panelHeading.bottom
            anchors.topMargin: 20 * Theme.uh
            height: dialogRoot.filled ? fullHeight : Math.min(fullHeight, 2 * cellHeight)
            // The cells carry the spacing after them; the last column's lies outside the panel.
            // (Half a pixel more keeps eight columns whatever the rounding.)
            width: dialogRoot.episodeWidth + columnGap + 0.5
            cellWidth: tileWidth + columnGap
            cellHeight: tileHeight + rowGap
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            reuseItems: true
            // The rows the focus may step into exist before it does.
            cacheBuffer: dialogRoot.filled ? Math.max(0, 2 * cellHeight) : 0
            model: dialogRoot.pageState.allEpisodesModel

            delegate: Item {
                id: place
                required property int index
                // The tile's roles: label, paid.
                required property var model
                width: grid.cellWidth
                height: grid.cellHeight

                EpisodeTile {
                    objectName: "dialogEpisode" + place.index
                    width: grid.tileWidth
                    height: grid.tileHeight
                    episode: place.index
                    label: place.model.label
                    labelSize: 22 * Theme.urpx
                    paidMark: place.model.paid && !dialogRoot.television
                    idleColor: Qt.rgba(1, 1, 1, dialogRoot.television ? 0.08 : 0.05)
                    borderWidth: 2
                    // Episode 1 takes the focus when the dialog opens, whatever is current.
                    autofocus: place.index === 0
                    onSelect: dialogRoot.pageState.playFromDialog(place.index)
                }
            }
        }
    }
}
