/*
 * Keeps the generation in a shared counter so that pending timers can hold only a weak reference.
 * A step runs only when the counter still exists and still equals the generation it was bound to.
 */
#include "playback/session/EngineGeneration.h"

#include "platform/TimeService.h"

#include <QPointer>

EngineGeneration::EngineGeneration() : m_current(std::make_shared<quint64>(0)) {}

quint64 EngineGeneration::later(QObject *context, int delayMs, std::function<void()> step) const
{
    const quint64 boundTo = current();
    later(*this, boundTo, context, delayMs, std::move(step));
    return boundTo;
}

void EngineGeneration::later(const EngineGeneration &generation, quint64 boundTo, QObject *context, int delayMs,
                             std::function<void()> step)
{
    if (!context || !step)
        return;
    // The timer is the context's child: closing the screen deletes it with everything pending.
    auto *timer = new ServiceTimer(context);
    timer->setSingleShot(true);
    std::weak_ptr<quint64> counter = generation.m_current;
    // The timer deletes itself once it fires. The step is dropped when the EngineGeneration is
    // gone (lock fails) or the generation has advanced.
    QObject::connect(timer, &ServiceTimer::timeout, timer, [timer, counter, boundTo, step = std::move(step)] {
        timer->deleteLater();
        const std::shared_ptr<quint64> current = counter.lock();
        if (current && *current == boundTo)
            step();
    });
    // A delay of 0 or below still waits 1 ms.
    timer->start(std::max(1, delayMs));
}
