// The desktop live page on live HLS streams that ffmpeg makes while it runs:
//  - channel change: the selection to the new engine's first frame on the page's video surface,
//    next to a running cvlc told through its remote-control interface to open the other live
//    stream, to its "Received first picture", in the same run (goal: at most 1.2 x);
//  - resident memory after 50 channel changes against after 5 (goal: within 10 %: released
//    engines leave nothing behind).
// Runs on a virtual X display (xvfb-run) when there is none.
#include "QuickItems.h"
#include "BenchCommon.h"
#include "BenchFrame.h"
#include "BenchPeers.h"

#include "MediaClips.h"
#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "pages/windows_kanal/WindowsKanalState.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/VideoView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The heaps glibc's allocator has made so far (-1 when it cannot tell): a heap never goes away,
// and each one keeps memory resident at its top.
int heapCount()
{
#if defined(__GLIBC__)
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    const int count = QByteArray(text, qsizetype(size)).count("<heap nr=");
    std::free(text);
    return count;
#else
    return -1;
#endif
}

}  // namespace

int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("SARVEK_VLC_AOUT"))
        qputenv("SARVEK_VLC_AOUT", "alsa:null");
    QGuiApplication app(argc, argv);
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("cvlc")).isEmpty()) {
        std::printf("bench_windowskanal: needs ffmpeg and cvlc (vlc-bin)\n");
        return 77;
    }
    bench::BenchFrame frame;
    if (!frame.server)
        return 1;
    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
    QStringList urls;
    const auto live = frame.startLiveChannels("bench_windowskanal", {QStringLiteral("live1"), QStringLiteral("live2")}, urls);
    if (!live)
        return 1;

    QQuickWindow window;
    frame.showIn(window, QSize(1280, 720));
    frame.pushBlankHome();
    frame.nav.push(QStringLiteral("/kanal"));
    auto *state = qobject_cast<WindowsKanalState *>(frame.nav.stateAt(1));
    auto *surface = qobject_cast<VideoView *>(testenv::findItem(frame.nav.currentPage(), QStringLiteral("videoSurface")));
    if (!state || !surface)
        return 1;
    int shownEngine = 0;
    QObject::connect(surface, &VideoView::frameShown, surface, [&] { shownEngine = surface->engineId(); });
    if (!QTest::qWaitFor([&] { return shownEngine > 0; }, 20000)) {
        std::printf("bench_windowskanal: the first channel never showed a frame\n");
        return 1;
    }

    // One change: the selection to the new engine's first frame shown.
    auto change = [&](int index) -> qint64 {
        QElapsedTimer clock;
        clock.start();
        state->selectChannel(index);
        const int id = EngineFactory::lastEngineId();
        if (!QTest::qWaitFor([&] { return shownEngine == id; }, 20000))
            return -1;
        return clock.elapsed();
    };
    std::vector<qint64> ours;
    qint64 rss5 = 0;
    for (int i = 1; i <= 50; ++i) {
        const qint64 ms = change(i % 2);
        if (ms < 0) {
            std::printf("bench_windowskanal: change %d showed no frame\n", i);
            return 1;
        }
        if (i <= 7)
            ours.push_back(ms);
        if (qEnvironmentVariableIsSet("SARVEK_BENCH_TRACE") && i % 5 == 0)
            std::printf("  after %d changes: %lld KiB\n", i, (long long)bench::residentKb());
        if (i == 5) {
            QTest::qWait(3000);
            rss5 = bench::residentKb();
        }
    }
    QTest::qWait(3000);
    const qint64 rss50 = bench::residentKb();
    const int heaps50 = heapCount();
    frame.nav.closeAll();

    QTemporaryDir trust;
    QFile::copy(testenv::credentials().caCertPath, trust.filePath(QStringLiteral("ca.pem")));
    QFile::setPermissions(trust.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(trust.filePath(QStringLiteral("ca.pem")), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);
    bench::RunningCvlc peer(trust.path());
    const qint64 cvlcMedian = bench::peerSwitchMedian(peer, urls, 7);
    peer.end();
    const qint64 oursMedian = bench::median(ours).value_or(-1);
    std::printf("channel change -> first frame (median of %zu): %lld ms\n", ours.size(), (long long)oursMedian);
    std::printf("a running cvlc (rc interface) switching to the other channel -> first picture (median of 7): %lld ms\n",
                (long long)cvlcMedian);
    if (cvlcMedian > 0)
        std::printf("channel change ratio: %.2f (goal <= 1.2)\n", double(oursMedian) / double(cvlcMedian));
    std::printf("resident memory after 5 changes: %lld KiB, after 50: %lld KiB (%+.1f %%, goal within 10 %%)\n",
                (long long)rss5, (long long)rss50, 100.0 * double(rss50 - rss5) / double(std::max<qint64>(1, rss5)));
    std::printf("allocator heaps after 50 changes: %d\n", heaps50);
    PluginRegistry::instance().clear();
    return 0;
}
