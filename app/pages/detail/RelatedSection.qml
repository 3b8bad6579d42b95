// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The related titles under the episodes: a heading between two thin lines, then a grid of six
// columns laid out at its full height inside the page's scroll view. Only the rows near the
// visible part of the scroll view are made, so a long list costs no more than a short one.
//
// A tile's focus becomes the page background; selecting it reloads the page with that title;
// Up from the first row goes back to the episodes (or the play button); the first tile carries
// the page's related-focus handle.
Column {
    id: section

    required property DetailState pageState
    // The page's scroll view: tiles far outside its viewport are not made.
    property Flickable scrollView: null

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    readonly property bool television: pageState.television
    readonly property real spacingW: 30 * Theme.uw
    readonly property real spacingH: 30 * Theme.uh
    readonly property real cellWidth: Math.max(0, (width - 5 * spacingW) / 6)
    readonly property real cellHeight: cellWidth / 0.68
    readonly property int rows: Math.ceil(grid.count / 6)

    // The part of the scroll view around its viewport, in this section's coordinates.
    property real windowTop: -Infinity
    property real windowBottom: Infinity
    function updateWindow() {
        if (!scrollView) {
            windowTop = -Infinity
            windowBottom = Infinity
            return
        }
        const top = section.mapToItem(scrollView.contentItem, 0, 0).y
        windowTop = scrollView.contentY - top - scrollView.height
        windowBottom = scrollView.contentY - top + 2 * scrollView.height
    }
    Connections {
        target: section.scrollView
        function onContentYChanged() { section.updateWindow() }
        function onContentHeightChanged() { section.updateWindow() }
        function onHeightChanged() { section.updateWindow() }
    }
    onYChanged: updateWindow()
    onScrollViewChanged: updateWindow()
    Component.onCompleted: updateWindow()

    objectName: "relatedSection"
    topPadding: 50 * Theme.uh
    spacing: 30 * Theme.uh

    // The heading: a line, "•", the title, "•", a line.
    Row {
        id: heading
        objectName: "relatedHeading"
        width: parent.width
        spacing: 12 * Theme.uw
        readonly property real lineWidth: Math.max(0, (width - 4 * spacing - leadDot.width - headingText.width - trailDot.width) / 2)

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: heading.lineWidth
            height: Math.max(1, 1 * Theme.uh)
            color: Qt.rgba(1, 1, 1, 0.24)
        }
        Text {
            id: leadDot
            anchors.verticalCenter: parent.verticalCenter
            text: "•"
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 30 * Theme.urpx
        }
        Text {
            id: headingText
            objectName: "relatedHeadingText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: section.tr("munasiwatlik", Translator.locale)
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 36 * Theme.urpx
        }
        Text {
            id: trailDot
            anchors.verticalCenter: parent.verticalCenter
            text: "•"
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 30 * Theme.urpx
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: heading.lineWidth
            height: Math.max(1, 1 * Theme.uh)
            color: Qt.rgba(1, 1, 1, 0.24)
        }
    }

    Item {
        id: gridBox
        width: parent.width
        height: section.rows > 0 ? section.rows * (section.cellHeight + section.spacingH) - section.spacingH : 0

        // The grid's own view covers only the window around the scroll view's viewport and
        // shows the rows that lie there, so its places stand where they would in a grid of
        // full height, and a list of thousands makes only the places near the screen.
        GridView {
            id: grid
            objectName: "relatedGrid"
            readonly property real fullHeight: parent.height + section.spacingH
            readonly property real windowTop: Math.max(0, Math.min(section.windowTop - gridBox.y, fullHeight))
            readonly property real windowBottom: Math.max(windowTop, Math.min(section.windowBottom - gridBox.y, fullHeight))
            // Whole rows, so that the places line up with the rows of the full grid.
            readonly property real firstRowTop: Math.floor(windowTop / cellHeight) * cellHeight
            // The cells carry the spacing after them; the last column's and line's lie outside.
            width: parent.width + section.spacingW + 0.5
            y: isFinite(firstRowTop) ? firstRowTop : 0
            height: Math.max(cellHeight, (isFinite(windowBottom) ? windowBottom : fullHeight) - y)
            // The view shows the rows from its own top: kept so after a model reset too.
            function align() { if (contentY !== y) contentY = y }
            onYChanged: align()
            onContentYChanged: align()
            onCountChanged: align()
            Component.onCompleted: align()
            cellWidth: section.cellWidth + section.spacingW
            cellHeight: section.cellHeight + section.spacingH
            interactive: false
            keyNavigationEnabled: false
            // Not reused: the first place's tile holds the page's related-focus handle for its life.
            reuseItems: false
            model: section.pageState.relatedModel

            delegate: Loader {
                id: place
                required property int index
                // The row's roles: id, img, caption, vip, countText.
                required property var model
                objectName: "relatedPlace" + index
                width: section.cellWidth
                height: section.cellHeight
                sourceComponent: relatedTile
            }
        }
    }

    Component {
        id: relatedTile

        RelatedTile {
            readonly property var place: parent
            index: place ? place.index : 0
            entry: place ? place.model : null
            pageState: section.pageState
        }
    }
}
