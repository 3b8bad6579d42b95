import QtQuick
import Sarvek 1.0

// "قاناللار تىزىملىكى" over a live page's channel list.
Text {
    width: parent ? parent.width : 0
    textFormat: Text.PlainText
    text: "قاناللار تىزىملىكى"
    color: "white"
    font.family: "UKIJEkran"
    font.bold: true
    font.pixelSize: 38 * Theme.urpx
    horizontalAlignment: Text.AlignRight
    LayoutMirroring.enabled: false
}
