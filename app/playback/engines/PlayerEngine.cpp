/*
 * Bookkeeping shared by all engines: implementations call the report methods as their library
 * reports, and these store the last position, playback state, picture size and buffering, then
 * emit the matching signals. A released flag stops every report, so nothing is emitted after
 * release(). opened() fires once per source: beginSource() clears the flag, and the first length
 * above zero, picture size, Playing or Paused sets it. A seek marked by markSeeking() ends with
 * the next reported position, unless the implementation ends it itself.
 */
#include "playback/engines/PlayerEngine.h"

#include <QUrl>
#include <QtQml>

PlayerEngine::PlayerEngine(int engineId, QObject *parent) : QObject(parent), m_engineId(engineId) {}

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::release()
{
    if (m_released)
        return;
    // The flag is set before releaseEngine(), so the implementation's part runs once and any
    // report it makes meanwhile is dropped.
    m_released = true;
    releaseEngine();
}

void PlayerEngine::reportPosition(qint64 positionMs, qint64 lengthMs)
{
    if (m_released)
        return;
    // Negative values are clamped to 0; for example, (-40, 90000) is stored as 0 and 90000.
    m_position = std::max<qint64>(0, positionMs);
    m_length = std::max<qint64>(0, lengthMs);
    m_progress.position(m_position);
    emit positionChanged(m_position, m_length);
    if (m_length > 0)
        reportOpened();
    if (m_seeking && m_seekEndsWithPosition)
        reportSeekFinished(m_position);
}

void PlayerEngine::reportPlayback(Playback playback)
{
    if (m_released)
        return;
    m_playback = playback;
    // These states end any wait for the network, so bufferingChanged(false) comes before the
    // playback signal.
    if (playback == Playback::Error || playback == Playback::Stopped || playback == Playback::Completed)
        reportBuffering(false);
    if (playback == Playback::Error) {
        if (m_failureReason.isEmpty())
            m_failureReason = QStringLiteral("playback failed");
        emit failed(m_failureReason);
        // A handler of failed() may call release(); this check keeps playbackChanged from being
        // emitted after that.
        if (m_released)
            return;
    } else if (playback == Playback::Playing || playback == Playback::Paused) {
        reportOpened();
    }
    emit playbackChanged(playback);
}

void PlayerEngine::reportOpened()
{
    if (m_released || m_opened)
        return;
    m_opened = true;
    m_failureReason.clear();
    emit opened();
}

void PlayerEngine::reportFailure(const QString &reason)
{
    if (m_released)
        return;
    // A blank or whitespace-only reason becomes "playback failed"; reportPlayback then emits
    // failed() before playbackChanged(Error).
    m_failureReason = reason.trimmed().isEmpty() ? QStringLiteral("playback failed") : reason.trimmed();
    reportPlayback(Playback::Error);
}

void PlayerEngine::reportBuffering(bool buffering)
{
    if (m_released || buffering == m_buffering)
        return;
    m_buffering = buffering;
    emit bufferingChanged(buffering);
}

void PlayerEngine::reportTracksChanged()
{
    if (!m_released)
        emit tracksChanged();
}

void PlayerEngine::reportSeekFinished(qint64 positionMs)
{
    if (m_released || !m_seeking)
        return;
    m_seeking = false;
    emit seekFinished(std::max<qint64>(0, positionMs));
}

void PlayerEngine::beginSource()
{
    m_progress.begin(0);
    m_opened = false;
    m_seeking = false;
    m_failureReason.clear();
    reportBuffering(false);
}

void PlayerEngine::setViewSize(const QSize &size)
{
    m_viewSize = size.isValid() ? size : QSize();
}

void PlayerEngine::reportVideoSize(int width, int height)
{
    // An unchanged size is dropped, so videoSizeChanged fires only when the size changes.
    if (m_released || width <= 0 || height <= 0 || QSize(width, height) == m_videoSize)
        return;
    m_videoSize = QSize(width, height);
    m_progress.picture();
    emit videoSizeChanged(width, height);
    reportOpened();
}

bool isPlayableAddress(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
