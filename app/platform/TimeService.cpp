/*
 * Keeps one process-wide clock pointer that TimeService reads. A ManualClock installs itself when
 * constructed and restores the clock it replaced when destroyed. A ServiceTimer started while a
 * ManualClock is in force counts its due time on that clock and fires from the clock's advanced
 * signal instead of from its QTimer.
 */
#include "platform/TimeService.h"

#include <QPointer>

#include <chrono>

namespace {

class SystemClock final : public TimeSource {
public:
    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
// Never null, because setSource falls back to the system clock.
const TimeSource *current = &systemClock;

}  // namespace

qint64 TimeService::monotonicMs() { return current->monotonicMs(); }

QDateTime TimeService::now() { return current->now(); }

bool TimeService::isOverridden() { return current != &systemClock; }

const TimeSource *TimeService::source() { return current; }

void TimeService::setSource(const TimeSource *source) { current = source ? source : &systemClock; }

ManualClock::ManualClock(qint64 startMs, const QDateTime &startWallClock, QObject *parent)
    : QObject(parent), m_previous(TimeService::source()), m_ms(startMs), m_wall(startWallClock)
{
    TimeService::setSource(this);
}

ManualClock::~ManualClock()
{
    // Restores only if this clock is still current, so destroying an outer clock while an inner
    // one is in force leaves the inner one in place.
    if (TimeService::source() == this)
        TimeService::setSource(m_previous);
}

void ManualClock::advance(qint64 ms)
{
    if (ms <= 0)
        return;
    m_ms += ms;
    m_wall = m_wall.addMSecs(ms);
    emit advanced(ms);
}

void ManualClock::setNow(const QDateTime &wallClock) { m_wall = wallClock; }

ServiceTimer::ServiceTimer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_singleShot)
            m_timer.stop();
        emit timeout();
    });
}

bool ServiceTimer::isActive() const { return m_timer.isActive() || m_clockConnection; }

void ServiceTimer::start(int intervalMs)
{
    stop();
    m_intervalMs = qMax(1, intervalMs);
    // The clock is chosen once per start, so installing or removing a ManualClock later does not
    // move a running timer.
    m_clock = dynamic_cast<const ManualClock *>(TimeService::source());
    if (!m_clock) {
        m_timer.start(m_intervalMs);
        return;
    }
    m_dueMs = m_clock->monotonicMs() + m_intervalMs;
    m_clockConnection = connect(m_clock, &ManualClock::advanced, this, &ServiceTimer::onClockAdvanced);
    // A clock that goes away takes its pending firings with it.
    m_clockGone = connect(m_clock, &QObject::destroyed, this, [this] { stop(); });
}

void ServiceTimer::stop()
{
    m_timer.stop();
    disconnect(m_clockConnection);
    disconnect(m_clockGone);
    m_clockConnection = {};
    m_clockGone = {};
}

void ServiceTimer::onClockAdvanced()
{
    // A timeout handler may delete this timer, and the guard ends the loop when it does.
    const QPointer<ServiceTimer> self(this);
    const qint64 now = m_clock->monotonicMs();
    // One firing per period that has come due, as a real timer would have fired them.
    while (self && m_clockConnection && now >= m_dueMs) {
        // Example: a 2000 ms period started at 1,000,000 is due at 1,002,000; advancing by 5000
        // fires twice and leaves it due at 1,006,000.
        if (m_singleShot)
            stop();
        else
            m_dueMs += m_intervalMs;
        emit timeout();
    }
}
