pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The summary at the top of the episode and information popups, laid out right to left in both
// languages: the poster on the right, the title, the category and region and (optionally) three
// lines of the description to its left.
Item {
    id: header

    property WindowsPlayerState playerState
    property bool withNotes: true

    implicitHeight: Math.max(poster.height, texts.implicitHeight)

    CachedImage {
        id: poster
        anchors.right: parent.right
        imageWidth: 160 * Theme.uw
        imageHeight: 0.22 * Theme.windowHeight
        width: imageWidth
        height: imageHeight
        address: header.playerState ? header.playerState.posterUrl : ""
        fit: CachedPicture.Cover
        radius: 6
    }
    Column {
        id: texts
        anchors.right: poster.left
        anchors.rightMargin: 16 * Theme.uw
        anchors.left: parent.left
        spacing: 8 * Theme.uh

        Text {
            objectName: "popupTitle"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: header.playerState ? header.playerState.infoTitle : ""
            color: "white"
            font.bold: true
            font.family: "UKIJEkran"
            font.pixelSize: 30 * Theme.urpx
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: header.playerState ? header.playerState.infoCategory : ""
            color: "#B3FFFFFF"
            font.family: "UKIJEkran"
            font.pixelSize: 22 * Theme.urpx
        }
        Text {
            visible: header.withNotes
            width: parent.width
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            lineHeight: 1.5
            text: header.playerState ? header.playerState.infoNotes : ""
            color: "#99FFFFFF"
            font.family: "UKIJEkran"
            font.pixelSize: 20 * Theme.urpx
        }
    }
}
