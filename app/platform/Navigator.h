// The page stack of the application: named routes with argument maps, pages without a name,
// dialogs over the page, and overlays above everything. It owns the pages it opens and the
// state objects made for them: when a route leaves the stack, its page and state are deleted
// (deferred), so every timer, request and player they own ends with them.
//
// A screen registers its page in the route table (Utils/Routes.cpp). A page is a QML component
// whose root is an Item; when it declares these properties they are set before it completes:
//   pageState       the state object made for it (a QObject made by the route's state factory)
//   routeArguments  the argument map of the route (empty for pages without a name and for a
//                   page the guard opened in place of another one)
//   dialog          for dialogs only: the DialogHandle that closes it
// The state factory receives the argument map once, when the state is made.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class DialogHandle;
class PageHandle;

// What route watchers see of a route.
struct Route {
    // The route table's name when the route was opened by name, otherwise none.
    std::optional<QString> name;
    // The name in the route's settings: the table name, or a name given to a page without one
    // (the first page is "/"); none for other pages and for dialogs.
    std::optional<QString> settingsName;
    QVariantMap arguments;
    bool isDialog = false;
};

// Asked with the route name before a guarded route opens; an answer names the route to open
// instead (without arguments).
class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    virtual std::optional<QString> redirect(const QString &route) = 0;
};

// Told about every change of the stack, after the change. The route pointers are valid during
// the call only. A plain RouteWatcher does nothing.
class RouteWatcher {
public:
    virtual ~RouteWatcher() = default;
    virtual void didPush(const Route * /*route*/, const Route * /*previousRoute*/) {}
    virtual void didPop(const Route * /*route*/, const Route * /*previousRoute*/) {}
    virtual void didRemove(const Route * /*route*/, const Route * /*previousRoute*/) {}
    virtual void didReplace(const Route * /*newRoute*/, const Route * /*oldRoute*/) {}
};

// Asked before a Back step from the Back key; true consumes it.
using BackInterceptor = std::function<bool()>;

// Makes the state object of a page from its argument map. The navigator owns the result.
using StateFactory = std::function<QObject *(const QVariantMap &arguments)>;

// How to build a page: its QML component and, optionally, the factory of its state object.
// An empty component means the page is not built yet.
struct PageSpec {
    QUrl component;
    StateFactory makeState;

    bool isBuilt() const { return component.isValid() && !component.isEmpty(); }
};

// A page whose state class has the constructor State(const QVariantMap &arguments).
template <class State = void>
PageSpec page(const QString &componentUrl) {
    PageSpec spec{QUrl(componentUrl), {}};
    if constexpr (!std::is_void_v<State>)
        spec.makeState = [](const QVariantMap &arguments) -> QObject * { return new State(arguments); };
    return spec;
}

// One entry of the route table.
struct RouteDefinition {
    QString name;
    // The page on every form factor, unless televisionPage is set.
    PageSpec page = {};
    // The page on television devices where it differs from the desktop one.
    std::optional<PageSpec> televisionPage = std::nullopt;
    std::shared_ptr<RouteGuard> guard = nullptr;

    // The page for the form factor of this moment.
    const PageSpec &currentPage() const;
    bool isBuilt() const { return currentPage().isBuilt(); }
};

struct PageOptions {
    // The name in the route settings of a page opened without a route name.
    std::optional<QString> settingsName;
    // Length of the fade-in; negative for the default.
    int transitionMs = -1;
};

class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString currentRouteName READ currentRouteName NOTIFY stackChanged)
    Q_PROPERTY(QQuickItem *currentPage READ currentPage NOTIFY stackChanged)
