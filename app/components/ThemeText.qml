import QtQuick
import Sarvek 1.0

// The text view of the application: plain text always (a server caption holding markup is
// shown as written and loads nothing), the interface language's font, white; a text with a
// line-height factor above 1 sits in the middle of its line instead of at its top.
//
//     ThemeText { text: item.title; font.pixelSize: 30 * Theme.urpx; lineHeight: 1.5; lineHeightMode: Text.ProportionalHeight }
Text {
    id: label

    // The shift that centres the glyphs in lines taller than the font.
    readonly property real lineCentring: lineHeightMode === Text.ProportionalHeight
                                         ? Theme.lineCentring(contentHeight, lineHeight) : 0

    textFormat: Text.PlainText
    color: "white"
    font.family: Theme.fontFamily
    topPadding: lineCentring
    bottomPadding: -lineCentring
}
