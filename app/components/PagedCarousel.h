// The behaviour of PagedCarousel.qml, a strip of slides that advances by itself: the
// controller that screens keep to turn it (next, previous) and the per-view state with its
// automatic advance, which pauses while the user drags.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Turns every carousel attached to it. A controller may outlive its carousels.
class PagedCarouselController : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    Q_INVOKABLE void next() { emit stepRequested(1); }
    Q_INVOKABLE void previous() { emit stepRequested(-1); }

signals:
    void stepRequested(int step);
};

class PagedCarouselState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PagedCarouselController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    // Period of the automatic advance in ms; 0 or less: no automatic advance.
    Q_PROPERTY(int autoplayDelay READ autoplayDelay WRITE setAutoplayDelay NOTIFY autoplayChanged)
    // True while the user drags the strip; the automatic advance waits for the drag to end.
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY autoplayChanged)
    Q_PROPERTY(bool advancing READ advancing NOTIFY autoplayChanged)
public:
    explicit PagedCarouselState(QObject *parent = nullptr);

    PagedCarouselController *controller() const { return m_controller; }
    void setController(PagedCarouselController *controller);
    int count() const { return m_count; }
    void setCount(int count);
    int currentIndex() const { return m_index; }
    // The view reports the slide it settled on; out-of-range values wrap around.
    void setCurrentIndex(int index);
    int autoplayDelay() const { return m_delayMs; }
    void setAutoplayDelay(int ms);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    bool advancing() const { return m_timer.isActive(); }

    // The slide step from index, wrapping at both ends.
    static int stepped(int index, int step, int count);

    Q_INVOKABLE void next() { step(1); }
    Q_INVOKABLE void previous() { step(-1); }

signals:
    void controllerChanged();
    void countChanged();
    void currentIndexChanged();
    void autoplayChanged();
    // The view animates one slide on (1) or back (-1) and then reports the new index.
    void stepRequested(int step);

private:
    void step(int step);
    void updateTimer();

    QPointer<PagedCarouselController> m_controller;
    int m_count = 0;
    int m_index = 0;
    int m_delayMs = 0;
    bool m_paused = false;
    QTimer m_timer;
};

namespace Utils {
// The controller of the "sanat" rows' thumbnail strip, shared by all of them for the whole run.
PagedCarouselController *homesannatController();
}
