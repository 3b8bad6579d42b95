/*
 * Hands out engine ids from one process-wide atomic counter and builds the engine for the
 * requested backend. A test override set through setOverride is asked first, and a null answer
 * falls through to the real engine.
 */
#include "playback/engines/EngineFactory.h"

#include "playback/engines/IjkMediaPlayer.h"
#include "playback/engines/PlatformVideoPlayer.h"
#include "playback/engines/VlcPlayer.h"

#include <QMutex>

#include <atomic>

namespace {

std::atomic<int> g_lastId{0};
QMutex g_overrideMutex;
EngineFactory::Override g_override;   // guarded by g_overrideMutex

}  // namespace

int EngineFactory::nextEngineId() { return ++g_lastId; }

int EngineFactory::lastEngineId() { return g_lastId; }

PlayerEngine *EngineFactory::create(Backend backend, QObject *parent)
{
    // The id is taken before the override is asked, so engines the override makes use ids from the
    // counter too.
    const int id = nextEngineId();
    Override factory;
    {
        QMutexLocker lock(&g_overrideMutex);
        // The override is copied under the lock and called outside it, so it may itself call
        // setOverride or hasOverride without blocking on this mutex.
        factory = g_override;
    }
    if (factory) {
        if (PlayerEngine *engine = factory(backend, id, parent))
            return engine;
    }
    switch (backend) {
    case Backend::LibVlc: return new VlcPlayer(id, parent);
    case Backend::LibMpv: return new IjkMediaPlayer(id, parent);
    case Backend::QtMultimedia: return new PlatformVideoPlayer(QString(), id, parent);
    }
    // Any value outside the enum gets the libVLC engine.
    return new VlcPlayer(id, parent);
}

void EngineFactory::setOverride(Override factory)
{
    QMutexLocker lock(&g_overrideMutex);
    g_override = std::move(factory);
}

void EngineFactory::clearOverride() { setOverride({}); }

bool EngineFactory::hasOverride()
{
    QMutexLocker lock(&g_overrideMutex);
    return bool(g_override);
}
