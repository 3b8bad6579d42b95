// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// The title page of both variants (DetailPage on the desktop, TvDetailPage on television):
// the standard top bar over one of three bodies — the spinner while a load runs, the
// not-found text when none brought a title, or the title in one vertical scroll view (the
// header, the episodes above one episode, the related titles). The variant's differences are
// read from the state's `television`.
BasePage {
    id: page

    // The state of the title shown; the variant pages set it from their pageState.
    required property DetailState detailState

    objectName: "detailPage"
    // The body's own scroll view is the one view that scrolls the page.
    scroll: false
    ispaddig: true
    filter: true

    appBar: Appbars {
        content: Commonbarcontent {
            bottomfocusnode: () => page.detailState.focusPlayLater()
        }
    }

    Item {
        id: bodyArea
        objectName: "bodyArea"
        width: parent.width
        height: parent.height

        Loader {
            objectName: "spinner"
            anchors.centerIn: parent
            active: page.detailState.isLoading
            sourceComponent: ProgressRing {
                strokeWidth: 4
            }
        }

        Loader {
            objectName: "notFound"
            anchors.centerIn: parent
            active: !page.detailState.isLoading && !page.detailState.hasDetail
            sourceComponent: Text {
                textFormat: Text.PlainText
                text: "مەلۇمات تېپىلمىدى"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 40 * Theme.urpx
            }
        }

        // Made anew for each title shown, so its play button takes the focus again.
        Loader {
            id: bodyLoader
            objectName: "body"
            anchors.fill: parent
            active: !page.detailState.isLoading && page.detailState.hasDetail
            sourceComponent: Flickable {
                id: bodyScroll
                objectName: "detailScroll"
                clip: true
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: bodyColumn.height

                NumberAnimation {
                    id: toTop
                    target: bodyScroll
                    property: "contentY"
                    to: 0
                    duration: 300
                    easing.type: Easing.OutCubic
                }
                Connections {
                    target: page.detailState
                    function onScrollToTopRequested() { toTop.restart() }
                }

                Column {
                    id: bodyColumn
                    width: bodyScroll.width

                    DetailHeader {
                        width: parent.width
                        pageState: page.detailState
                    }
                    Item { width: 1; height: 20 * Theme.uh }
                    Loader {
                        width: parent.width
                        active: page.detailState.showEpisodeSection
                        visible: active
                        sourceComponent: EpisodeSection {
                            pageState: page.detailState
                        }
                    }
                    Item { width: 1; height: 20 * Theme.uh }
                    Loader {
                        width: parent.width
                        active: page.detailState.showRelatedSection
                        visible: active
                        sourceComponent: RelatedSection {
                            pageState: page.detailState
                            scrollView: bodyScroll
                        }
                    }
                    Item { width: 1; height: 50 * Theme.uh }
                }
            }
        }
    }
}
