// Which engine a delayed step belongs to. Every new engine (an episode start) advances the
// generation; a step scheduled for one generation does nothing once another has begun, so a
// start seek or a quality step never lands on the next episode's engine. Steps run on the time
// service's clock and die with their context object (the screen), so nothing runs after it.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class EngineGeneration {
public:
    EngineGeneration();

    quint64 current() const { return *m_current; }
    // A new engine is about to be made; returns its generation.
    quint64 advance() { return ++*m_current; }
    bool isCurrent(quint64 generation) const { return generation == *m_current; }

    // Runs step after delayMs when the generation is still the one current now and context
    // still exists. Returns the generation the step is bound to.
    quint64 later(QObject *context, int delayMs, std::function<void()> step) const;
    // The same, bound to a given generation (a chain of steps of one engine).
    static void later(const EngineGeneration &generation, quint64 boundTo, QObject *context, int delayMs,
                      std::function<void()> step);

private:
    std::shared_ptr<quint64> m_current;
};
