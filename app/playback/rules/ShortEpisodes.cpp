/*
 * Implements the short-drama episode window. Free functions compute the shown counts, and
 * ShortEpisodeWindow keeps the whole list with a count that its methods set through them: reset
 * starts at initialCount, growFor, showAll and containIndex move it forward, and apply writes the
 * shown prefix into a title record.
 */
#include "playback/rules/ShortEpisodes.h"

#include <algorithm>

namespace playback {

namespace ShortEpisodes {

int initialCount(int total)
{
    total = std::max(total, 0);
    return total > InitialCount ? InitialCount : total;
}

int grownCount(int shown, int total, int index)
{
    // Five shown of 12: index 3 (>= 5 - 2) grows to 10, while index 2 keeps 5.
    if (index >= shown - 2 && shown < total)
        return std::min(shown + GrowthStep, total);
    return shown;
}

int clampIndex(int index, int total)
{
    if (total <= 0)
        return 0;
    return std::clamp(index, 0, total - 1);
}

int countContaining(int shown, int total, int index)
{
    shown = std::clamp(shown, 0, std::max(total, 0));
    // An index with a shown successor needs nothing; only one at or past the end grows the list.
    if (index < shown - 1)
        return shown;
    // Each pass either grows the count toward total or returns, so the loop ends. Shown 5 of 20
    // with index 12 goes 5 → 10 → 15 and stops, as 12 < 15 - 2.
    for (;;) {
        const int grown = grownCount(shown, total, index);
        if (grown == shown)
            return shown;
        shown = grown;
    }
}

QString formatTime(qint64 ms)
{
    // A negative time counts as 0, and the leftover milliseconds are dropped.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace ShortEpisodes

void ShortEpisodeWindow::reset(const QVariantList &allEpisodes)
{
    m_all = allEpisodes;
    m_shown = ShortEpisodes::initialCount(total());
}

bool ShortEpisodeWindow::growFor(int index)
{
    const int grown = ShortEpisodes::grownCount(m_shown, total(), index);
    const bool changed = grown != m_shown;
    m_shown = grown;
    return changed;
}

bool ShortEpisodeWindow::showAll()
{
    const bool changed = m_shown != total();
    m_shown = total();
    return changed;
}

int ShortEpisodeWindow::containIndex(int index)
{
    const int clamped = ShortEpisodes::clampIndex(index, total());
    m_shown = ShortEpisodes::countContaining(m_shown, total(), clamped);
    return clamped;
}

QVariantMap ShortEpisodeWindow::apply(const QVariantMap &record) const
{
    QVariantMap copy = record;
    copy.insert(QStringLiteral("qisim"), shown());
    return copy;
}

}  // namespace playback
