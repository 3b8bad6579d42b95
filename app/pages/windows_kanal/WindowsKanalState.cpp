#include "pages/windows_kanal/WindowsKanalState.h"

#include "platform/MemoryTrim.h"

#include "VlcBindingInterface.h"

WindowsKanalState::WindowsKanalState(const QVariantMap &, QObject *parent)
    : LivePageState(parent), m_session(new PlayerSession(this, playback::SessionPolicy::desktopLive()))
{
    connect(m_session, &PlayerSession::engineChanged, this, &WindowsKanalState::engineChanged);
    connect(m_session, &PlayerSession::engineReleased, this, [this] {
        m_isPlaying = false;
        // The decoder threads' pools of the engine just released are handed back once zapping
        // stops.
        MemoryTrim::soon();
    });
    m_brokenToastMs = kBrokenToastMs;
    m_allBrokenToastMs = kAllBrokenToastMs;
    m_backWindowMs = kBackWindowMs;
    // A page opened over this one (from the top bar) silences the channel until it is back on top.
    connect(this, &PageState::covered, this, [this] {
        if (engine() && m_isPlaying) {
            m_pausedByCover = true;
            m_session->pause();
        }
    });
    connect(this, &PageState::shown, this, [this] {
        if (m_pausedByCover && !isPaused())
            m_session->play();
        m_pausedByCover = false;
    });
    loadKanalList();
}

WindowsKanalState::~WindowsKanalState() { m_session->releaseEngine(); }

void WindowsKanalState::startChannel(int index)
{
    if (m_isStarting || index < 0 || index >= channels().size())
        return;
    m_isStarting = true;
    cancelRetry();
    const quint64 generation = m_rule.begin(index);
    m_firstPositionMs = -1;
    m_noPlayer = false;
    const bool accepted = m_session->openSource(addressOf(index), {QString::fromLatin1(VlcBindingInterface::kLiveSource)}, [this, generation](PlayerEngine *engine) {
        connect(engine, &PlayerEngine::positionChanged, this,
                [this, generation](qint64 p, qint64 d) { onPosition(generation, p, d); });
        connect(engine, &PlayerEngine::playbackChanged, this,
                [this, generation](PlayerEngine::Playback playback) { onPlayback(generation, playback); });
        connect(engine, &PlayerEngine::videoSizeChanged, this, [this, generation] { markStarted(generation); });
        setPaused(false);
        updateOpening();
    });
    // An address no engine opens fails at once (an Error event follows as well).
    if (!accepted)
        armRetry(generation, kRetryMs);
    singleShot(kStartCheckMs, [this, generation] {
        if (!m_rule.isCurrent(generation) || !m_isStarting || m_rule.hasStarted())
            return;
        m_isStarting = false;
        skipToNextChannel(generation);
    });
}

void WindowsKanalState::onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs)
{
    if (!isOpen() || !m_rule.isCurrent(generation) || m_rule.hasStarted())
        return;
    // libVLC tells no length for a live stream: there a moving time counts as started.
    if (lengthMs > 0) {
        markStarted(generation);
    } else if (m_firstPositionMs < 0) {
        m_firstPositionMs = positionMs;
    } else if (positionMs > m_firstPositionMs) {
        markStarted(generation);
    }
}

void WindowsKanalState::markStarted(quint64 generation)
{
    if (!isOpen() || !m_rule.started(generation))
        return;
    m_isStarting = false;
    updateOpening();
}

void WindowsKanalState::onPlayback(quint64 generation, PlayerEngine::Playback playback)
{
    if (!isOpen() || !m_rule.isCurrent(generation))
        return;
    m_isPlaying = playback == PlayerEngine::Playback::Playing;
    // An open that fails, or a stream that breaks: one second later the next channel. An end
    // before the start is the start check's to judge.
    if (playback == PlayerEngine::Playback::Error
        || (playback == PlayerEngine::Playback::Completed && m_rule.hasStarted()))
        armRetry(generation, kRetryMs);
}

void WindowsKanalState::togglePlayPause()
{
    if (!m_rule.hasStarted() || !engine())
        return;
    // The page's own paused state decides, not the engine's last report: a second OK pressed
    // before the engine has told that it paused resumes, as the pause veil shown promises.
    if (isPaused()) {
        m_session->play();
        setPaused(false);
    } else {
        m_session->pause();
        setPaused(true);
    }
}