public:
    static constexpr int kDefaultTransitionMs = 300;
    static constexpr int kDialogTransitionMs = 150;

    explicit Navigator(QQmlEngine *engine = nullptr, QObject *parent = nullptr);
    ~Navigator() override;

    // The application's navigator: the one set last, else the oldest one alive.
    static Navigator *instance();
    static void setInstance(Navigator *navigator);
    // The navigator of a QML engine (the QML singleton "Navigator"): the newest one made for
    // it, else instance() when that has no other engine, else a new one owned by the engine.
    static Navigator *forEngine(QQmlEngine *engine);
    static Navigator *create(QQmlEngine *engine, QJSEngine *) { return forEngine(engine); }

    QQmlEngine *engine() const { return m_engine; }
    void setEngine(QQmlEngine *engine) { m_engine = engine; }

    // The route table.
    void setRoutes(const QList<RouteDefinition> &routes);
    QList<RouteDefinition> routeTable() const { return m_routes; }
    // Gives a route its page on every form factor; adds the route when the table lacks it.
    void definePage(const QString &name, const PageSpec &page);
    // The page the table builds for name on this form factor; empty when there is none.
    PageSpec pageFor(const QString &name) const;

    // Named routes. Each returns whether a page opened. Opening or replacing with the name of
    // the current route does nothing; a name without a built page opens nothing and logs a line.
    Q_INVOKABLE bool push(const QString &name, const QVariantMap &arguments = {});
    Q_INVOKABLE bool replace(const QString &name, const QVariantMap &arguments = {});
    Q_INVOKABLE bool clearAndPush(const QString &name, const QVariantMap &arguments = {});
    // push() for a caller that waits for the page to close: the handle of the page that
    // opened (the guard's page when the guard redirected), whose closed() fires when it
    // leaves the stack; null when nothing opened, so no after-step can run.
    Q_INVOKABLE PageHandle *pushRoute(const QString &name, const QVariantMap &arguments = {});

    // Pages without a route name: no table, no guard, no arguments.
    bool pushPage(const PageSpec &page, const PageOptions &options = {});
    bool replacePage(const PageSpec &page, const PageOptions &options = {});
    bool clearAndPushPage(const PageSpec &page, const PageOptions &options = {});
    Q_INVOKABLE bool pushPage(const QUrl &component) { return pushPage(PageSpec{component, {}}); }
    Q_INVOKABLE bool replacePage(const QUrl &component) { return replacePage(PageSpec{component, {}}); }
    Q_INVOKABLE bool clearAndPushPage(const QUrl &component) { return clearAndPushPage(PageSpec{component, {}}); }

    // Deletes every page, dialog and overlay now, those still fading out included; watchers
    // are not told. Pages must go while the QML engine they were made in still exists: the
    // application calls this when its view goes, before the engine.
    void closeAll();

    // Removes the top entry (page or dialog); nothing at the root.
    Q_INVOKABLE bool back();
    // The Back key: the interceptors are asked first, the last added first; the first that
    // answers true consumes the step. Otherwise back().
    Q_INVOKABLE bool systemBack();

    // A dialog over the current page, with a scrim. A modal dialog is not closed by a tap on the
    // scrim; any dialog on top is closed by a Back step. The properties are set on the dialog's
    // root and handed to its state factory. Null when the dialog could not be built.
    DialogHandle *showDialog(const PageSpec &dialog, bool modal, const QVariantMap &properties = {});
    Q_INVOKABLE DialogHandle *showDialog(const QUrl &component, bool modal, const QVariantMap &properties = {}) {
        return showDialog(PageSpec{component, {}}, modal, properties);
    }

    // Items above every page and dialog, filling the view, outside the Back order.
    Q_INVOKABLE QQuickItem *showOverlay(const QUrl &component, const QVariantMap &properties = {});
    Q_INVOKABLE void removeOverlay(QQuickItem *overlay);
    QList<QQuickItem *> overlays() const;

    // Returns an id for removeBackInterceptor. With an owner, it goes when the owner does.
    int addBackInterceptor(BackInterceptor interceptor, QObject *owner = nullptr);
    void removeBackInterceptor(int id);

    // Watchers are told in the order they were added. The navigator does not own them.
    void addWatcher(RouteWatcher *watcher);
    void removeWatcher(RouteWatcher *watcher);

    int depth() const { return int(m_stack.size()); }
    const Route *currentRoute() const;
    QString currentRouteName() const;
    QQuickItem *currentPage() const;
    // Entries from the bottom (0) to the top.
    const Route *routeAt(int index) const;
    QQuickItem *pageAt(int index) const;
    QObject *stateAt(int index) const;

    // What a view needs to lay the stack out.
    struct Layer {
        QQuickItem *item = nullptr;
        bool dialog = false;
        bool modal = false;
        int transitionMs = 0;
        DialogHandle *handle = nullptr;
    };
    QList<Layer> layers() const;

