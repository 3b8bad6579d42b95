#include "playback/PlatformVideoView.h"

#include <QtQml>

PlatformVideoView::PlatformVideoView(QQuickItem *parent) : VlcVideoSurface(parent)
{
    // Follows engines set on the surface directly; an engine that is no PlatformVideoPlayer reads
    // as a null player.
    connect(this, &VlcVideoSurface::engineChanged, this, [this] {
        if (m_player != engine()) {
            m_player = qobject_cast<PlatformVideoPlayer *>(engine());
            emit playerChanged();
        }
    });
}

void PlatformVideoView::setPlayer(PlatformVideoPlayer *player)
{
    if (player == m_player)
        return;
    // Set before setEngine, so that if engineChanged follows, the handler finds no difference and
    // playerChanged is not emitted twice.
    m_player = player;
    setEngine(player);
    emit playerChanged();
}
