// How long the event loop went without serving a 10 ms timer while a test ran, and how many
// items under a root carry names starting with a prefix (how many rows a view made).
#pragma once

#include <time.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>

class LoopWatch {
public:
    LoopWatch()
    {
        m_clock.start();
        m_cpuAtTick = threadCpuMs();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            const qint64 cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_cpuAtTick);
            m_cpuAtTick = cpu;
        });
        m_timer.start(10);
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }
    // The most processor time the UI thread spent between two turns of its loop: on a machine
    // whose every core is busy a pause in wall time also counts the time the thread waited for
    // a core; this counts only the work it did in one go.
    qint64 longestBusyMs() const { return std::max(m_longestBusy, threadCpuMs() - m_cpuAtTick); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_longestBusy = 0;
    qint64 m_cpuAtTick = 0;

    static qint64 threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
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
