/*
 * Keeps a stack of pages and dialogs, each an Entry built by makeEntry, which creates the QML item
 * from a PageSpec together with an optional state object. Named opens go through makeNamedEntry,
 * which looks up the route and applies its guard. Every open then reaches open, replaceTop or
 * clearAndOpen, which tell the RouteWatchers and emit stackChanged. Entries that leave go through
 * dispose and retire, and m_leaving holds each item until it is deleted after its transition. Back
 * presses pass through the interceptors, newest first, before back() pops the top, and tearDown
 * deletes everything at once.
 */
#include "platform/Navigator.h"

#include "platform/PageState.h"
#include "platform/PlatformInfo.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace {

// Each navigator adds itself here when constructed and removes itself when destroyed; instance()
// falls back to the first entry, and forEngine() searches the list by engine.
QList<Navigator *> &aliveNavigators() {
    static QList<Navigator *> list;
    return list;
}

// A QPointer, so a chosen navigator that has been deleted reads as null and instance() falls back
// to the list.
QPointer<Navigator> &chosenNavigator() {
    static QPointer<Navigator> chosen;
    return chosen;
}

// Looks at the item's meta-object, which includes properties declared in QML, so a page is only
// given the initial properties it actually declares.
bool declares(const QObject *object, const char *property) {
    return object->metaObject()->indexOfProperty(property) >= 0;
}

// Qt takes the window's focus off an item it removes only where the focus flags on the way
// there say the focus is inside; a tile can hold the active focus with its flag already off
// (a dialog's autofocus tile over a page that asked for the focus meanwhile), and the window
// then keeps the freed tile as its focus item and calls it at its next polish. The item about
// to go takes the focus itself first, so that its removal takes it off for certain.
void releaseFocus(QQuickItem *item) {
    // An item that is null or not in a window has no focus to release.
    QQuickWindow *w = item ? item->window() : nullptr;
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    // Only when the item itself or one of its descendants holds the active focus.
    if (focused && (focused == item || item->isAncestorOf(focused)))
        item->setFocus(true);
}

// A page that left the stack: it stops taking input at once and is deleted after keepMs, so
// an incoming page can fade in over it. Its state object is its child and goes with it. Until
// then it is in leaving, so that a teardown in the meantime takes it down with the rest.
void retire(QQuickItem *item, QObject *state, int keepMs, QList<QPointer<QQuickItem>> &leaving) {
    // The page item is already gone, and its state was parented to it, so a surviving state has to
    // be deleted on its own.
    if (!item) {
        if (state)
            state->deleteLater();
        return;
    }
    // Drops pointers to items that have already been deleted, so the list does not grow with every
    // retirement.
    leaving.removeIf([](const QPointer<QQuickItem> &i) { return i.isNull(); });
    leaving.append(item);
    // Disabled at once, so a page that is fading out takes no more clicks or keys.
    item->setEnabled(false);
    // Guarded by a QPointer because a teardown may delete the item before the timer fires.
    auto drop = [item = QPointer<QQuickItem>(item)] {
        if (!item)
            return;
        releaseFocus(item);
        item->setVisible(false);
        // Unparenting takes the item out of the scene now; deleteLater defers the delete to the
        // event loop.
        item->setParentItem(nullptr);
        item->deleteLater();
    };
    // The timer uses item as its context, so it is dropped if the item goes first. back(),
    // removeDialog() and removeOverlay() pass 0, so their items go at once.
    if (keepMs > 0)
        QTimer::singleShot(keepMs, item, drop);
    else
        drop();
}

}  // namespace

// The television variant is used only when it is set and the platform reports a television.
const PageSpec &RouteDefinition::currentPage() const {
    if (televisionPage && PlatformInfo::isTelevision())
        return *televisionPage;
    return page;
}

// The engine may be null here; forEngine() sets it later through setEngine.
Navigator::Navigator(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine) {
    aliveNavigators().append(this);
}

// Leaving the list first means instance() can no longer return a navigator that is being
// destroyed.
Navigator::~Navigator() {
    aliveNavigators().removeAll(this);
    if (m_engine) {
        tearDown(false);
        return;
    }
    // The engine is on its way out already (a navigator that is its child goes after its
    // internals): the pages' bindings can no longer be taken down safely, so what is still
    // open is left to the end of the process. closeAll() before the engine goes avoids this.
    for (Entry &entry : m_stack) {
        // Marked closed so that DialogHandle::close() does nothing, but no closed signal is
        // emitted.
        if (entry.dialog)
            entry.dialog->m_open = false;
        if (entry.page)
            entry.page->m_open = false;
    }
}

