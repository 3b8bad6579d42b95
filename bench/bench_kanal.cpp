// The television live page (SARVEK_FORM_FACTOR=tv) on live HLS streams that ffmpeg makes while it
// runs: a channel change, from the selection to the first frame the engine draws after it, next
// to a running mpv told through its IPC socket to open the other live stream, to its playback
// restart, in the same run (goal: under 1.5 x); and
// resident memory after 50 channel changes against after 5.
// Runs on a virtual X display (xvfb-run) when there is none.
#include "BenchCommon.h"
#include "BenchFrame.h"
#include "BenchPeers.h"

#include "DemoLive.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "pages/kanal/KanalState.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>


int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    qputenv("SARVEK_FORM_FACTOR", "tv");
    QGuiApplication app(argc, argv);
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::printf("bench_kanal: needs ffmpeg and mpv\n");
        return 77;
    }
    bench::BenchFrame frame;
    if (!frame.server)
        return 1;
    apiserver::live::LiveStreams live(frame.dir.filePath(QStringLiteral("live")));
    if (!live.start() || !live.waitReady(30000)) {
        std::printf("bench_kanal: the live streams did not start\n");
        return 1;
    }
    const QString origin = QStringLiteral("https://") + frame.server->hostAndPort();
    const QString url1 = origin + QStringLiteral("/live/live1/index.m3u8");
    const QString url2 = origin + QStringLiteral("/live/live2/index.m3u8");
    frame.server->script(QStringLiteral("tv/kanal"),
                         testenv::reply(QStringLiteral(R"({"code":200,"kanal":[{"title":"A","urls":"%1"},{"title":"B","urls":"%2"}]})")
                                            .arg(url1, url2).toUtf8()));

    QQuickWindow window;
    frame.showIn(window, QSize(1280, 720));
    frame.pushBlankHome();
    frame.nav.push(QStringLiteral("/kanal"));
    auto *state = qobject_cast<KanalState *>(frame.nav.stateAt(1));
    // The page's engine is the libmpv one, which counts the frames it hands over.
    auto *engine = state ? qobject_cast<IjkMediaPlayer *>(state->player()) : nullptr;
    if (!engine)
        return 1;
    int frames = 0;
    QObject::connect(engine, &IjkMediaPlayer::frameRendered, state, [&] { ++frames; });
    if (!QTest::qWaitFor([&] { return frames > 0; }, 20000)) {
        std::printf("bench_kanal: the first channel never drew a frame\n");
        return 1;
    }
    auto change = [&](int index) -> qint64 {
        QElapsedTimer clock;
        clock.start();
        state->selectChannel(index);
        frames = 0;
        if (!QTest::qWaitFor([&] { return frames > 0; }, 20000))
            return -1;
        return clock.elapsed();
    };
    std::vector<qint64> ours;
    qint64 rss5 = 0;
    for (int i = 1; i <= 50; ++i) {
        const qint64 ms = change(i % 2);
        if (ms < 0) {
            std::printf("bench_kanal: change %d drew no frame\n", i);
            return 1;
        }
        if (i <= 7)
            ours.push_back(ms);
        if (i == 5) {
            QTest::qWait(1000);
            rss5 = bench::residentKb();
        }
    }
    QTest::qWait(1000);
    const qint64 rss50 = bench::residentKb();
    frame.nav.closeAll();

    bench::RunningMpv peer(testenv::credentials().caCertPath);
    const qint64 mpvMedian = bench::peerSwitchMedian(peer, {url1, url2}, 7);
    peer.end();
    const qint64 oursMedian = bench::median(ours).value_or(-1);
    std::printf("channel change -> first frame (median of %zu): %lld ms\n", ours.size(), (long long)oursMedian);
    std::printf("a running mpv (IPC) switching to the other channel -> playback restart (median of 7): %lld ms\n",
                (long long)mpvMedian);
    if (mpvMedian > 0)
        std::printf("channel change ratio: %.2f (goal < 1.5)\n", double(oursMedian) / double(mpvMedian));
    std::printf("resident memory after 5 changes: %lld KiB, after 50: %lld KiB (%+.1f %%)\n", (long long)rss5,
                (long long)rss50, 100.0 * double(rss50 - rss5) / double(std::max<qint64>(1, rss5)));
    return 0;
}
