// The episode rules both short-drama players share: which prefix of a title's episodes is shown
// (five at first, five more as the current episode nears the end of what is shown, everything
// once the episode panel is expanded) and how a time is written under the progress bar.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace playback {

namespace ShortEpisodes {

// What a title shows before anything grows it.
constexpr int InitialCount = 5;
// How much one growth adds.
constexpr int GrowthStep = 5;

// The shown count of a title of `total` episodes when it is received: five when it has six or
// more, else all of them.
int initialCount(int total);
// One growth step after the current index changed (next episode or a grid choice, never
// previous): with L shown of N and index i, L becomes min(L + 5, N) when i >= L - 2 and L < N.
int grownCount(int shown, int total, int index);
// `index` clamped into 0 .. total - 1 (0 for an empty title).
int clampIndex(int index, int total);
// The shown count that holds `index` and one episode after it while episodes remain: unchanged
// when episode index + 1 is shown already, else growth steps repeated until they stop. Used when
// a player opens at an index at or beyond the end of the first five.
int countContaining(int shown, int total, int index);
// `_formatTime`: milliseconds as minutes:seconds, each at least two digits, the minutes not
// capped (6 000 000 ms is "100:00"); a negative time reads "00:00".
QString formatTime(qint64 ms);

}  // namespace ShortEpisodes

// The shown prefix of one title's episodes. The received list is kept whole; `shown()` is its
// first `shownCount()` entries.
class ShortEpisodeWindow {
public:
    // A newly received title: its whole episode list, the shown count back at the start.
    void reset(const QVariantList &allEpisodes);
    const QVariantList &all() const { return m_all; }
    int total() const { return int(m_all.size()); }
    int shownCount() const { return m_shown; }
    QVariantList shown() const { return m_all.mid(0, m_shown); }
    // The growth step for `index`; true when the shown list changed.
    bool growFor(int index);
    // Everything shown (the panel's expand action); true when the shown list changed.
    bool showAll();
    // Clamps `index` into the title and grows the shown list to contain it; the clamped index.
    int containIndex(int index);
    // `record` with its "qisim" replaced by the shown list; every other key as received.
    QVariantMap apply(const QVariantMap &record) const;

private:
    QVariantList m_all;
    int m_shown = 0;
};

}  // namespace playback