// Unlike the destructor, this emits stackChanged and overlaysChanged when something was removed.
void Navigator::closeAll() { tearDown(true); }

// The lists are swapped into locals first. Code run by the deletions then sees empty lists, and
// nothing it adds is deleted here.
void Navigator::tearDown(bool notify) {
    QList<Entry> stack;
    stack.swap(m_stack);
    QList<QPointer<QQuickItem>> overlays;
    overlays.swap(m_overlays);
    QList<QPointer<QQuickItem>> leaving;
    leaving.swap(m_leaving);
    // Nothing runs from these pages any more, so they can go at once, the top one first.
    for (Entry &entry : stack) {
        // Dialog handles are marked closed but stay; page handles are deleted later, and neither
        // emits closed.
        if (entry.dialog)
            entry.dialog->m_open = false;
        if (entry.page) {
            entry.page->m_open = false;
            entry.page->deleteLater();
        }
    }
    // Top first. Deleting an item also deletes the state parented to it, so a state is deleted
    // directly only when its item is already gone.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        releaseFocus(it->item);
        if (it->item)
            delete it->item.data();
        else
            delete it->state.data();
    }
    // Overlays and fading pages are deleted at once, without waiting for their transitions.
    for (const QPointer<QQuickItem> &overlay : std::as_const(overlays)) {
        releaseFocus(overlay);
        delete overlay.data();
    }
    for (const QPointer<QQuickItem> &item : std::as_const(leaving)) {
        releaseFocus(item);
        delete item.data();
    }
    // The destructor passes false.
    if (!notify)
        return;
    // Signals only for lists that held something, so a second closeAll() emits nothing.
    if (!stack.isEmpty())
        emit stackChanged();
    if (!overlays.isEmpty())
        emit overlaysChanged();
}

// A navigator chosen with setInstance wins; otherwise the earliest constructed one still alive.
Navigator *Navigator::instance() {
    if (chosenNavigator())
        return chosenNavigator();
    return aliveNavigators().isEmpty() ? nullptr : aliveNavigators().constFirst();
}

void Navigator::setInstance(Navigator *navigator) { chosenNavigator() = navigator; }

// ---- route table -------------------------------------------------------------------------

void Navigator::setRoutes(const QList<RouteDefinition> &routes) { m_routes = routes; }

// Redefining a name replaces its page and drops its television variant, but keeps the definition's
// other fields. A new name gets no television page and a null last field.
void Navigator::definePage(const QString &name, const PageSpec &page) {
    for (RouteDefinition &definition : m_routes) {
        if (definition.name == name) {
            definition.page = page;
            definition.televisionPage.reset();
            return;
        }
    }
    m_routes.append(RouteDefinition{name, page, std::nullopt, nullptr});
}

// An unknown name yields a default-constructed PageSpec.
PageSpec Navigator::pageFor(const QString &name) const {
    for (const RouteDefinition &definition : m_routes) {
        if (definition.name == name)
            return definition.currentPage();
    }
    return {};
}

// ---- opening -----------------------------------------------------------------------------

bool Navigator::isCurrentName(const QString &name) const {
    // Unnamed routes have no name, so they never match and can be pushed over themselves.
    const Route *current = currentRoute();
    return current && current->name == name;
}

// The guard is consulted only for the requested name. A redirect drops the arguments, and the
// redirect target's own guard is not consulted, so push("a", {id: 1}) redirected to "b" opens "b"
// with no arguments.
std::optional<Navigator::Entry> Navigator::makeNamedEntry(const QString &name, const QVariantMap &arguments) {
    auto find = [this](const QString &wanted) -> const RouteDefinition * {
        for (const RouteDefinition &definition : std::as_const(m_routes)) {
            if (definition.name == wanted)
                return &definition;
        }
        return nullptr;
    };
    const RouteDefinition *definition = find(name);
    QString target = name;
    QVariantMap targetArguments = arguments;
    if (definition && definition->guard) {
        if (const std::optional<QString> redirect = definition->guard->redirect(name)) {
            target = *redirect;
            targetArguments.clear();
            definition = find(target);
        }
    }
    if (!definition) {
        qWarning().noquote() << QStringLiteral("No route %1; nothing opened").arg(target);
        return std::nullopt;
    }
    const PageSpec &spec = definition->currentPage();
    if (!spec.isBuilt()) {
        qWarning().noquote() << QStringLiteral("Route %1 has no page yet; nothing opened").arg(target);
        return std::nullopt;
    }
    // Name and settings name are both the final target, so a handle or watcher sees the redirected
    // name. The last field is false here, while showDialog() passes true.
    auto route = std::make_shared<Route>(Route{target, target, targetArguments, false});
    return makeEntry(spec, std::move(route), {}, nullptr);
}

