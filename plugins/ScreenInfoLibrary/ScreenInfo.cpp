/*
 * Answers screen queries about the host window, looking the window up through the stored callback
 * on every call. Each answer therefore follows the screen the window is on at that moment. The
 * primary screen is used whenever there is no window or no screen.
 */
#include "ScreenInfo.h"

#include "PluginRegistry.h"
#include "ScreenInfoLibrary.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickView>
#include <QScreen>
#include <QWindow>

ScreenInfo::ScreenInfo(std::function<QWindow *()> window, QObject *parent)
    : QObject(parent), m_window(std::move(window))
{
}

QScreen *ScreenInfo::screen() const
{
    QWindow *window = m_window ? m_window() : nullptr;
    QScreen *screen = window ? window->screen() : nullptr;
    // Without a primary screen either, the geometries are empty rectangles and the scale is 1.0.
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect ScreenInfo::screenGeometry() const
{
    QScreen *s = screen();
    return s ? s->geometry() : QRect();
}

QRect ScreenInfo::availableGeometry() const
{
    QScreen *s = screen();
    return s ? s->availableGeometry() : QRect();
}

double ScreenInfo::scaleFactor() const
{
    QScreen *s = screen();
    return s ? s->devicePixelRatio() : 1.0;
}

void ScreenInfoLibraryRegisterWithRegistrar(PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    // The QPointer becomes null once the view is deleted, so the callback then returns null.
    QPointer<QWindow> view = registrar->view();
    registrar->publish(new ScreenInfo([view]() -> QWindow * {
        QWindow *window = view.data();
        // The view is a child window; climbing to its top-level parent makes the queries follow
        // the host window.
        while (window && window->parent())
            window = window->parent();
        return window;
    }));
}
