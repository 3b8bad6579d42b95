// The clock of a top bar. Each bar makes one; while it lives it ticks every second, writing
// "WiFi" under the global store key "Network_Status" and the current time into
// Utils::currentTime, which every clock shows. The timer is the clock's own: it ends with
// the bar, and a bar that is gone never ticks again.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class AppbarClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The hour and minute of Utils::currentTime, "09:05".
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    static constexpr int kPeriodMs = 1000;

    // Starts ticking at once.
    explicit AppbarClock(QObject *parent = nullptr);
    ~AppbarClock() override;

    QString text() const;
    bool isRunning() const { return m_timer.isActive(); }
    void stop();

    // One tick, as the timer runs it.
    Q_INVOKABLE void tick();

    // 24-hour "hh:mm" with leading zeros.
    static QString format(const QDateTime &time);

    // The timer of the clock that started last, while that clock lives.
    static QTimer *lastStartedTimer();

signals:
    void textChanged();
    void runningChanged();

private:
    QTimer m_timer;
};
