/*
 * Tracks one source start: begin records the asked episode and quality, commit tells the session
 * the source opened and makes that quality the shown one, and drop restores the committed episode
 * and shown quality.
 */
#include "playback/session/TvSourceSwitch.h"

#include "playback/rules/AssignChanged.h"
#include "playback/session/PlayerSession.h"

TvSourceSwitch::TvSourceSwitch(PlayerSession *session, QObject *parent) : QObject(parent), m_session(session) {}

void TvSourceSwitch::reset(int index, const QString &shownQuality, const QString &sourceQuality)
{
    m_index = index;
    m_shownQuality = shownQuality;
    m_sourceQuality = sourceQuality;
}

void TvSourceSwitch::begin(int index, const std::optional<QString> &quality, qint64 startMs)
{
    m_index = index;
    // With no quality given, the shown one is kept, so commit then changes nothing and emits no
    // shownQualityChanged.
    m_sourceQuality = quality.value_or(m_shownQuality);
    m_progress.begin(startMs);
    setStarting(true);
}

void TvSourceSwitch::commit()
{
    setStarting(false);
    m_session->markOpened();
    if (playback::assignChanged(m_shownQuality, m_sourceQuality))
        emit shownQualityChanged();
}

void TvSourceSwitch::drop()
{
    setStarting(false);
    m_session->abandonOpen();
    m_index = m_session->committedIndex();
    m_sourceQuality = m_shownQuality;
}

void TvSourceSwitch::setStarting(bool on)
{
    if (playback::assignChanged(m_starting, on))
        emit startingChanged();
}

void TvSourceSwitch::keepWithin(int count)
{
    // An index past the end, such as 5 with count 3, resets to the first episode.
    if (m_index >= count)
        m_index = 0;
}
