// The error view, a Component the picture view makes, reads the row by id, which Qt 6.4's
// linter counts as unqualified access.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

// One channel of a live page's list (the side column or the full-screen overlay): the name on
// one line, cut with an ellipsis, and the logo or a live-television symbol at the row's far end.
// The current channel's row is filled with the accent colour whether focused or not; a focused
// row gets a red border. Down stops at the last row. The page gives the arrow handlers.
CustomFocusWidget {
    id: row

    // The channel's place in the list and its record; the list's delegate gives them.
    property int index: -1
    property var modelData: ({})
    property LivePageState pageState: null
    property real rowHeight: 80
    property real logoSize: 45
    property real symbolSize: 36
    property real gap: 15
    readonly property bool current: pageState !== null && index === pageState.currentIndex
    readonly property bool last: pageState !== null && index === pageState.channels.length - 1
    readonly property string logoAddress: modelData && modelData.img ? String(modelData.img) : ""

    objectName: "channelRow" + index
    width: ListView.view ? ListView.view.width : 0
    height: rowHeight * Theme.uh
    bottomMargin: 8 * Theme.uh
    horizontalPadding: 14 * Theme.uw
    borderRadius: 12
    borderWidth: 3 * Theme.urpx
    focusBorderColor: "red"
    unfocusedColors: SetColors { color: row.current ? "#FF6E40" : Qt.rgba(0, 0, 0, 0.35) }
    focusedColors: SetColors { color: row.current ? "#FF6E40" : Qt.rgba(0, 0, 0, 0.35) }
    focusNode: pageState ? pageState.channelFocus(index) : null
    onSelect: if (pageState) pageState.selectChannel(index)
    Keys.onPressed: (event) => { event.accepted = row.last && event.key === Qt.Key_Down && !event.isAutoRepeat }

    Row {
        anchors.fill: parent
        spacing: row.gap * Theme.uw
        Text {
            objectName: "channelName"
            width: parent.width - logo.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: row.modelData && row.modelData.title !== undefined && row.modelData.title !== null ? String(row.modelData.title) : ""
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
            LayoutMirroring.enabled: false
            font.family: "UKIJEkran"
            font.pixelSize: 28 * Theme.urpx
            font.bold: row.current
        }
        Item {
            id: logo
            width: row.logoSize * Theme.uw
            height: width
            anchors.verticalCenter: parent.verticalCenter
            CachedImage {
                anchors.fill: parent
                visible: row.logoAddress !== ""
                address: row.logoAddress
                memCacheWidth: 100
                fit: CachedPicture.Contain
                errorWidget: Component { Text {
                    textFormat: Text.PlainText; text: "\ue639"; color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: "Material Icons"; font.pixelSize: row.symbolSize * Theme.urpx
                } }
            }
            Text {
                anchors.centerIn: parent
                visible: row.logoAddress === ""
                textFormat: Text.PlainText
                text: "\ue639"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: "Material Icons"
                font.pixelSize: row.symbolSize * Theme.urpx
            }
        }
    }
}
