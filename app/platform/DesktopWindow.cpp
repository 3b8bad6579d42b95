/*
 * Each call first asks control(), which looks the window-control plug-in up in the registry by
 * name and passes it on only once ensureInitialized() succeeds. Without it, shape() reports false,
 * while the full-screen pair switch or read the QWindow the caller passes, if any.
 */
#include "platform/DesktopWindow.h"

#include "PluginRegistry.h"
#include "WindowControlInterface.h"

#include <QWindow>

DesktopWindow::DesktopWindow() : DesktopWindow(PluginRegistry::instance()) {}

DesktopWindow::DesktopWindow(PluginRegistry &registry) : m_registry(registry) {}

WindowControlInterface *DesktopWindow::control() const
{
    auto *control = m_registry.plugin<WindowControlInterface>(QStringLiteral("WindowControlLibrary"));
    // The plug-in looks the window up again each time: the host may have embedded the view anew.
    return control && control->ensureInitialized() ? control : nullptr;
}

bool DesktopWindow::shape(double ratio, const QSize &minimum) const
{
    WindowControlInterface *window = control();
    if (!window)
        return false;
    window->setAspectRatio(ratio);
    window->setMinimumSize(minimum);
    return true;
}

void DesktopWindow::setFullScreen(bool on, QWindow *fallback) const
{
    if (WindowControlInterface *window = control()) {
        window->setFullScreen(on);
        return;
    }
    if (!fallback)
        return;
    if (on)
        fallback->showFullScreen();
    else
        fallback->showNormal();
}

bool DesktopWindow::isFullScreen(const QWindow *fallback) const
{
    if (WindowControlInterface *window = control())
        return window->isFullScreen();
    // A null fallback reads as windowed. The full-screen flag is tested on its own, so the window
    // still counts as full screen when other window states are set too.
    return fallback && (fallback->windowStates() & Qt::WindowFullScreen);
}
