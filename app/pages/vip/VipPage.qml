// The membership purchase page: the plans on one side, the payment code of the focused plan on
// the other. VipState orders a plan whenever its tile gains the focus and keeps the code.
// The list's delegates read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property VipState pageState
    required property var routeArguments

    readonly property color orange: "#FF6E40"

    objectName: "vipPage"
    onRefresh: pageState.GetVipdata()

    appBar: Appbars { content: Commonbarcontent {} }

    Item {
        id: content
        width: parent.width
        height: 0.8 * Theme.windowHeight

        // Until the first order answered.
        Rectangle {
            objectName: "vipLoading"
            visible: page.pageState.isLoading
            x: -page.padLeft
            width: Theme.windowWidth
            height: 0.8 * Theme.windowHeight
            color: "#45000000"

            Loading {
                anchors.centerIn: parent
                color: page.orange
            }
        }

        Row {
            objectName: "vipContent"
            visible: !page.pageState.isLoading
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 80 * Theme.uw

            // The plans, in the server's order; they move only to keep the focused one in view.
            ListView {
                id: plans
                objectName: "planList"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - codeBox.width - parent.spacing
                height: 550 * Theme.uh
                interactive: false
                clip: true
                spacing: 20 * Theme.uh
                model: page.pageState.planModel
                reuseItems: true
                cacheBuffer: Math.max(0, height)

                delegate: CustomFocusWidget {
                    id: tile
                    required property int index
                    required property string name
                    required property string price
                    required property int days
                    objectName: "plan" + index
                    width: plans.width
                    boxHeight: 100 * Theme.uh
                    height: 100 * Theme.uh
                    horizontalPadding: 40 * Theme.uw
                    borderRadius: 15 * Theme.ur
                    borderWidth: 2
                    unfocusedColors: SetColors { color: Theme.tileGround }
                    focusBorderColor: page.orange
                    autofocus: index === 0
                    onFocusChange: (hasFocus) => { if (hasFocus) page.pageState.planFocused(tile.index) }

                    Item {
                        anchors.fill: parent
                        ThemeText {
                            objectName: "planName"
                            anchors.left: parent.left
                            anchors.right: unfocusedPrice.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.name
                            elide: Text.ElideRight
                            font.family: page.pageState.storedFont
                            font.pixelSize: 40 * Theme.urpx
                        }
                        ThemeText {
                            id: unfocusedPrice
                            objectName: "planPrice"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.price
                            font.pixelSize: 42 * Theme.urpx
                            font.weight: Font.Bold
                        }
                    }

                    focusedChild: Item {
                        anchors.fill: parent
                        Column {
                            anchors.left: parent.left
                            anchors.right: focusedPrice.left
                            anchors.verticalCenter: parent.verticalCenter
                            ThemeText {
                                width: parent.width
                                text: tile.name
                                elide: Text.ElideRight
                                font.family: page.pageState.storedFont
                                font.pixelSize: 38 * Theme.urpx
                            }
                            ThemeText {
                                objectName: "planValidity"
                                width: parent.width
                                text: Translator.tr("viptime", [tile.days])
                                elide: Text.ElideRight
                                color: "#DDFFFFFF"
                                font.pixelSize: 28 * Theme.urpx
                            }
                        }
                        ThemeText {
                            id: focusedPrice
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.price
                            color: page.orange
                            font.pixelSize: 46 * Theme.urpx
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            // The payment code; while none is valid, the expired cover lies over it.
            Rectangle {
                id: codeBox
                objectName: "codeBox"
                anchors.verticalCenter: parent.verticalCenter
                width: 0.3 * Theme.windowWidth
                height: width
                color: "white"

                QrCode {
                    objectName: "payCode"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 500 * Theme.uw)
                    height: width
                    text: page.pageState.qrText
                }

                Rectangle {
                    objectName: "codeExpired"
                    anchors.fill: parent
                    visible: page.pageState.qrText === ""
                    color: "#C8000000"

                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 40 * Theme.uw
                        spacing: 20 * Theme.uh

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "\ue73b"
                            color: "red"
                            font.family: Theme.symbolFamily
                            font.pixelSize: 120 * Theme.urpx
                        }
                        ThemeText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: page.pageState.expiredText
                            font.family: page.pageState.storedFont
                            font.pixelSize: 34 * Theme.urpx
                        }
                    }
                }
            }
        }
    }
}
