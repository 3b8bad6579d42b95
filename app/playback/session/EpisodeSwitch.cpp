#include "playback/session/EpisodeSwitch.h"

EpisodeSwitch::EpisodeSwitch(int committedIndex, std::function<void(int)> commit)
    : m_committed(committedIndex), m_commit(std::move(commit))
{
}

void EpisodeSwitch::begin(int index, quint64 generation)
{
    m_pending = index;
    m_pendingGeneration = generation;
}

bool EpisodeSwitch::started(quint64 generation)
{
    if (!m_pending || generation != m_pendingGeneration)
        return false;
    m_committed = *m_pending;
    m_pending.reset();
    if (m_commit)
        m_commit(m_committed);
    return true;
}

bool EpisodeSwitch::failed(quint64 generation)
{
    if (!m_pending || generation != m_pendingGeneration)
        return false;
    m_pending.reset();
    return true;
}

void EpisodeSwitch::reset(int index)
{
    m_pending.reset();
    m_committed = index;
    if (m_commit)
        m_commit(index);
}
