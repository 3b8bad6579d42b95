import QtQuick
import Sarvek 1.0

// A compilation's header: name, film count, a two-line description (its Uyghur letters
// joined) with the button that opens it, and the picture at the end of the row.
Item {
    // After the pictures have come from the demo server.
    property int galleryDelay: 1500
    width: 1280
    height: 460

    Rectangle { anchors.fill: parent; color: "#1F252C" }
    CollectionHeader {
        x: 40; y: 30
        width: parent.width - 80
        header: ({
            name: Translator.languageCode === "ug" ? "تەڭرىتاغ فىلىملىرى" : "天山电影",
            countText: Translator.tr("munasiwatlikkinoliri", [12]),
            description: Utils.fixText(Translator.languageCode === "ug"
                ? "تەڭرىتاغ ئېتىكىدىكى كەنتلەردە ياشاۋاتقان ئائىلىلەرنىڭ ھېكايىسى. ھەر بىر فىلىمدە يېزا تۇرمۇشى، دوستلۇق ۋە مۇھەببەت تەسۋىرلىنىدۇ؛ ئۇزۇن چۈشەندۈرۈش ئىككى قۇرغا قىسقارتىلىدۇ."
                : "天山脚下村庄里家庭的故事。每部电影都描写了乡村生活、友谊和爱情；较长的介绍折叠为两行。"),
            image: galleryServer !== "" ? galleryServer + "/posters/1201.png" : ""
        })
    }
}
