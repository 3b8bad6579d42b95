// The base of every screen's state class: where the screen stands in the navigator's stack
// (shown, covered, closed), its timers on the time service's clock, and the guard that drops
// replies arriving after the screen closed.
//
// A page leaves the stack before its item goes (an incoming page may fade in over it), so
// "the state object still exists" is not "the screen is open": a screen asks isOpen() or
// isOnTop(), and hands guard() as the context of every reply handler and connection that must
// not run once it closed.
//
//   Utils::Krequest(guard(), "tv/gethome", body, [this](const QVariant &reply) { ... });
//   ServiceTimer *poll = makeTimer();          // stops for good when the screen closes
//   singleShot(300, [this] { ... });           // dropped when the screen closes first
//
// A state made outside a navigator (in a test, or before its page is pushed) is Detached: open,
// but not on top.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Navigator;
class QQuickItem;
class ServiceTimer;

class PageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page's state is made by its route")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The page is the top entry of the stack: no page or dialog lies over it.
    Q_PROPERTY(bool onTop READ isOnTop NOTIFY statusChanged)
    // The page has not left the stack.
    Q_PROPERTY(bool open READ isOpen NOTIFY statusChanged)
public:
    enum Status {
        Detached,  // not (yet) on a navigator's stack
        Shown,     // the top entry
        Covered,   // on the stack under another page or a dialog
        Closed,    // left the stack; final
    };
    Q_ENUM(Status)

    explicit PageState(QObject *parent = nullptr);
    ~PageState() override;

    Status status() const { return m_status; }
    bool isOnTop() const { return m_status == Shown; }
    bool isOpen() const { return m_status != Closed; }

    // The navigator whose stack holds the page: the one it was opened on, else the
    // application's navigator.
    Navigator *navigator() const;
    // The page's item, once the navigator made it (the state's parent).
    QQuickItem *page() const;

    // Lives until the page closes: the context for reply handlers and connections. Null once
    // the page closed, so Utils::Krequest(guard(), ...) made then drops its handler too.
    QObject *guard() const { return m_guard; }

    // A timer on the time service's clock, owned by this state; it stops for good when the
    // page closes.
    ServiceTimer *makeTimer(bool singleShot = false);
    // Runs callback once after delayMs unless the page closed first.
    void singleShot(int delayMs, std::function<void()> callback);

    // Called by the navigator when it made this state for a page: from now on the status
    // follows the stack.
    void attach(Navigator *navigator);

signals:
    void statusChanged();
    // The page became the top entry (again).
    void shown();
    // A page or dialog was opened over it.
    void covered();
    // The page left the stack. Timers are stopped and the guard is gone by now.
    void closed();

private:
    void updateStatus();
    void close();

    QPointer<Navigator> m_navigator;
    QObject *m_guard;
    QList<QPointer<ServiceTimer>> m_timers;
    Status m_status = Detached;
    bool m_attached = false;
};
