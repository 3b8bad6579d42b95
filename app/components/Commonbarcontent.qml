import QtQuick
import QtQuick.Layouts
import Sarvek 1.0

// The standard row of the top bar: the clock and the navigation buttons at the start of the
// reading direction, an optional page title in the middle, the membership button and the
// user at the end.
//
//     Appbars { content: Commonbarcontent { title: "fenlei"; bottomfocusnode: () => grid.focusFirst() } }
//
// builtIn: the shorter row of a bar without content (home screen, live channels): no back,
// home or title, larger type, and Down is never taken over.
Item {
    id: row

    // A translated text that follows the locale: the locale is an argument so that
    // bindings calling this are evaluated again when it changes.
    function tr(key, locale) { return Translator.tr(key) }

    // Run by Down on the buttons other than the user's; without it Down moves the focus as usual.
    property var bottomfocusnode: null
    // Translation key of the page title (a text that is no key shows as it is).
    property string title: ""
    property bool builtIn: false

    readonly property bool downTaken: !builtIn && typeof bottomfocusnode === "function"
    readonly property var user: Controller.store["userInfo"]
    readonly property bool signedIn: user !== undefined && user !== null && typeof user === "object"
    readonly property color orange: "#FF6E40"

    implicitWidth: layout.implicitWidth
    implicitHeight: 80 * Theme.uh

    LayoutMirroring.enabled: Translator.rightToLeft
    LayoutMirroring.childrenInherit: true

    RowLayout {
        id: layout
        anchors.fill: parent
        spacing: 0

        Text {
            objectName: "clock"
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignVCenter
            text: TopBar.clockText(Utils.currentTime.value)
            color: "white"
            font.pixelSize: 36 * Theme.urpx
        }
        Item { implicitWidth: 35 * Theme.uw }

        BarButton {
            id: back
            objectName: "back"
            visible: !row.builtIn
            Layout.alignment: Qt.AlignVCenter
            glyph: "\uead8"
            // Back points against the reading direction: right in a right-to-left layout.
            mirrorGlyph: Translator.rightToLeft
            label: row.tr("fanhui", Translator.locale)
            labelSize: 26 * Theme.urpx
            onSelect: TopBar.select("back")
        }
        Item { visible: !row.builtIn; implicitWidth: 25 * Theme.uw }

        BarButton {
            id: home
            objectName: "home"
            visible: !row.builtIn
            Layout.alignment: Qt.AlignVCenter
            iconFamily: "tovrim"
            glyph: "\ue9bc"
            gap: 5 * Theme.uw
            label: row.tr("baxbat", Translator.locale)
            labelSize: 26 * Theme.urpx
            onSelect: TopBar.select("home")
        }
        Item { visible: !row.builtIn; implicitWidth: 25 * Theme.uw }

        BarButton {
            id: watched
            objectName: "watched"
            Layout.alignment: Qt.AlignVCenter
            glyph: "\ue609"
            iconSize: (row.builtIn ? 45 : 35) * Theme.urpx
            label: row.tr("guankan", Translator.locale)
            labelSize: (row.builtIn ? 32 : 26) * Theme.urpx
            onSelect: TopBar.select("korgan")
        }
        Item { implicitWidth: 25 * Theme.uw }

        BarButton {
            id: favourites
            objectName: "favourites"
            Layout.alignment: Qt.AlignVCenter
            glyph: "\ue607"
            iconSize: (row.builtIn ? 45 : 35) * Theme.urpx
            gap: 5 * Theme.uw
            label: row.tr("shochang", Translator.locale)
            onSelect: TopBar.select("saklanma")
        }
        Item { implicitWidth: 25 * Theme.uw }

        BarButton {
            id: search
            objectName: "search"
            Layout.alignment: Qt.AlignVCenter
            glyph: "\ue606"
            label: row.tr("izdax", Translator.locale)
            onSelect: TopBar.select("search")
        }

        // The title takes the free space; without one the space stays empty.
        ThemeText {
            objectName: "title"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            visible: row.title !== "" && !row.builtIn
            text: row.tr(row.title, Translator.locale)
            color: "white"
            font.family: Theme.titleFamily
            font.pixelSize: 45 * Theme.urpx
            font.weight: Font.Bold
            lineHeight: 1.5 * Theme.uh
            lineHeightMode: Text.ProportionalHeight
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Item {
            Layout.fillWidth: true
            visible: row.title === "" || row.builtIn
        }

        BarButton {
            id: vip
            objectName: "vip"
            Layout.alignment: Qt.AlignVCenter
            glyph: "\ue61c"
            label: row.tr("kaivip", Translator.locale)
            tint: row.orange
            unfocusedColors: SetColors { color: "#13FD6D3F" }
            onSelect: TopBar.select("vip")
        }
        Item { implicitWidth: 20 * Theme.uw }

        // The user: picture and name when signed in, the guest symbol and text otherwise.
        CustomFocusWidget {
            id: member
            objectName: "member"
            Layout.alignment: Qt.AlignVCenter
            boxHeight: 60 * Theme.uh
            horizontalPadding: 20 * Theme.uw
            verticalPadding: 5 * Theme.uh
            borderRadius: 50 * Theme.ur
            unfocusedColors: SetColors { color: Theme.tileGround }
            focusBorderColor: row.orange
            borderWidth: 1.8
            onSelect: TopBar.select("member")

            Row {
                spacing: 10 * Theme.uw
                height: parent.height

                Text {
                    objectName: "guestIcon"
                    visible: !row.signedIn
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue602"
                    color: row.orange
                    font.family: "iconfont"
                    font.pixelSize: 35 * Theme.urpx
                }
                ThemeText {
                    objectName: "guestText"
                    visible: !row.signedIn
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.tr("kehu", Translator.locale)
                    color: row.orange
                    font.family: member.fontFamily
                    font.pixelSize: 32 * Theme.urpx
                    lineHeight: row.builtIn ? 1 : 2.2 * Theme.uh
                    lineHeightMode: Text.ProportionalHeight
                }
                BarAvatar {
                    visible: row.signedIn
                    anchors.verticalCenter: parent.verticalCenter
                }
                BarName {
                    visible: row.signedIn
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    // Down goes to the page only when the screen gave a callback; a tile with a Down handler
    // keeps the key, so the handlers are attached only then.
    Connections { target: row.downTaken ? back : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
    Connections { target: row.downTaken ? home : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
    Connections { target: row.downTaken ? watched : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
    Connections { target: row.downTaken ? favourites : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
    Connections { target: row.downTaken ? search : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
    Connections { target: row.downTaken ? vip : null; function onDownKey() { const next = row.bottomfocusnode; next() } }
}
