// Whether a television player's control panel (its bar) shows, and when it hides by itself:
// every activity pushes its deadline on and schedules a look once some time has passed; the
// look hides the panel when the player's own rule says the deadline is over (a paused picture
// keeps its panel). The player names its clock and its rule; the timer keeps the deadline and
// the looks, which die with the screen.
#pragma once

#include <QObject>

#include <functional>

class PageState;

class TvPanelTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    TvPanelTimer(PageState *host, Clock clock);

    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    qint64 deadline() const { return m_deadline; }
    // The deadline lies behind the clock (reached: or is now).
    bool isPast() const { return m_deadline < m_clock(); }
    bool isReached() const { return m_deadline <= m_clock(); }

    // The deadline becomes deadlineMs from now; lookMs from now the panel hides if hideNow.
    void hold(int deadlineMs, int lookMs, std::function<bool()> hideNow);

signals:
    void visibleChanged(bool visible);

private:
    PageState *m_host;
    Clock m_clock;
    bool m_visible = false;
    qint64 m_deadline = 0;
};
