// The Qt Multimedia engine against GStreamer's own player on the same clip in the same run:
// CPU time to play a 720p clip (60 s by default, SARVEK_BENCH_SECONDS to change) through
// PlatformVideoPlayer into its view (VideoView in an offscreen window), next to
// `gst-launch-1.0 playbin` with fake video and audio sinks that keep the clip's pace
// (goal: at most 1.5 x). Our player reads the clip over HTTPS from the local test server inside
// this process, so the server's and TLS's CPU time is on our side only; playbin reads the file.
#include "ApiServer.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "playback/engines/PlatformVideoPlayer.h"
#include "playback/engines/VideoView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QVideoSink>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS")
                            ? std::max(5, qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS"))
                            : 60;
    testenv::isolateXdg();
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (!testenv::haveFfmpeg() || gst.isEmpty()) {
        std::printf("bench_platformvideo: needs ffmpeg and gst-launch-1.0 (gstreamer1.0-tools)\n");
        return 77;
    }
    std::printf("making a %d s 720p clip...\n", seconds);
    std::fflush(stdout);
    const QString clip = testenv::patternClip(QSize(1280, 720), seconds);
    if (clip.isEmpty())
        return 1;
    auto server = testenv::startServer();
    if (!server)
        return 1;
    server->serveFile(QStringLiteral("/media/720p.mp4"), clip, "video/mp4");
    const QString url = QStringLiteral("https://%1/media/720p.mp4").arg(server->hostAndPort());

    // Ours: the player and its view in a window, until the end of the clip; then the player
    // alone into a bare sink (what the view's frame conversion under the software renderer adds).
    struct Run {
        double cpu = 0;
        int frames = 0;
        bool completed = false;
        qint64 wall = 0;
    };
    auto play = [&](bool withView) {
        Run run;
        QQuickWindow window;
        window.resize(1280, 720);
        VideoView *view = nullptr;
        QVideoSink bare;
        if (withView) {
            view = new VideoView(window.contentItem());
            view->setSize(QSizeF(1280, 720));
            window.show();
            QObject::connect(view, &VideoView::frameShown, view, [&] { ++run.frames; });
        } else {
            QObject::connect(&bare, &QVideoSink::videoFrameChanged, &bare, [&] { ++run.frames; });
        }
        const double before = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        PlatformVideoPlayer player(url, 1);
        if (view)
            view->setEngine(&player);
        else
            player.setVideoSink(&bare);
        QObject::connect(&player, &PlayerEngine::playbackChanged, &player, [&](PlayerEngine::Playback state) {
            if (state == PlayerEngine::Playback::Completed || state == PlayerEngine::Playback::Error)
                run.completed = state == PlayerEngine::Playback::Completed;
        });
        player.initialize();
        player.play();
        (void)QTest::qWaitFor([&] { return run.completed; }, (seconds + 30) * 1000);
        run.wall = clock.elapsed();
        if (view)
            view->setEngine(nullptr);
        player.release();
        run.cpu = cpuSeconds(RUSAGE_SELF) - before;
        return run;
    };
    const Run withView = play(true);
    const Run bareSink = play(false);
    const double ours = withView.cpu;
    const bool completed = withView.completed;

    // Reference: playbin on the same file, sinks that keep the pace.
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess launch;
    launch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launch.setStandardOutputFile(QProcess::nullDevice());
    launch.start(gst, {QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=file://") + clip,
                       QStringLiteral("video-sink=fakesink sync=true"), QStringLiteral("audio-sink=fakesink sync=true")});
    (void)QTest::qWaitFor([&] { return launch.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    if (launch.state() != QProcess::NotRunning) {
        launch.kill();
        launch.waitForFinished();
    }
    const double reference = cpuSeconds(RUSAGE_CHILDREN) - childBefore;

    std::printf("clip: 1280x720, %d s, %d frames\n", seconds, seconds * 25);
    std::printf("CPU, PlatformVideoPlayer + view (server included): %.2f s in %.1f s%s, %d frames shown\n", ours,
                withView.wall / 1000.0, completed ? "" : " (did not finish)", withView.frames);
    std::printf("CPU, PlatformVideoPlayer into a bare sink:         %.2f s, %d frames\n", bareSink.cpu, bareSink.frames);
    std::printf("CPU, gst-launch-1.0 playbin, fake sinks:         %.2f s\n", reference);
    std::printf("CPU ratio: %.2f with the view, %.2f without (goal <= 1.5)\n", ours / std::max(0.001, reference),
                bareSink.cpu / std::max(0.001, reference));
    return completed ? 0 : 1;
}
