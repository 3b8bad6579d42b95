// The picture of one PlatformVideoPlayer. Under a GPU renderer the frames go to a Qt Multimedia
// VideoOutput inside this item; under Qt Quick's software renderer (where VideoOutput draws
// nothing) the item paints them itself. Black until the player's first frame.
#pragma once

#include "playback/PlatformVideoPlayer.h"
#include "playback/VlcVideoSurface.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PlatformVideoView : public VlcVideoSurface {
    Q_OBJECT
    QML_ELEMENT
    // The player shown; null shows black. Replacing it shows the next player's frames.
    Q_PROPERTY(PlatformVideoPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit PlatformVideoView(QQuickItem *parent = nullptr);

    PlatformVideoPlayer *player() const { return m_player; }
    void setPlayer(PlatformVideoPlayer *player);

signals:
    void playerChanged();

private:
    QPointer<PlatformVideoPlayer> m_player;
};
