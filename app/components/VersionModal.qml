pragma ComponentBehavior: Bound
import QtQuick
import Sarvek 1.0

// The update dialog: a coloured header with the title and the version, the numbered change-log
// lines, and at the bottom either "كېيىن" and "يېڭىلاش" or, while the package downloads, a
// progress bar. It decides nothing: the buttons call the state's two actions and the progress
// comes from the state. Opened by ModalHelper::showVersionModal as a modal dialog: the black
// barrier at 70 % does not close it on a tap, Back does.
FocusScope {
    id: modal

    required property VersionModalState pageState
    // Set by the navigator.
    property var dialog: null
    // Read by the navigator's view for the barrier behind this dialog.
    readonly property color barrierColor: Qt.rgba(0, 0, 0, 0.7)

    readonly property real boxWidth: 800 * Theme.uw
    readonly property real sideMargin: 40 * Theme.uw

    implicitWidth: boxWidth + 2 * sideMargin
    implicitHeight: box.height
    width: implicitWidth
    height: implicitHeight

    // The entry: 300 ms, scale 0.8 -> 1 (ease-out-back), opacity 0 -> 1 (ease-out).
    Item {
        id: animated
        objectName: "versionModalAnimated"
        anchors.fill: parent
        scale: 0.8
        opacity: 0

        ParallelAnimation {
            running: true
            NumberAnimation { target: animated; property: "scale"; from: 0.8; to: 1; duration: modal.pageState.entryMs; easing.type: Easing.OutBack }
            NumberAnimation { target: animated; property: "opacity"; from: 0; to: 1; duration: modal.pageState.entryMs; easing.type: Easing.OutCubic }
        }

        // Shadow: black at 30 %, blur about 20, 10 down.
        Repeater {
            model: 5
            Rectangle {
                required property int index
                readonly property real spread: (index + 1) * 4
                x: box.x - spread
                y: box.y + 10 - spread
                width: box.width + 2 * spread
                height: box.height + 2 * spread
                radius: box.radius + spread
                color: Qt.rgba(0, 0, 0, 0.3 / 5 * (5 - index) / 3)
            }
        }

        Rectangle {
            id: box
            objectName: "versionModalBox"
            x: modal.sideMargin
            width: modal.boxWidth
            height: Math.min(header.height + body.implicitHeight, 0.7 * Theme.windowHeight)
            radius: 30 * Theme.ur
            color: "white"
            clip: true

            // Taps on the dialog stay in it.
            MouseArea { anchors.fill: parent }

            Item {
                id: header
                objectName: "versionModalHeader"
                width: parent.width
                height: 220 * Theme.uh

                // Rounded at the top only: a rounded gradient and a square one over its lower half.
                Rectangle {
                    anchors.fill: parent
                    radius: box.radius
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#FB7039" }
                        GradientStop { position: 1; color: "#FB4939" }
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.height / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#FB7039" }
                        GradientStop { position: 1; color: "#FB4939" }
                    }
                }
                Image {
                    anchors.fill: parent
                    source: "qrc:/assets/images/gxnew.png"
                    fillMode: Image.Stretch
                    sourceSize.width: width
                    sourceSize.height: height
                    LayoutMirroring.enabled: false
                }

                Column {
                    x: 30 * Theme.uw
                    width: parent.width - 30 * Theme.uw - 280 * Theme.uw
                    y: 10 * Theme.uh + (parent.height - 10 * Theme.uh - 50 * Theme.uh - height) / 2
                    // The column reads from its start edge; its area is fixed on the screen.
                    LayoutMirroring.enabled: false
                    spacing: 20 * Theme.uh

                    ThemeText {
                        objectName: "versionModalTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: modal.pageState.title
                        font.family: modal.pageState.headerFamily
                        font.weight: Font.Bold
                        font.pixelSize: 48 * Theme.urpx
                        font.letterSpacing: 1
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.5 * Theme.uh
                        elide: Text.ElideRight
                    }
                    ThemeText {
                        objectName: "versionModalVersion"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: "Version_" + modal.pageState.version
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.family: modal.pageState.headerFamily
                        font.weight: Font.Medium
                        font.pixelSize: 32 * Theme.urpx
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.5 * Theme.uh
                        elide: Text.ElideRight
                    }
                }
            }

            Column {
                id: body
                objectName: "versionModalBody"
                y: header.height
                x: 40 * Theme.uw
                width: parent.width - 80 * Theme.uw
                topPadding: 20 * Theme.uh
                bottomPadding: 20 * Theme.uh
                spacing: 40 * Theme.uh

                // At most 300 h and not scrollable: lines that do not fit are cut off.
                ListView {
                    id: changeLog
                    objectName: "versionModalLines"
                    width: parent.width
                    height: Math.min(contentHeight, 300 * Theme.uh)
                    interactive: false
                    clip: true
                    cacheBuffer: 0
                    model: modal.pageState.lines

                    delegate: Item {
                        id: line
                        required property int index
                        required property string modelData
                        width: ListView.view.width
                        height: Math.max(badge.height, lineText.height) + 10 * Theme.uh

                        Rectangle {
                            id: badge
                            objectName: "versionModalBadge"
                            anchors.left: parent.left
                            width: 40 * Theme.uw
                            height: 40 * Theme.uw
                            radius: 20 * Theme.ur
                            color: modal.pageState.badgeColors[line.index] ?? "gray"

                            ThemeText {
                                anchors.centerIn: parent
                                text: String(line.index + 1)
                                font.family: modal.pageState.bodyFamily
                                font.pixelSize: 28 * Theme.urpx
                                lineHeightMode: Text.ProportionalHeight
                                lineHeight: 1.5 * Theme.uh
                            }
                        }
                        ThemeText {
                            id: lineText
                            objectName: "versionModalLine"
                            anchors.left: badge.right
                            anchors.leftMargin: 20 * Theme.uw
                            anchors.right: parent.right
                            horizontalAlignment: Text.AlignLeft
                            text: line.modelData
                            color: Qt.rgba(0, 0, 0, 0.87)
                            wrapMode: Text.Wrap
                            font.family: modal.pageState.bodyFamily
                            font.pixelSize: 28 * Theme.urpx
                            lineHeightMode: Text.ProportionalHeight
                            lineHeight: 1.6 * Theme.uh
                        }
                    }
                }

                // Where the checked package was kept when nothing installed it: the place stays
                // readable until the user closes the dialog.
                ThemeText {
                    objectName: "versionModalPath"
                    visible: modal.pageState.savedPath !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    text: modal.pageState.savedPathLine
                    color: Qt.rgba(0, 0, 0, 0.87)
                    wrapMode: Text.WrapAnywhere
                    font.family: modal.pageState.bodyFamily
                    font.pixelSize: 28 * Theme.urpx
                }

                // The action area: the bar while 0 < p < 100, else the buttons.
                Item {
                    id: actions
                    width: parent.width
                    height: 80 * Theme.uh

                    Rectangle {
                        id: bar
                        objectName: "versionModalBar"
                        visible: modal.pageState.showsBar
                        anchors.fill: parent
                        radius: 40 * Theme.ur
                        color: "#EEEEEE"
                        border.width: 2 * Theme.uw
                        border.color: "#E0E0E0"

                        Rectangle {
                            id: fill
                            objectName: "versionModalFill"
                            // From the start edge of the reading direction.
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            width: parent.width * modal.pageState.percent / 100
                            radius: bar.radius
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#FB4939" }
                                GradientStop { position: 1; color: "#FB7039" }
                            }
                        }
                        ThemeText {
                            objectName: "versionModalPercent"
                            anchors.centerIn: parent
                            text: modal.pageState.percent + "%"
                            color: modal.pageState.percent >= 56 ? "white" : "black"
                            font.family: modal.pageState.bodyFamily
                            font.pixelSize: 32 * Theme.urpx
                        }
                    }

                    Row {
                        id: buttons
                        objectName: "versionModalButtons"
                        visible: !modal.pageState.showsBar
                        anchors.fill: parent
                        spacing: 20 * Theme.uw

                        Repeater {
                            model: [
                                { name: "versionModalLater", label: "كېيىن", autofocus: false },
                                { name: "versionModalUpdate", label: "يېڭىلاش", autofocus: true }
                            ]
                            CustomFocusWidget {
                                id: button
                                required property var modelData
                                required property int index
                                objectName: modelData.name
                                width: (buttons.width - buttons.spacing) / 2
                                height: buttons.height
                                borderRadius: 40 * Theme.ur
                                borderWidth: 2
                                focusBorderColor: "#FF6B35"
                                scaleOnFocus: true
                                focusScale: 1.3
                                autofocus: modelData.autofocus
                                unfocusedColors: SetColors { color: "#EEEEEE" }
                                focusedColors: SetColors {
                                    gradient: Gradient {
                                        orientation: Gradient.Horizontal
                                        GradientStop { position: 0; color: "#FF6B35" }
                                        GradientStop { position: 1; color: "#FF8E53" }
                                    }
                                }
                                onSelect: button.index === 0 ? modal.pageState.later() : modal.pageState.update()

                                ThemeText {
                                    anchors.fill: parent
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    text: button.modelData.label
                                    color: button.focused ? "white" : Qt.rgba(0, 0, 0, 0.87)
                                    font.family: modal.pageState.headerFamily
                                    font.pixelSize: 30 * Theme.urpx
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
