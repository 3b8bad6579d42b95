/*
 * Keeps focus memory for the route stack. Each route name gets a FocusHandle owned by this object
 * and a flag saying whether focus was held. On a push or replace, the new route gets a fresh
 * handle and, one frame later, focus is requested on it. On a pop, the leaving route's entry is
 * dropped, and the route below gets its focus back one frame later only if its flag is true.
 */
#include "components/FocusNavigatorObserver.h"

#include "platform/FocusHandle.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// A null handle, from take() on an unknown name, is skipped. deleteLater postpones the deletion
// until control returns to the event loop.
void release(FocusHandle *handle) {
    if (!handle)
        return;
    handle->dispose();
    handle->deleteLater();
}

}  // namespace

FocusNavigatorObserver::FocusNavigatorObserver(QObject *parent) : QObject(parent) {}

FocusNavigatorObserver::~FocusNavigatorObserver() {
    // Handles are only disposed here; each is a child of this object and is deleted with it.
    for (FocusHandle *handle : std::as_const(m_handles))
        handle->dispose();
}

void FocusNavigatorObserver::setWindow(QQuickWindow *window) { m_window = window; }

// Routes that have neither name share the single "unknown_route" entry.
QString FocusNavigatorObserver::routeName(const Route *route) {
    if (route && route->name)
        return *route->name;
    if (route && route->settingsName)
        return *route->settingsName;
    return QStringLiteral("unknown_route");
}

FocusHandle *FocusNavigatorObserver::handle(const QString &routeName) const { return m_handles.value(routeName); }

std::optional<bool> FocusNavigatorObserver::hadFocus(const QString &routeName) const {
    const auto it = m_flags.constFind(routeName);
    // An empty optional means no entry exists, which differs from a recorded false.
    if (it == m_flags.cend())
        return std::nullopt;
    return *it;
}

QQuickWindow *FocusNavigatorObserver::frameWindow() const {
    if (m_window)
        return m_window;
    // Used only when no window was set: the first exposed Qt Quick top-level window.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isExposed())
            return quick;
    }
    return nullptr;
}

void FocusNavigatorObserver::saveFocusState(const QString &name) {
    QQuickWindow *window = frameWindow();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    // True only when some item other than the content item holds active focus.
    m_flags.insert(name, focused && focused != window->contentItem());
}

void FocusNavigatorObserver::forget(const QString &name) {
    release(m_handles.take(name));
    m_flags.remove(name);
}

void FocusNavigatorObserver::startEntry(const QString &name) {
    m_current = name;
    // An entry for a route of the same name is replaced with a fresh handle, and its flag starts
    // false until a focus request succeeds.
    release(m_handles.take(name));
    m_handles.insert(name, new FocusHandle(this));
    m_flags.insert(name, false);
}

void FocusNavigatorObserver::afterNextFrame(std::function<void()> run) {
    QQuickWindow *window = frameWindow();
    if (!window || !window->isExposed()) {
        // Nothing is drawn, so no frame will come: run once the current work is done.
        QTimer::singleShot(0, this, std::move(run));
        return;
    }
    connect(window, &QQuickWindow::frameSwapped, this, std::move(run), Qt::SingleShotConnection);
    // Asking for an update makes sure a frame comes even in a still scene.
    window->update();
}

void FocusNavigatorObserver::requestFocusOnCurrent() {
    if (!m_current)
        return;
    // m_current is read when the deferred call runs, not when it was scheduled, so the route on
    // top at that time gets the request.
    const QString name = *m_current;
    FocusHandle *handle = m_handles.value(name);
    if (handle && handle->isAttached()) {
        handle->requestFocus();
        m_flags.insert(name, true);
    }
}

void FocusNavigatorObserver::restore(const QString &name) {
    FocusHandle *handle = m_handles.value(name);
    // Focus is given back only to an attached handle whose route held focus when it was left.
    if (handle && handle->isAttached() && m_flags.value(name))
        handle->requestFocus();
}

void FocusNavigatorObserver::didPush(const Route *route, const Route *previousRoute) {
    startEntry(routeName(route));
    if (previousRoute)
        saveFocusState(routeName(previousRoute));
    afterNextFrame([this] { requestFocusOnCurrent(); });
}

void FocusNavigatorObserver::didPop(const Route *route, const Route *previousRoute) {
    const QString leaving = routeName(route);
    saveFocusState(leaving);
    forget(leaving);
    if (previousRoute) {
        const QString name = routeName(previousRoute);
        m_current = name;
        afterNextFrame([this, name] { restore(name); });
    }
}

void FocusNavigatorObserver::didRemove(const Route *route, const Route *previousRoute) {
    // A removal is handled exactly like a pop.
    didPop(route, previousRoute);
}

void FocusNavigatorObserver::didReplace(const Route *newRoute, const Route *oldRoute) {
    if (oldRoute) {
        const QString old = routeName(oldRoute);
        saveFocusState(old);
        forget(old);
    }
    startEntry(routeName(newRoute));
    afterNextFrame([this] { requestFocusOnCurrent(); });
}
