import QtQuick
import Sarvek 1.0

// A network picture through the picture cache (Utils::cachedImage). It is decoded at the
// size it is drawn, in device pixels, and never above the decode rule's size (1.5 times the
// size it is laid out at; memCacheWidth, when given, sets the decode width); it shows a faint
// box while it loads, and fades in when it is there (at once under the software renderer, where
// each frame of a fade is painted on the CPU). A picture that cannot be had shows the error
// view, by default nothing.
//
//     CachedImage {
//         anchors.fill: parent
//         address: item.img
//         memCacheWidth: 300
//         fit: CachedPicture.Cover
//         radius: 15 * Theme.ur
//         errorWidget: Component { ErrorIcon {} }
//     }
Item {
    id: root

    property string address
    // The width and height the picture is laid out at; not given (NaN or infinite): the
    // picture fills this item and the decode size falls back to its rule.
    property real imageWidth: NaN
    property real imageHeight: NaN
    // Decode width in pixels; 0: from imageWidth.
    property int memCacheWidth: 0
    property int fit: CachedPicture.ScaleDown
    // Corner radius of the picture.
    property real radius: 0
    // Shown while the picture loads; the default is a faint rounded box.
    property Component placeholder: null
    // Shown when the picture cannot be had; the default is an empty box.
    property Component errorWidget: null

    readonly property int status: picture.status
    readonly property bool widthGiven: isFinite(imageWidth) && imageWidth > 0
    readonly property bool heightGiven: isFinite(imageHeight) && imageHeight > 0
    readonly property bool fades: GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: widthGiven ? imageWidth : 0
    implicitHeight: heightGiven ? imageHeight : 0

    Loader {
        id: placeholderView
        anchors.fill: parent
        active: picture.status !== CachedPicture.Error && opacity > 0
        opacity: picture.status === CachedPicture.Ready ? 0 : 1
        sourceComponent: root.placeholder ? root.placeholder : defaultPlaceholder
        Behavior on opacity { enabled: root.fades; NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
    }

    CachedPicture {
        id: picture
        objectName: "picture"
        anchors.centerIn: parent
        width: root.widthGiven ? root.imageWidth : root.width
        height: root.heightGiven ? root.imageHeight : root.height
        address: root.address
        decodeSize: Utils.decodeSize(root.widthGiven ? root.imageWidth : 0, root.heightGiven ? root.imageHeight : 0,
                                     root.memCacheWidth)
        fit: root.fit
        radius: root.radius
        opacity: status === CachedPicture.Ready ? 1 : 0
        Behavior on opacity { enabled: root.fades; NumberAnimation { duration: 200; easing.type: Easing.InQuad } }
    }

    Loader {
        objectName: "errorView"
        anchors.centerIn: parent
        active: picture.status === CachedPicture.Error && root.errorWidget !== null
        sourceComponent: root.errorWidget
    }

    Component {
        id: defaultPlaceholder
        Rectangle {
            color: "#15FFFFFF"
            radius: 8 * Theme.ur
        }
    }
}
