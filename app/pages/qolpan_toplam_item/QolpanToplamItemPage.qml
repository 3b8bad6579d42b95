// The collection page: the collection's header and all its titles as a content row in box form.
// QolpanToplamItemState loads the collection.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property QolpanToplamItemState pageState
    required property var routeArguments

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

    // The page scrolls itself.
    Flickable {
        id: scroller
        objectName: "collectionScroll"
        visible: page.pageState && !page.pageState.loading && page.pageState.hasCollection
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 60 * Theme.uh
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Column {
            id: column
            x: 30 * Theme.uw
            y: 30 * Theme.uh
            width: scroller.width - 60 * Theme.uw

            CollectionHeader {
                objectName: "collectionHeader"
                width: parent.width
                header: page.pageState ? page.pageState.header : ({})
                expanded: page.pageState ? page.pageState.expanded : false
                onToggle: page.pageState.toggleExpanded()
            }
            Item { width: 1; height: 40 * Theme.uh }
            Klist {
                objectName: "collectionRow"
                width: parent.width
                boxForm: true
                columns: 5
                kind: "movie"
                title: "munasiwatlikkinolar"
                centertitle: true
                items: page.pageState ? page.pageState.movies : []
            }
            Item { width: 1; height: 50 * Theme.uh }
        }
    }
}
