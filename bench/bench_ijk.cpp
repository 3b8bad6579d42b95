// The television engine against mpv itself on the same clip in the same run:
//  - CPU time to play a 60 s clip (SARVEK_BENCH_SECONDS to change; 1920x1080 by default,
//    SARVEK_BENCH_SIZE=1280x720 to change) through IjkMediaPlayer and draw it in IjkVideoView
//    in a Qt Quick window, next to `mpv --vo=null --ao=null` (goal: under 1.5 x);
//  - time to first frame: from prepareAsync() to the first frame drawn by the window, next to
//    libmpv's own playback-start event of the same run, and the wall time of
//    `mpv --vo=null --ao=null --frames=1` (goal: drawn within 50 ms of libmpv's event).
// Both sides read the clip over HTTPS from the local test server inside this process, so the
// server's CPU time is counted on both sides. The window uses the renderer the application
// would choose (Qt Quick's software renderer under Xvfb; SARVEK_BENCH_RENDERER=opengl for
// OpenGL). Without a display it starts itself again under xvfb-run.
#include "ApiServer.h"
#include "BenchCommon.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "playback/engines/IjkMediaPlayer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct OurRun {
    double cpu = 0;
    qint64 firstDrawnMs = -1;     // prepareAsync → the window drew the first frame
    qint64 playbackStartMs = -1;  // prepareAsync → libmpv's playback-start event
    qint64 firstHandedMs = -1;    // prepareAsync → the first frame reached the view's sink
    int frames = 0;
    int drawn = 0;
    bool completed = false;
};

OurRun playOurs(const QString &url, int seconds, const QSize &windowSize, bool untilFirstFrame)
{
    OurRun run;
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Sarvek\nIjkVideoView { objectName: 'view' }\n", QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::printf("%s\n", qPrintable(component.errorString()));
        return run;
    }
    view.setContent(QUrl(), &component, item);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(windowSize);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);

    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    {
        IjkMediaPlayer player(1);
        player.setLogLevel(IjkMediaPlayer::LogSilent);
        item->setProperty("player", QVariant::fromValue(&player));
        bool frameWaiting = false;
        QObject::connect(&player, &IjkMediaPlayer::frameRendered, &player, [&] {
            ++run.frames;
            frameWaiting = true;
        });
        QObject::connect(&view, &QQuickWindow::afterRendering, &player, [&] {
            if (!frameWaiting)
                return;
            frameWaiting = false;
            ++run.drawn;
            if (run.firstDrawnMs < 0 && player.prepareStartedAtMs() >= 0) {
                // afterRendering runs on the render thread under the threaded loop; the basic
                // loop (software, offscreen, xcb without threads) runs it here.
                run.firstDrawnMs = QDateTime::currentMSecsSinceEpoch();
            }
        }, Qt::DirectConnection);
        QObject::connect(&player, &IjkMediaPlayer::stateChanged, &player, [&](IjkPlayerState state) {
            if (state == IjkPlayerState::Completed || state == IjkPlayerState::Error)
                run.completed = state == IjkPlayerState::Completed;
        });
        if (!player.setDataSource(url))
            return run;
        const qint64 startWall = QDateTime::currentMSecsSinceEpoch();
        player.prepareAsync();
        (void)QTest::qWaitFor([&] { return run.completed || (untilFirstFrame && run.firstDrawnMs >= 0); },
                              (seconds + 30) * 1000);
        if (run.firstDrawnMs >= 0)
            run.firstDrawnMs -= startWall;
        if (player.playbackStartedAtMs() >= 0)
            run.playbackStartMs = player.playbackStartedAtMs() - player.prepareStartedAtMs();
        if (player.firstFrameAtMs() >= 0)
            run.firstHandedMs = player.firstFrameAtMs() - player.prepareStartedAtMs();
        item->setProperty("player", QVariant());
        player.release();
    }
    IjkMediaPlayer::waitForReleasedEngines();
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    return run;
}

QStringList mpvArguments(const QString &url, bool oneFrame)
{
    QStringList args{QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), QStringLiteral("--vo=null"),
                     QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"), QStringLiteral("--tls-verify=yes"),
                     QStringLiteral("--tls-ca-file=") + testenv::credentials().caCertPath};
    if (oneFrame)
        args << QStringLiteral("--frames=1");
    args << url;
    return args;
}

