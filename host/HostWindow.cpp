/*
 * Connects the engine to the native window's lifetime. Once the window exists, it builds a view
 * controller sized to the client area, registers the plug-ins, embeds the view and runs the entry.
 * When the window goes, the controller ends before the base window tears down.
 */
#include "HostWindow.h"

#include "NativePlugins.h"

#include <QQuickView>

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project))
{
    // Decided once, at construction, from the environment.
    setFullScreen(televisionFormFactor());
}

// The application reads the same setting to choose its television screens.
bool HostWindow::televisionFormFactor()
{
    const QString setting = qEnvironmentVariable("SARVEK_FORM_FACTOR").trimmed().toLower();
    return setting == QLatin1String("tv") || setting == QLatin1String("television");
}

HostWindow::~HostWindow()
{
    m_controller.reset();
}

bool HostWindow::onWindowCreated()
{
    Win32Window::onWindowCreated();
    const QRect client = clientRectangle();
    // Any controller of an earlier window ends before the new one is made, so two engines never
    // coexist.
    m_controller.reset();
    m_controller = ViewController::create(client.size(), Engine::create(m_project));
    if (!m_controller || !m_controller->engine() || !m_controller->view())
        return false;
    Engine *engine = m_controller->engine();
    registerNativePlugins(engine);
    embedView(m_controller->view());
    // The window is revealed only after the view has presented its first frame.
    engine->setNextFrameCallback([this] { reveal(); });
    // The entry comes last, so that it finds the plug-ins registered and the view in place.
    return engine->runEntry();
}

void HostWindow::onWindowDestroying()
{
    if (m_controller) {
        // Moved out first, so m_controller is already null while the controller ends, and
        // handleMessage skips it meanwhile.
        std::unique_ptr<ViewController> controller = std::move(m_controller);
        controller.reset();
    }
    Win32Window::onWindowDestroying();
}

bool HostWindow::handleMessage(QEvent *event)
{
    // The plug-ins see each event before the base window does; a consumed event stops here.
    if (m_controller && m_controller->handleTopLevelEvent(event))
        return true;
    return Win32Window::handleMessage(event);
}
