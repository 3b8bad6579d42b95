// Search: on television the on-screen Uyghur keyboard beside a grid of 4 columns, on the
// desktop a text field over a grid of 6 columns. SearchState holds the text and the results
// and decides what each key does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property SearchState pageState
    required property var routeArguments

    readonly property real columnGap: 30 * Theme.uw
    readonly property real rowGap: 10 * Theme.uh

    objectName: "searchPage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 5 under a 20 % black veil.
    backdropFilter: ({ sigma: 5, color: "#33000000" })

    appBar: Appbars { content: Commonbarcontent {} }

    // Backspace takes a character of the search away wherever the focus is; Back (Escape, the
    // remote's Back) is what leaves the page.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Backspace) {
            event.accepted = false
            return
        }
        page.pageState.backspaceKey()
        event.accepted = true
    }

    Item {
        id: body
        width: parent.width
        height: parent.height

        // ---- television: the keyboard panel -------------------------------------------
        Column {
            id: keyboard
            objectName: "keyboard"
            anchors.left: parent.left
            visible: page.pageState.television
            width: visible ? 0.35 * Theme.windowWidth : 0
            spacing: 16 * Theme.uh
            readonly property real keySize: (width - 6 * 8 * Theme.uw) / 7

            // The typed text in a field of its own, so it reads as what is being searched for.
            Rectangle {
                objectName: "displayBox"
                width: parent.width
                height: 70 * Theme.uh
                radius: 10 * Theme.ur
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.4)

                ThemeText {
                    objectName: "display"
                    anchors.fill: parent
                    anchors.leftMargin: 20 * Theme.uw
                    anchors.rightMargin: 20 * Theme.uw
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    LayoutMirroring.enabled: false
                    text: page.pageState.text !== "" ? page.pageState.text : page.pageState.hint
                    opacity: page.pageState.text !== "" ? 1 : 0.6
                    font.family: "UKIJEkran"
                    font.pixelSize: 32 * Theme.urpx
                    elide: Text.ElideLeft
                }
            }

            Grid {
                id: keyGrid
                columns: 7
                spacing: 8 * Theme.uw

                Repeater {
                    model: page.pageState.television ? page.pageState.keys : []

                    CustomFocusWidget {
                        id: key
                        required property var modelData
                        required property int index
                        objectName: "key" + index
                        width: keyboard.keySize
                        height: keyboard.keySize
                        unfocusedColors: SetColors { color: "#37FFFFFF" }
                        focusedColors: SetColors { color: "#FF6E40" }
                        focusBorderColor: "#FF6E40"
                        borderWidth: 1.8
                        borderRadius: 8 * Theme.ur
                        onSelect: page.pageState.pressKey(key.index)

                        ThemeText {
                            anchors.centerIn: parent
                            text: key.modelData.label
                            font.family: "UKIJEkran"
                            font.pixelSize: 36 * Theme.urpx
                        }
                    }
                }
            }

            Row {
                id: actions
                spacing: 8 * Theme.uw
                readonly property real buttonWidth: (keyboard.width - 2 * spacing) / 3

                CustomFocusWidget {
                    id: backspaceKey
                    objectName: "backspaceKey"
                    width: actions.buttonWidth
                    height: 70 * Theme.uh
                    unfocusedColors: SetColors { color: "#37FFFFFF" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    focusBorderColor: "#FF6E40"
                    borderWidth: 1.8
                    borderRadius: 8 * Theme.ur
                    onSelect: page.pageState.pressBackspace()

                    Text {
                        anchors.centerIn: parent
                        text: "\ue966"
                        color: "white"
                        font.family: "tovrim"
                        font.pixelSize: 28
                    }
                }
                CustomFocusWidget {
                    id: spaceKey
                    objectName: "spaceKey"
                    width: actions.buttonWidth
                    height: 70 * Theme.uh
                    unfocusedColors: SetColors { color: "#37FFFFFF" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    focusBorderColor: "#FF6E40"
                    borderWidth: 1.8
                    borderRadius: 8 * Theme.ur
                    onSelect: page.pageState.pressSpace()

                    ThemeText {
                        anchors.centerIn: parent
                        text: page.pageState.spaceLabel
                        font.family: Theme.storedLanguageFamily()
                        font.pixelSize: 30 * Theme.urpx
                    }
                }
                CustomFocusWidget {
                    id: clearKey
                    objectName: "clearKey"
                    width: actions.buttonWidth
                    height: 70 * Theme.uh
                    unfocusedColors: SetColors { color: "#37FFFFFF" }
                    focusedColors: SetColors { color: "#FF6E40" }
                    focusBorderColor: "#FF6E40"
                    borderWidth: 1.8
                    borderRadius: 8 * Theme.ur
                    onSelect: page.pageState.pressClear()

                    ThemeText {
                        anchors.centerIn: parent
                        text: page.pageState.clearLabel
                        font.family: Theme.storedLanguageFamily()
                        font.pixelSize: 30 * Theme.urpx
                    }
                }
            }
        }

        // ---- desktop: the text field and its clear button --------------------------------
        Row {
            id: fieldRow
            objectName: "fieldRow"
            visible: !page.pageState.television
            width: parent.width
            height: visible ? 70 * Theme.uh : 0
            spacing: 20 * Theme.uw

            Rectangle {
                width: fieldRow.width - clearButton.width - fieldRow.spacing
                height: fieldRow.height
                radius: 10 * Theme.ur
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.4)

                // The icon at the start of the line and the field after it: both follow the
                // page's mirroring, so the field keeps the width between the icon and the end.
                Text {
                    id: searchIcon
                    objectName: "searchIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 20 * Theme.uw
                    text: "\ue606"
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: "iconfont"
                    font.pixelSize: 34 * Theme.urpx
                }
                TextInput {
                    id: field
                    objectName: "searchField"
                    anchors.left: searchIcon.right
                    anchors.right: parent.right
                    anchors.leftMargin: 15 * Theme.uw
                    anchors.rightMargin: 20 * Theme.uw
                    anchors.verticalCenter: parent.verticalCenter
                    FocusSystem.focusable: !page.pageState.television
                    // The start of the line: the right edge in Uyghur, the left in Chinese.
                    horizontalAlignment: TextInput.AlignLeft
                    color: "white"
                    selectionColor: "#FF6E40"
                    cursorVisible: activeFocus
                    font.family: "UKIJEkran"
                    font.pixelSize: 30 * Theme.urpx
                    clip: true
                    onTextEdited: page.pageState.fieldChanged(text)
                    onAccepted: page.pageState.submit()
                    Component.onCompleted: if (page.pageState && !page.pageState.television) forceActiveFocus()

                    Text {
                        objectName: "fieldHint"
                        anchors.fill: parent
                        visible: field.text === ""
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: page.pageState.hint
                        color: Qt.rgba(1, 1, 1, 0.4)
                        font: field.font
                    }
                }
            }
            Rectangle {
                id: clearButton
                objectName: "clearButton"
                width: clearText.implicitWidth + 50 * Theme.uw
                height: fieldRow.height
                radius: 10 * Theme.ur
                activeFocusOnTab: true
                color: activeFocus ? "#FF6E40" : clearArea.containsMouse ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.1)
                Keys.onReturnPressed: page.pageState.clearField()
                Keys.onEnterPressed: page.pageState.clearField()

                ThemeText {
                    id: clearText
                    anchors.centerIn: parent
                    text: page.pageState.clearLabel
                    font.family: Theme.storedLanguageFamily()
                    font.pixelSize: 30 * Theme.urpx
                }
                MouseArea {
                    id: clearArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.pageState.clearField()
                }
            }
        }

        Connections {
            target: page.pageState
            function onFieldTextSet(text) {
                field.text = text
            }
            function onFieldCleared() {
                field.text = ""
                field.forceActiveFocus()
            }
            function onScrollToTop() {
                if (grid.visible)
                    grid.positionViewAtBeginning()
            }
        }

        // ---- the results ------------------------------------------------------------------
        // A search that found nothing is told by its toast alone; the grid stays empty.
        GridView {
            id: grid
            objectName: "resultGrid"
            anchors.left: keyboard.right
            anchors.leftMargin: page.pageState.television ? 30 * Theme.uw : 0
            anchors.right: parent.right
            // The cells carry the gap after them: the last column's gap lies outside the content.
            anchors.rightMargin: -page.columnGap - 0.5
            anchors.top: parent.top
            anchors.topMargin: page.pageState.television ? 0 : fieldRow.height + 20 * Theme.uh
            anchors.bottom: parent.bottom
            visible: count > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            // Tiles are made as they come into view, never ahead of it: a tile still being made
            // ahead when a search empties the list would be cancelled by an index the list no
            // longer has.
            cacheBuffer: 0
            model: page.pageState.results
            cellWidth: (width - 0.5) / page.pageState.columns
            cellHeight: (cellWidth - page.columnGap) / 0.6 + page.rowGap

            // An empty grid is no list to page through: its resets are no scrolling.
            onContentYChanged: if (count > 0) page.pageState.scrolled(contentY - originY, Math.max(0, contentHeight - height))

            delegate: Item {
                id: cell
                required property int index
                required property string picture
                required property string caption
                required property bool vip
                required property string episodes
                objectName: "result" + index
                width: grid.cellWidth
                height: grid.cellHeight

                PosterGridTile {
                    x: Translator.rightToLeft ? page.columnGap : 0
                    width: grid.cellWidth - page.columnGap
                    height: grid.cellHeight - page.rowGap
                    address: cell.picture
                    caption: cell.caption
                    captionSize: 27 * Theme.urpx
                    vip: cell.vip
                    episodes: cell.episodes
                    ground: "transparent"
                    focusNode: cell.index === 0 ? page.pageState.resultFocus : null
                    placeholder: Component { Loading { size: 100 * Theme.uw } }
                    errorWidget: Component {
                        Image {
                            source: "qrc:/assets/images/yanlogo.png"
                            fillMode: Image.PreserveAspectFit
                            width: 160 * Theme.uw
                            height: 160 * Theme.uw
                        }
                    }
                    onFocused: page.pageState.tileFocused(cell.index)
                    onSelect: page.pageState.openTile(cell.index)
                }
            }
        }
    }
}