signals:
    void stackChanged();
    void overlaysChanged();

private:
    friend class DialogHandle;

    struct Entry {
        std::shared_ptr<Route> route;
        QPointer<QQuickItem> item;
        QPointer<QObject> state;
        QPointer<DialogHandle> dialog;
        QPointer<PageHandle> page;
        bool modal = false;
        int transitionMs = 0;
    };
    struct Interceptor {
        int id;
        BackInterceptor callback;
        QPointer<QObject> owner;
        bool hasOwner;
    };

    // Builds the entry for a named route: guard, platform choice, page. False when nothing opens.
    std::optional<Entry> makeNamedEntry(const QString &name, const QVariantMap &arguments);
    std::optional<Entry> makeEntry(const PageSpec &page, std::shared_ptr<Route> route,
                                   const QVariantMap &extraProperties, DialogHandle *dialog);
    bool isCurrentName(const QString &name) const;
    void open(Entry entry);
    void replaceTop(Entry entry);
    void clearAndOpen(Entry entry);
    void removeDialog(DialogHandle *dialog, const QVariant &result);
    // Takes a page that left the stack out of service; an incoming page may fade in over it
    // for keepMs. A dialog's handle reports its result.
    void dispose(Entry &entry, const QVariant &dialogResult, int keepMs);
    // closeAll(); signals only when notify is set (not from the destructor).
    void tearDown(bool notify);

    template <class Fn>
    void notifyWatchers(Fn fn);

    QPointer<QQmlEngine> m_engine;
    QList<RouteDefinition> m_routes;
    QList<Entry> m_stack;
    QList<QPointer<QQuickItem>> m_overlays;
    // Pages, dialogs and overlays that left and are not deleted yet.
    QList<QPointer<QQuickItem>> m_leaving;
    QList<Interceptor> m_interceptors;
    int m_nextInterceptorId = 1;
    QList<RouteWatcher *> m_watchers;
};

// The caller's hold on an open dialog. It is deleted soon after the dialog closes; keep it in
// a QPointer or only react to closed().
// QML's singleton "Navigator" is the engine's navigator (forEngine). Qt 6.4 builds a
// default-constructible QML_SINGLETON itself and never calls its create(), so the factory sits on
// this registration.
struct NavigatorForeign {
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static Navigator *create(QQmlEngine *engine, QJSEngine *js) { return Navigator::create(engine, js); }
};

class DialogHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are opened by Navigator.showDialog")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY closed)
public:
    bool isOpen() const { return m_open; }
    QQuickItem *item() const { return m_item; }
    // Closes the dialog (a Back step when it is on top) and reports result through closed().
    Q_INVOKABLE void close(const QVariant &result = QVariant());

signals:
    void closed(const QVariant &result);

private:
    friend class Navigator;
    explicit DialogHandle(Navigator *navigator);

    QPointer<Navigator> m_navigator;
    QPointer<QQuickItem> m_item;
    bool m_open = true;
};

// The caller's hold on a page it pushed by name (Navigator::pushRoute). closed() fires once,
// when the page leaves the stack by any way (Back, a replace, a clear); not when the whole
// navigator is torn down. It is deleted soon after; keep it in a QPointer or only react to
// closed().
class PageHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are opened by Navigator.pushRoute")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY closed)
    Q_PROPERTY(QString routeName READ routeName CONSTANT)
public:
    bool isOpen() const { return m_open; }
    // The route that opened: the name asked for, or the guard's route in its place.
    QString routeName() const { return m_routeName; }
    QQuickItem *item() const { return m_item; }
    // The page's state object, while the page lives.
    QObject *state() const { return m_state; }

signals:
    void closed();

private:
    friend class Navigator;
    PageHandle(Navigator *navigator, const QString &routeName);

    QString m_routeName;
    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_state;
    bool m_open = true;
};
