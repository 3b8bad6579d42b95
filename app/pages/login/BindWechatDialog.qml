// The account-binding dialog (Utils::showBindWechatDialog): the binding code with its spinner,
// broken-picture and expired states, and Cancel and Refresh (focused). Texts and font follow
// the stored "lang". BindWechatState asks for the code and waits for the scan.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

CustomDialog {
    id: root

    required property BindWechatState pageState
    readonly property string family: pageState ? pageState.fontFamily : "Qaruvel"
    readonly property color wechatGreen: "#07C160"

    objectName: "bindWechatDialog"
    width: 0.5 * Theme.windowWidth
    height: column.implicitHeight + 60 * Theme.uw
    decoration: ({ color: "#F21A1D24", radius: 20 * Theme.ur })

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        spacing: 22 * Theme.uh

        Text {
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.pageState ? root.pageState.titleText : ""
            font.family: root.family
            font.pixelSize: 40 * Theme.urpx
            color: "white"
        }
        Text {
            objectName: "instruction"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: root.pageState ? root.pageState.instructionText : ""
            font.family: root.family
            font.pixelSize: 26 * Theme.urpx
            color: "#B3FFFFFF"
        }

        Item {
            id: codeBox
            objectName: "codeBox"
            readonly property bool waiting: root.pageState !== null && root.pageState.bindQrUrl === ""
                                            && !root.pageState.isExpired
            anchors.horizontalCenter: parent.horizontalCenter
            width: 280 * Theme.uw
            height: 280 * Theme.uw

            Rectangle {
                objectName: "codeSpinnerBox"
                anchors.fill: parent
                radius: 15 * Theme.ur
                visible: codeBox.waiting
                color: "#424242"
                ProgressRing {
                    anchors.centerIn: parent
                    color: "#FF6E40"
                    visible: parent.visible
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 15 * Theme.ur
                visible: !codeBox.waiting
                color: "white"
                CachedImage {
                    objectName: "codePicture"
                    anchors.fill: parent
                    anchors.margins: 8 * Theme.uw
                    address: root.pageState && !codeBox.waiting ? root.pageState.bindQrUrl : ""
                    fit: CachedPicture.Contain
                    errorWidget: Component {
                        Rectangle {
                            objectName: "codeBroken"
                            width: codeBox.width
                            height: codeBox.height
                            radius: 15 * Theme.ur
                            color: "#424242"
                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: "\ue3c2"
                                font.family: "Material Icons"
                                font.pixelSize: 100 * Theme.urpx
                                color: "#9E9E9E"
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "expiredCover"
                anchors.fill: parent
                radius: 15 * Theme.ur
                visible: root.pageState !== null && root.pageState.isExpired
                color: "#DC000000"
                Column {
                    anchors.centerIn: parent
                    spacing: 10 * Theme.uh
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: "\ue73b"
                        font.family: "tovrim"
                        font.pixelSize: 70 * Theme.urpx
                        color: "red"
                    }
                    Text {
                        objectName: "expiredText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: root.pageState ? root.pageState.expiredText : ""
                        font.family: root.family
                        font.pixelSize: 24 * Theme.urpx
                        color: "white"
                    }
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10 * Theme.uw
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "\ue6ca"
                font.family: "tovrim"
                font.pixelSize: 36 * Theme.urpx
                color: root.wechatGreen
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: root.pageState ? root.pageState.scanText : ""
                font.family: root.family
                font.pixelSize: 28 * Theme.urpx
                color: "white"
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40 * Theme.uw

            CustomFocusWidget {
                id: cancelButton
                objectName: "cancelButton"
                boxWidth: 220 * Theme.uw
                boxHeight: 70 * Theme.uh
                borderRadius: 35 * Theme.ur
                unfocusedColors: SetColors { color: "#616161" }
                focusedColors: SetColors { color: "#757575" }
                focusBorderColor: "white"
                borderWidth: 2
                onSelect: root.pageState.cancel()
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.pageState ? root.pageState.cancelText : ""
                    font.family: root.family
                    font.pixelSize: 28 * Theme.urpx
                    color: "white"
                }
            }
            CustomFocusWidget {
                id: refreshButton
                objectName: "refreshButton"
                boxWidth: 260 * Theme.uw
                boxHeight: 70 * Theme.uh
                borderRadius: 35 * Theme.ur
                unfocusedColors: SetColors { color: root.wechatGreen }
                focusedColors: SetColors { color: root.wechatGreen }
                focusBorderColor: "white"
                borderWidth: 3
                autofocus: true
                onSelect: root.pageState.refresh()
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.pageState ? root.pageState.refreshText : ""
                    font.family: root.family
                    font.pixelSize: 28 * Theme.urpx
                    color: "white"
                }
            }
        }
    }
}
