// The application's entry: everything the screens rely on is prepared before the first frame,
// then the frame opens with the splash screen. The two start-up requests are not awaited.
#include "AppEntry.h"

#include "Startup.h"
#include "platform/Navigator.h"

#include <QQmlEngine>
#include <QQuickView>

int appMain(const HostContext &host, const QStringList &arguments)
{
    Q_UNUSED(arguments)  // the application takes no arguments

    // The host made the toolkit (the application object, the engine and its view) already.
    Startup::Options options;
    options.plugins = host.plugins;
    // Children of the engine end before the plug-ins they use.
    options.owner = host.engine;
    options.firstFrameOf = host.view;
    Controller *controller = Startup::prepare(options);

    if (!Startup::startFrame(host.engine, host.view, controller))
        return 1;
    // The pages go with the view's root, while the window and its scene graph are still there
    // (their textures go back to the window's render context, which frees them when it goes)
    // and the engine their bindings run in too: the host ends the view first (its root before
    // its window) and the engine after it. The view's end covers a view without a root.
    if (Navigator *navigator = Startup::navigator()) {
        if (QObject *root = host.view->rootObject())
            QObject::connect(root, &QObject::destroyed, navigator, &Navigator::closeAll);
        QObject::connect(host.view, &QObject::destroyed, navigator, &Navigator::closeAll);
    }
    return 0;
}
