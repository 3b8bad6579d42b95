#include "platform/PageState.h"

#include "platform/Navigator.h"
#include "platform/TimeService.h"

#include <QQmlEngine>
#include <QQuickItem>

PageState::PageState(QObject *parent) : QObject(parent), m_guard(new QObject(this)) {}

PageState::~PageState() = default;

Navigator *PageState::navigator() const { return m_navigator ? m_navigator.data() : Navigator::instance(); }

QQuickItem *PageState::page() const { return qobject_cast<QQuickItem *>(parent()); }

ServiceTimer *PageState::makeTimer(bool singleShot) {
    auto *timer = new ServiceTimer(this);
    timer->setSingleShot(singleShot);
    if (m_status == Closed)
        timer->blockSignals(true);
    m_timers.removeIf([](const QPointer<ServiceTimer> &t) { return t.isNull(); });
    m_timers.append(timer);
    return timer;
}

void PageState::singleShot(int delayMs, std::function<void()> callback) {
    if (m_status == Closed)
        return;
    // The call is connected through the guard, so a page that closes first drops it; the timer
    // itself is the state's (the callback may close the page while the timer is firing).
    ServiceTimer *timer = makeTimer(true);
    connect(timer, &ServiceTimer::timeout, m_guard, [timer, callback = std::move(callback)] {
        timer->deleteLater();
        callback();
    });
    timer->start(delayMs);
}

void PageState::attach(Navigator *navigator) {
    if (!navigator || m_attached)
        return;
    m_attached = true;
    m_navigator = navigator;
    connect(navigator, &Navigator::stackChanged, this, &PageState::updateStatus);
    // A navigator that goes away closes every page it held.
    connect(navigator, &QObject::destroyed, this, &PageState::close);
}

void PageState::updateStatus() {
    if (m_status == Closed || !m_navigator)
        return;
    int index = -1;
    for (int i = m_navigator->depth() - 1; i >= 0; --i) {
        if (m_navigator->stateAt(i) == this) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        // Made but not pushed yet: nothing to say. Once on the stack, leaving it is final.
        if (m_status != Detached)
            close();
        return;
    }
    const Status next = index == m_navigator->depth() - 1 ? Shown : Covered;
    if (next == m_status)
        return;
    m_status = next;
    emit statusChanged();
    if (next == Shown)
        emit shown();
    else
        emit covered();
}

void PageState::close() {
    if (m_status == Closed)
        return;
    m_status = Closed;
    for (const QPointer<ServiceTimer> &timer : std::as_const(m_timers)) {
        if (timer) {
            timer->stop();
            timer->blockSignals(true);
        }
    }
    // Every handler and connection made with the guard as context ends here.
    delete m_guard;
    m_guard = nullptr;
    emit statusChanged();
    emit closed();
}

