// The light band that sweeps over the splash logo, drawn only where the logo is. Loaded on
// demand by SplashPage, so the mask effect costs nothing before the first frame.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: shimmer

    // The logo picture the band is clipped to.
    property Item logo
    // Horizontal place of the band in alignment units: 1.5 beyond the right edge, -1.5 beyond the left.
    property real position: 1.5

    Item {
        id: band
        anchors.fill: parent
        visible: false

        Rectangle {
            width: 0.3 * shimmer.width
            height: 2 * shimmer.height
            x: (shimmer.width - width) * (1 + shimmer.position) / 2
            y: (shimmer.height - height) / 2
            rotation: -30
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.3; color: Qt.rgba(1, 1, 1, 0.15) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.25) }
                GradientStop { position: 0.7; color: Qt.rgba(1, 1, 1, 0.15) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    OpacityMask {
        anchors.fill: parent
        source: band
        maskSource: shimmer.logo
    }
}
