/*
 * Keeps the host's top-level window at a chosen aspect ratio while the user resizes it, and sets
 * its minimum size and full-screen state. The window is looked up through the function given at
 * construction and cached in a guarded pointer, since the view is embedded only after
 * registration.
 */
#include "WindowControl.h"

#include "PluginRegistry.h"
#include "WindowControlLibrary.h"
#include "WindowSizingEvent.h"
#include "WindowSizingRule.h"

#include <QPointer>
#include <QQuickView>
#include <QScreen>
#include <QWindow>

WindowControl::WindowControl(std::function<QWindow *()> window, QObject *parent)
    : QObject(parent), m_findWindow(std::move(window))
{
}

QWindow *WindowControl::window() const
{
    // A destroyed window clears the guarded pointer, so the next call looks it up again.
    if (!m_window && m_findWindow)
        m_window = m_findWindow();
    return m_window.data();
}

bool WindowControl::ensureInitialized()
{
    // Drops the cached window so the lookup runs again, for instance once the view has a new
    // parent.
    m_window = nullptr;
    return window() != nullptr;
}

void WindowControl::setAspectRatio(double ratio)
{
    // Zero or negative ratios store 0, which makes windowEvent leave sizing alone.
    m_aspectRatio = ratio > 0 ? ratio : 0.0;
}

void WindowControl::setMinimumSize(const QSize &size)
{
    if (QWindow *w = window())
        w->setMinimumSize(size);
}

QSize WindowControl::minimumSize() const
{
    QWindow *w = window();
    return w ? w->minimumSize() : QSize();
}

void WindowControl::setFullScreen(bool fullScreen)
{
    QWindow *w = window();
    // Nothing happens without a window or when the state already matches.
    if (!w || fullScreen == isFullScreen())
        return;
    if (fullScreen)
        w->showFullScreen();
    else
        w->showNormal();
}

bool WindowControl::isFullScreen() const
{
    QWindow *w = window();
    return w && (w->windowStates() & Qt::WindowFullScreen);
}

bool WindowControl::windowEvent(QEvent *event)
{
    if (m_aspectRatio <= 0 || event->type() != WindowSizingEvent::eventType())
        return false;
    QWindow *w = window();
    if (!w)
        return false;
    auto *sizing = static_cast<WindowSizingEvent *>(event);
    std::optional<QRect> monitor;
    if (QScreen *screen = w->screen())
        monitor = screen->geometry();
    const bool maximised = w->windowStates() & Qt::WindowMaximized;
    const auto corrected =
        sizingToAspect(sizing->edge(), sizing->rect(), monitor, maximised, m_aspectRatio);
    // Without a correction the event is not consumed and goes on to later delegates and the host.
    if (!corrected)
        return false;
    sizing->setRect(*corrected);
    sizing->accept();
    return true;
}

void WindowControlLibraryRegisterWithRegistrar(PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    QPointer<QWindow> view = registrar->view();
    auto *control = new WindowControl([view]() -> QWindow * {
        QWindow *window = view.data();
        while (window && window->parent())
            window = window->parent();
        return window;
    });
    registrar->publish(control);
    // The registry may delete the control while the delegate lives on; the guard then makes the
    // delegate return false.
    QPointer<WindowControl> guard = control;
    registrar->addWindowEventDelegate(
        [guard](QEvent *event) { return guard && guard->windowEvent(event); });
}
