import QtQuick
import Sarvek 1.0

// A chip row as the filter and programme screens draw it: the selected chip filled orange,
// and the same chip focused (its frame must stand out on the orange fill), beside a plain one.
Item {
    width: 760
    height: 160

    Rectangle { anchors.fill: parent; color: "#2A3038" }
    Row {
        anchors.centerIn: parent
        spacing: 24
        Repeater {
            model: [
                { label: Translator.languageCode === "ug" ? "ھەممىسى" : "全部", selected: false, focus: false },
                { label: Translator.languageCode === "ug" ? "كىنو" : "电影", selected: true, focus: false },
                { label: Translator.languageCode === "ug" ? "تىياتىر" : "电视剧", selected: true, focus: true }
            ]
            CustomFocusWidget {
                id: chip
                required property var modelData
                horizontalPadding: 28
                verticalPadding: 8
                borderRadius: 50
                borderWidth: 1.8
                focusBorderColor: "#FF6E40"
                unfocusedColors: SetColors { color: chip.modelData.selected ? "#FF6E40" : "#38252525" }
                Component.onCompleted: if (modelData.focus) forceActiveFocus()
                Text {
                    text: chip.modelData.label
                    color: "white"
                    font.family: chip.fontFamily
                    font.pixelSize: 28
                }
            }
        }
    }
}
