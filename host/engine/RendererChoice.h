// Which scene graph renderer draws the window. Qt Quick's OpenGL path costs a software
// rasterizer (Mesa's llvmpipe where there is no GPU, or the display cannot reach one) about
// twice the start-up time and three times the memory of Qt Quick's own software renderer,
// while a real GPU draws the same scene for almost nothing. So the choice is made before the
// first window exists, from what the display and the machine offer, without making a GL
// context (making one to read GL_RENDERER costs about as much as the OpenGL path saves).
//
// SARVEK_RENDERER forces one: "software" or "opengl"; anything else, or nothing, chooses.
// QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user are left to Qt.
#pragma once

#include <QString>

#include <functional>

namespace host {

enum class SceneRenderer {
    Software,   // Qt Quick's software renderer (QPainter on the CPU)
    OpenGL,     // Qt Quick over OpenGL
    QtDefault,  // left to Qt (a platform this choice knows nothing about, or the user's Qt setting)
};

// What the display and the machine offer, as far as start-up can tell cheaply.
struct GraphicsFacts {
    bool known = false;            // false: a platform the probe does not understand
    bool directRendering = false;  // the display lets clients render on a GPU (DRI2, DRI3, NV-GLX; Wayland)
    bool gpuDevice = false;        // a GPU device node with a hardware driver
    bool mesaForcedSoftware = false;  // LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER=llvmpipe and the like
};

struct RendererDecision {
    SceneRenderer renderer = SceneRenderer::QtDefault;
    QString reason;
};

// The decision for a SARVEK_RENDERER value, whether the user set Qt's own backend variables,
// and the facts (asked for only when they matter).
RendererDecision decideRenderer(const QString &setting, bool qtBackendSet,
                                const std::function<GraphicsFacts()> &facts);

// The facts of this display and machine. Needs the QGuiApplication.
GraphicsFacts probeGraphics();

// Decides from the environment and this machine and tells Qt Quick; call after the
// QGuiApplication exists and before the first Qt Quick window is made.
RendererDecision applyRendererChoice();

const char *rendererName(SceneRenderer renderer);

}  // namespace host
