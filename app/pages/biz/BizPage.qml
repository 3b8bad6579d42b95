// The about and help page: the about text of the server's settings, or for help an empty
// placeholder frame with its diagonals. Nothing below the top bar takes the focus.
import QtQuick
import QtQuick.Shapes
import Sarvek 1.0

BasePage {
    id: page

    required property BizState pageState
    required property var routeArguments

    objectName: "bizPage"
    scroll: true
    ispaddig: true
    filter: true
    // A blur of sigma 5 over a 20 % black layer.
    backdropFilter: ({ sigma: 5, color: "#33000000" })

    // The title is no translation key: a word joiner in front keeps it from being taken for one.
    appBar: Appbars {
        content: Commonbarcontent { title: page.pageState ? "\u2060" + page.pageState.title : "" }
    }

    Column {
        width: parent.width

        ThemeText {
            objectName: "aboutText"
            visible: page.pageState && page.pageState.aboutForm
            width: parent.width
            text: page.pageState ? page.pageState.aboutText : ""
            color: "#BBBBBB"
            font.pixelSize: 36 * Theme.urpx
            font.letterSpacing: 2 * Theme.urpx
            font.wordSpacing: 2 * Theme.urpx
            lineHeight: 3 * Theme.uh
            lineHeightMode: Text.ProportionalHeight
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }

        // The placeholder: an outlined frame with both diagonals.
        Shape {
            id: frame
            objectName: "placeholderFrame"
            visible: page.pageState && !page.pageState.aboutForm
            width: parent.width
            height: 400
            ShapePath {
                strokeColor: "#455A64"
                strokeWidth: 2
                fillColor: "transparent"
                startX: 1; startY: 1
                PathLine { x: frame.width - 1; y: 1 }
                PathLine { x: frame.width - 1; y: 399 }
                PathLine { x: 1; y: 399 }
                PathLine { x: 1; y: 1 }
                PathLine { x: frame.width - 1; y: 399 }
                PathMove { x: frame.width - 1; y: 1 }
                PathLine { x: 1; y: 399 }
            }
        }
    }
}
