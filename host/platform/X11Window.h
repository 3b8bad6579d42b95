// The few X11 requests the host window needs that Qt does not offer. Each does nothing when the
// application does not run on X11.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>

#include <functional>

class QWindow;

namespace x11 {

bool available();

// Whether the X server lets its clients render on a GPU directly (DRI3, DRI2 or NVIDIA's GLX).
// Xvfb, Xvnc and remote displays do not: OpenGL there is a software rasterizer.
bool offersDirectRendering();

// Tells the window manager which variant of its theme to draw the window's frame in.
void setThemeVariant(QWindow *window, bool dark);

// Whether a mouse button is held down anywhere on the display (a drag still going on).
bool pointerButtonDown();

// Reports when another client destroys one of the watched windows (XDestroyWindow), and keeps
// Qt from logging the errors that its own later requests on those dead windows cause.
class DestroyWatcher : public QAbstractNativeEventFilter {
public:
    // `destroyed` runs from the native event filter; it should only post or queue work.
    DestroyWatcher(QWindow *window, std::function<void()> destroyed);
    ~DestroyWatcher() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    quint32 m_window = 0;
    bool m_gone = false;
    QList<quint32> m_deadWindows;
    std::function<void()> m_destroyed;
};

}  // namespace x11
