import QtQuick
import Sarvek 1.0
import "KlistSamples.js" as Samples

// The standard row with a page title and a signed-in user, the back button focused, over a
// page whose posters run under the bar.
Item {
    id: scene
    width: 1280
    height: 420
    property int galleryDelay: 1500

    Component.onCompleted: Controller.set("userInfo", {
        "id": 7, "nickName": "ئەركىن", "avatarUrl": galleryServer + "/avatars/7.png",
        "end_time": 30, "phone": "13800000000", "web_openid": "o-123"
    })
    Component.onDestruction: Controller.set("userInfo", null)

    Timer { interval: 100; running: true; onTriggered: Samples.find(bar, "back").forceActiveFocus() }

    BasePage {
        anchors.fill: parent
        appBar: Appbars {
            id: bar
            content: Commonbarcontent { title: "fenlei"; bottomfocusnode: () => {} }
        }
        Klist {
            width: parent.width
            kind: "movie"
            columns: 7
            items: Samples.movies(galleryServer, 7)
        }
    }
}
