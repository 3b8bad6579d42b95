// Whether a source ever played: a decoded picture, or a position past the one it was started
// at. A source that ends without either was refused (every segment failed), which is not a
// finished episode: no next episode, no resume record. An engine counts from 0 for every source
// it opens; a player that starts a source at a stored position counts from there.
#pragma once

#include <QtGlobal>

#include <algorithm>

namespace playback {

class SourceProgress {
public:
    void begin(qint64 startMs)
    {
        m_baseline = std::max<qint64>(0, startMs);
        m_played = false;
    }
    void position(qint64 ms)
    {
        if (ms > m_baseline)
            m_played = true;
    }
    void picture() { m_played = true; }
    bool played() const { return m_played; }

private:
    qint64 m_baseline = 0;
    bool m_played = false;
};

}  // namespace playback
