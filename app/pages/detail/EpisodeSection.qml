// Delegates read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The title page's episode section: the heading line ("qisimliri" at the start, the count line
// at the end) over one row of at most ten cells in reading order. Above ten episodes the tenth
// cell is the more tile, which opens the dialog of every episode.
//
// Keys: Up on any cell goes to the play button and Down to the first related title (taken even
// when there is none, so the focus then stays); Left and Right move along the row.
Column {
    id: section

    required property DetailState pageState

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }
    readonly property bool television: pageState.television

    readonly property real columnSpacing: television ? 8 : 6
    readonly property real rowSpacing: 8
    readonly property real cellWidth: Math.max(0, (width - 9 * columnSpacing) / 10)
    readonly property real cellHeight: cellWidth / (television ? 3.2 : 2.2)

    objectName: "episodeSection"
    spacing: 10 * Theme.uh

    Item {
        objectName: "episodeHeading"
        width: parent.width
        height: Math.max(heading.implicitHeight, countLine.implicitHeight)

        Text {
            id: heading
            objectName: "episodeHeadingText"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: section.tr("qisimliri", Translator.locale)
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 46 * Theme.urpx
        }
        Text {
            id: countLine
            objectName: "episodeCountLine"
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.left: heading.right
            anchors.leftMargin: 20 * Theme.uw
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: section.pageState.episodeCountText
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 23 * Theme.urpx
        }
    }

    Grid {
        id: grid
        objectName: "episodeGrid"
        width: parent.width
        columns: 10
        columnSpacing: section.columnSpacing
        rowSpacing: section.rowSpacing

        Repeater {
            model: section.pageState.episodeGridModel

            EpisodeTile {
                id: cell
                required property int index
                // The cell's roles: label, paid, isMore.
                required property var model
                readonly property bool isMore: model.isMore

                width: section.cellWidth
                height: section.cellHeight
                episode: isMore ? -1 : index
                label: model.label
                // The handles are the page's: made once per index, they outlive the cells.
                focusNode: isMore ? section.pageState.moreFocusNode : section.pageState.getFocusNode(index)
                labelSize: (isMore ? 24 : section.television ? 22 : 26) * Theme.urpx
                paidMark: model.paid && !isMore && !section.television
                idleColor: isMore ? Qt.rgba(1, 1, 1, 0.15) : Theme.tileGround
                borderWidth: isMore || section.television ? 2 : 1
                borderRadius: (isMore && !section.television ? 6 : 8) * Theme.ur
                onFocusChange: (hasFocus) => { if (hasFocus && !cell.isMore) section.pageState.episodeFocused(cell.index) }
                onSelect: {
                    if (cell.isMore)
                        section.pageState.showEpisodeDialog()
                    else
                        section.pageState.playEpisode(cell.index)
                }
                onUpKey: section.pageState.playFocusNode.requestFocus()
                onDownKey: section.pageState.relatedFocusNode.requestFocus()
            }
        }
    }
}
