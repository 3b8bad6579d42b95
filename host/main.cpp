// sarvek_tv: opens the main window, starts the application library from data/ beside the
// executable in it, and runs the event loop until the window is closed.
//
// Exit codes: 0 once the window was closed; 1 when the window, the engine, its view or the
// application could not start (nothing is shown then).

#include "EngineEmbedding.h"
#include "HostRules.h"
#include "HostWindow.h"
#include "RendererChoice.h"

#include <QGuiApplication>
#include <QSslSocket>
#include <QThreadPool>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // Arguments arrive in the locale's encoding; read them before Qt takes its own out of argv.
    std::setlocale(LC_CTYPE, "");
    std::vector<std::string> entryArguments = host::entryArgumentsFromCommandLine(argc, argv);

    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("com.dorvexna"));
    QGuiApplication::setApplicationName(QStringLiteral("sarvek_tv"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.4+5"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sarvek_tv"));
    // Only the main window's closing ends the loop (setCloseEndsLoop).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Before the first Qt Quick window: the renderer cannot change once a window exists.
    const host::RendererDecision renderer = host::applyRendererChoice();
    std::fprintf(stderr, "sarvek_tv: renderer %s (%s)\n", host::rendererName(renderer.renderer),
                 qPrintable(renderer.reason));

    // The application's first request needs the TLS library before its first frame; loading it
    // meanwhile, beside the window and the engine, takes that off the way to the first frame.
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });

    EngineProject project = EngineProject::fromDataFolder(QStringLiteral("data"));
    project.entryArguments = std::move(entryArguments);

    auto window = std::make_unique<HostWindow>(project);
    if (!window->open(QStringLiteral("Sarvek TV"), QPoint(10, 10), QSize(1280, 720))) {
        window.reset();
        return 1;
    }
    window->setCloseEndsLoop(true);

    QGuiApplication::exec();

    window.reset();
    // The closed window was handed to deleteLater from inside the loop that just ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
