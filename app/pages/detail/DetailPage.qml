import QtQuick
import Sarvek 1.0

// The title page on the desktop: a card with the portrait poster, the description that opens
// by a click, paid marks on the episodes and badges on the related titles.
DetailLayout {
    required property DetailState pageState

    objectName: "detailPage"
    detailState: pageState
}
