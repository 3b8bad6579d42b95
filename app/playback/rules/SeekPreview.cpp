/*
 * Turns key steps, slider gestures and picture drags into seeks on the session, and into the
 * values the bars and strips show. Key steps add up in m_pendingSeconds, and each step restarts
 * the debounce timer; its timeout seeks to the clamped sum, and the overlay timer then hides the
 * target. A held slider makes sliderValue and shownPositionMs follow it until the settle timer,
 * started on release, clears m_sliderHeld. A drag seeks on every update, relative to the position
 * at dragStart. All three timers are single-shot and stop when the page closes.
 */
#include "playback/rules/SeekPreview.h"

#include "platform/PageState.h"
#include "platform/TimeService.h"
#include "playback/session/PlayerSession.h"

#include <cmath>

SeekPreview::SeekPreview(PageState *host, PlayerSession *session, Timings timings)
    : QObject(host),
      m_host(host),
      m_session(session),
      m_timings(timings),
      m_debounceTimer(new ServiceTimer(this)),
      m_overlayTimer(new ServiceTimer(this)),
      m_settleTimer(new ServiceTimer(this))
{
    for (ServiceTimer *timer : {m_debounceTimer, m_overlayTimer, m_settleTimer})
        timer->setSingleShot(true);
    // The target is taken from the position at landing time, and the pending sum is cleared only
    // once the seek is made.
    connect(m_debounceTimer, &ServiceTimer::timeout, this, [this] {
        const qint64 length = m_session->durationSeconds();
        if (!m_host->isOpen() || length <= 0)
            return;
        // Position 100 s and three steps of +30 give 190, clamped to a 150 s length: fraction 1.0
        // and a seek to 150000 ms.
        const qint64 target = std::clamp<qint64>(m_session->positionSeconds() + m_pendingSeconds, 0, length);
        m_pendingSeconds = 0;
        setOverlay(true, double(target) / double(length));
        m_session->seek(target * 1000);
        m_overlayTimer->start(m_timings.overlayMs);
    });
    connect(m_overlayTimer, &ServiceTimer::timeout, this, [this] { setOverlay(false, -1.0); });
    connect(m_settleTimer, &ServiceTimer::timeout, this, [this] {
        m_sliderHeld = false;
        emit valueChanged();
    });
    // Nothing lands once the screen has closed.
    connect(m_host, &PageState::closed, this, [this] {
        for (ServiceTimer *timer : {m_debounceTimer, m_overlayTimer, m_settleTimer})
            timer->stop();
    });
}

void SeekPreview::step(int seconds)
{
    const qint64 length = m_session->durationSeconds();
    if (length <= 0)
        return;
    m_pendingSeconds += seconds;
    const qint64 target = std::clamp<qint64>(m_session->positionSeconds() + m_pendingSeconds, 0, length);
    setOverlay(true, double(target) / double(length));
    // Stopping the hide timer keeps a previous landing from clearing this new target. Restarting
    // the debounce timer makes steps less than debounceMs apart land as one seek.
    m_overlayTimer->stop();
    m_debounceTimer->stop();
    m_debounceTimer->start(m_timings.debounceMs);
}

void SeekPreview::setOverlay(bool on, qreal fraction)
{
    m_overlayShown = on;
    m_previewFraction = fraction;
    emit overlayChanged();
    emit valueChanged();
}

void SeekPreview::sliderPressed(qreal value)
{
    m_sliderHeld = true;
    m_sliderValue = value;
    emit valueChanged();
}

void SeekPreview::sliderMoved(qreal value)
{
    // A move that comes without a press is ignored.
    if (!m_sliderHeld)
        return;
    m_sliderValue = value;
    emit valueChanged();
}

void SeekPreview::sliderReleased(qreal value)
{
    const qint64 length = m_session->durationSeconds();
    m_sliderValue = value;
    // With an unknown length the release only records the value. Value 0.25 of 200 s seeks to
    // 50000 ms.
    if (length >= 1)
        m_session->seek(std::llround(std::clamp(value, 0.0, 1.0) * double(length)) * 1000);
    // The released value keeps showing for settleMs, so the bar does not jump back while the
    // engine reaches the new position.
    m_settleTimer->stop();
    m_settleTimer->start(m_timings.settleMs);
}

void SeekPreview::dragStart(qreal x)
{
    m_dragStartX = x;
    m_dragStartSecond = m_session->positionSeconds();
    m_dragging = true;
}

void SeekPreview::dragUpdate(qreal x)
{
    const qint64 length = m_session->durationSeconds();
    if (!m_dragging || length <= 0 || !m_session->engine())
        return;
    // Start second 60 and a 41 px move give llround(20.5) = 21 (halves round away from zero), so
    // the seek goes to 81 s, clamped to 0 .. length.
    m_session->seek(std::clamp<qint64>(m_dragStartSecond + std::llround((x - m_dragStartX) * 0.5), 0, length) * 1000);
}

qreal SeekPreview::positionShare() const
{
    const qint64 length = m_session->durationSeconds();
    return length >= 1 ? std::clamp(double(m_session->positionSeconds()) / double(length), 0.0, 1.0) : 0.0;
}

qreal SeekPreview::sliderValue() const
{
    if (m_sliderHeld)
        return std::clamp(m_sliderValue, 0.0, 1.0);
    return stripShare();
}

qint64 SeekPreview::shownPositionMs() const
{
    const qint64 length = m_session->durationSeconds();
    if (m_sliderHeld && length >= 1)
        return std::llround(std::clamp(m_sliderValue, 0.0, 1.0) * double(length)) * 1000;
    return m_session->positionMs();
}

qreal SeekPreview::stripShare() const
{
    // A key seek in the making shows where it goes.
    return m_previewFraction >= 0 ? std::clamp(m_previewFraction, 0.0, 1.0) : positionShare();
}

qint64 SeekPreview::stripPositionMs() const
{
    if (m_previewFraction >= 0)
        return std::llround(m_previewFraction * double(m_session->durationSeconds())) * 1000;
    return m_session->positionMs();
}
