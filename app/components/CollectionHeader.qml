import QtQuick
import Sarvek 1.0

// The header of a collection (a compilation or a star): name, film count, a description that
// opens from two lines to the whole text in a 300 ms cross-fade, the button that opens and
// closes it (it takes the focus when first shown), and the picture at the end of the row.
//
//     CollectionHeader { width: parent.width; header: pageState.header; expanded: pageState.expanded
//                        onToggle: pageState.toggleExpanded() }
Item {
    id: root

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    // Collections::header: name, countText, description, image, hasImage.
    property var header: ({})
    property bool expanded: false
    signal toggle()

    readonly property string name: header && header.name !== undefined ? header.name : ""
    readonly property string countText: header && header.countText !== undefined ? header.countText : ""
    readonly property string description: header && header.description !== undefined ? header.description : ""
    readonly property string image: header && header.image !== undefined ? header.image : ""
    readonly property real pictureSize: 350 * Theme.uw

    implicitWidth: Theme.windowWidth
    implicitHeight: Math.max(column.height, 350 * Theme.uh)

    Row {
        anchors.fill: parent
        spacing: 40 * Theme.uw

        Column {
            id: column
            width: Math.max(0, root.width - root.pictureSize - parent.spacing)
            spacing: 0

            ThemeText {
                objectName: "collectionName"
                width: parent.width
                text: root.name
                font.family: Theme.titleFamily
                font.pixelSize: 55 * Theme.urpx
                font.bold: true
                lineHeight: 1.5 * Theme.uh
                lineHeightMode: Text.ProportionalHeight
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 8 * Theme.uh }
            ThemeText {
                objectName: "collectionCount"
                width: parent.width
                text: root.countText
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 26 * Theme.urpx
                lineHeight: 1.5 * Theme.uh
                lineHeightMode: Text.ProportionalHeight
            }
            Item { width: 1; height: 12 * Theme.uh }

            // Both forms of the description, one fading in as the other fades out.
            Item {
                id: descriptionBox
                width: parent.width
                height: root.expanded ? wholeText.implicitHeight : shortText.implicitHeight
                clip: true
                Behavior on height { NumberAnimation { duration: 300 } }

                ThemeText {
                    id: shortText
                    objectName: "shortDescription"
                    width: parent.width
                    text: root.description
                    color: "#BCBCBC"
                    font.family: "UKIJEkran"
                    font.pixelSize: 32 * Theme.urpx
                    lineHeight: 1.8 * Theme.uh
                    lineHeightMode: Text.ProportionalHeight
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    opacity: root.expanded ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                ThemeText {
                    id: wholeText
                    objectName: "wholeDescription"
                    width: parent.width
                    text: root.description
                    color: "#BCBCBC"
                    font.family: "UKIJEkran"
                    font.pixelSize: 32 * Theme.urpx
                    lineHeight: 1.8 * Theme.uh
                    lineHeightMode: Text.ProportionalHeight
                    wrapMode: Text.Wrap
                    opacity: root.expanded ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
            }
            Item { width: 1; height: 12 * Theme.uh }

            CustomFocusWidget {
                id: expandButton
                objectName: "expandButton"
                // At the start of the line, the right in right-to-left layout.
                anchors.left: parent.left
                boxHeight: 55 * Theme.uh
                horizontalPadding: 25 * Theme.uw
                borderRadius: 30 * Theme.ur
                focusBorderColor: Theme.accent
                borderWidth: 4 * Theme.urpx
                unfocusedColors: SetColors { color: Theme.tileGround }
                autofocus: true
                onSelect: root.toggle()

                Row {
                    height: parent.height
                    spacing: 8 * Theme.uw

                    ThemeText {
                        objectName: "expandLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.tr(root.expanded ? "yighish" : "echish", Translator.locale)
                        font.family: Theme.titleFamily
                        font.pixelSize: 28 * Theme.urpx
                        lineHeight: 1.5 * Theme.uh
                        lineHeightMode: Text.ProportionalHeight
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        // expand_less / expand_more
                        text: root.expanded ? "\ue5ce" : "\ue5cf"
                        color: "white"
                        font.family: "Material Icons"
                        font.pixelSize: 30 * Theme.urpx
                    }
                }
            }
        }

        Item {
            width: root.pictureSize
            height: 350 * Theme.uh

            CachedImage {
                id: picture
                objectName: "collectionPicture"
                anchors.fill: parent
                visible: root.image !== ""
                address: root.image
                fit: CachedPicture.Cover
                radius: 20 * Theme.ur
                placeholder: Component {
                    Item {
                        ProgressRing { anchors.centerIn: parent; strokeWidth: 4 }
                    }
                }
                errorWidget: Component { ErrorIcon {} }
            }
            ErrorIcon {
                anchors.centerIn: parent
                visible: root.image === ""
            }
        }
    }
}
