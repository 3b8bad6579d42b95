// The desktop live page's picture keeps moving: one live HLS channel shown for a while
// (SARVEK_BENCH_SECONDS, 60 by default) through the page on libVLC; prints the frames drawn, the
// longest time between two drawn frames and how many gaps were longer than a second.
// Runs on a virtual X display (xvfb-run) when there is none; meant to be run on a busy machine
// as well as an idle one.
#include "QuickItems.h"
#include "BenchCommon.h"
#include "BenchFrame.h"

#include "MediaClips.h"
#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "pages/windows_kanal/WindowsKanalState.h"
#include "playback/engines/VideoView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("SARVEK_VLC_AOUT"))
        qputenv("SARVEK_VLC_AOUT", "alsa:null");
    QGuiApplication app(argc, argv);
    if (!testenv::haveFfmpeg()) {
        std::printf("bench_livemotion: needs ffmpeg\n");
        return 77;
    }
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS") ? qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS") : 60;
    bench::BenchFrame frame;
    if (!frame.server)
        return 1;
    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
    QStringList urls;
    const auto live = frame.startLiveChannels("bench_livemotion", {QStringLiteral("live1")}, urls);
    if (!live)
        return 1;

    QQuickWindow window;
    frame.showIn(window, QSize(1280, 720));
    frame.pushBlankHome();
    frame.nav.push(QStringLiteral("/kanal"));
    auto *surface = qobject_cast<VideoView *>(testenv::findItem(frame.nav.currentPage(), QStringLiteral("videoSurface")));
    if (!surface)
        return 1;
    QElapsedTimer clock;
    clock.start();
    qint64 first = -1, last = -1, longest = 0;
    int frames = 0, longGaps = 0;
    QObject::connect(surface, &VideoView::frameShown, surface, [&] {
        const qint64 now = clock.elapsed();
        if (first < 0)
            first = now;
        else {
            longest = std::max(longest, now - last);
            if (now - last > 1000) {
                ++longGaps;
                std::printf("  gap of %lld ms ending at %.1f s\n", (long long)(now - last), double(now) / 1000);
            }
        }
        last = now;
        ++frames;
    });
    (void)QTest::qWaitFor([&] { return first >= 0 && clock.elapsed() - first > seconds * 1000; }, (seconds + 30) * 1000);
    if (last >= 0)
        longest = std::max(longest, clock.elapsed() - last);
    std::printf("first frame after %lld ms; %d frames drawn in %d s (source 25/s); longest gap %lld ms; gaps over 1 s: %d\n",
                (long long)first, frames, seconds, (long long)longest, longGaps);
    frame.nav.closeAll();
    PluginRegistry::instance().clear();
    return 0;
}
