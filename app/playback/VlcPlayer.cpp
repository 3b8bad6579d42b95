/*
 * Wraps a VlcBindingInterface plugin as a PlayerEngine. Each instance creates one player handle on
 * the binding and passes every call on with that handle. Binding events come back through a
 * callback that drops them once the instance is gone or when they name another handle, and turns
 * the rest into report calls. The frame format asked of the decoder is chosen per process from the
 * scene graph's renderer. After release, binding() yields null, so the forwarding methods do
 * nothing.
 */
#include "playback/VlcPlayer.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "Utils/Settings.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>

namespace {

// -1: not known yet, taken from the scene graph's configuration on first use.
std::atomic<int> g_softwareRendering{-1};

// Maps the binding's playback states one to one onto the engine's.
PlayerEngine::Playback toPlayback(VlcBindingInterface::Playback playback)
{
    switch (playback) {
    case VlcBindingInterface::Playback::Playing: return PlayerEngine::Playback::Playing;
    case VlcBindingInterface::Playback::Paused: return PlayerEngine::Playback::Paused;
    case VlcBindingInterface::Playback::Stopped: return PlayerEngine::Playback::Stopped;
    case VlcBindingInterface::Playback::Completed: return PlayerEngine::Playback::Completed;
    case VlcBindingInterface::Playback::Error: return PlayerEngine::Playback::Error;
    }
    // Reached only for a value outside the listed cases, which is reported as Error.
    return PlayerEngine::Playback::Error;
}

}  // namespace

void VlcPlayer::setSoftwareRendering(bool software) { g_softwareRendering = software ? 1 : 0; }

bool VlcPlayer::softwareRendering()
{
    // A value given to setSoftwareRendering wins. Until one is given, the three checks below run
    // on every call and their answer is not stored.
    const int known = g_softwareRendering;
    if (known >= 0)
        return known == 1;
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software
           || QQuickWindow::sceneGraphBackend() == QLatin1String("software")
           || qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

VlcPlayer::VlcPlayer(int engineId, QObject *parent, VlcBindingInterface *binding) : PlayerEngine(engineId, parent)
{
    // With no binding passed in, the one registered under this name in the plugin registry is
    // used.
    if (!binding)
        binding = PluginRegistry::instance().plugin<VlcBindingInterface>(QStringLiteral("VlcBindingLibrary"));
    // Kept as a QObject and cast back with qobject_cast on use. A binding that is not a QObject
    // leaves this null, so binding() yields null.
    m_bindingObject = dynamic_cast<QObject *>(binding);
    if (!binding)
        return;
    // Taken when libVLC starts, with the first player of the run.
    binding->setTrustedCaFile(AppSettings::current().caCertsFile);
    // Must be set before createPlayer. Rgb32 feeds VlcVideoSurface's own image node under the
    // software renderer, and Planar feeds its VideoOutput child under a GPU renderer.
    binding->setFrameFormat(softwareRendering() ? VlcBindingInterface::FrameFormat::Rgb32
                                                : VlcBindingInterface::FrameFormat::Planar);
    // The QPointer turns to null when this player is deleted, so a late event from the binding
    // touches nothing.
    QPointer<VlcPlayer> self(this);
    m_handle = binding->createPlayer([self](quint64 handle, const VlcBindingInterface::Event &event) {
        if (!self || self->m_handle != handle)
            return;
        switch (event.kind) {
        case VlcBindingInterface::Event::Position: self->reportPosition(event.timeMs, event.lengthMs); break;
        case VlcBindingInterface::Event::Playback: self->reportPlayback(toPlayback(event.playback)); break;
        case VlcBindingInterface::Event::VideoSize: self->reportVideoSize(event.width, event.height); break;
        }
    });
}

VlcPlayer::~VlcPlayer() { release(); }

VlcBindingInterface *VlcPlayer::binding() const
{
    // A zero handle counts as none, so every forwarding method below is a no-op without a created
    // handle or after release.
    if (isReleased() || !m_handle)
        return nullptr;
    return qobject_cast<VlcBindingInterface *>(m_bindingObject.data());
}

bool VlcPlayer::open(const QString &url, const QStringList &options)
{
    if (isReleased())
        return false;
    beginSource();
    VlcBindingInterface *vlc = binding();
    // An address refused by isPlayableAddress ends here too, as well as a missing binding.
    if (!vlc || !isPlayableAddress(url)) {
        // Reported like any failed open, after the caller has had the chance to listen.
        QMetaObject::invokeMethod(this, [this] { reportPlayback(Playback::Error); }, Qt::QueuedConnection);
        return false;
    }
    return vlc->open(m_handle, url, options);
}

void VlcPlayer::play()
{
    if (auto *vlc = binding())
        vlc->play(m_handle);
}

void VlcPlayer::pause()
{
    if (auto *vlc = binding())
        vlc->pause(m_handle);
}

void VlcPlayer::stop()
{
    if (auto *vlc = binding())
        vlc->stop(m_handle);
}

void VlcPlayer::seek(qint64 ms)
{
    if (auto *vlc = binding())
        vlc->seek(m_handle, std::max<qint64>(0, ms));
}

void VlcPlayer::setRate(double rate)
{
    if (auto *vlc = binding())
        vlc->setRate(m_handle, rate);
}

void VlcPlayer::setVolume(double volume)
{
    if (auto *vlc = binding())
        vlc->setVolume(m_handle, std::clamp(volume, 0.0, 1.0));
}

// Accepts any range whose elements have id and name, and keeps their order.
template <class BindingTracks>
QList<PlayerEngine::Track> VlcPlayer::engineTracks(const BindingTracks &bindingTracks)
{
    QList<Track> tracks;
    for (const auto &track : bindingTracks)
        tracks.append({track.id, track.name});
    return tracks;
}

QList<PlayerEngine::Track> VlcPlayer::audioTracks() const
{
    auto *vlc = binding();
    return vlc ? engineTracks(vlc->audioTracks(m_handle)) : QList<Track>();
}

QList<PlayerEngine::Track> VlcPlayer::subtitleTracks() const
{
    auto *vlc = binding();
    return vlc ? engineTracks(vlc->subtitleTracks(m_handle)) : QList<Track>();
}

void VlcPlayer::setAudioTrack(int id)
{
    if (auto *vlc = binding())
        vlc->setAudioTrack(m_handle, id);
}

void VlcPlayer::setSubtitleTrack(int id)
{
    if (auto *vlc = binding())
        vlc->setSubtitleTrack(m_handle, id);
}

void VlcPlayer::setVideoSink(QVideoSink *sink)
{
    if (isReleased())
        return;
    // The sink is remembered even when there is no live handle to pass it to.
    m_sink = sink;
    if (auto *vlc = binding())
        vlc->setVideoSink(m_handle, sink);
}

double VlcPlayer::currentRate() const
{
    auto *vlc = binding();
    // -1 stands for "no live handle", as it does in currentVolume.
    return vlc ? vlc->rate(m_handle) : -1;
}

double VlcPlayer::currentVolume() const
{
    auto *vlc = binding();
    return vlc ? vlc->volume(m_handle) : -1;
}

void VlcPlayer::releaseEngine()
{
    m_sink = nullptr;
    // Reads m_bindingObject directly, because binding() already yields null once isReleased() is
    // true.
    if (auto *vlc = qobject_cast<VlcBindingInterface *>(m_bindingObject.data()); vlc && m_handle)
        vlc->release(m_handle);
}
