// The registry through which the application reaches the host's native plug-ins.
//
// The host registers each plug-in under its fixed name ("VlcBindingLibrary",
// "ScreenInfoLibrary", "WindowControlLibrary") before the application's entry runs; the
// application looks them up by name and casts to the plug-in's interface:
//
//     auto *vlc = PluginRegistry::instance().plugin<VlcBindingInterface>("VlcBindingLibrary");
//
// Everything here runs on the UI thread.
#pragma once

#include "SarvekPluginApi.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWindow;

class SARVEK_PLUGIN_API PluginRegistry {
public:
    // Sees every event of the host's top-level window before the host handles it; returns true
    // when it consumed the event, so the host does nothing further with it.
    using WindowEventDelegate = std::function<bool(QEvent *event)>;

    static PluginRegistry &instance();

    // The object published under `name`, or null.
    QObject *plugin(const QString &name) const;
    template <class Interface>
    Interface *plugin(const QString &name) const
    {
        return qobject_cast<Interface *>(plugin(name));
    }
    // Names in the order of registration.
    QStringList names() const;

    // Host side: offers an event of the top-level window to the plug-ins, in registration order,
    // until one consumes it.
    bool offerWindowEvent(QEvent *event);
    // Host side: forgets every delegate and deletes the published objects, last registered first.
    void clear();

private:
    friend class PluginRegistrar;
    PluginRegistry() = default;
    void publish(const QString &name, QObject *object);
    void addWindowEventDelegate(const QString &name, WindowEventDelegate delegate);

    struct Entry {
        QString name;
        QPointer<QObject> object;
    };
    std::vector<Entry> m_entries;
    std::vector<std::pair<QString, WindowEventDelegate>> m_delegates;
};

// What one plug-in gets from the host when it is registered: its name, the view the engine
// draws into, the engine, and the way to publish itself and to see window events first.
class SARVEK_PLUGIN_API PluginRegistrar {
public:
    PluginRegistrar(QString name, QQuickView *view, QQmlEngine *engine,
                    PluginRegistry &registry = PluginRegistry::instance());

    QString pluginName() const { return m_name; }
    QQuickView *view() const;
    QQmlEngine *engine() const;
    // The top-level window that holds the view (the view itself until it is embedded); plug-ins
    // ask at call time, since registration comes before the view is embedded.
    QWindow *topLevelWindow() const;

    // Makes `object` the plug-in's entry in the registry; the registry owns it from now on.
    void publish(QObject *object);
    void addWindowEventDelegate(PluginRegistry::WindowEventDelegate delegate);

private:
    QString m_name;
    QPointer<QQuickView> m_view;
    QPointer<QQmlEngine> m_engine;
    PluginRegistry &m_registry;
};
