/*
 * Holds the published objects by name in registration order, and the window-event delegates
 * plug-ins add, which the host offers events to. Objects sit in guarded pointers, so one deleted
 * elsewhere reads as null.
 */
#include "PluginRegistry.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QWindow>

#include <algorithm>

PluginRegistry &PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

QObject *PluginRegistry::plugin(const QString &name) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &entry) { return entry.name == name; });
    // The first entry with the name wins; publish keeps names unique.
    return it == m_entries.end() ? nullptr : it->object.data();
}

QStringList PluginRegistry::names() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result << entry.name;
    return result;
}

bool PluginRegistry::offerWindowEvent(QEvent *event)
{
    // A delegate may register or clear others while it runs; walk a copy.
    const auto delegates = m_delegates;
    for (const auto &[name, delegate] : delegates) {
        if (delegate(event))
            return true;
    }
    return false;
}

void PluginRegistry::clear()
{
    // Delegates go first so none runs against a deleted object; the entries are moved out, so the
    // registry is empty while destructors run.
    m_delegates.clear();
    auto entries = std::move(m_entries);
    m_entries.clear();
    // For A published before B, B is deleted first; an object already deleted reads as null, which
    // delete ignores.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        delete it->object.data();
}

void PluginRegistry::publish(const QString &name, QObject *object)
{
    for (Entry &entry : m_entries) {
        if (entry.name == name) {
            // A taken name is replaced in place, keeping its position and deleting the old object
            // unless it is the same one.
            if (entry.object != object)
                delete entry.object.data();
            entry.object = object;
            return;
        }
    }
    m_entries.push_back({name, object});
}

void PluginRegistry::addWindowEventDelegate(const QString &name, WindowEventDelegate delegate)
{
    // Empty functions are dropped, so offerWindowEvent never calls one.
    if (delegate)
        m_delegates.emplace_back(name, std::move(delegate));
}

PluginRegistrar::PluginRegistrar(QString name, QQuickView *view, QQmlEngine *engine,
                                 PluginRegistry &registry)
    : m_name(std::move(name)), m_view(view), m_engine(engine), m_registry(registry)
{
}

QQuickView *PluginRegistrar::view() const
{
    return m_view.data();
}

QQmlEngine *PluginRegistrar::engine() const
{
    return m_engine.data();
}

QWindow *PluginRegistrar::topLevelWindow() const
{
    QWindow *window = m_view.data();
    while (window && window->parent())
        window = window->parent();
    return window;
}

void PluginRegistrar::publish(QObject *object)
{
    m_registry.publish(m_name, object);
}

void PluginRegistrar::addWindowEventDelegate(PluginRegistry::WindowEventDelegate delegate)
{
    m_registry.addWindowEventDelegate(m_name, std::move(delegate));
}
