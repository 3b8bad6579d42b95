/*
 * Holds what every player engine shares. Subclasses report position, playback and video size
 * through the report methods, which store the value and emit its signal. All of them fall silent
 * once release has run, and release calls releaseEngine only the first time.
 */
#include "playback/PlayerEngine.h"

#include <QUrl>
#include <QtQml>

PlayerEngine::PlayerEngine(int engineId, QObject *parent) : QObject(parent), m_engineId(engineId) {}

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::release()
{
    if (m_released)
        return;
    m_released = true;
    releaseEngine();
}

void PlayerEngine::reportPosition(qint64 positionMs, qint64 lengthMs)
{
    if (m_released)
        return;
    m_position = std::max<qint64>(0, positionMs);
    m_length = std::max<qint64>(0, lengthMs);
    // A position past 0, or a first valid video size, marks the title as played, so a picture
    // shown at position 0 counts.
    if (m_position > 0)
        m_played = true;
    emit positionChanged(m_position, m_length);
}

void PlayerEngine::reportPlayback(Playback playback)
{
    if (m_released)
        return;
    m_playback = playback;
    emit playbackChanged(playback);
}

void PlayerEngine::reportVideoSize(int width, int height)
{
    // Zero or negative sizes and repeats of the current size change nothing and emit nothing.
    if (m_released || width <= 0 || height <= 0 || QSize(width, height) == m_videoSize)
        return;
    m_videoSize = QSize(width, height);
    m_played = true;
    emit videoSizeChanged(width, height);
}

bool isPlayableAddress(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
