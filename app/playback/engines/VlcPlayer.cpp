#include "playback/engines/VlcPlayer.h"

#include "platform/SecureAddress.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "Utils/Settings.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>

namespace {

// A reported time this close to a seek's target means the seek has landed.
constexpr qint64 kSeekLandedMs = 1500;

// -1: not known yet, taken from the scene graph's configuration on first use.
std::atomic<int> g_softwareRendering{-1};

PlayerEngine::Playback toPlayback(VlcBindingInterface::Playback playback)
{
    switch (playback) {
    case VlcBindingInterface::Playback::Playing: return PlayerEngine::Playback::Playing;
    case VlcBindingInterface::Playback::Paused: return PlayerEngine::Playback::Paused;
    case VlcBindingInterface::Playback::Stopped: return PlayerEngine::Playback::Stopped;
    case VlcBindingInterface::Playback::Completed: return PlayerEngine::Playback::Completed;
    case VlcBindingInterface::Playback::Error: return PlayerEngine::Playback::Error;
    }
    return PlayerEngine::Playback::Error;
}

}  // namespace

void VlcPlayer::setSoftwareRendering(bool software) { g_softwareRendering = software ? 1 : 0; }

bool VlcPlayer::softwareRendering()
{
    const int known = g_softwareRendering;
    if (known >= 0)
        return known == 1;
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software
           || QQuickWindow::sceneGraphBackend() == QLatin1String("software")
           || qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
}

VlcPlayer::VlcPlayer(int engineId, QObject *parent, VlcBindingInterface *binding) : PlayerEngine(engineId, parent)
{
    if (!binding)
        binding = PluginRegistry::instance().plugin<VlcBindingInterface>(QStringLiteral("VlcBindingLibrary"));
    m_bindingObject = dynamic_cast<QObject *>(binding);
    if (!binding)
        return;
    // Taken when libVLC starts, with the first player of the run.
    binding->setTrustedCaFile(AppSettings::current().caCertsFile);
    binding->setFrameFormat(softwareRendering() ? VlcBindingInterface::FrameFormat::Rgb32
                                                : VlcBindingInterface::FrameFormat::Planar);
    QPointer<VlcPlayer> self(this);
    m_handle = binding->createPlayer([self](quint64 handle, const VlcBindingInterface::Event &event) {
        if (!self || self->m_handle != handle)
            return;
        switch (event.kind) {
        case VlcBindingInterface::Event::Position: self->onPosition(event.timeMs, event.lengthMs); break;
        case VlcBindingInterface::Event::Playback:
            // A source refused by the access module fails at once; libVLC then winds its input
            // down and says stopped, which must not hide that source's failure.
            if (event.playback == VlcBindingInterface::Playback::Stopped
                && self->playback() == PlayerEngine::Playback::Error && !self->failureReason().isEmpty())
                break;
            self->reportPlayback(toPlayback(event.playback));
            // libVLC knows the tracks once it plays.
            if (event.playback == VlcBindingInterface::Playback::Playing)
                self->reportTracksChanged();
            break;
        case VlcBindingInterface::Event::VideoSize: self->reportVideoSize(event.width, event.height); break;
        }
    });
}

VlcPlayer::~VlcPlayer() { release(); }

VlcBindingInterface *VlcPlayer::binding() const
{
    if (isReleased() || !m_handle)
        return nullptr;
    return qobject_cast<VlcBindingInterface *>(m_bindingObject.data());
}

bool VlcPlayer::open(const QString &url, const QStringList &options)
{
    if (isReleased())
        return false;
    beginSource();
    m_seekTarget = -1;
    VlcBindingInterface *vlc = binding();
    const QString secure = vlc && isPlayableAddress(url) ? SecureAddress::upgrade(url) : QString();
    if (secure.isEmpty()) {
        const QString reason = vlc ? QStringLiteral("not an http or https address") : QStringLiteral("libVLC is not available");
        // Reported like any failed open, after the caller has had the chance to listen.
        QMetaObject::invokeMethod(this, [this, reason] { reportFailure(reason); }, Qt::QueuedConnection);
        return false;
    }
    // Handed to libVLC at once: the binding's access module fetches only https and follows a
    // redirect only to https, at every hop, so settling the redirects with a request of our
    // own first would only cost a second connection and a turn of the UI thread before the
    // first byte (a page still being built holds that turn for a long while).
    vlc->open(m_handle, secure, options);
    reportBuffering(true);
    return true;
}

