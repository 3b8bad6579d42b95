import QtQuick
import Sarvek 1.0

// The no-network animation: the Lottie file "no_network.json" stretched over the item's
// width and height, looping. The name goes through Utils.lottieUrl: a network address would
// be fetched, any other name is the packaged file.
LottiePlayer {
    property string name: "no_network.json"

    source: Utils.lottieUrl(name)
    fillMode: LottiePlayer.Stretch
    loops: true
    playing: true
}
