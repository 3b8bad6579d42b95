// Where a seek in the making goes, for the bars and strips that show it: key steps that add up
// and land together once the keys rest (the strip shows the target meanwhile and a little after),
// a seek slider held and moved (its value, not the playing position, shows until it settles),
// and a horizontal drag over the picture that seeks as it goes. Seeks go to the session's engine.
#pragma once

#include <QObject>

class PageState;
class PlayerSession;
class ServiceTimer;

class SeekPreview : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int debounceMs = 300;   // key steps land this long after the last one
        int overlayMs = 2000;   // the strip stays this long after they landed
        int settleMs = 500;     // a released slider shows its value this long
    };

    SeekPreview(PageState *host, PlayerSession *session, Timings timings);

    // Key steps: seconds forward (or back, negative) from the playing position.
    void step(int seconds);
    bool overlayShown() const { return m_overlayShown; }
    // Where the key steps go, as a share of the length; -1 when none are pending or shown.
    qreal previewFraction() const { return m_previewFraction; }
    int pendingSeconds() const { return m_pendingSeconds; }

    void sliderPressed(qreal value);
    void sliderMoved(qreal value);
    void sliderReleased(qreal value);

    // A drag over the picture: each logical pixel is half a second.
    void dragStart(qreal x);
    void dragUpdate(qreal x);
    void dragEnd() { m_dragging = false; }

    // What the bar shows: the slider held, else the key target, else the position.
    qreal sliderValue() const;
    qint64 shownPositionMs() const;
    // What the strip shows: the key target, else the position.
    qreal stripShare() const;
    qint64 stripPositionMs() const;

signals:
    void overlayChanged();
    // The shown value changed (the slider or a key target).
    void valueChanged();

private:
    qreal positionShare() const;
    void setOverlay(bool on, qreal fraction);

    PageState *m_host;
    PlayerSession *m_session;
    Timings m_timings;
    int m_pendingSeconds = 0;
    qreal m_previewFraction = -1.0;
    bool m_overlayShown = false;
    bool m_sliderHeld = false;
    qreal m_sliderValue = 0;
    bool m_dragging = false;
    qreal m_dragStartX = 0;
    qint64 m_dragStartSecond = 0;
    ServiceTimer *m_debounceTimer;
    ServiceTimer *m_overlayTimer;
    ServiceTimer *m_settleTimer;
};
