import QtQuick
import Sarvek 1.0

// The update dialog with its buttons, over a page.
Item {
    width: 1280
    height: 720
    property int galleryDelay: 500

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/tag.png"
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.7) }

    VersionModal {
        anchors.centerIn: parent
        pageState: VersionModalState {
            title: "مۇھىم يېڭىلاش!"
            version: "1.0.5"
            lines: ["قىسقا تىياتىرلار تېخىمۇ تېز ئېچىلىدۇ", "ئەزالار مەركىزىگە يېڭىلاش كۇنۇپكىسى قوشۇلدى",
                    "قويغۇچتىكى بەزى خاتالىقلار تۈزىتىلدى"]
        }
    }
}
