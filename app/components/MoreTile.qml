import QtQuick
import Sarvek 1.0

// The "more" cell at the end of a content row: a dark tile saying "more" over the caption
// "more". Selecting it asks for the full list.
//
//     MoreTile { shape: "circle"; onSelect: klist.morepages() }
Item {
    id: more

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    // "plain" (rounded), "circle", "curved" (curved corners) or "picture" (curved, over a picture).
    property string shape: "plain"
    // Font of the caption; empty: the ambient one.
    property string captionFamily: ""
    // The portrait picture behind the Picture shape.
    property string pictureAddress: "qrc:/assets/images/more.svg"
    readonly property alias tile: tile

    signal select()

    readonly property real pictureRadius: shape === "plain" ? 15 * Theme.ur
                                        : shape === "circle" ? 150 * Theme.ur
                                        : 20 * Theme.ur
    readonly property real boxRadius: shape === "plain" ? 15 * Theme.ur
                                    : shape === "circle" ? 150 * Theme.ur
                                    : 25 * Theme.ur
    readonly property string moreText: more.tr("gengdo", Translator.locale)

    implicitWidth: tile.implicitWidth
    implicitHeight: tile.implicitHeight + gap.height + caption.implicitHeight

    CustomFocusWidget {
        id: tile
        objectName: "moreTile"
        width: parent.width
        height: parent.height - gap.height - caption.height
        focusBorderColor: "#FF6E40"
        unfocusedColors: SetColors { color: Theme.tileGround }
        borderWidth: 5 * Theme.urpx
        borderRadius: more.boxRadius
        onSelect: more.select()

        Item {
            anchors.fill: parent

            CachedImage {
                anchors.fill: parent
                visible: more.shape === "picture"
                address: visible ? more.pictureAddress : ""
                fit: CachedPicture.Cover
                radius: more.pictureRadius
                placeholder: Component { ProgressRing {} }
                errorWidget: Component { ErrorIcon {} }
            }
            // With a picture the dark layer has its own, larger rounding, inside the clip.
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.6)
                radius: more.shape === "picture" ? Math.min(150 * Theme.ur, more.pictureRadius)
                                                              : more.pictureRadius
            }
            ThemeText {
                anchors.fill: parent
                text: more.moreText
                font.family: Theme.calligraphyFamily
                font.pixelSize: 60 * Theme.urpx
                // One line centred in the tile: a proportional line height would shift it by
                // a padding that depends on its own laid-out height, a binding loop when the
                // text fills its box and elides.
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Item {
        id: gap
        y: tile.height
        height: 18 * Theme.uh
    }
    ThemeText {
        id: caption
        objectName: "moreCaption"
        y: tile.height + gap.height
        width: parent.width
        text: more.moreText
        color: "white"
        font.family: more.captionFamily !== "" ? more.captionFamily : tile.fontFamily
        font.pixelSize: 30 * Theme.urpx
        lineHeight: 1.7 * Theme.uh
        lineHeightMode: Text.ProportionalHeight
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
