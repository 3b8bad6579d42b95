// The member centre: the tile panel beside the user card, and the watch history below them.
// MemberState holds the card's values, the history and what every tile and poster does.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property MemberState pageState
    required property var routeArguments

    readonly property color orange: "#FF6E40"
    readonly property string tileFont: Theme.storedLanguageFamily()
    readonly property real columnGap: 30 * Theme.uw
    readonly property real cellWidth: (history.width - 4 * columnGap) / 5

    objectName: "memberPage"

    // Whether the two items share some of a column on the screen.
    function overColumn(a, b) {
        const ra = a.mapToItem(null, 0, 0, a.width, a.height)
        const rb = b.mapToItem(null, 0, 0, b.width, b.height)
        return Math.min(ra.x + ra.width, rb.x + rb.width) - Math.max(ra.x, rb.x) > 0
    }

    appBar: Appbars { content: Commonbarcontent { title: "gerenzongxin" } }

    Column {
        width: parent.width
        spacing: 40 * Theme.uh

        // ---- upper area: tiles and card --------------------------------------------------
        Row {
            id: upper
            width: parent.width
            height: 0.53 * Theme.windowHeight
            spacing: 30 * Theme.uw

            Column {
                id: panel
                objectName: "tilePanel"
                width: 0.715 * Theme.windowWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 30 * Theme.uh

                Row {
                    width: parent.width
                    height: 200 * Theme.uh
                    spacing: 25 * Theme.uw

                    MemberTile {
                        objectName: "tile_kefu"
                        width: 250 * Theme.uw
                        glyph: "\ue311"
                        label: Translator.tr("yaisguqi")
                        labelFamily: page.tileFont
                        onSelect: page.pageState.selectTile("kefu")
                    }

                    CustomFocusWidget {
                        id: banner
                        objectName: "tile_vip"
                        width: parent.width - 2 * (250 * Theme.uw + parent.spacing)
                        height: parent.height
                        borderRadius: 25 * Theme.ur
                        borderWidth: 5
                        focusBorderColor: "#E95C0B"
                        scaleOnFocus: true
                        focusScale: 1.05
                        horizontalPadding: 40 * Theme.uw
                        unfocusedColors: SetColors { gradient: bannerGradient }
                        focusedColors: SetColors { gradient: bannerGradient }
                        onSelect: page.pageState.selectTile("vip")

                        Gradient {
                            id: bannerGradient
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#0385FF" }
                            GradientStop { position: 1; color: "#FF6E40" }
                        }

                        Item {
                            anchors.fill: parent
                            Text {
                                id: diamond
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\uead5"
                                color: "white"
                                font.family: Theme.symbolFamily
                                font.pixelSize: 130 * Theme.urpx
                            }
                            Column {
                                anchors.left: diamond.right
                                anchors.leftMargin: 30 * Theme.uw
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8 * Theme.uh
                                ThemeText {
                                    objectName: "bannerTitle"
                                    width: parent.width
                                    text: page.pageState.storedChinese ? "VIP会员购买" : "ئالى ئەزالىق سېتىۋېلىش"
                                    font.family: page.tileFont
                                    font.pixelSize: 50 * Theme.urpx
                                    font.weight: Font.Bold
                                    elide: Text.ElideRight
                                }
                                ThemeText {
                                    width: parent.width
                                    text: page.pageState.storedChinese ? "开通VIP 畅享全部影视资源"
                                        : "ئالى ئەزا بولۇپ بارلىق فىلىملەرنى ھەقسىز، سۈزۈك ھالەتتە كۆرۈڭ"
                                    font.family: page.tileFont
                                    font.pixelSize: 32 * Theme.urpx
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }

                    MemberTile {
                        objectName: "tile_language"
                        width: 250 * Theme.uw
                        glyph: "\uea42"
                        label: Translator.tr("tilalmaxturux")
                        labelFamily: page.tileFont
                        onSelect: page.pageState.selectTile("language")
                    }
                }

                Row {
                    id: lowerRow
                    width: parent.width
                    height: 200 * Theme.uh
                    readonly property int count: page.pageState.playerChoiceShown ? 5 : 4
                    spacing: (width - count * 240 * Theme.uw) / (count - 1)

                    Repeater {
                        model: page.pageState.lowerTiles

                        MemberTile {
                            id: lowerTile
                            required property var modelData
                            objectName: "tile_" + modelData.name
                            width: 240 * Theme.uw
                            glyph: modelData.glyph
                            label: Translator.tr(modelData.key)
                            labelFamily: page.tileFont
                            onSelect: page.pageState.selectTile(modelData.name)
                            // Down goes to "more" where it stands under the tile; from the far
                            // side of the screen the arrow takes the poster below instead.
                            Keys.onDownPressed: (event) => {
                                event.accepted = page.overColumn(lowerTile, moreButton)
                                if (event.accepted)
                                    page.pageState.focusMore()
                            }
                        }
                    }
                }
            }

            // The user card.
            Rectangle {
                id: card
                objectName: "userCard"
                width: parent.width - panel.width - parent.spacing
                height: parent.height
                radius: 25 * Theme.ur
                color: Theme.tileGround

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 40 * Theme.uw
                    spacing: 14 * Theme.uh

                    // A round picture in a half-transparent white ring.
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 160 * Theme.uw + 8
                        height: width
                        radius: width / 2
                        color: Qt.rgba(1, 1, 1, 0.5)

                        CachedImage {
                            objectName: "cardAvatar"
                            anchors.centerIn: parent
                            width: 160 * Theme.uw
                            height: width
                            address: page.pageState.avatarUrl !== "" ? page.pageState.avatarUrl : "qrc:/assets/images/avatar.svg"
                            memCacheWidth: 240
                            fit: CachedPicture.Cover
                            radius: width / 2
                            errorWidget: Component {
                                CachedImage {
                                    objectName: "defaultAvatar"
                                    width: 160 * Theme.uw
                                    height: width
                                    address: "qrc:/assets/images/avatar.svg"
                                    memCacheWidth: 240
                                    fit: CachedPicture.Cover
                                    radius: width / 2
                                }
                            }
                        }
                    }
                    ThemeText {
                        objectName: "cardName"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, 0.2 * Theme.windowWidth)
                        text: page.pageState.nickName !== "" ? page.pageState.nickName : Translator.tr("kehu")
                        elide: Text.ElideRight
                        font.pixelSize: (page.pageState.nickName !== "" ? 36 : 46) * Theme.urpx
                    }
                    ThemeText {
                        objectName: "cardUid"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: page.pageState.uidText
                        color: "#DDFFFFFF"
                        font.pixelSize: 30 * Theme.urpx
                    }
                    ThemeText {
                        objectName: "cardMembership"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, parent.width)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: page.pageState.membershipText
                        color: page.orange
                        font.pixelSize: 32 * Theme.urpx
                    }
                    CustomFocusWidget {
                        id: signOut
                        objectName: "signOut"
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalPadding: 50 * Theme.uw
                        verticalPadding: 8 * Theme.uh
                        borderRadius: 40 * Theme.ur
                        borderWidth: 0
                        unfocusedColors: SetColors {
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#A1C4FD" }
                                GradientStop { position: 1; color: "#C2E9FB" }
                            }
                        }
                        focusedColors: SetColors { color: page.orange }
                        onSelect: page.pageState.signOut()

                        ThemeText {
                            text: Translator.tr("qikinix")
                            color: signOut.focused ? "white" : "black"
                            font.pixelSize: 32 * Theme.urpx
                        }
                    }
                }
            }
        }

        // ---- history ---------------------------------------------------------------------
        Item {
            width: parent.width
            height: moreButton.height

            ThemeText {
                objectName: "historyHeading"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: Translator.tr("guankan")
                font.family: Theme.titleFamily
                font.pixelSize: 42 * Theme.urpx
            }
            CustomFocusWidget {
                id: moreButton
                objectName: "more"
                anchors.right: parent.right
                focusNode: page.pageState.moreFocus
                horizontalPadding: 25 * Theme.uw
                verticalPadding: 6 * Theme.uh
                borderRadius: 30 * Theme.ur
                borderWidth: 2
                unfocusedColors: SetColors { color: Theme.tileGround }
                focusBorderColor: page.orange
                onSelect: page.pageState.openMore()
                onDownKey: page.pageState.focusFirstPoster()

                Row {
                    spacing: 8 * Theme.uw
                    ThemeText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Translator.tr("gengdo")
                        font.pixelSize: 30 * Theme.urpx
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue611"
                        color: "white"
                        font.family: Theme.iconFamily
                        font.pixelSize: 30 * Theme.urpx
                        // The arrow points along the reading direction.
                        rotation: Translator.rightToLeft ? 180 : 0
                    }
                }
            }
        }

        // Five columns; the page scrolls, the grid itself does not.
        Flow {
            id: history
            objectName: "historyGrid"
            width: parent.width
            spacing: page.columnGap

            Repeater {
                model: page.pageState.historyModel

                Column {
                    id: cell
                    required property int index
                    required property string img
                    required property string caption
                    width: page.cellWidth
                    spacing: 8 * Theme.uh

                    CustomFocusWidget {
                        id: poster
                        objectName: "poster" + cell.index
                        width: cell.width
                        height: cell.width / 0.68
                        focusNode: cell.index === 0 ? page.pageState.firstPosterFocus : null
                        borderRadius: 15 * Theme.ur
                        borderWidth: 3
                        focusBorderColor: page.orange
                        unfocusedColors: SetColors { color: Theme.tileGround }
                        onFocusChange: (hasFocus) => { if (hasFocus) page.pageState.historyFocused(cell.index) }
                        onSelect: page.pageState.openHistory(cell.index)
                        // Up goes to "more"; from the first row only where "more" stands over the
                        // poster: from the far side of the screen the arrow takes the tile above.
                        Keys.onUpPressed: (event) => {
                            event.accepted = cell.y > 0 || page.overColumn(poster, moreButton)
                            if (event.accepted)
                                page.pageState.focusMore()
                        }

                        CachedImage {
                            anchors.fill: parent
                            address: cell.img
                            fit: CachedPicture.Cover
                            radius: 15 * Theme.ur
                            placeholder: Component { Item { ProgressRing { anchors.centerIn: parent } } }
                            errorWidget: Component { Item { ErrorIcon { anchors.centerIn: parent; color: "white" } } }
                        }
                    }
                    ThemeText {
                        width: cell.width
                        horizontalAlignment: Text.AlignHCenter
                        text: cell.caption
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 28 * Theme.urpx
                    }
                }
            }
        }

        Item { width: 1; height: 40 * Theme.uh }
    }
}
