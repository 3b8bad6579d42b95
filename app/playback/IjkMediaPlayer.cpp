/*
 * A player engine in the IjkPlayer manner. Options are kept in the order given and looked up
 * newest first. setDataSource checks the address and records it. Every state change passes through
 * setState, which drops repeats and anything after release. Progress reports go both to the base
 * engine and to this player's own positionUpdate signal.
 */
#include "playback/IjkMediaPlayer.h"

#include <QVideoSink>

// The mpv side (handle, render thread, wake-up bridge); filled in with the engine.
class IjkMpvCore {};

IjkMediaPlayer::IjkMediaPlayer(int engineId, QObject *parent) : PlayerEngine(engineId, parent)
{
    m_clock.start();
    m_posTimer.setInterval(m_posInterval);
    connect(&m_posTimer, &QTimer::timeout, this, &IjkMediaPlayer::tick);
}

IjkMediaPlayer::~IjkMediaPlayer()
{
    release();
}

void IjkMediaPlayer::setLogLevel(int level)
{
    if (!isReleased())
        m_logLevel = level;
}

void IjkMediaPlayer::setOption(int category, const QString &key, const QVariant &value)
{
    if (isReleased())
        return;
    // Repeated keys are all kept; option scans from the end, so setting (1, "timeout") to 5 and
    // then to 10 reads back 10.
    m_options.append({category, key, value});
    mapOption(category, key, value);
}

void IjkMediaPlayer::applyOptions(const QList<IjkOption> &options)
{
    for (const IjkOption &o : options)
        setOption(o.category, o.key, o.value);
}

QVariant IjkMediaPlayer::option(int category, const QString &key) const
{
    for (auto it = m_options.crbegin(); it != m_options.crend(); ++it)
        if (it->category == category && it->key == key)
            return it->value;
    return {};
}

bool IjkMediaPlayer::setDataSource(const QString &url, bool autoPlay)
{
    if (isReleased())
        return false;
    // A refused address leaves the previous address and state untouched and only records the
    // reason in m_sourceError.
    if (!isPlayableAddress(url)) {
        m_sourceError = url.isEmpty() ? tr("empty address") : tr("not an http(s) address: %1").arg(url);
        return false;
    }
    m_url = url;
    m_autoPlay = autoPlay;
    setState(IjkPlayerState::Initialized);
    return true;
}

void IjkMediaPlayer::prepareAsync() { setState(IjkPlayerState::Error); }
// The states in which playback can be controlled; Initialized, Error and End are not among them.
bool IjkMediaPlayer::isPlayable() const
{
    return m_state == IjkPlayerState::Prepared || m_state == IjkPlayerState::Started
        || m_state == IjkPlayerState::Paused || m_state == IjkPlayerState::Completed;
}
void IjkMediaPlayer::start() {}
void IjkMediaPlayer::pause() {}
void IjkMediaPlayer::stop() {}
void IjkMediaPlayer::reset() {}
void IjkMediaPlayer::seekTo(qint64) {}
void IjkMediaPlayer::setSpeed(double speed)
{
    if (!isReleased())
        m_speed = speed;
}

bool IjkMediaPlayer::open(const QString &url, const QStringList &)
{
    return setDataSource(url, true);
}
void IjkMediaPlayer::setVolume(double) {}
QList<PlayerEngine::Track> IjkMediaPlayer::audioTracks() const { return {}; }
QList<PlayerEngine::Track> IjkMediaPlayer::subtitleTracks() const { return {}; }
void IjkMediaPlayer::setAudioTrack(int) {}
void IjkMediaPlayer::setSubtitleTrack(int) {}
void IjkMediaPlayer::setVideoSink(QVideoSink *sink) { m_sink = sink; }

// Runs from PlayerEngine::release. m_state is set directly, not through setState, so reaching End
// emits no stateChanged or changed.
void IjkMediaPlayer::releaseEngine()
{
    m_posTimer.stop();
    m_state = IjkPlayerState::End;
}

void IjkMediaPlayer::setState(IjkPlayerState state)
{
    // Repeating the current state emits nothing, so listeners see each transition once.
    if (isReleased() || state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
    emit changed();
}

void IjkMediaPlayer::onWakeup() {}
void IjkMediaPlayer::handleEvent(const mpv_event &) {}
void IjkMediaPlayer::mapOption(int, const QString &, const QVariant &) {}
void IjkMediaPlayer::setMpvProperty(const char *, const QString &) {}
void IjkMediaPlayer::command(const QStringList &) {}
void IjkMediaPlayer::loadSource() {}
void IjkMediaPlayer::tick() {}

// The engine side's report of a state goes through the same filter as any other change.
void IjkMediaPlayer::reportState(IjkPlayerState state) { setState(state); }

void IjkMediaPlayer::reportProgress(qint64 positionMs, qint64 durationMs)
{
    // After release, neither the stored position nor any signal changes.
    if (isReleased())
        return;
    m_position = positionMs;
    m_duration = durationMs;
    // reportPosition clamps negative values to 0 for the base's signal, while positionUpdate
    // carries the values as given.
    reportPosition(positionMs, durationMs);
    emit positionUpdate(positionMs, durationMs);
}
