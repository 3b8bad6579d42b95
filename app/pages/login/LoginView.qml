// The sign-in screen as the route "/login" (LoginPage.qml) and the players' full-screen dialog
// (LoginDialog.qml) both show it: the mode tiles beside the WeChat panel (QR code, caption,
// refresh) or the phone panel (number, code, get-code and sign-in). LoginState decides
// everything; this file only lays it out.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: view

    property LoginState loginState: null
    readonly property bool wechatMode: loginState === null || loginState.loginType === "wechat"
    readonly property bool desktopFields: loginState === null || loginState.desktopFields
    readonly property color orange: "#FF6E40"
    readonly property color wechatGreen: "#07C160"

    function tr(key, locale) { return Translator.tr(key) }

    objectName: "loginView"
    scroll: false
    appBar: Appbars { content: Commonbarcontent { title: "denglu" } }

    Item {
        width: Theme.windowWidth - 100 * Theme.uw
        height: Theme.windowHeight - 100 * Theme.uh

        Rectangle {
            id: panel
            objectName: "loginPanel"
            anchors.centerIn: parent
            width: 0.7 * Theme.windowWidth
            height: 0.75 * Theme.windowHeight
            radius: 20 * Theme.ur
            color: "#4D000000"
            border.color: "#26FFFFFF"
            border.width: 1
            clip: true

            // ---- mode selector ----------------------------------------------------------
            Column {
                id: selector
                objectName: "modeSelector"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 200 * Theme.uw
                topPadding: (height - 2 * 120 * Theme.uh - 30 * Theme.uh) / 2
                spacing: 30 * Theme.uh

                Repeater {
                    model: [{ mode: "wechat", glyph: "\ue6ca", family: "tovrim", label: "WeChat" },
                            { mode: "phone", glyph: "\ue7dd", family: "tovrim", label: "" }]

                    CustomFocusWidget {
                        id: modeTile
                        required property var modelData
                        readonly property bool current: view.loginState !== null
                                                        && view.loginState.loginType === modelData.mode
                        objectName: modelData.mode + "Tab"
                        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                        boxWidth: 160 * Theme.uw
                        boxHeight: 120 * Theme.uh
                        borderRadius: 15 * Theme.ur
                        unfocusedColors: SetColors { color: modeTile.current ? "#3DFFFFFF" : Theme.tileGround }
                        focusedColors: SetColors { color: modeTile.current ? "#3DFFFFFF" : Theme.tileGround }
                        focusBorderColor: view.orange
                        borderWidth: 3
                        scaleOnFocus: false
                        // The WeChat tile takes the focus in either mode.
                        autofocus: modelData.mode === "wechat"
                        onSelect: {
                            if (modelData.mode === "wechat")
                                view.loginState.selectWechat()
                            else
                                view.loginState.selectPhone()
                        }

                        Column {
                            anchors.centerIn: parent
                            spacing: 8 * Theme.uh
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: modeTile.modelData.glyph
                                font.family: modeTile.modelData.family
                                font.pixelSize: 50 * Theme.urpx
                                color: modeTile.modelData.mode === "wechat" ? view.wechatGreen : "white"
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: modeTile.modelData.label !== "" ? modeTile.modelData.label
                                                                      : view.tr("shoujihao", Translator.locale)
                                font.family: Theme.fontFamily
                                font.pixelSize: 26 * Theme.urpx
                                color: "white"
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: divider
                anchors.left: selector.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.topMargin: 40 * Theme.uh
                anchors.bottomMargin: 40 * Theme.uh
                width: 1
                color: "#4DFFFFFF"
            }

            Item {
                id: contentArea
                anchors.left: divider.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                // ---- WeChat panel ---------------------------------------------------------
                Column {
                    id: wechatPanel
                    objectName: "wechatPanel"
                    anchors.centerIn: parent
                    visible: view.wechatMode
                    spacing: 25 * Theme.uh

                    Item {
                        id: qrBox
                        objectName: "qrBox"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 350 * Theme.uw
                        height: 350 * Theme.uw

                        Image {
                            objectName: "qrPlaceholder"
                            anchors.fill: parent
                            visible: view.loginState === null || view.loginState.showingPlaceholder
                            source: view.loginState ? view.loginState.placeholderAddress : ""
                            sourceSize.width: Math.ceil(width)
                            sourceSize.height: Math.ceil(height)
                            fillMode: Image.PreserveAspectCrop
                        }
                        CachedImage {
                            objectName: "qrPicture"
                            anchors.fill: parent
                            visible: view.loginState !== null && !view.loginState.showingPlaceholder
                            address: visible ? view.loginState.qrCodeUrl : ""
                            fit: CachedPicture.Cover
                            radius: 15 * Theme.ur
                            errorWidget: Component {
                                Rectangle {
                                    objectName: "qrBroken"
                                    width: 350 * Theme.uw
                                    height: 350 * Theme.uw
                                    radius: 15 * Theme.ur
                                    color: "#424242"
                                    Text {
                                        anchors.centerIn: parent
                                        textFormat: Text.PlainText
                                        text: "\ue3c2"
                                        font.family: "Material Icons"
                                        font.pixelSize: 120 * Theme.urpx
                                        color: "#9E9E9E"
                                    }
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
                            font.pixelSize: 40 * Theme.urpx
                            color: view.wechatGreen
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: view.tr("undidardaskanirlag", Translator.locale)
                            font.family: Theme.fontFamily
                            font.pixelSize: 30 * Theme.urpx
                            color: "white"
                        }
                    }

                    CustomFocusWidget {
                        id: refreshButton
                        objectName: "refreshButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        boxWidth: 300 * Theme.uw
                        boxHeight: 60 * Theme.uh
                        borderRadius: 30 * Theme.ur
                        unfocusedColors: SetColors { color: Theme.tileGround }
                        focusedColors: SetColors { color: view.orange }
                        focusBorderColor: view.orange
                        borderWidth: 2
                        enabled: wechatPanel.visible
                        onSelect: view.loginState.getQrCode()

                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: view.tr("refreshqr", Translator.locale)
                            font.family: Theme.fontFamily
                            font.pixelSize: 28 * Theme.urpx
                            color: "white"
                        }
                    }
                }

                // ---- phone panel ----------------------------------------------------------
                Column {
                    id: phonePanel
                    objectName: "phonePanel"
                    anchors.centerIn: parent
                    visible: !view.wechatMode
                    spacing: 18 * Theme.uh

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 90 * Theme.uw
                        height: width
                        radius: width / 2
                        color: "#33FF6E40"
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "\ue7dd"
                            font.family: "tovrim"
                            font.pixelSize: 48 * Theme.urpx
                            color: view.orange
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: view.tr("phonelogin", Translator.locale)
                        font.family: Theme.titleFamily
                        font.pixelSize: 40 * Theme.urpx
                        color: "white"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: view.tr("phonetips", Translator.locale)
                        font.family: Theme.fontFamily
                        font.pixelSize: 24 * Theme.urpx
                        color: "#99FFFFFF"
                    }

                    // The number: a text field on the desktop, a tile opening the pad on television.
                    Item {
                        id: phoneField
                        objectName: "phoneField"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 450 * Theme.uw
                        height: 75 * Theme.uh
                        // The number is written left to right in either language.
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true

                        Rectangle {
                            anchors.fill: parent
                            visible: view.desktopFields
                            radius: 12 * Theme.ur
                            color: Theme.tileGround
                            border.color: phoneInput.activeFocus ? view.orange : "#4DFFFFFF"
                            border.width: phoneInput.activeFocus ? 2 : 1
                        }
                        CustomFocusWidget {
                            id: phoneTile
                            objectName: "phoneTile"
                            anchors.fill: parent
                            visible: !view.desktopFields
                            enabled: visible && phonePanel.visible
                            borderRadius: 12 * Theme.ur
                            unfocusedColors: SetColors { color: Theme.tileGround }
                            focusedColors: SetColors { color: Theme.tileGround }
                            focusBorderColor: view.orange
                            borderWidth: 2
                            onSelect: view.loginState.showNumberInput("phone")
                            // Digit keys type into the number; Backspace takes a digit away.
                            Keys.onPressed: (event) => { event.accepted = view.loginState.typeKey("phone", event.key) }
                        }
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 20 * Theme.uw
                            spacing: 12 * Theme.uw
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: "\ue7dd"
                                font.family: "tovrim"
                                font.pixelSize: 32 * Theme.urpx
                                color: "#B3FFFFFF"
                            }
                            // "+" and "86" apart: a right-to-left paragraph would show "86+".
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                Repeater {
                                    model: ["+", "86"]
                                    Text {
                                        required property string modelData
                                        textFormat: Text.PlainText
                                        text: modelData
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 30 * Theme.urpx
                                        color: "white"
                                    }
                                }
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 1
                                height: 35 * Theme.uh
                                color: "#66FFFFFF"
                            }
                            Item {
                                width: phoneField.width - x - 20 * Theme.uw
                                height: parent.height
                                TextInput {
                                    id: phoneInput
                                    objectName: "phoneInput"
                                    anchors.fill: parent
                                    verticalAlignment: TextInput.AlignVCenter
                                    visible: view.desktopFields
                                    enabled: visible && phonePanel.visible
                                    maximumLength: 11
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    color: "white"
                                    selectByMouse: true
                                    activeFocusOnTab: true
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 32 * Theme.urpx
                                    text: view.loginState ? view.loginState.phoneNumber : ""
                                    onTextEdited: view.loginState.phoneNumber = text
                                }
                                Text {
                                    objectName: "phoneText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !view.desktopFields || phoneInput.text === ""
                                    textFormat: Text.PlainText
                                    readonly property bool empty: !view.loginState || view.loginState.phoneNumber === ""
                                    text: empty ? view.tr("phonenumber", Translator.locale) : view.loginState.phoneNumber
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 32 * Theme.urpx
                                    color: empty ? "#80FFFFFF" : "white"
                                }
                            }
                        }
                    }

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 15 * Theme.uw
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true

                        Item {
                            id: codeField
                            objectName: "codeField"
                            width: 260 * Theme.uw
                            height: 75 * Theme.uh

                            Rectangle {
                                anchors.fill: parent
                                visible: view.desktopFields
                                radius: 12 * Theme.ur
                                color: Theme.tileGround
                                border.color: codeInput.activeFocus ? view.orange : "#4DFFFFFF"
                                border.width: codeInput.activeFocus ? 2 : 1
                            }
                            CustomFocusWidget {
                                objectName: "codeTile"
                                anchors.fill: parent
                                visible: !view.desktopFields
                                enabled: visible && phonePanel.visible
                                borderRadius: 12 * Theme.ur
                                unfocusedColors: SetColors { color: Theme.tileGround }
                                focusedColors: SetColors { color: Theme.tileGround }
                                focusBorderColor: view.orange
                                borderWidth: 2
                                onSelect: view.loginState.showNumberInput("code")
                                Keys.onPressed: (event) => { event.accepted = view.loginState.typeKey("code", event.key) }
                            }
                            Row {
                                anchors.fill: parent
                                anchors.leftMargin: 20 * Theme.uw
                                spacing: 12 * Theme.uw
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: "\ue897"
                                    font.family: "Material Icons"
                                    font.pixelSize: 32 * Theme.urpx
                                    color: "#B3FFFFFF"
                                }
                                Item {
                                    width: codeField.width - x - 15 * Theme.uw
                                    height: parent.height
                                    TextInput {
                                        id: codeInput
                                        objectName: "codeInput"
                                        anchors.fill: parent
                                        verticalAlignment: TextInput.AlignVCenter
                                        visible: view.desktopFields
                                        enabled: visible && phonePanel.visible
                                        maximumLength: 6
                                        inputMethodHints: Qt.ImhDigitsOnly
                                        color: "white"
                                        selectByMouse: true
                                        activeFocusOnTab: true
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 32 * Theme.urpx
                                        text: view.loginState ? view.loginState.verifyCode : ""
                                        onTextEdited: view.loginState.verifyCode = text
                                    }
                                    Text {
                                        objectName: "codeText"
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: !view.desktopFields || codeInput.text === ""
                                        textFormat: Text.PlainText
                                        readonly property bool empty: !view.loginState || view.loginState.verifyCode === ""
                                        text: empty ? view.tr("verifycode", Translator.locale) : view.loginState.verifyCode
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 30 * Theme.urpx
                                        color: empty ? "#80FFFFFF" : "white"
                                    }
                                }
                            }
                        }

                        CustomFocusWidget {
                            id: getCodeButton
                            objectName: "getCodeButton"
                            readonly property bool counting: view.loginState !== null && view.loginState.countdown > 0
                            boxWidth: 175 * Theme.uw
                            boxHeight: 75 * Theme.uh
                            borderRadius: 12 * Theme.ur
                            enabled: phonePanel.visible
                            // On the desktop a pointer target only: the focus stays in the fields.
                            unfocusedColors: SetColors { color: getCodeButton.counting ? "#424242" : "#757575" }
                            focusedColors: SetColors { color: getCodeButton.counting ? "#424242" : "#757575" }
                            focusBorderColor: view.orange
                            borderWidth: 2
                            onSelect: view.loginState.sendVerifyCode()

                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: view.loginState ? view.loginState.getCodeText : ""
                                font.family: Theme.fontFamily
                                font.pixelSize: 26 * Theme.urpx
                                color: getCodeButton.counting ? "#9E9E9E" : "white"
                            }
                        }
                    }

                    CustomFocusWidget {
                        id: loginButton
                        objectName: "loginButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        boxWidth: 450 * Theme.uw
                        boxHeight: 75 * Theme.uh
                        borderRadius: 37 * Theme.ur
                        enabled: phonePanel.visible
                        scaleOnFocus: !view.desktopFields
                        focusScale: 1.05
                        unfocusedColors: SetColors {
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#2196F3" }
                                GradientStop { position: 1; color: "#1565C0" }
                            }
                        }
                        focusedColors: SetColors {
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#42A5F5" }
                                GradientStop { position: 1; color: "#1976D2" }
                            }
                        }
                        focusBorderColor: "white"
                        borderWidth: 2
                        onSelect: view.loginState.phoneLogin()

                        ProgressRing {
                            objectName: "loginSpinner"
                            anchors.centerIn: parent
                            color: "white"
                            strokeWidth: 5
                            diameter: 40 * Theme.uh
                            visible: view.loginState !== null && view.loginState.isLoading
                        }
                        Row {
                            anchors.centerIn: parent
                            spacing: 10 * Theme.uw
                            visible: view.loginState === null || !view.loginState.isLoading
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: "\ue890"
                                font.family: "Material Icons"
                                font.pixelSize: 34 * Theme.urpx
                                color: "white"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: view.tr("loginbtn", Translator.locale)
                                font.family: Theme.fontFamily
                                font.pixelSize: 32 * Theme.urpx
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }
}
