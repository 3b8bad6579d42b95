// The short-drama player page in a window on the demo server's portrait clips, with real libVLC:
//  - next episode: Down on the page's keys to the new episode's first frame in the page's video
//    surface (median of the runs), next to a running cvlc told through its remote-control
//    interface to open the next episode's stream, to its "Received first picture", in the same
//    run (goal: at most 1.2 x);
//  - resident memory after 50 episode changes against after 5, each read a second after the
//    change (goal: within 10 %: released engines leave nothing behind), as the page leaves it
//    and after glibc returned its free heap pages once more.
// The window draws with the renderer the program would choose (printed). The clips come over HTTPS from the local test
// server inside this process.
#include "QuickItems.h"
#include "ApiServer.h"
#include "BenchCommon.h"
#include "BenchPeers.h"
#include "DemoShorts.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "pages/windows_short_player/WindowsShortPlayerState.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"
#include "playback/engines/VideoView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <malloc.h>
#include <vector>

int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    if (qEnvironmentVariableIsEmpty("SARVEK_VLC_AOUT"))
        qputenv("SARVEK_VLC_AOUT", "alsa:null");
    QGuiApplication app(argc, argv);
    bench::applyProgramRenderer();
    testenv::isolateXdg();
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("cvlc")).isEmpty()) {
        std::printf("bench_windowsshortplayer: needs ffmpeg and cvlc (vlc-bin)\n");
        return 77;
    }
    QTemporaryDir dir;
    PreferenceStore *store = PreferenceStore::open(dir.filePath(QStringLiteral("prefs.json")), &app);
    Utils::setPrefs(store);
    Controller controller;
    Utils::setCommoncontroller(&controller);

    const QString clips = QDir::tempPath() + QStringLiteral("/sarvek-bench-shorts");
    std::printf("making the portrait clips (first run only)...\n");
    std::fflush(stdout);
    if (const QString error = apiserver::shorts::ensureClips(clips); !error.isEmpty()) {
        std::printf("no clips: %s\n", qPrintable(error));
        return 1;
    }
    auto server = testenv::startServer();
    if (!server || !apiserver::shorts::serveClips(*server, clips))
        return 1;
    const QString origin = QStringLiteral("https://") + server->hostAndPort();
    QTemporaryDir trust;
    QFile::copy(testenv::credentials().caCertPath, trust.filePath(QStringLiteral("ca.pem")));
    QFile::setPermissions(trust.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(trust.filePath(QStringLiteral("ca.pem")), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);

    // A free drama of 60 episodes on the four clips.
    constexpr int kChanges = 50;
    QVariantList episodes;
    for (int i = 0; i <= kChanges + 1; ++i)
        episodes.append(QVariantMap{{QStringLiteral("id"), 900000 + i},
                                    {QStringLiteral("url"), origin + apiserver::shorts::clipPath(i % apiserver::shorts::kClipCount + 1)},
                                    {QStringLiteral("coin"), 0}});
    const QVariantMap detail{{QStringLiteral("id"), 1}, {QStringLiteral("title"), QStringLiteral("bench")},
                             {QStringLiteral("qisim"), episodes}};

    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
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

    nav.push(QStringLiteral("/windowsshortplayer"), QVariantMap{{QStringLiteral("detail"), detail}});
    auto *state = qobject_cast<WindowsShortPlayerState *>(nav.stateAt(0));
    auto *surface = qobject_cast<VideoView *>(testenv::findItem(nav.currentPage(), QStringLiteral("videoSurface")));
    if (!state || !surface) {
        std::printf("the page did not open\n");
        return 1;
    }
    bool framed = false;
    QObject::connect(surface, &VideoView::frameShown, surface, [&] { framed = true; });
    if (!QTest::qWaitFor([&] { return framed; }, 20000)) {
        std::printf("the first episode showed no frame\n");
        return 1;
    }

    std::vector<qint64> next;
    qint64 after5 = -1;
    qint64 trimmed5 = -1;
    int missed = 0;
    QElapsedTimer clock;
    for (int change = 1; change <= kChanges; ++change) {
        // Let the episode play a moment, as a viewer would before Down.
        QTest::qWait(300);
        framed = false;
        clock.start();
        state->handleKey(Qt::Key_Down, false);
        if (QTest::qWaitFor([&] { return framed; }, 20000))
            next.push_back(clock.elapsed());
        else
            ++missed;
        if (change == 5) {
            QTest::qWait(1000);
            after5 = bench::residentKb();
            malloc_trim(0);
            trimmed5 = bench::residentKb();
        }
        if (change % 10 == 0) {
            std::printf("  after %d changes: %lld KiB, %d engine(s) alive\n", change, bench::residentKb(),
                        int(state->findChildren<PlayerEngine *>().size()));
            std::fflush(stdout);
        }
    }
    QTest::qWait(1000);
    const qint64 after50 = bench::residentKb();
    // What the released engines still hold, apart from heap pages glibc keeps for reuse.
    malloc_trim(0);
    const qint64 trimmed50 = bench::residentKb();
    nav.closeAll();

    QStringList sources;
    for (int clip = 1; clip <= apiserver::shorts::kClipCount; ++clip)
        sources << origin + apiserver::shorts::clipPath(clip);
    bench::RunningCvlc peer(trust.path());
    const qint64 cvlcMedian = bench::peerSwitchMedian(peer, sources, 7);
    peer.end();
    const auto pageMedian = bench::median(next);
    std::printf("platform %s; clips %dx%d over HTTPS\n", qPrintable(QGuiApplication::platformName()),
                apiserver::shorts::kClipWidth, apiserver::shorts::kClipHeight);
    std::printf("next episode (Down -> first frame in the page): median %lld ms of %zu (%d without a frame); "
                "a running cvlc (rc interface) opening the next episode, to its first picture: median %lld ms of 7",
                pageMedian.value_or(-1), next.size(), missed, cvlcMedian);
    if (pageMedian && cvlcMedian > 0)
        std::printf(", ratio %.2f (goal <= 1.2)", double(*pageMedian) / double(cvlcMedian));
    std::printf("\nresident memory, as the page leaves it (it trims once changes settle): %lld KiB after 5 episode "
                "changes, %lld KiB after %d, ratio %.3f, %+.1f %% (goal within 10 %%)\n",
                after5, after50, kChanges, after5 > 0 ? double(after50) / double(after5) : 0.0,
                after5 > 0 ? 100.0 * double(after50 - after5) / double(after5) : 0.0);
    std::printf("after returning free heap pages (malloc_trim): %lld KiB after 5, %lld KiB after %d, %+.1f %%\n",
                trimmed5, trimmed50, kChanges,
                trimmed5 > 0 ? 100.0 * double(trimmed50 - trimmed5) / double(trimmed5) : 0.0);
    PluginRegistry::instance().clear();
    return 0;
}
