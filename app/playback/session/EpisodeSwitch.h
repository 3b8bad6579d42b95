// An episode change that takes effect only once the new episode's engine has started: until
// then the committed index (what the title bar and the episode grid show, and what resume
// records are filed under) stays on the old episode, and a change whose engine fails leaves it
// there. "Next" and "previous" count from the episode being opened, so two quick presses of
// next move two episodes.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class EpisodeSwitch {
public:
    // commit: writes the index where the rest of the program reads it (the global controller).
    EpisodeSwitch(int committedIndex, std::function<void(int)> commit);

    int committedIndex() const { return m_committed; }
    // The episode being opened, when an open is under way.
    std::optional<int> pendingIndex() const { return m_pending; }
    // Where next and previous count from.
    int baseIndex() const { return m_pending.value_or(m_committed); }

    // An open of episode `index` on the engine of `generation` begins.
    void begin(int index, quint64 generation);
    // The engine of `generation` reported a length or a picture: its episode becomes current.
    // True when this committed an index.
    bool started(quint64 generation);
    // The engine of `generation` failed: its episode is dropped, the committed one stays.
    // True when that engine was the pending one.
    bool failed(quint64 generation);
    // Sets the committed index without an engine (start-up correction, reloads).
    void reset(int index);

private:
    int m_committed;
    std::optional<int> m_pending;
    quint64 m_pendingGeneration = 0;
    std::function<void(int)> m_commit;
};
