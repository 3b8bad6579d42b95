// How long the event loop went without serving a 10 ms timer while a test ran, and how many
// items under a root carry names starting with a prefix (how many rows a view made).
#pragma once

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>

class LoopWatch {
public:
    LoopWatch()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_timer.start(10);
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

inline int countItems(const QQuickItem *root, const QString &prefix)
{
    if (!root)
        return 0;
    int n = root->objectName().startsWith(prefix) ? 1 : 0;
    for (const QQuickItem *child : root->childItems())
        n += countItems(child, prefix);
    return n;
}

namespace testenv {
using ::LoopWatch;
}  // namespace testenv