void VlcPlayer::onPosition(qint64 timeMs, qint64 lengthMs)
{
    reportPosition(timeMs, lengthMs);
    // libVLC tells no more than its clock: the stream is flowing once the clock moves, and a
    // seek has landed once the clock is near its target (an earlier time may still be queued).
    if (timeMs > 0 && m_seekTarget < 0)
        reportBuffering(false);
    if (m_seekTarget >= 0 && std::abs(timeMs - m_seekTarget) <= kSeekLandedMs) {
        m_seekTarget = -1;
        reportBuffering(false);
        reportSeekFinished(timeMs);
    }
}

void VlcPlayer::withBinding(const std::function<void(VlcBindingInterface *)> &call)
{
    if (auto *vlc = binding())
        call(vlc);
}

void VlcPlayer::play()
{
    withBinding([this](VlcBindingInterface *vlc) { vlc->play(m_handle); });
}

void VlcPlayer::pause()
{
    withBinding([this](VlcBindingInterface *vlc) { vlc->pause(m_handle); });
}

void VlcPlayer::stop()
{
    withBinding([this](VlcBindingInterface *vlc) { vlc->stop(m_handle); });
}

void VlcPlayer::seek(qint64 ms)
{
    if (!binding())
        return;
    m_seekTarget = std::max<qint64>(0, ms);
    if (length() > 0)
        m_seekTarget = std::min(m_seekTarget, length());
    markSeeking(false);
    withBinding([this, ms](VlcBindingInterface *vlc) { vlc->seek(m_handle, std::max<qint64>(0, ms)); });
}

void VlcPlayer::setRate(double rate)
{
    withBinding([this, rate](VlcBindingInterface *vlc) { vlc->setRate(m_handle, rate); });
}

void VlcPlayer::setVolume(double volume)
{
    withBinding([this, volume](VlcBindingInterface *vlc) { vlc->setVolume(m_handle, std::clamp(volume, 0.0, 1.0)); });
}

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
    withBinding([this, id](VlcBindingInterface *vlc) { vlc->setAudioTrack(m_handle, id); });
}

void VlcPlayer::setSubtitleTrack(int id)
{
    withBinding([this, id](VlcBindingInterface *vlc) { vlc->setSubtitleTrack(m_handle, id); });
}

void VlcPlayer::setVideoSink(QVideoSink *sink)
{
    if (isReleased())
        return;
    m_sink = sink;
    m_frameReceiver = nullptr;
    if (auto *vlc = binding())
        vlc->setVideoSink(m_handle, sink);
}

void VlcPlayer::setFrameReceiver(QObject *receiver, std::function<void(const QVideoFrame &)> handler)
{
    if (isReleased())
        return;
    m_sink = nullptr;
    m_frameReceiver = receiver;
    if (auto *vlc = binding())
        vlc->setFrameHandler(m_handle, receiver ? std::move(handler) : nullptr);
}

void VlcPlayer::setViewSize(const QSize &size)
{
    if (isReleased())
        return;
    PlayerEngine::setViewSize(size);
    if (m_bindingObject && m_handle)
        QMetaObject::invokeMethod(m_bindingObject.data(), "setViewSize", Qt::DirectConnection,
                                  Q_ARG(quint64, m_handle), Q_ARG(QSize, viewSize()));
}

double VlcPlayer::currentRate() const
{
    auto *vlc = binding();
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
    m_frameReceiver = nullptr;
    if (auto *vlc = qobject_cast<VlcBindingInterface *>(m_bindingObject.data()); vlc && m_handle)
        vlc->release(m_handle);
}
