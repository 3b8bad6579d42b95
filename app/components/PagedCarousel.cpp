/*
 * Keeps one carousel view's slide count, current slide and automatic-advance timer. Timer ticks
 * and an attached controller both go through step(), which only emits stepRequested; the view
 * animates and then writes the new slide back through setCurrentIndex. Each setter that changes
 * count, index, delay or pause recomputes the timer, so a move of any kind restarts the period.
 */
#include "components/PagedCarousel.h"

#include <QtQml>

PagedCarouselState::PagedCarouselState(QObject *parent) : QObject(parent)
{
    // Each tick goes through step(1), so with fewer than two slides a tick emits nothing.
    connect(&m_timer, &QTimer::timeout, this, [this] { step(1); });
}

void PagedCarouselState::setController(PagedCarouselController *controller)
{
    if (controller == m_controller)
        return;
    // Drops only this object's connections to the old controller; the QPointer is null if that
    // controller was already destroyed.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // A controller's next/previous reach step() as well, so they are also ignored for fewer than
    // two slides.
    if (controller)
        connect(controller, &PagedCarouselController::stepRequested, this, &PagedCarouselState::step);
    emit controllerChanged();
}

void PagedCarouselState::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
    // Shrinking past the current slide falls back to the first one: index 4 with a new count of 3
    // becomes 0.
    if (m_index >= m_count)
        setCurrentIndex(0);
    updateTimer();
}

void PagedCarouselState::setCurrentIndex(int index)
{
    // Wraps through stepped with a step of 0: count 5, index -1 becomes 4 and index 7 becomes 2.
    // With no slides the index stays 0.
    index = m_count > 0 ? stepped(index, 0, m_count) : 0;
    if (index == m_index)
        return;
    m_index = index;
    emit currentIndexChanged();
    // A move by hand or by the controller starts a fresh period.
    updateTimer();
}

void PagedCarouselState::setAutoplayDelay(int ms)
{
    if (ms == m_delayMs)
        return;
    m_delayMs = ms;
    updateTimer();
    emit autoplayChanged();
}

void PagedCarouselState::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    updateTimer();
    emit autoplayChanged();
}

int PagedCarouselState::stepped(int index, int step, int count)
{
    if (count <= 0)
        return 0;
    // Adding count after the first remainder turns a negative C++ remainder positive: index 0,
    // step -1, count 4 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3.
    return (((index + step) % count) + count) % count;
}

void PagedCarouselState::step(int step)
{
    if (m_count < 2)
        return;
    emit stepRequested(step);
}

void PagedCarouselState::updateTimer()
{
    const bool run = m_delayMs > 0 && !m_paused && m_count > 1;
    const bool was = m_timer.isActive();
    if (run) {
        // start() on a running timer restarts it, so every call that keeps the advance running
        // begins a full new period.
        m_timer.start(m_delayMs);
    } else {
        m_timer.stop();
    }
    if (was != run)
        emit autoplayChanged();
}

namespace Utils {
PagedCarouselController *homesannatController()
{
    // Made once on the first call and never deleted; CppOwnership stops the QML engine from
    // destroying it when a script reference to it is collected.
    static PagedCarouselController *controller = [] {
        auto *c = new PagedCarouselController();
        QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
        return c;
    }();
    return controller;
}
}  // namespace Utils
