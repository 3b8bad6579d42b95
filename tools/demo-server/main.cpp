// sarvek-demo-server --dir <folder> --port <port> [--media <folder> | --no-media] [--live]
// Serves the sample catalogue over HTTPS on 127.0.0.1 until SIGINT or SIGTERM. At its first
// start it makes the demo media with ffmpeg (once, into <dir>/media) and only then listens, so
// whoever waits for the port finds the media ready.
#include "ApiServer.h"
#include "DemoCatalogue.h"
#include "DemoLive.h"
#include "DemoMedia.h"
#include "DemoShorts.h"
#include "DemoTvMedia.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Links the signal handler to the event loop: onSignal writes to end 1 and the QSocketNotifier
// below watches end 0. Both ends stay -1 until socketpair succeeds, which happens only after the
// server listens.
int signalPipe[2] = {-1, -1};

// Every handled signal, SIGINT or SIGTERM, leads to the same single byte, so the loop cannot tell
// which one arrived. The result of write is discarded.
void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char *argv[]) {
    // Posters are painted with fonts, which need a GUI application; no screen is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set first because QGuiApplication picks its platform plugin while
    // it is being constructed.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvek-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local HTTPS server with the Sarvek TV sample catalogue."));
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("Folder for the CA and server certificate."),
                                       QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                        QStringLiteral("port"), QStringLiteral("18443"));
    const QCommandLineOption mediaOption(QStringLiteral("media"),
                                         QStringLiteral("Folder of the generated media (default: <dir>/media)."),
                                         QStringLiteral("folder"));
    const QCommandLineOption noMediaOption(QStringLiteral("no-media"),
                                           QStringLiteral("Serve the catalogue without making or serving media."));
    parser.addOption(dirOption);
    parser.addOption(portOption);
    parser.addOption(mediaOption);
    parser.addOption(noMediaOption);
    const QCommandLineOption liveOption(QStringLiteral("live"),
                                        QStringLiteral("Run the live channels' streams also with --no-media."));
    parser.addOption(liveOption);
    const QCommandLineOption freeMinutesOption(QStringLiteral("free-minutes"),
                                               QStringLiteral("Free minutes of the paid titles that offer some (default 1)."),
                                               QStringLiteral("minutes"), QStringLiteral("1"));
    parser.addOption(freeMinutesOption);
    parser.process(app);

    if (!parser.isSet(dirOption)) {
        std::fprintf(stderr, "sarvek-demo-server: --dir <folder> is required\n");
        return 2;
    }
    bool portOk = false;
    // toUInt fails on text and on negative numbers. "70000" parses but is over 65535, so it also
    // exits with 2. Port 0 passes; the listening line prints server.port(), not this value.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "sarvek-demo-server: --port takes a number from 0 to 65535\n");
        return 2;
    }

    bool minutesOk = false;
    const int freeMinutes = parser.value(freeMinutesOption).toInt(&minutesOk);
    // 1440 is the number of minutes in a day. For example, "0", "abc" and "2000" all exit with the
    // usage code 2.
    if (!minutesOk || freeMinutes < 1 || freeMinutes > 1440) {
        std::fprintf(stderr, "sarvek-demo-server: --free-minutes takes a number from 1 to 1440\n");
        return 2;
    }
    // This is set before the catalogue is enabled on the server below.
    apiserver::DemoCatalogue::setFreeMinutes(freeMinutes);

    const QString dir = QDir(parser.value(dirOption)).absolutePath();
    const apiserver::Credentials credentials = apiserver::ensureCredentials(dir);
    // An empty CA path is how ensureCredentials reports failure. It exits with 1, apart from the
    // usage errors, which exit with 2.
    if (credentials.caCertPath.isEmpty()) {
        std::fprintf(stderr, "sarvek-demo-server: cannot create the certificates in %s\n",
                     qPrintable(QDir::toNativeSeparators(dir)));
        return 1;
    }

    apiserver::ApiServer server(credentials);
    server.enableDemoCatalogue();

    if (!parser.isSet(noMediaOption)) {
        // The shorts and television clips go into siblings of this folder. For example, /x/media
        // also gives /x/media-shorts and /x/media-tv.
        const QString mediaDir = parser.isSet(mediaOption) ? QDir(parser.value(mediaOption)).absolutePath()
                                                           : dir + QStringLiteral("/media");
        // isComplete only decides whether the notice is printed; ensureMedia is called either way.
        if (!apiserver::media::isComplete(mediaDir)) {
            std::printf("Making the demo media in %s (first start only, a minute or two)...\n",
                        qPrintable(QDir::toNativeSeparators(mediaDir)));
            std::fflush(stdout);
        }
        const apiserver::media::EnsureResult made = apiserver::media::ensureMedia(mediaDir);
        // Because of the short-circuit, serveMedia runs only when ensureMedia succeeded. If
        // ensureMedia succeeded but serveMedia then fails, made.error is empty, so the message
        // reads "the set is incomplete".
        if (made.ok && apiserver::media::serveMedia(server, mediaDir)) {
            if (made.made)
                std::printf("Demo media made in %.1f s\n", double(made.elapsedMs) / 1000.0);
        } else {
            // The catalogue still works; only playback has nothing to play.
            std::fprintf(stderr, "sarvek-demo-server: no demo media: %s\n",
                         qPrintable(made.error.isEmpty() ? QStringLiteral("the set is incomplete") : made.error));
        }
        // Flushing lets a process reading stdout through a pipe see this progress before the port
        // opens.
        std::fflush(stdout);
        // The short dramas' portrait clips beside the other media.
        const QString shortsDir = mediaDir + QStringLiteral("-shorts");
        // serveClips is tried only when ensureClips returned no error.
        if (const QString error = apiserver::shorts::ensureClips(shortsDir);
            !error.isEmpty() || !apiserver::shorts::serveClips(server, shortsDir))
            std::fprintf(stderr, "sarvek-demo-server: no short-drama clips: %s\n", qPrintable(error));
        // The television titles' clips (4:3, portrait, long episodes) beside the standard set.
        QString tvError;
        bool tvMade = false;
        // As with the standard set, this check only decides whether the notice is printed;
        // ensureAndServe does the actual work.
        if (!apiserver::media::isClipSetComplete(mediaDir + QStringLiteral("-tv"), apiserver::tvmedia::clipSet())) {
            std::printf("Making the television demo clips (first start only)...\n");
            std::fflush(stdout);
        }
        if (!apiserver::tvmedia::ensureAndServe(server, mediaDir + QStringLiteral("-tv"), &tvError, &tvMade))
            std::fprintf(stderr, "sarvek-demo-server: no television clips: %s\n", qPrintable(tvError));
        else if (tvMade)
            std::printf("Television demo clips made\n");
        std::fflush(stdout);
    }
    // The live channels run while the server runs; their ffmpeg processes end with it.
    apiserver::live::LiveStreams liveStreams(dir + QStringLiteral("/live"));
    // The live channels start by default, are skipped with --no-media alone, and start again when
    // --live is added to --no-media.
    if ((!parser.isSet(noMediaOption) || parser.isSet(liveOption)) && !liveStreams.start())
        std::fprintf(stderr, "sarvek-demo-server: the live channels could not be started (ffmpeg)\n");
    // Listening comes only after every media step, so anyone waiting for the port finds the media
    // ready. On failure the process exits with 1.
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "sarvek-demo-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    // The pair is created only after the server listens. Until the handlers are installed below,
    // SIGINT and SIGTERM keep their default action, which ends the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("sarvek-demo-server: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // quit() makes app.exec() return, and the server is then stopped below.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by one of these signals are restarted instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("Demo API server listening on https://127.0.0.1:%u/api.php/ (CA certificate: %s)\n",
                unsigned(server.port()), qPrintable(credentials.caCertPath));
    std::fflush(stdout);

    const int code = app.exec();
    // The server is stopped only after the event loop has returned, and the loop's exit code
    // becomes the process's code.
    server.stop();
    return code;
}
