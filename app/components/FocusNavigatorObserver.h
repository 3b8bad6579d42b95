// Focus memory for the page stack: one focus handle per route name, and whether something held
// the focus when the route was last left. After each change it asks, one frame later, for the
// focus on the handle of the route now on top. A handle moves the focus only when a screen has
// attached it to one of its items; otherwise the focus stays where the screen put it.
#pragma once

#include "platform/Navigator.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class FocusHandle;
class QQuickWindow;

class FocusNavigatorObserver : public QObject, public RouteWatcher {
    Q_OBJECT
public:
    explicit FocusNavigatorObserver(QObject *parent = nullptr);
    ~FocusNavigatorObserver() override;

    // The window whose frames the deferred requests wait for; without one, the first shown
    // Qt Quick window.
    void setWindow(QQuickWindow *window);

    void didPush(const Route *route, const Route *previousRoute) override;
    void didPop(const Route *route, const Route *previousRoute) override;
    void didRemove(const Route *route, const Route *previousRoute) override;
    void didReplace(const Route *newRoute, const Route *oldRoute) override;

    // The table name, else the settings name, else "unknown_route".
    static QString routeName(const Route *route);

    // The handle of a route; a screen may attach it to the item that should get the focus.
    FocusHandle *handle(const QString &routeName) const;
    // Whether something held the focus when the route was last left; none without an entry.
    std::optional<bool> hadFocus(const QString &routeName) const;
    std::optional<QString> currentRoute() const { return m_current; }

private:
    void saveFocusState(const QString &name);
    void forget(const QString &name);
    void startEntry(const QString &name);
    void requestFocusOnCurrent();
    void restore(const QString &name);
    void afterNextFrame(std::function<void()> run);
    QQuickWindow *frameWindow() const;

    QHash<QString, FocusHandle *> m_handles;
    QHash<QString, bool> m_flags;
    std::optional<QString> m_current;
    QPointer<QQuickWindow> m_window;
};
