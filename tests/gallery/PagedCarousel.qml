import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// A strip of seven posters, a fifth of its width each, the neighbours smaller, with dots.
Item {
    width: 960
    height: 360
    property int galleryDelay: 1200

    PagedCarousel {
        anchors.fill: parent
        anchors.margins: 20
        model: Samples.movies(galleryServer, 7)
        initialIndex: 2
        viewportFraction: 0.2
        sideScale: 0.9
        pagination: Component { PaginationDots {} }
        slide: Component {
            Item {
                property int index
                property var modelData
                CachedImage {
                    anchors.fill: parent
                    anchors.margins: 8
                    address: parent.modelData ? parent.modelData.img : ""
                    fit: CachedPicture.Cover
                    radius: 8
                }
            }
        }
    }
}
