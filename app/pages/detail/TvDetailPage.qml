import QtQuick
import Sarvek 1.0

// The title page on television devices: a landscape poster box (where the preview will play)
// with the view count, a fixed description box, no paid marks and no badges.
DetailLayout {
    required property TvDetailState pageState

    objectName: "tvDetailPage"
    detailState: pageState
}
