// The language chooser: a fan of current posters over a hint and the two language buttons.
// LangguageState loads the posters, opens the fan and hands over to the home screen.
// Components a Loader makes read ids of this file: Qt 6.4's qmllint accepts that only under
// "pragma ComponentBehavior: Bound", which Qt 6.4's Loader refuses to instantiate.
// qmllint disable unqualified
import QtQuick
import Sarvek 1.0

BasePage {
    id: page

    required property LangguageState pageState
    required property var routeArguments
    readonly property var posters: pageState ? pageState.posters : []
    readonly property var rotations: pageState ? pageState.rotations : []

    objectName: "langguagePage"
    scroll: false
    ispaddig: true
    filter: true
    // A blur of sigma 5 over a 70 % black layer.
    backdropFilter: ({ sigma: 5, color: "#B3000000" })

    // Nothing has the focus when the page opens: the first arrow goes to the button on that
    // side of the screen (Left to the left one), whichever language stands there, and OK to the
    // button on the reading side (the right one in Uyghur, the left one in Chinese).
    Keys.onPressed: (event) => {
        const ok = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select
        const left = event.key === Qt.Key_Left || (ok && !Translator.rightToLeft)
        if ((!left && !ok && event.key !== Qt.Key_Right) || languageButtons.count < 2
                || languageButtons.itemAt(0).activeFocus || languageButtons.itemAt(1).activeFocus) {
            event.accepted = false
            return
        }
        const first = languageButtons.itemAt(0)
        const second = languageButtons.itemAt(1)
        const firstIsLeft = first.mapToItem(null, 0, 0).x < second.mapToItem(null, 0, 0).x
        const target = left === firstIsLeft ? first : second
        target.forceActiveFocus(Qt.OtherFocusReason)
        event.accepted = true
    }

    Item {
        width: Theme.windowWidth
        height: Theme.windowHeight

        Column {
            anchors.fill: parent

            // One part of the free space above, three below.
            readonly property real freeSpace: Math.max(0, height - fanBox.height - hint.height - buttons.height
                                                          - 80 * Theme.uh)

            Item { width: 1; height: parent.freeSpace / 4 }

            Item {
                id: fanBox
                objectName: "fanBox"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 0.8 * Theme.windowWidth
                height: 0.5 * Theme.windowHeight

                // At most seven posters, all in one place: a repeater of the poster model.
                Repeater {
                    model: page.pageState ? page.pageState.posterModel : null

                    Item {
                        id: poster
                        required property string picture
                        required property int index
                        objectName: "poster" + index
                        width: 300 * Theme.uw
                        height: 0.4 * Theme.windowHeight
                        x: (fanBox.width - width) / 2
                        // Anchored at the bottom centre, raised by 20 logical pixels.
                        y: fanBox.height - height - 20
                        transformOrigin: Item.Bottom
                        rotation: page.rotations[index] !== undefined ? page.rotations[index] : 0

                        Rectangle {
                            anchors.fill: parent
                            radius: 12 * Theme.ur
                            color: "#424242"
                        }
                        CachedImage {
                            anchors.fill: parent
                            address: poster.picture
                            memCacheWidth: 300
                            fit: CachedPicture.Cover
                            radius: 12 * Theme.ur
                            errorWidget: Component {
                                Rectangle { color: "#424242"; radius: 12 * Theme.ur }
                            }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 0.15 * Theme.windowHeight
                            radius: 12 * Theme.ur
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: "transparent" }
                                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 40 * Theme.uh }

            Text {
                id: hint
                objectName: "hint"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: Translator.tr("langtips")
                color: "white"
                font.family: page.fontFamily
                font.pixelSize: 65 * Theme.urpx
            }

            Item { width: 1; height: 40 * Theme.uh }

            Row {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 100 * Theme.uw

                Repeater {
                    id: languageButtons
                    model: [{ code: "ug", label: "ئۇيغۇرچە" }, { code: "zh", label: "中文" }]

                    CustomFocusWidget {
                        id: button
                        required property var modelData
                        objectName: "button_" + modelData.code
                        horizontalPadding: 40 * Theme.uw
                        verticalPadding: 15 * Theme.uh
                        borderRadius: 50 * Theme.ur
                        unfocusedColors: SetColors { color: "#424242" }
                        focusedColors: SetColors { color: "#424242" }
                        focusBorderColor: "#FF6E40"
                        borderWidth: 3
                        // The box keeps the room of the focus border at all times, and the text
                        // stays centred in it: the focus moving never shifts the row.
                        boxWidth: 2 * horizontalPadding + 2 * borderWidth + label.implicitWidth
                        boxHeight: 2 * verticalPadding + 2 * borderWidth + label.implicitHeight
                        scaleOnFocus: false
                        autofocus: false
                        onSelect: page.pageState.openFan(modelData.code)

                        Text {
                            id: label
                            objectName: "label_" + button.modelData.code
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: button.modelData.label
                            color: "white"
                            font.family: Theme.familyFor(button.modelData.code)
                            font.pixelSize: 60 * Theme.urpx
                        }
                    }
                }
            }
        }
    }
}
