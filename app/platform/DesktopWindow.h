// The host's desktop window as the application's screens see it: its shape and its full screen.
// Both are asked of the window-control plug-in, so a screen needs neither the plug-in registry
// nor the plug-in's interface.
#pragma once

#include <QSize>

class PluginRegistry;
class QWindow;
class WindowControlInterface;

class DesktopWindow {
public:
    // The plug-ins the host registered.
    DesktopWindow();
    explicit DesktopWindow(PluginRegistry &registry);

    // Keeps width / height at `ratio` while the user drags an edge and the window no smaller
    // than `minimum`. False when there is no window-control plug-in or it finds no window to
    // shape; nothing changes then.
    bool shape(double ratio, const QSize &minimum) const;

    // Switches the host window into or out of full screen. Without the plug-in or its window
    // (a bare view, as in the tests) `fallback` is switched instead, when there is one.
    void setFullScreen(bool on, QWindow *fallback = nullptr) const;
    // Whether the window that setFullScreen would switch is full screen now.
    bool isFullScreen(const QWindow *fallback = nullptr) const;

private:
    // The plug-in once it has found the host window; null otherwise.
    WindowControlInterface *control() const;

    PluginRegistry &m_registry;
};
