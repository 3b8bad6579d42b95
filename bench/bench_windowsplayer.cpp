// The long-form player page playing a 1080p clip (60 s by default, SARVEK_BENCH_SECONDS to change)
// in a window, next to `cvlc --vout dummy` on the same clip in the same run:
//  - CPU time of the whole page (engine, frames into the sink, drawing), and apart from it the
//    engine alone into a sink, against cvlc (goal: at most 1.5 x for the engine into the sink),
//    and the page against the engine alone (goal: at most 1.5 x; the page asks for frames at
//    the size it shows them and draws them 1:1);
//  - open -> first frame in the page's sink, against a running cvlc told through its
//    remote-control interface to open the clip, to its "Received first picture";
//  - frames: decoded frames handed to the page's sink against the clip's frame count (goal:
//    none lost before the sink), and frames the window drew against those handed (goal: under
//    1 % undrawn).
// The window draws with the renderer the program would choose (printed). Both players read the clip over
// HTTPS from the local test server inside this process. GStreamer's plug-in registry is warm, as
// on a user's machine (kept across runs), and whether the page started GStreamer is printed.
#include "QuickItems.h"
#include "BenchCommon.h"
#include "BenchPeers.h"
#include "ApiServer.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "pages/windows_player/WindowsPlayerState.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"
#include "playback/engines/VlcPlayer.h"
#include "playback/engines/VideoView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void registerBinding()
{
    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
}

struct PageRun {
    double cpu = 0;
    bench::Usage usage;
    qint64 firstFrameMs = -1;
    qint64 pageBuiltMs = -1;   // the page and its engine made (the push returned)
    qint64 againFirstFrameMs = -1;   // the page opened again in the same program
    int handed = 0;
    int drawn = 0;
    bool completed = false;
    bool gstreamerMapped = false;
    QSize frameSize;
};

bool gstreamerMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libgstreamer-1.0.so");
}

PageRun playPage(const QString &url, int seconds)
{
    PageRun run;
    registerBinding();
    QQmlEngine engine;
    Navigator nav(&engine);
    Navigator::setInstance(&nav);
    nav.setRoutes(Routes::routes());
    QQuickWindow window;
    auto *view = new NavigatorView(window.contentItem());
    view->setSize(QSizeF(1280, 720));
    view->setNavigator(&nav);
    window.resize(1280, 720);
    ScreenScaler::instance()->setWindowSize(1280, 720);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    const QVariantMap detail{{QStringLiteral("id"), 1},
                             {QStringLiteral("name"), QStringLiteral("1080p")},
                             {QStringLiteral("qisim"), QVariantList{QVariantMap{{QStringLiteral("id"), 1},
                                                                                {QStringLiteral("url"), url}}}}};
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const bench::Usage usageBefore = bench::Usage::of();
    clock.start();
    nav.push(QStringLiteral("/windowsplayer"), QVariantMap{{QStringLiteral("detail"), detail}});
    run.pageBuiltMs = clock.elapsed();
    auto *state = qobject_cast<WindowsPlayerState *>(nav.stateAt(0));
    auto *surface = qobject_cast<VideoView *>(testenv::findItem(nav.currentPage(), QStringLiteral("videoSurface")));
    if (!state || !surface)
        return run;
    // The render thread reads and clears what the UI thread sets.
    std::atomic<bool> fresh = false;
    std::atomic<int> drawn = 0;
    QObject::connect(surface, &VideoView::frameShown, surface, [&] {
        if (run.firstFrameMs < 0) {
            run.firstFrameMs = clock.elapsed();
            run.gstreamerMapped = gstreamerMapped();
        }
        ++run.handed;
        fresh = true;
    });
    // A frame counts as drawn when a frame of the window was rendered after it came.
    QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] {
        if (fresh.exchange(false))
            ++drawn;
    }, Qt::DirectConnection);
    QObject::connect(state, &WindowsPlayerState::playingChanged, state, [&] {
        if (state->engine() && state->engine()->playback() == PlayerEngine::Playback::Completed)
            run.completed = true;
    });
    // The end dialog opens when the clip is through.
    QObject::connect(state, &WindowsPlayerState::dialogOpened, state, [&] { run.completed = true; });
    (void)QTest::qWaitFor([&] { return run.completed; }, (seconds + 30) * 1000);
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.usage = bench::Usage::of() - usageBefore;
    run.drawn = drawn;
    run.frameSize = surface->frameSize();
    nav.closeAll();
    // Opened again in the same program, as after a first title: libVLC and its plug-ins are
    // loaded and the page's types known.
    QElapsedTimer again;
    again.start();
    nav.push(QStringLiteral("/windowsplayer"), QVariantMap{{QStringLiteral("detail"), detail}});
    if (auto *next = qobject_cast<VideoView *>(testenv::findItem(nav.currentPage(), QStringLiteral("videoSurface")))) {
        QObject::connect(next, &VideoView::frameShown, next, [&] {
            if (run.againFirstFrameMs < 0)
                run.againFirstFrameMs = again.elapsed();
        });
        (void)QTest::qWaitFor([&] { return run.againFirstFrameMs >= 0; }, 30000);
    }
    nav.closeAll();
    PluginRegistry::instance().clear();
    return run;
}