// CPU of mpv (a child) and of this process (the server) while mpv plays the clip through.
std::pair<double, double> playMpv(const QString &url, int seconds)
{
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double selfBefore = cpuSeconds(RUSAGE_SELF);
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.start(QStringLiteral("mpv"), mpvArguments(url, false));
    (void)QTest::qWaitFor([&] { return mpv.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    if (mpv.state() != QProcess::NotRunning) {
        mpv.kill();
        mpv.waitForFinished();
    }
    return {cpuSeconds(RUSAGE_CHILDREN) - childBefore, cpuSeconds(RUSAGE_SELF) - selfBefore};
}

qint64 mpvOneFrame(const QString &url)
{
    QProcess mpv;
    QElapsedTimer clock;
    clock.start();
    mpv.start(QStringLiteral("mpv"), mpvArguments(url, true));
    (void)QTest::qWaitFor([&] { return mpv.state() == QProcess::NotRunning; }, 20000);
    const qint64 elapsed = clock.elapsed();
    if (mpv.state() != QProcess::NotRunning) {
        mpv.kill();
        mpv.waitForFinished();
        return -1;
    }
    return mpv.exitCode() == 0 ? elapsed : -1;
}

double load[3] = {0, 0, 0};

QString loadAverage()
{
    if (getloadavg(load, 3) != 3)
        return QStringLiteral("-");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

QString ms(std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("-"); }

}  // namespace

int main(int argc, char *argv[])
{
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariable("SARVEK_BENCH_RENDERER") != QLatin1String("opengl"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("SARVEK_MPV_AO", "null");
    QGuiApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS")
                            ? std::max(5, qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS"))
                            : 60;
    QSize clipSize(1920, 1080);
    const QStringList sizeParts = qEnvironmentVariable("SARVEK_BENCH_SIZE").split(QLatin1Char('x'));
    if (sizeParts.size() == 2 && sizeParts[0].toInt() > 0 && sizeParts[1].toInt() > 0)
        clipSize = QSize(sizeParts[0].toInt(), sizeParts[1].toInt());
    const QSize windowSize(1280, 720);
    testenv::isolateXdg();
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::printf("bench_ijk: needs ffmpeg and mpv\n");
        return 77;
    }
    std::printf("making a %d s %dx%d clip...\n", seconds, clipSize.width(), clipSize.height());
    std::fflush(stdout);
    const QString clip = testenv::patternClip(clipSize, seconds);
    if (clip.isEmpty())
        return 1;
    auto server = testenv::startServer();
    if (!server)
        return 1;
    server->serveFile(QStringLiteral("/media/clip.mp4"), clip, "video/mp4");
    const QString url = QStringLiteral("https://%1/media/clip.mp4").arg(server->hostAndPort());

    const QString loadBefore = loadAverage();
    const OurRun ours = playOurs(url, seconds, windowSize, false);
    const auto [mpvCpu, serverCpu] = playMpv(url, seconds);

    std::vector<qint64> drawn, started, handed, reference;
    for (int i = 0; i < 5; ++i) {
        const OurRun run = playOurs(url, seconds, windowSize, true);
        if (run.firstDrawnMs >= 0 && run.playbackStartMs >= 0) {
            drawn.push_back(run.firstDrawnMs);
            started.push_back(run.playbackStartMs);
            handed.push_back(run.firstHandedMs);
        }
        const qint64 one = mpvOneFrame(url);
        if (one >= 0)
            reference.push_back(one);
    }
    std::vector<qint64> gaps;
    for (size_t i = 0; i < drawn.size(); ++i)
        gaps.push_back(drawn[i] - started[i]);

    const int expectedFrames = seconds * 25;
    const char *renderer = qEnvironmentVariable("SARVEK_BENCH_RENDERER") == QLatin1String("opengl") ? "OpenGL" : "software";
    std::printf("clip: %dx%d, %d s, %d frames; window %dx%d, %s renderer\n", clipSize.width(), clipSize.height(),
                seconds, expectedFrames, windowSize.width(), windowSize.height(), renderer);
    std::printf("CPU, IjkMediaPlayer drawn in IjkVideoView (server included): %.2f s%s\n", ours.cpu,
                ours.completed ? "" : " (did not finish)");
    std::printf("CPU, mpv --vo=null --ao=null + server:                     %.2f s (mpv %.2f, server %.2f)\n",
                mpvCpu + serverCpu, mpvCpu, serverCpu);
    std::printf("CPU ratio: %.2f (goal < 1.5)\n", ours.cpu / std::max(0.001, mpvCpu + serverCpu));
    std::printf("frames handed to the view: %d, drawn by the window: %d, of %d\n", ours.frames, ours.drawn, expectedFrames);
    std::printf("time to first frame (median of %zu): prepare -> libmpv playback start %s ms, -> frame in the sink %s ms,"
                " -> drawn %s ms\n",
                drawn.size(), qPrintable(ms(bench::median(started))), qPrintable(ms(bench::median(handed))),
                qPrintable(ms(bench::median(drawn))));
    std::printf("drawn after libmpv's event: median %s ms, worst %s ms (goal <= 50)\n", qPrintable(ms(bench::median(gaps))),
                gaps.empty() ? "-" : qPrintable(QString::number(*std::max_element(gaps.begin(), gaps.end()))));
    std::printf("mpv --vo=null --ao=null --frames=1, whole process: median %s ms\n", qPrintable(ms(bench::median(reference))));
    std::printf("load average (1, 5, 15 min) on %d cores: %s at the start, %s at the end%s\n", QThread::idealThreadCount(),
                qPrintable(loadBefore), qPrintable(loadAverage()),
                getloadavg(load, 1) == 1 && load[0] > QThread::idealThreadCount() / 2.0 ? " (busy: figures are noisy)" : "");
    return 0;
}
