/*
 * Keeps the panel's visible flag and its hide deadline; each hold moves the deadline and schedules
 * one more look, and earlier looks still run and ask the player's rule again.
 */
#include "playback/session/TvPanelTimer.h"

#include "platform/PageState.h"

TvPanelTimer::TvPanelTimer(PageState *host, Clock clock) : QObject(host), m_host(host), m_clock(std::move(clock)) {}

void TvPanelTimer::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    emit visibleChanged(on);
}

void TvPanelTimer::hold(int deadlineMs, int lookMs, std::function<bool()> hideNow)
{
    m_deadline = m_clock() + deadlineMs;
    m_host->singleShot(lookMs, [this, hideNow = std::move(hideNow)] {
        if (hideNow())
            setVisible(false);
    });
}
