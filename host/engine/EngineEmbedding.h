// The UI engine as the host embeds it: a QML engine plus the application library, and the
// view that draws the engine's scene. The host builds an EngineProject, creates the engine and
// its view controller, registers the plug-ins through the engine's registrars, and then runs
// the application's entry.
#pragma once

#include "SarvekHost.h"

#include <QLibrary>
#include <QMetaObject>
#include <QPointer>
#include <QQuickView>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PluginRegistrar;
class QEvent;
class QQmlEngine;

struct EngineProject {
    // Relative paths count from the executable's folder, never from the working directory.
    QString assetsPath;
    QString applicationLibraryPath;
    // Empty: the library's default entry, SARVEK_APP_ENTRY_SYMBOL.
    QString entryPointName;
    // UTF-8 texts for the entry.
    std::vector<std::string> entryArguments;

    // The layout beside the executable: <folder>/assets and <folder>/libapp.so.
    static EngineProject fromDataFolder(const QString &folder);
};

// `path` made absolute against the folder of the running executable.
QString resolveAgainstExecutable(const QString &path);

class Engine {
public:
    // Null when the application library cannot be loaded or has no entry.
    static std::unique_ptr<Engine> create(const EngineProject &project);
    ~Engine();

    QQmlEngine *qmlEngine() const { return m_qml.get(); }
    QQuickView *view() const { return m_view.data(); }

    // The registrar under which the plug-in `name` registers itself; one per name.
    PluginRegistrar *registrarForPlugin(const QString &name);
    // Runs `callback` once, on the UI thread, after the view presented its next frame.
    void setNextFrameCallback(std::function<void()> callback);
    // Calls the application's entry; false when it reports failure or there is no view yet.
    bool runEntry();

private:
    friend class ViewController;
    Engine() = default;

    EngineProject m_project;
    QLibrary m_library;
    SarvekAppEntry m_entry = nullptr;
    std::unique_ptr<QQmlEngine> m_qml;
    QPointer<QQuickView> m_view;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QMetaObject::Connection m_nextFrame;
};

class ViewController {
public:
    // Takes over `engine`; null when there is no engine or the view cannot be made.
    static std::unique_ptr<ViewController> create(QSize size, std::unique_ptr<Engine> engine);
    // Ends the view, then the engine with the application's objects, then the plug-ins.
    ~ViewController();

    Engine *engine() const { return m_engine.get(); }
    QQuickView *view() const { return m_view.get(); }

    // Offers an event of the host's top-level window to the plug-ins; true when one consumed it.
    bool handleTopLevelEvent(QEvent *event);

private:
    ViewController() = default;

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<QQuickView> m_view;
};
