/*
 * Runs one top bar's clock. Each instance owns a QTimer that fires every kPeriodMs; every tick
 * sets "Network_Status" and writes TimeService::now into the shared Utils::currentTime value. Each
 * clock forwards that value's valueChanged as its own textChanged, so a tick from any clock
 * refreshes the text of all of them. A static QPointer records the timer of the newest clock.
 */
#include "components/AppbarClock.h"

#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/Local.h"
#include "Utils/ObservableValue.h"
#include "platform/TimeService.h"

#include <QPointer>
#include <QtQml>

namespace {

// Utils::timer: kept for whoever wants the newest bar's timer; each bar cancels its own.
QPointer<QTimer> &lastStarted()
{
    // A QPointer, so it reads null once the clock that owns this timer is destroyed.
    static QPointer<QTimer> timer;
    return timer;
}

}  // namespace

AppbarClock::AppbarClock(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &AppbarClock::tick);
    connect(Utils::currentTime(), &ObservableValue::valueChanged, this, &AppbarClock::textChanged);
    m_timer.start();
    // Each new clock overwrites this entry.
    lastStarted() = &m_timer;
}

AppbarClock::~AppbarClock() { m_timer.stop(); }

void AppbarClock::stop()
{
    // Stopping an idle clock emits nothing, so runningChanged fires only on a real change.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    emit runningChanged();
}

QTimer *AppbarClock::lastStartedTimer() { return lastStarted(); }

QString AppbarClock::text() const { return format(Utils::currentTime()->value().toDateTime()); }

// 9:05:30 in the evening gives "21:05", and 9:05:30 in the morning gives "09:05".
QString AppbarClock::format(const QDateTime &time) { return time.time().toString(QStringLiteral("HH:mm")); }

void AppbarClock::tick()
{
    // Without a controller, only the time is updated.
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("Network_Status"), QStringLiteral("WiFi"));
    Utils::currentTime()->setValue(TimeService::now());
}
