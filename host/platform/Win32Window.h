// The host's top-level window: created hidden at a position and size scaled to the DPI of the
// monitor, shown on request, one embedded view filling it and holding the keyboard focus, kept
// at 16:9 when the user drags its border, following the desktop's light or dark preference.
// Every event of the window goes through handleMessage, which a derived window may extend;
// the hooks onWindowCreated and onWindowDestroying bracket the window's life.
//
// On X11 the window is a QWindow; the view is a child QWindow (its own X window) inside it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class ColorSchemePreference;
class QEvent;
class QScreen;
class QWindow;
class TopLevelWindow;
namespace x11 {
class DestroyWatcher;
}

class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden; `origin` and `size` are designed for 96 DPI and scaled to the
    // monitor nearest to `origin`. The result is that of onWindowCreated.
    bool open(const QString &title, QPoint origin, QSize size);
    // Shows the window in the normal state, or full screen when asked so, and activates it.
    void reveal();
    // A television app owns the whole screen; a desktop one keeps its window.
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    bool isRevealed() const { return m_revealed; }
    // Runs onWindowDestroying and destroys the window if it still exists.
    void tearDown();
    // Makes `view` a child that fills the client area and takes the keyboard focus.
    void embedView(QWindow *view);
    void setCloseEndsLoop(bool closeEndsLoop) { m_closeEndsLoop = closeEndsLoop; }
    // The client area in the window's own logical coordinates.
    QRect clientRectangle() const;

    QWindow *window() const;

    // The DPI a monitor has in device pixels (96 at a scale of 1).
    static double monitorDpi(const QScreen *screen);

protected:
    // True when the event was handled and the window's default processing must not run.
    virtual bool handleMessage(QEvent *event);
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroying() {}

private:
    friend class TopLevelWindow;

    bool dispatch(QEvent *event);
    void windowDestroyed();
    void applyDarkModeSetting();
    bool applySizingRule(QEvent *event);
    void noteGeometryChange(QEvent *event);
    void settleSizing();
    void presentHidden();

    bool m_closeEndsLoop = false;
    bool m_fullScreen = false;
    bool m_revealed = false;
    TopLevelWindow *m_window = nullptr;
    QPointer<QWindow> m_view;
    std::unique_ptr<ColorSchemePreference> m_colorScheme;
    std::unique_ptr<x11::DestroyWatcher> m_destroyWatcher;

    // A drag is judged once the size has stopped changing and no button is held any more.
    QTimer m_sizingTimer;
    QRect m_settledGeometry;
    QRect m_pendingCorrection;
    // A change of state (maximised, full screen, restored) is no drag.
    Qt::WindowStates m_settledState;
};
