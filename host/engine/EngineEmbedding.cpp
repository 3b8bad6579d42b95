#include "EngineEmbedding.h"

#include "PluginRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickView>
#include <QSGRendererInterface>

#include <cstdio>

EngineProject EngineProject::fromDataFolder(const QString &folder)
{
    EngineProject project;
    project.assetsPath = folder + QStringLiteral("/assets");
    project.applicationLibraryPath = folder + QStringLiteral("/libapp.so");
    return project;
}

QString resolveAgainstExecutable(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // applicationDirPath() reads /proc/self/exe, so the working directory plays no part.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
}

std::unique_ptr<Engine> Engine::create(const EngineProject &project)
{
    std::unique_ptr<Engine> engine(new Engine);
    engine->m_project = project;

    const QString libraryPath = resolveAgainstExecutable(project.applicationLibraryPath);
    if (!QFileInfo(libraryPath).isFile()) {
        std::fprintf(stderr, "sarvek_tv: no application library at %s\n", qPrintable(libraryPath));
        return nullptr;
    }
    engine->m_library.setFileName(libraryPath);
    if (!engine->m_library.load()) {
        std::fprintf(stderr, "sarvek_tv: %s\n", qPrintable(engine->m_library.errorString()));
        return nullptr;
    }
    const QByteArray symbol = project.entryPointName.isEmpty()
        ? QByteArrayLiteral(SARVEK_APP_ENTRY_SYMBOL)
        : project.entryPointName.toUtf8();
    engine->m_entry = reinterpret_cast<SarvekAppEntry>(engine->m_library.resolve(symbol.constData()));
    if (!engine->m_entry) {
        std::fprintf(stderr, "sarvek_tv: %s has no entry %s\n", qPrintable(libraryPath),
                     symbol.constData());
        return nullptr;
    }

    engine->m_qml = std::make_unique<QQmlEngine>();
    const QString assets = resolveAgainstExecutable(project.assetsPath);
    if (QFileInfo(assets).isDir())
        engine->m_qml->addImportPath(assets);
    return engine;
}

Engine::~Engine()
{
    QObject::disconnect(m_nextFrame);
    // The application's objects live under the QML engine; they go before the plug-ins they use.
    m_qml.reset();
    PluginRegistry::instance().clear();
    m_registrars.clear();
    // The library stays loaded: code of it may still be referenced by Qt's type registries.
}

PluginRegistrar *Engine::registrarForPlugin(const QString &name)
{
    auto &registrar = m_registrars[name];
    if (!registrar)
        registrar = std::make_unique<PluginRegistrar>(name, m_view.data(), m_qml.get());
    return registrar.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    QObject::disconnect(m_nextFrame);
    if (!callback || !m_view)
        return;
    // frameSwapped comes from the render thread; the view as context brings it to the UI thread.
    m_nextFrame = QObject::connect(
        m_view.data(), &QQuickWindow::frameSwapped, m_view.data(),
        [this, callback = std::move(callback)] {
            QObject::disconnect(m_nextFrame);
            callback();
        },
        Qt::QueuedConnection);
}

bool Engine::runEntry()
{
    if (!m_entry || !m_view)
        return false;
    std::vector<const char *> argv;
    argv.reserve(m_project.entryArguments.size() + 1);
    for (const std::string &argument : m_project.entryArguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const SarvekHostContext context{SARVEK_HOST_ABI_VERSION, m_qml.get(), m_view.data(),
                                    &PluginRegistry::instance()};
    const int result =
        m_entry(&context, static_cast<int>(m_project.entryArguments.size()), argv.data());
    if (result != 0)
        std::fprintf(stderr, "sarvek_tv: the application did not start (%d)\n", result);
    return result == 0;
}

std::unique_ptr<ViewController> ViewController::create(QSize size, std::unique_ptr<Engine> engine)
{
    if (!engine || !engine->m_qml)
        return nullptr;
    std::unique_ptr<ViewController> controller(new ViewController);
    controller->m_view = std::make_unique<QQuickView>(engine->m_qml.get(), nullptr);
    controller->m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    controller->m_view->resize(size);
    engine->m_view = controller->m_view.get();
    controller->m_engine = std::move(engine);
    return controller;
}

ViewController::~ViewController()
{
    if (m_view) {
        // The scene goes first, while its window and scene graph are still there: the
        // application ends its pages with the root (their items and pictures with them).
        // (An empty source makes the view delete its root.)
        m_view->setSource(QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Pictures that nothing shows any more leave Qt's picture cache now, not at exit.
        m_view->releaseResources();
        // The software scene graph frees the textures of pictures gone since the last frame
        // only when it syncs a frame; ending the window does not (Qt 6.4), so one last,
        // empty frame lets them go.
        if (m_view->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            m_view->grabWindow();
    }
    m_view.reset();
    // What the view's items handed to deleteLater goes now, while its engine still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_engine.reset();
}

bool ViewController::handleTopLevelEvent(QEvent *event)
{
    return PluginRegistry::instance().offerWindowEvent(event);
}
