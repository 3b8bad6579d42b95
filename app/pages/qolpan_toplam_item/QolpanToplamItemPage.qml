// The collection page: the collection's header and all its titles as a content row in box form.
// QolpanToplamItemState loads the collection. The row is laid out a line of titles at a time
// in a list view that makes only the lines in view (a collection may hold thousands), and
// clips them below the top bar.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property QolpanToplamItemState pageState
    required property var routeArguments

    // The titles of a line; the line count is an argument so that a binding calling this is
    // evaluated again when a reload brings another one.
    function titlesOfLine(index, lines) { return pageState.movieLine(index) }

    objectName: "qolpanToplamItemPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 30 over a 50 % black layer.
    backdropFilter: ({ sigma: 30, color: "#80000000" })
    onRefresh: pageState.reload()

    // The server's title as it stands: a word joiner in front keeps it from ever being taken
    // for a translation key, and draws nothing.
    appBar: Appbars {
        content: Commonbarcontent {
            title: page.pageState && page.pageState.barTitle !== "" ? "\u2060" + page.pageState.barTitle : ""
        }
    }

    Item {
        objectName: "loadingBox"
        visible: page.pageState && page.pageState.loading
        width: parent.width
        height: 0.8 * Theme.windowHeight

        Loading {
            anchors.centerIn: parent
            size: 200 * Theme.uw
            color: "#FF6E40"
            running: parent.visible
        }
    }

    Item {
        objectName: "emptyBox"
        visible: page.pageState && !page.pageState.loading && !page.pageState.hasCollection
        anchors.fill: parent

        ThemeText {
            objectName: "emptyText"
            anchors.centerIn: parent
            text: "مەلۇمات تېپىلمىدى"
            font.pixelSize: 40 * Theme.urpx
        }
    }

    // The page scrolls itself: the header, then the titles line by line.
    ListView {
        id: scroller
        objectName: "collectionScroll"
        visible: page.pageState && !page.pageState.loading && page.pageState.hasCollection
        anchors.fill: parent
        topMargin: 30 * Theme.uh
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        reuseItems: true
        model: visible ? page.pageState.movieLines : 0

        header: Item {
            width: scroller.width
            height: collectionHeader.height + 40 * Theme.uh

            // Made once the collection is shown, so that its expand button takes the focus
            // then (the list view is a focus scope that holds no focus while it is hidden).
            Loader {
                id: collectionHeader
                x: 30 * Theme.uw
                width: parent.width - 60 * Theme.uw
                active: scroller.visible
                sourceComponent: CollectionHeader {
                    objectName: "collectionHeader"
                    header: page.pageState ? page.pageState.header : ({})
                    expanded: page.pageState ? page.pageState.expanded : false
                    onToggle: page.pageState.toggleExpanded()
                }
            }
        }
        footer: Item { width: 1; height: 50 * Theme.uh }

        // One line of the row; the first carries the row's heading. A line takes the room of
        // one line of the whole row: the inset above a later line lies in the line before it.
        delegate: Item {
            id: line
            required property int index
            readonly property real lead: index === 0 ? 0 : row.rowState.insetTop
            width: scroller.width
            height: row.implicitHeight - lead - row.rowState.insetBottom + row.rowState.rowSpacing

            Klist {
                id: row
                objectName: "collectionRow" + line.index
                x: 30 * Theme.uw
                y: -line.lead
                width: parent.width - 60 * Theme.uw
                boxForm: true
                columns: 5
                kind: "movie"
                title: line.index === 0 ? "munasiwatlikkinolar" : ""
                centertitle: true
                items: page.pageState ? page.titlesOfLine(line.index, page.pageState.movieLines) : []
            }
        }
    }
}