struct SinkRun {
    double cpu = 0;
    bench::Usage usage;
    int frames = 0;
};

SinkRun playIntoSink(const QString &url, int seconds)
{
    SinkRun run;
    registerBinding();
    QVideoSink sink;
    bool done = false;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const bench::Usage usageBefore = bench::Usage::of();
    {
        VlcPlayer player(1);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&] { ++run.frames; });
        QObject::connect(&player, &PlayerEngine::playbackChanged, &player, [&](PlayerEngine::Playback state) {
            done = state == PlayerEngine::Playback::Completed || state == PlayerEngine::Playback::Error;
        });
        player.setVideoSink(&sink);
        player.open(url);
        (void)QTest::qWaitFor([&] { return done; }, (seconds + 30) * 1000);
        player.release();
    }
    PluginRegistry::instance().clear();
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.usage = bench::Usage::of() - usageBefore;
    return run;
}

QStringList cvlcArguments(const QString &trustDir, const QString &url, bool verbose)
{
    QStringList args = bench::cvlcPrefix() + QStringList{QStringLiteral("--intf"), QStringLiteral("dummy")}
                       + bench::cvlcPlayOptions(trustDir) + QStringList{QStringLiteral("--play-and-exit")};
    if (verbose)
        args << QStringLiteral("-vv");
    args << url;
    return args;
}

// CPU of cvlc and of this process (the server) while cvlc plays the clip, and its first picture.
struct CvlcRun {
    double cpu = 0;
    double serverCpu = 0;
    qint64 firstPictureMs = -1;
};

