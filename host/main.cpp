// sarvek_tv: opens the main window, starts the application library from data/ beside the
// executable in it, and runs the event loop until the window is closed.
//
// Exit codes: 0 once the window was closed, or SIGTERM or SIGINT asked the program to end
// (which closes the window the same way); 1 when the window, the engine, its view or the
// application could not start (nothing is shown then).

#include "EngineEmbedding.h"
#include "HostRules.h"
#include "HostWindow.h"
#include "RendererChoice.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A stop signal only writes a byte into this pipe; the event loop reads it and closes the
// window as the user would, so the application's own shutdown runs (pending preferences
// written, private folders removed) and the exit code is 0. Nothing but write() may run inside
// a signal handler.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Installs the handlers for SIGTERM and SIGINT; stop() then runs in the event loop once per
// burst of signals. False when the pipe cannot be made (the signals then end the program as
// the system does).
template<typename Stop>
bool catchStopSignals(QObject *owner, Stop stop)
{
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [stop] {
        char drained[16];
        while (::read(g_stopPipe[0], drained, sizeof drained) > 0) {
        }
        stop();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

}  // namespace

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

    EngineProject project = EngineProject::fromDataFolder(QStringLiteral("data"));
    project.entryArguments = std::move(entryArguments);

    std::unique_ptr<HostWindow> window;
    catchStopSignals(&application, [&window] {
        // As the window manager's close button does; without a window there is only the loop.
        if (QWindow *shown = window ? window->window() : nullptr)
            shown->close();
        else
            QCoreApplication::exit(0);
    });

    window = std::make_unique<HostWindow>(project);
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
