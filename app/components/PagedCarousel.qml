pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// A strip of slides that advances by itself and loops: the current slide in the middle,
// its neighbours beside it at a smaller scale, optional dots below.
//
//     PagedCarousel {
//         model: items
//         controller: someController           // next() / previous() from outside
//         autoplayDelay: 3000
//         viewportFraction: 0.2
//         slide: Component { Rectangle { property int index; property var modelData } }   // both set by the strip
//         pagination: Component { PaginationDots {} }   // given count and activeIndex
//         onCurrentIndexChanged: ...
//     }
Item {
    id: carousel

    property var model: []
    property Component slide: null
    property PagedCarouselController controller: null
    // Period of the automatic advance in ms; 0: none.
    property int autoplayDelay: 0
    // Length and curve of one move.
    property int duration: 300
    property int easingType: Easing.InOutQuad
    // Width of a slide as a share of the strip.
    property real viewportFraction: 1
    // Scale of the slides beside the current one.
    property real sideScale: 1
    property Component pagination: null
    property real paginationMargin: 10
    // The slide shown first.
    property int initialIndex: 0

    readonly property int count: stripState.count
    readonly property alias currentIndex: stripState.currentIndex
    readonly property alias view: view

    function next() { stripState.next() }
    function previous() { stripState.previous() }

    PagedCarouselState {
        id: stripState
        controller: carousel.controller
        count: carousel.model ? carousel.model.length : 0
        autoplayDelay: carousel.autoplayDelay
        paused: view.dragging
        onStepRequested: (step) => step > 0 ? view.incrementCurrentIndex() : view.decrementCurrentIndex()
    }

    readonly property real slideWidth: width * viewportFraction
    readonly property int direction: LayoutMirroring.enabled ? -1 : 1
    // Slots on the path: the visible slides and one more on each side, but no more than there are.
    readonly property int slots: Math.min(stripState.count, Math.ceil(1 / Math.max(0.01, viewportFraction)) + 2)

    PathView {
        id: view
        objectName: "carouselView"
        anchors.fill: parent
        model: stripState.count
        pathItemCount: Math.max(1, carousel.slots)
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightRangeMode: PathView.StrictlyEnforceRange
        snapMode: PathView.SnapOneItem
        highlightMoveDuration: carousel.duration
        clip: true
        onCurrentIndexChanged: stripState.currentIndex = currentIndex
        Component.onCompleted: if (carousel.initialIndex > 0 && carousel.initialIndex < count) currentIndex = carousel.initialIndex
        // Right to left, the following slides lie to the left.
        path: Path {
            startX: carousel.width / 2 - carousel.direction * carousel.slots * carousel.slideWidth / 2
            startY: carousel.height / 2
            PathLine {
                x: carousel.width / 2 + carousel.direction * carousel.slots * carousel.slideWidth / 2
                y: carousel.height / 2
            }
        }
        delegate: Loader {
            id: slideLoader
            required property int index
            readonly property var modelData: carousel.model[index]
            width: carousel.slideWidth
            height: carousel.height
            scale: PathView.isCurrentItem ? 1 : carousel.sideScale
            sourceComponent: carousel.slide
            onLoaded: {
                if ("index" in item)
                    item.index = Qt.binding(() => slideLoader.index)
                if ("modelData" in item)
                    item.modelData = Qt.binding(() => slideLoader.modelData)
            }
        }
    }

    Loader {
        objectName: "pagination"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: carousel.paginationMargin
        active: carousel.pagination !== null && stripState.count > 0
        sourceComponent: carousel.pagination
        onLoaded: {
            item.count = Qt.binding(() => stripState.count)
            item.activeIndex = Qt.binding(() => stripState.currentIndex)
        }
    }
}