std::optional<Navigator::Entry> Navigator::makeEntry(const PageSpec &spec, std::shared_ptr<Route> route,
                                                     const QVariantMap &extraProperties, DialogHandle *dialog) {
    // The name used in log lines: the route name, or the component URL for unnamed pages.
    const QString label = route->name.value_or(spec.component.toString());
    if (!spec.isBuilt()) {
        qWarning().noquote() << QStringLiteral("Page %1 is not built yet; nothing opened").arg(label);
        return std::nullopt;
    }
    if (!m_engine) {
        qWarning().noquote() << QStringLiteral("Page %1 cannot open without a QML engine").arg(label);
        return std::nullopt;
    }
    // PreferSynchronous loads a local component at once; a component that is still loading is
    // reported as "not loaded" and refused.
    QQmlComponent component(m_engine, spec.component, QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        qWarning().noquote() << QStringLiteral("Page %1 cannot be loaded: %2")
                                    .arg(label, component.isError() ? component.errorString().trimmed()
                                                                    : QStringLiteral("not loaded"));
        return std::nullopt;
    }

    // A dialog's state reads the properties it was shown with; a page's state its arguments.
    QObject *state = spec.makeState ? spec.makeState(dialog ? extraProperties : route->arguments) : nullptr;
    // C++ ownership keeps the JavaScript garbage collector from deleting the state once QML holds
    // a reference to it.
    if (state)
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    if (auto *pageState = qobject_cast<PageState *>(state))
        pageState->attach(this);

    // pageState, routeArguments and dialog go in as initial properties, before any binding of
    // the page runs, so a page may declare them `required` with their exact types.
    QObject *object = component.beginCreate(m_engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (object && item) {
        QVariantMap initial = extraProperties;
        // A dialog shown with a pageState of its own (a page's dialog bound to that page's
        // state) keeps it.
        if (declares(item, "pageState") && (state || !initial.contains(QStringLiteral("pageState"))))
            initial.insert(QStringLiteral("pageState"), QVariant::fromValue(state));
        if (declares(item, "routeArguments"))
            initial.insert(QStringLiteral("routeArguments"), route->arguments);
        if (dialog && declares(item, "dialog"))
            initial.insert(QStringLiteral("dialog"), QVariant::fromValue(dialog));
        component.setInitialProperties(item, initial);
    }
    // Creation is completed even when the root is not an Item, so the object is finished before it
    // is deleted below.
    if (object)
        component.completeCreate();
    // On failure the state is deleted too, because it is not yet parented to anything.
    if (!item || component.isError()) {
        qWarning().noquote() << QStringLiteral("Page %1 cannot be created: %2")
                                    .arg(label, item ? component.errorString().trimmed()
                                                     : QStringLiteral("its root is not an Item"));
        delete object;
        delete state;
        return std::nullopt;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // A page still fading out when the navigator goes is deleted with it, not left behind.
    item->setParent(this);
    // With the item as its parent, the state is deleted together with its page.
    if (state)
        state->setParent(item);
    // One line for each screen or dialog made: its route only, never its arguments (they can
    // carry a user's data), which is what a support log or a walk by keys needs to follow.
    qInfo().noquote() << QStringLiteral("opened %1").arg(label);

    Entry entry;
    entry.route = std::move(route);
    entry.item = item;
    entry.state = state;
    // The default transition; pushPage and friends override it when their options give a
    // non-negative time, and showDialog uses the dialog time.
    entry.transitionMs = kDefaultTransitionMs;
    return entry;
}

template <class Fn>
void Navigator::notifyWatchers(Fn fn) {
    // Works on a copy, so a watcher that adds or removes watchers during a call does not upset the
    // loop. Watchers removed meanwhile are skipped, and ones added meanwhile wait for the next
    // event.
    const QList<RouteWatcher *> watchers = m_watchers;
    for (RouteWatcher *watcher : watchers) {
        if (m_watchers.contains(watcher))
            fn(watcher);
    }
}

void Navigator::open(Entry entry) {
    // The top route before the push; null when the stack was empty.
    const std::shared_ptr<Route> previous = m_stack.isEmpty() ? nullptr : m_stack.constLast().route;
    const std::shared_ptr<Route> route = entry.route;
    m_stack.append(std::move(entry));
    notifyWatchers([&](RouteWatcher *w) { w->didPush(route.get(), previous.get()); });
    emit stackChanged();
}

// With an empty stack this is a plain push.
void Navigator::replaceTop(Entry entry) {
    if (m_stack.isEmpty()) {
        open(std::move(entry));
        return;
    }
    Entry old = m_stack.takeLast();
    const std::shared_ptr<Route> route = entry.route;
    const int keepMs = entry.transitionMs;
    m_stack.append(std::move(entry));
    notifyWatchers([&](RouteWatcher *w) { w->didReplace(route.get(), old.route.get()); });
    // The old page is retired with the incoming page's transition time, so it stays underneath
    // while the new one fades in.
    dispose(old, QVariant(), keepMs);
    emit stackChanged();
}

// Watchers get one didPush relative to the old top, then one didRemove per old entry from the top
// down. Every old page then stays for the new entry's transition time.
void Navigator::clearAndOpen(Entry entry) {
    QList<Entry> old;
    old.swap(m_stack);
    const std::shared_ptr<Route> previous = old.isEmpty() ? nullptr : old.constLast().route;
    const std::shared_ptr<Route> route = entry.route;
    const int keepMs = entry.transitionMs;
    m_stack.append(std::move(entry));
    notifyWatchers([&](RouteWatcher *w) { w->didPush(route.get(), previous.get()); });
    // Removed from the top down; none of them has a route below it that stays.
    for (qsizetype i = old.size() - 1; i >= 0; --i) {
        const std::shared_ptr<Route> removed = old[i].route;
        notifyWatchers([&](RouteWatcher *w) { w->didRemove(removed.get(), nullptr); });
    }
    for (qsizetype i = old.size() - 1; i >= 0; --i)
        dispose(old[i], QVariant(), keepMs);
    emit stackChanged();
}

// The item is retired first, then the handles emit closed, a dialog's with its result. The handles
// are deleted later, so slots connected to closed can still use them.
void Navigator::dispose(Entry &entry, const QVariant &dialogResult, int keepMs) {
    retire(entry.item, entry.state, keepMs, m_leaving);
    if (DialogHandle *dialog = entry.dialog) {
        dialog->m_open = false;
        emit dialog->closed(dialogResult);
        dialog->deleteLater();
    }
    if (PageHandle *page = entry.page) {
        page->m_open = false;
        emit page->closed();
        page->deleteLater();
    }
}

// Returns false when the name is already on top, unknown, redirected to an unknown route, or has
// no built page.
bool Navigator::push(const QString &name, const QVariantMap &arguments) {
    if (isCurrentName(name))
        return false;
    std::optional<Entry> entry = makeNamedEntry(name, arguments);
    if (!entry)
        return false;
    open(std::move(*entry));
    return true;
}

// Same refusals as push(), but returns nullptr instead of false.
PageHandle *Navigator::pushRoute(const QString &name, const QVariantMap &arguments) {
    if (isCurrentName(name))
        return nullptr;
    std::optional<Entry> entry = makeNamedEntry(name, arguments);
    if (!entry)
        return nullptr;
    // The handle takes the route's name, which after a guard redirect is the redirect target
    // rather than the requested name.
    auto *handle = new PageHandle(this, entry->route->name.value_or(name));
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
    handle->m_item = entry->item;
    handle->m_state = entry->state;
    entry->page = handle;
    open(std::move(*entry));
    return handle;
}

bool Navigator::replace(const QString &name, const QVariantMap &arguments) {
    if (isCurrentName(name))
        return false;
    std::optional<Entry> entry = makeNamedEntry(name, arguments);
    if (!entry)
        return false;
    replaceTop(std::move(*entry));
    return true;
}

// No current-name check, so clearing to the page already on top builds it anew.
bool Navigator::clearAndPush(const QString &name, const QVariantMap &arguments) {
    std::optional<Entry> entry = makeNamedEntry(name, arguments);
    if (!entry)
        return false;
    clearAndOpen(std::move(*entry));
    return true;
}

namespace {
// No name and no arguments; currentRouteName() then falls back to the settings name.
std::shared_ptr<Route> unnamedRoute(const PageOptions &options) {
    return std::make_shared<Route>(Route{std::nullopt, options.settingsName, {}, false});
}
}  // namespace

bool Navigator::pushPage(const PageSpec &page, const PageOptions &options) {
    std::optional<Entry> entry = makeEntry(page, unnamedRoute(options), {}, nullptr);
    if (!entry)
        return false;
    // A negative transition time in the options keeps the default.
    if (options.transitionMs >= 0)
        entry->transitionMs = options.transitionMs;
    open(std::move(*entry));
    return true;
}

bool Navigator::replacePage(const PageSpec &page, const PageOptions &options) {
    std::optional<Entry> entry = makeEntry(page, unnamedRoute(options), {}, nullptr);
    if (!entry)
        return false;
    if (options.transitionMs >= 0)
        entry->transitionMs = options.transitionMs;
    replaceTop(std::move(*entry));
    return true;
}

bool Navigator::clearAndPushPage(const PageSpec &page, const PageOptions &options) {
    std::optional<Entry> entry = makeEntry(page, unnamedRoute(options), {}, nullptr);
    if (!entry)
        return false;
    if (options.transitionMs >= 0)
        entry->transitionMs = options.transitionMs;
    clearAndOpen(std::move(*entry));
    return true;
}

// ---- going back --------------------------------------------------------------------------

bool Navigator::back() {
    // The bottom page is never popped: with one entry or none this returns false.
    if (m_stack.size() <= 1)
        return false;
    Entry top = m_stack.takeLast();
    const std::shared_ptr<Route> previous = m_stack.constLast().route;
    notifyWatchers([&](RouteWatcher *w) { w->didPop(top.route.get(), previous.get()); });
    // Disposed with 0 ms, so the popped page is removed at once.
    dispose(top, QVariant(), 0);
    emit stackChanged();
    return true;
}

bool Navigator::systemBack() {
    // A copy, walked from the newest interceptor to the oldest. The first callback that returns
    // true consumes the press; if none does, back() pops the top.
    const QList<Interceptor> interceptors = m_interceptors;
    for (auto it = interceptors.crbegin(); it != interceptors.crend(); ++it) {
        // The owner is gone even though its removal has not run yet.
        if (it->hasOwner && !it->owner)
            continue;
        // Skips interceptors that an earlier callback removed.
        if (!std::any_of(m_interceptors.cbegin(), m_interceptors.cend(),
                         [id = it->id](const Interceptor &i) { return i.id == id; }))
            continue;
        if (it->callback())
            return true;
    }
    return back();
}

int Navigator::addBackInterceptor(BackInterceptor interceptor, QObject *owner) {
    // Ids only increase, so a removed id is never handed out again.
    const int id = m_nextInterceptorId++;
    m_interceptors.append(Interceptor{id, std::move(interceptor), owner, owner != nullptr});
    // The interceptor is removed automatically when its owner is destroyed.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, id] { removeBackInterceptor(id); });
    return id;
}

void Navigator::removeBackInterceptor(int id) {
    m_interceptors.removeIf([id](const Interceptor &i) { return i.id == id; });
}

// ---- dialogs and overlays ----------------------------------------------------------------

DialogHandle::DialogHandle(Navigator *navigator) : QObject(navigator), m_navigator(navigator) {}

PageHandle::PageHandle(Navigator *navigator, const QString &routeName) : QObject(navigator), m_routeName(routeName) {}

void DialogHandle::close(const QVariant &result) {
    // Does nothing once the dialog is closed or its navigator is gone.
    if (m_open && m_navigator)
        m_navigator->removeDialog(this, result);
}

DialogHandle *Navigator::showDialog(const PageSpec &dialog, bool modal, const QVariantMap &properties) {
    // The handle must exist before the entry, because makeEntry hands it to the dialog as its
    // dialog property; it is deleted again if creation fails.
    auto *handle = new DialogHandle(this);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
    auto route = std::make_shared<Route>(Route{std::nullopt, std::nullopt, {}, true});
    std::optional<Entry> entry = makeEntry(dialog, std::move(route), properties, handle);
    if (!entry) {
        delete handle;
        return nullptr;
    }
    handle->m_item = entry->item;
    entry->dialog = handle;
    entry->modal = modal;
    entry->transitionMs = kDialogTransitionMs;
    open(std::move(*entry));
    return handle;
}

void Navigator::removeDialog(DialogHandle *dialog, const QVariant &result) {
    qsizetype index = -1;
    // No break, so if the handle occurred twice the topmost entry would be the one taken.
    for (qsizetype i = 0; i < m_stack.size(); ++i) {
        if (m_stack[i].dialog == dialog)
            index = i;
    }
    if (index < 0)
        return;
    const bool onTop = index == m_stack.size() - 1;
    Entry entry = m_stack.takeAt(index);
    const std::shared_ptr<Route> below = index > 0 ? m_stack[index - 1].route : nullptr;
    // A dialog on top counts as popped; one lower down counts as removed, reported with the route
    // below it.
    if (onTop)
        notifyWatchers([&](RouteWatcher *w) { w->didPop(entry.route.get(), below.get()); });
    else
        notifyWatchers([&](RouteWatcher *w) { w->didRemove(entry.route.get(), below.get()); });
    dispose(entry, result, 0);
    emit stackChanged();
}

QQuickItem *Navigator::showOverlay(const QUrl &component, const QVariantMap &properties) {
    auto route = std::make_shared<Route>(Route{std::nullopt, std::nullopt, {}, false});
    // Overlays stay off the stack: no watchers are told, back() never removes them, and layers()
    // does not list them.
    std::optional<Entry> entry = makeEntry(PageSpec{component, {}}, std::move(route), properties, nullptr);
    if (!entry)
        return nullptr;
    m_overlays.append(entry->item);
    emit overlaysChanged();
    return entry->item;
}

void Navigator::removeOverlay(QQuickItem *overlay) {
    // removeAll returns the count removed, so an overlay this navigator does not hold is ignored.
    if (!overlay || !m_overlays.removeAll(overlay))
        return;
    retire(overlay, nullptr, 0, m_leaving);
    emit overlaysChanged();
}

QList<QQuickItem *> Navigator::overlays() const {
    // Skips overlays whose items have already been deleted.
    QList<QQuickItem *> items;
    for (const QPointer<QQuickItem> &overlay : m_overlays) {
        if (overlay)
            items.append(overlay);
    }
    return items;
}

// ---- watchers and queries ----------------------------------------------------------------

void Navigator::addWatcher(RouteWatcher *watcher) {
    // Null and duplicate watchers are ignored, so each watcher is called once per event.
    if (watcher && !m_watchers.contains(watcher))
        m_watchers.append(watcher);
}

void Navigator::removeWatcher(RouteWatcher *watcher) { m_watchers.removeAll(watcher); }

const Route *Navigator::currentRoute() const { return m_stack.isEmpty() ? nullptr : m_stack.constLast().route.get(); }

QString Navigator::currentRouteName() const {
    const Route *route = currentRoute();
    if (!route)
        return {};
    // Named routes give their name, unnamed ones their settings name, and an empty string
    // otherwise.
    return route->name.value_or(route->settingsName.value_or(QString()));
}

QQuickItem *Navigator::currentPage() const { return m_stack.isEmpty() ? nullptr : m_stack.constLast().item.data(); }

const Route *Navigator::routeAt(int index) const {
    // Index 0 is the bottom of the stack; out-of-range indexes give null.
    return index >= 0 && index < m_stack.size() ? m_stack[index].route.get() : nullptr;
}

QQuickItem *Navigator::pageAt(int index) const {
    return index >= 0 && index < m_stack.size() ? m_stack[index].item.data() : nullptr;
}

QObject *Navigator::stateAt(int index) const {
    return index >= 0 && index < m_stack.size() ? m_stack[index].state.data() : nullptr;
}

QList<Navigator::Layer> Navigator::layers() const {
    QList<Layer> result;
    result.reserve(m_stack.size());
    // Entries whose item has already been deleted are left out, so layer indexes can differ from
    // stack indexes.
    for (const Entry &entry : m_stack) {
        if (entry.item)
            result.append(Layer{entry.item, !entry.dialog.isNull(), entry.modal, entry.transitionMs, entry.dialog});
    }
    return result;
}

// ---- QML ---------------------------------------------------------------------------------

Navigator *Navigator::forEngine(QQmlEngine *engine) {
    // The last navigator in the list with this engine wins, because the loop does not break.
    Navigator *found = nullptr;
    for (Navigator *navigator : std::as_const(aliveNavigators())) {
        if (navigator->engine() == engine)
            found = navigator;
    }
    if (!found) {
        // Failing that, the chosen or first navigator is reused if it has no engine or has this
        // same one.
        found = instance();
        if (found && found->engine() && found->engine() != engine)
            found = nullptr;
    }
    // Otherwise a new navigator is made as the engine's child.
    if (!found)
        found = new Navigator(engine, engine);
    if (!found->engine())
        found->setEngine(engine);
    // C++ ownership, so QML's garbage collector never deletes the navigator it was handed.
    QQmlEngine::setObjectOwnership(found, QQmlEngine::CppOwnership);
    return found;
}

