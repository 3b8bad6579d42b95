import Sarvek

// The television pages' name for the one video item (the main player and the title page's
// preview keep it); `player` is the engine shown.
VideoView {
    id: view

    property alias player: view.engine

    clip: true
}
