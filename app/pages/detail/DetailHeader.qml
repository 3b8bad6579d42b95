import QtQuick
import Sarvek 1.0

// The head of the title page: the poster box and, after it in reading order, the information
// column (title, the category / region / year row, the description, the three action buttons).
// The desktop sets the row in a faint card and shows a portrait poster and a description that
// opens by a click on its arrow; the television variant has no card, a landscape box with the
// view count in the information row, and a fixed description box.
Item {
    id: header

    required property DetailState pageState
    readonly property bool television: pageState.television
    // The television page's state (the preview's engine); null on the desktop.
    readonly property TvDetailState tvState: pageState as TvDetailState
    readonly property real cardMargin: television ? 0 : 30 * Theme.uw
    readonly property real cardMarginV: television ? 0 : 30 * Theme.uh

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    objectName: "detailHeader"
    implicitHeight: 2 * cardMarginV + Math.max(posterBox.height, info.implicitHeight)

    Rectangle {
        objectName: "headerCard"
        anchors.fill: parent
        visible: !header.television
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.15)
        radius: 20 * Theme.ur
    }

    Rectangle {
        id: posterBox
        objectName: "posterBox"
        anchors.left: parent.left
        anchors.leftMargin: header.cardMargin
        y: header.cardMarginV
        width: (header.television ? 0.35 : 0.15) * Theme.windowWidth
        height: (header.television ? 330 : 383) * Theme.uh
        radius: 20 * Theme.ur
        color: "transparent"
        clip: true

        // Television: the preview picture under the poster, once its set-up is done; covering
        // the box, with no controls over it.
        IjkVideoView {
            objectName: "previewView"
            anchors.fill: parent
            visible: header.tvState !== null && header.tvState.previewReady && header.tvState.previewPlayer !== null
            player: visible ? header.tvState.previewPlayer : null
            fit: "cover"
            background: "black"
        }

        // The poster; it fades out while the television preview runs beneath it.
        CachedImage {
            objectName: "poster"
            anchors.fill: parent
            address: header.pageState.posterUrl
            fit: CachedPicture.Fill
            radius: posterBox.radius
            opacity: header.pageState.previewShown ? 0 : 1
            // Hidden, it lets the pointer through to the preview.
            enabled: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 800 } }
            placeholder: Component { Item { ProgressRing { anchors.centerIn: parent; strokeWidth: 4 } } }
            errorWidget: Component { ErrorIcon {} }
        }
        Rectangle {
            anchors.fill: parent
            radius: posterBox.radius
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.5)
        }
    }

    Column {
        id: info
        objectName: "infoColumn"
        anchors.left: posterBox.right
        anchors.leftMargin: 40 * Theme.uw
        anchors.right: parent.right
        anchors.rightMargin: header.cardMargin
        y: header.cardMarginV

        Text {
            objectName: "title"
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            maximumLineCount: 1
            text: header.pageState.titleText
            color: "white"
            font.family: "UKIJEkran"
            font.pixelSize: 40 * Theme.urpx
            font.bold: true
        }
        Item { width: 1; height: 20 * Theme.uh }

        // Category / region / year at the start; on television the view count at the other end.
        Item {
            objectName: "infoRow"
            width: parent.width
            height: Math.max(infoText.implicitHeight, viewCount.visible ? viewCount.implicitHeight : 0)

            Text {
                id: infoText
                objectName: "infoText"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: viewCount.visible ? viewCount.left : parent.right
                anchors.rightMargin: viewCount.visible ? 20 * Theme.uw : 0
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                text: header.pageState.infoText
                color: "white"
                font.family: "UKIJEkran"
                font.pixelSize: 40 * Theme.urpx
                font.bold: true
            }
            Row {
                id: viewCount
                objectName: "viewCount"
                visible: header.television
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10 * Theme.uw

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\uea63"
                    color: "white"
                    font.family: Theme.symbolFamily
                    font.pixelSize: 50 * Theme.urpx
                }
                Text {
                    objectName: "viewCountText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.pageState.viewCountText
                    color: "white"
                    font.family: "UKIJEkran"
                    font.pixelSize: 40 * Theme.urpx
                    font.bold: true
                }
            }
        }
        Item { width: 1; height: 40 * Theme.uh }

        // Desktop: three lines or the whole text, cross-fading over 300 ms, and below it the
        // round arrow a pointer flips (keys never reach it). Television: a box of 100 to 140.
        Item {
            id: description
            objectName: "description"
            readonly property bool expanded: !header.television && header.pageState.notesExpanded
            width: parent.width
            height: header.television
                    ? Math.min(140 * Theme.uh, Math.max(100 * Theme.uh, shortNotes.implicitHeight))
                    : (expanded ? wholeNotes.implicitHeight : shortNotes.implicitHeight)
                      + 8 * Theme.uh + 56 * Theme.uw
            clip: header.television
            Behavior on height {
                enabled: !header.television
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }

            Text {
                id: shortNotes
                objectName: "notes"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                text: header.pageState.notesText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: "UKIJEkran"
                font.pixelSize: 32 * Theme.urpx
                font.weight: Font.Medium
                opacity: description.expanded ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
            Text {
                id: wholeNotes
                objectName: "wholeNotes"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                text: header.television ? "" : header.pageState.notesText
                color: Qt.rgba(1, 1, 1, 0.6)
                font: shortNotes.font
                opacity: description.expanded ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
            Rectangle {
                objectName: "notesArrow"
                visible: !header.television
                // At the left edge in both reading directions.
                x: 0
                y: (description.expanded ? wholeNotes.implicitHeight : shortNotes.implicitHeight) + 8 * Theme.uh
                width: 56 * Theme.uw
                height: width
                radius: width / 2
                color: Qt.rgba(1, 1, 1, 0.1)

                Text {
                    anchors.centerIn: parent
                    text: description.expanded ? "\ue316" : "\ue313"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: Theme.iconFamily
                    font.pixelSize: 48 * Theme.urpx
                }
                TapHandler {
                    onTapped: header.pageState.toggleNotes()
                }
            }
        }
        Item { width: 1; height: 30 * Theme.uh }

        Row {
            id: actions
            objectName: "actions"
            spacing: 30 * Theme.uw

            DetailButton {
                id: playButton
                objectName: "playButton"
                anchors.verticalCenter: parent.verticalCenter
                focusNode: header.pageState.playFocusNode
                autofocus: true
                glyph: header.television ? "\ue5d0" : "\ue038"
                label: header.pageState.playLabel
                labelFamily: Theme.storedLanguageFamily()
                unfocusedColors: SetColors { color: Theme.accent }
                focusBorderColor: "white"
                borderWidth: 3
                borderRadius: 30 * Theme.ur
                onSelect: header.pageState.play()
                onDownKey: header.pageState.focusBelowActions()
            }
            DetailButton {
                id: favouriteButton
                objectName: "favouriteButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: header.pageState.isFavorite ? "\ue87d" : "\ue87e"
                label: header.pageState.favoriteLabel
                unfocusedColors: SetColors { color: header.pageState.isFavorite ? "red" : Theme.tileGround }
                focusBorderColor: Theme.accent
                borderWidth: 3
                borderRadius: 30 * Theme.ur
                onSelect: header.pageState.toggleFavorite()
                onDownKey: header.pageState.focusBelowActions()
            }
            DetailButton {
                id: vipButton
                objectName: "vipButton"
                anchors.verticalCenter: parent.verticalCenter
                boxHeight: 60 * Theme.uh
                verticalPadding: 0
                glyph: "\ue61c"
                iconSize: 35 * Theme.urpx
                label: header.tr("kaivip", Translator.locale)
                labelBold: false
                tint: Theme.accent
                unfocusedColors: SetColors { color: "#13FD6D3F" }
                focusBorderColor: Theme.accent
                borderWidth: 1.8
                borderRadius: 50 * Theme.ur
                onSelect: header.pageState.openVip()
                onDownKey: header.pageState.focusBelowActions()
            }
        }
    }
}