CvlcRun playCvlc(const QString &trustDir, const QString &url, int seconds)
{
    CvlcRun run;
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double selfBefore = cpuSeconds(RUSAGE_SELF);
    bench::GroupProcess cvlc;
    cvlc.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray pending;
    QElapsedTimer clock;
    QObject::connect(&cvlc, &QProcess::readyRead, &cvlc, [&] {
        pending += cvlc.readAll();
        if (run.firstPictureMs < 0 && pending.contains("Received first picture"))
            run.firstPictureMs = clock.elapsed();
        if (pending.size() > 1 << 20)
            pending = pending.right(1 << 10);
    });
    clock.start();
    cvlc.start(bench::cvlcProgram(), cvlcArguments(trustDir, url, true));
    (void)QTest::qWaitFor([&] { return cvlc.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    cvlc.end();
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - childBefore;
    run.serverCpu = cpuSeconds(RUSAGE_SELF) - selfBefore;
    return run;
}

}  // namespace

int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    if (qEnvironmentVariableIsEmpty("SARVEK_VLC_AOUT"))
        qputenv("SARVEK_VLC_AOUT", "alsa:null");
    QGuiApplication app(argc, argv);
    bench::applyProgramRenderer();
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS")
                            ? std::max(5, qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS"))
                            : 60;
    bench::keepGstreamerRegistryWarm();
    testenv::isolateXdg();
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("cvlc")).isEmpty()) {
        std::printf("bench_windowsplayer: needs ffmpeg and cvlc (vlc-bin)\n");
        return 77;
    }
    QTemporaryDir dir;
    PreferenceStore *store = PreferenceStore::open(dir.filePath(QStringLiteral("prefs.json")), &app);
    Utils::setPrefs(store);
    Controller controller;
    Utils::setCommoncontroller(&controller);

    std::printf("making a %d s 1080p clip...\n", seconds);
    std::fflush(stdout);
    const QString clip = testenv::patternClip(QSize(1920, 1080), seconds);
    if (clip.isEmpty())
        return 1;
    auto server = testenv::startServer();
    if (!server)
        return 1;
    server->serveFile(QStringLiteral("/media/1080p.mp4"), clip, "video/mp4");
    const QString url = QStringLiteral("https://%1/media/1080p.mp4").arg(server->hostAndPort());
    QTemporaryDir trust;
    QFile::copy(testenv::credentials().caCertPath, trust.filePath(QStringLiteral("ca.pem")));
    QFile::setPermissions(trust.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(trust.filePath(QStringLiteral("ca.pem")), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);

    const PageRun page = playPage(url, seconds);
    const SinkRun sink = playIntoSink(url, seconds);
    const CvlcRun cvlc = playCvlc(trust.path(), url, seconds);
    // Opening against a player already running, as the page opens in a running program.
    bench::RunningCvlc peer(trust.path());
    const qint64 peerOpen = bench::peerSwitchMedian(peer, {url}, 3);
    peer.end();

    const int expected = seconds * 25;
    const double reference = std::max(0.001, cvlc.cpu + cvlc.serverCpu);
    std::printf("clip: 1920x1080, %d s, %d frames; platform %s, %s frames\n", seconds, expected,
                qPrintable(QGuiApplication::platformName()), VlcPlayer::softwareRendering() ? "RGB" : "planar");
    std::printf("CPU, engine into a sink (server included):  %.2f s, ratio to cvlc %.2f (goal <= 1.5), %d frames\n",
                sink.cpu, sink.cpu / reference, sink.frames);
    std::printf("CPU, the player page drawn in its window:   %.2f s, ratio to cvlc %.2f (drawing included)\n", page.cpu,
                page.cpu / reference);
    std::printf("CPU, the page against the engine alone:     ratio %.2f (goal <= 1.5); frames drawn at %dx%d\n",
                page.cpu / std::max(0.001, sink.cpu), page.frameSize.width(), page.frameSize.height());
    std::printf("CPU, cvlc --vout dummy + server:            %.2f s (cvlc %.2f, server %.2f)\n", reference, cvlc.cpu,
                cvlc.serverCpu);
    std::printf("system time and minor page faults: engine into a sink %.2f s, %ld faults (%.1f a frame); page %.2f s, "
                "%ld faults (%.1f a frame)\n",
                sink.usage.system, sink.usage.minorFaults, double(sink.usage.minorFaults) / std::max(1, sink.frames),
                page.usage.system, page.usage.minorFaults, double(page.usage.minorFaults) / std::max(1, page.handed));
    std::printf("open -> first frame in the page's sink: %lld ms; a running cvlc (rc interface) opening the clip, to "
                "its first picture: median %lld ms of 3 (cvlc started from nothing: %lld ms)",
                page.firstFrameMs, peerOpen, cvlc.firstPictureMs);
    if (peerOpen > 0 && page.firstFrameMs > 0)
        std::printf(", ratio %.2f (goal <= 1.2)", double(page.firstFrameMs) / double(peerOpen));
    if (cvlc.firstPictureMs > 0 && page.firstFrameMs > 0)
        std::printf(", ratio to cvlc from nothing %.2f", double(page.firstFrameMs) / double(cvlc.firstPictureMs));
    std::printf("\n  of which building the page and its engine: %lld ms, then to the first frame: %lld ms", page.pageBuiltMs,
                page.firstFrameMs - page.pageBuiltMs);
    std::printf("\n  the page opened again in the same program: %lld ms", page.againFirstFrameMs);
    if (peerOpen > 0 && page.againFirstFrameMs > 0)
        std::printf(", ratio to the running cvlc %.2f", double(page.againFirstFrameMs) / double(peerOpen));
    std::printf("\nGStreamer (Qt Multimedia's backend) mapped at the page's first frame: %s; registry %s",
                page.gstreamerMapped ? "yes" : "no", qgetenv("GST_REGISTRY").constData());
    std::printf("\nframes: %d of %d handed to the page's sink (%.1f %% lost before it), %d drawn (%.1f %% undrawn)%s\n",
                page.handed, expected, 100.0 * std::max(0, expected - page.handed) / expected, page.drawn,
                page.handed ? 100.0 * std::max(0, page.handed - page.drawn) / page.handed : 0.0,
                page.completed ? "" : " (the page did not finish)");
    // The machine may be shared: the figures are read against how busy it was.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    return 0;
}
