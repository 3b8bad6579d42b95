/*
 * Implements the renderer choice. decideRenderer is a pure function of the setting, the
 * Qt-variable flag and a facts callback, which it calls only after the forced and Qt cases are
 * ruled out. probeGraphics gathers those facts from the platform name, the environment and the
 * device nodes. applyRendererChoice feeds the real environment through both and sets Qt Quick's
 * graphics API to match.
 */
#include "RendererChoice.h"

#include "X11Window.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace host {

namespace {

// Trimmed and lower-cased first, so " Yes " counts as set and "FALSE" does not; an empty value is
// never set.
bool truthy(const QByteArray &value)
{
    const QByteArray v = value.trimmed().toLower();
    return !v.isEmpty() && v != "0" && v != "false" && v != "no";
}

// Mesa told to rasterize on the CPU whatever the hardware.
bool mesaForcedSoftware()
{
    if (truthy(qgetenv("LIBGL_ALWAYS_SOFTWARE")))
        return true;
    // Matched in any case; any other name, or none, leaves the choice to the other facts.
    const QByteArray gallium = qgetenv("GALLIUM_DRIVER").trimmed().toLower();
    return gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr";
}

// A render node whose kernel driver drives real hardware, or NVIDIA's own driver.
bool gpuDevicePresent()
{
    if (QFileInfo::exists(QStringLiteral("/dev/nvidiactl")))
        return true;
    // QDir::System is needed because device nodes are neither regular files nor folders; without
    // /dev/dri the list is empty.
    const QStringList nodes = QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    for (const QString &node : nodes) {
        const QString driver =
            QFileInfo(QStringLiteral("/sys/class/drm/%1/device/driver").arg(node)).symLinkTarget();
        const QString name = QFileInfo(driver).fileName();
        // Virtual devices without a GPU behind them.
        if (name == QLatin1String("vgem") || name == QLatin1String("vkms"))
            continue;
        // The first node with any other driver settles the answer.
        return true;
    }
    return false;
}

}  // namespace

const char *rendererName(SceneRenderer renderer)
{
    switch (renderer) {
    case SceneRenderer::Software:
        return "software";
    case SceneRenderer::OpenGL:
        return "opengl";
    case SceneRenderer::QtDefault:
        break;
    }
    // Reached for QtDefault and for any value outside the enum.
    return "default";
}

RendererDecision decideRenderer(const QString &setting, bool qtBackendSet,
                                const std::function<GraphicsFacts()> &facts)
{
    // Trimmed and lower-cased, so " OpenGL " forces OpenGL; any other text falls through to the
    // automatic choice.
    const QString forced = setting.trimmed().toLower();
    if (forced == QLatin1String("software"))
        return {SceneRenderer::Software, QStringLiteral("SARVEK_RENDERER")};
    if (forced == QLatin1String("opengl"))
        return {SceneRenderer::OpenGL, QStringLiteral("SARVEK_RENDERER")};
    if (qtBackendSet)
        return {SceneRenderer::QtDefault, QStringLiteral("Qt's backend setting")};
    // The only place the probe runs; a null callback gives default facts, whose known is false, so
    // Qt keeps its default.
    const GraphicsFacts f = facts ? facts() : GraphicsFacts{};
    if (!f.known)
        return {SceneRenderer::QtDefault, QStringLiteral("unknown platform")};
    // Each check wins over those after it: Mesa forced to software gives software even when a GPU
    // device is present.
    if (f.mesaForcedSoftware)
        return {SceneRenderer::Software, QStringLiteral("Mesa is told to rasterize in software")};
    if (!f.directRendering)
        return {SceneRenderer::Software, QStringLiteral("the display offers no direct rendering")};
    if (!f.gpuDevice)
        return {SceneRenderer::Software, QStringLiteral("no GPU device")};
    return {SceneRenderer::OpenGL, QStringLiteral("GPU")};
}

GraphicsFacts probeGraphics()
{
    GraphicsFacts facts;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        facts.known = true;
        facts.directRendering = x11::offersDirectRendering();
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // A Wayland compositor hands clients GPU buffers whenever it has a GPU itself.
        facts.known = true;
        facts.directRendering = true;
    } else {
        // Any other platform returns at once with known false, skipping the Mesa and device
        // checks.
        return facts;
    }
    facts.mesaForcedSoftware = mesaForcedSoftware();
    facts.gpuDevice = gpuDevicePresent();
    return facts;
}

RendererDecision applyRendererChoice()
{
    // A non-empty value in either variable leaves the choice to Qt, but only after a
    // SARVEK_RENDERER value has had its chance to force one.
    const bool qtBackendSet =
        !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    const RendererDecision decision =
        decideRenderer(qEnvironmentVariable("SARVEK_RENDERER"), qtBackendSet, &probeGraphics);
    switch (decision.renderer) {
    case SceneRenderer::Software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    case SceneRenderer::OpenGL:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    // Nothing is set, so Qt picks its API from its own variables or defaults.
    case SceneRenderer::QtDefault:
        break;
    }
    return decision;
}

}  // namespace host
