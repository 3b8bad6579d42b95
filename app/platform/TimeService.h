// The one clock of the application. Guards and countdowns read time here so that tests can
// replace the clock and run a 500 ms guard or a 60 s poll without waiting for it.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// A source of time. The default one reads the system clocks; tests install a ManualClock.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Milliseconds on a clock that never goes backwards; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;
    // The wall-clock time, for display and for records.
    virtual QDateTime now() const = 0;
};

class TimeService {
public:
    static qint64 monotonicMs();
    static QDateTime now();
    // Whether a replacement clock is in force.
    static bool isOverridden();

private:
    friend class ManualClock;
    friend class ServiceTimer;
    static const TimeSource *source();
    static void setSource(const TimeSource *source);
};

// A clock that moves only when told to. While one exists it replaces the system clocks; the
// previous clock comes back when it is destroyed, so clocks nest like scopes.
class ManualClock : public QObject, public TimeSource {
    Q_OBJECT
public:
    explicit ManualClock(qint64 startMs = 1'000'000,
                         const QDateTime &startWallClock = QDateTime(QDate(2024, 1, 1), QTime(12, 0)),
                         QObject *parent = nullptr);
    ~ManualClock() override;

    qint64 monotonicMs() const override { return m_ms; }
    QDateTime now() const override { return m_wall; }

    // Moves both clocks forward; negative steps are refused so the clock stays monotonic.
    void advance(qint64 ms);
    // Sets the wall clock only (the monotonic clock is unaffected, as with a real clock change).
    void setNow(const QDateTime &wallClock);

signals:
    // After every advance, with the step; a timer layer can fire what has come due.
    void advanced(qint64 ms);

private:
    const TimeSource *m_previous = nullptr;
    qint64 m_ms;
    QDateTime m_wall;
};

// A timer on the time service's clock: a plain QTimer on the system clock; while a ManualClock
// is in force when it starts, it fires as that clock is advanced past its due time, so a test
// runs a 6 s period or a 2 s delay at once. Stops with its owner like any QObject child.
class ServiceTimer : public QObject {
    Q_OBJECT
public:
    explicit ServiceTimer(QObject *parent = nullptr);

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    int interval() const { return m_intervalMs; }
    bool isActive() const;

    // (Re)starts with the period or delay intervalMs (at least 1 ms).
    void start(int intervalMs);
    void stop();

signals:
    void timeout();

private:
    void onClockAdvanced();

    QTimer m_timer;
    QMetaObject::Connection m_clockConnection;
    QMetaObject::Connection m_clockGone;
    const ManualClock *m_clock = nullptr;
    qint64 m_dueMs = 0;
    int m_intervalMs = 0;
    bool m_singleShot = false;
};
