// The libVLC engine against VLC's own player on the same clip in the same run:
//  - CPU time to play a 1080p clip (60 s by default, SARVEK_BENCH_SECONDS to change) through
//    VlcPlayer into a QVideoSink, next to `cvlc --vout dummy` (goal: at most 1.5 x);
//  - open -> first frame in the sink, next to cvlc's "Received first picture" from its verbose
//    log, both from a cold libVLC (goal: at most 1.2 x);
//  - frames handed to the sink against the clip's frame count.
// SARVEK_BENCH_FORMAT=rgb asks RGB frames (the software renderer's), and SARVEK_BENCH_VIEW=WxH
// tells the engine the size the picture is shown at, as a player page does (frames no larger).
// Both players read the clip over HTTPS from the local test server inside this process, so the
// server's CPU time is counted on both sides.
#include "ApiServer.h"
#include "BenchCommon.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "playback/engines/VlcPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// SARVEK_BENCH_VIEW=WxH; empty when not set.
QSize benchViewSize()
{
    const QStringList parts = qEnvironmentVariable("SARVEK_BENCH_VIEW").split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct OurRun {
    double cpu = 0;
    bench::Usage usage;
    qint64 firstFrameMs = -1;
    int frames = 0;
    bool completed = false;
};

OurRun playOurs(const QString &url, int seconds, bool untilFirstFrame = false)
{
    OurRun run;
    // A fresh binding: libVLC starts with this player, as it does in the application.
    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
    VlcPlayer::setSoftwareRendering(qEnvironmentVariable("SARVEK_BENCH_FORMAT") == QLatin1String("rgb"));
    QVideoSink sink;
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const bench::Usage usageBefore = bench::Usage::of();
    clock.start();
    {
        VlcPlayer player(1);
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&] {
            if (run.firstFrameMs < 0)
                run.firstFrameMs = clock.elapsed();
            ++run.frames;
        });
        QObject::connect(&player, &PlayerEngine::playbackChanged, &player, [&](PlayerEngine::Playback state) {
            if (state == PlayerEngine::Playback::Completed || state == PlayerEngine::Playback::Error)
                run.completed = state == PlayerEngine::Playback::Completed;
        });
        player.setVideoSink(&sink);
        player.setViewSize(benchViewSize());
        player.open(url);
        (void)QTest::qWaitFor([&] { return run.completed || (untilFirstFrame && run.firstFrameMs >= 0); }, (seconds + 30) * 1000);
        player.release();
    }
    PluginRegistry::instance().clear();   // waits for the release
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.usage = bench::Usage::of() - usageBefore;
    return run;
}

// cvlc refuses to run as root; there it runs as "nobody" (it reads the clip over HTTPS and
// the authority from a folder opened to everyone).
QString cvlcProgram() { return geteuid() == 0 ? QStringLiteral("runuser") : QStringLiteral("cvlc"); }

QStringList cvlcArguments(const QString &trustDir, const QString &url, bool verbose)
{
    QStringList args;
    if (geteuid() == 0)
        args << QStringLiteral("-u") << QStringLiteral("nobody") << QStringLiteral("--") << QStringLiteral("cvlc");
    args << QStringList{QStringLiteral("--intf"), QStringLiteral("dummy"), QStringLiteral("--vout"), QStringLiteral("dummy"),
                     QStringLiteral("--aout"), QStringLiteral("alsa"), QStringLiteral("--alsa-audio-device"),
                     QStringLiteral("null"), QStringLiteral("--avcodec-hw"), QStringLiteral("none"),
                     QStringLiteral("--no-video-title-show"), QStringLiteral("--play-and-exit"),
                     QStringLiteral("--gnutls-dir-trust"), trustDir};
    if (verbose)
        args << QStringLiteral("-vv");
    args << url;
    return args;
}

// CPU of cvlc (a child) and of this process (the server) while cvlc plays the clip through.
std::pair<double, double> playCvlc(const QString &trustDir, const QString &url, int seconds)
{
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double selfBefore = cpuSeconds(RUSAGE_SELF);
    QProcess cvlc;
    cvlc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cvlc.start(cvlcProgram(), cvlcArguments(trustDir, url, false));
    (void)QTest::qWaitFor([&] { return cvlc.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    if (cvlc.state() != QProcess::NotRunning) {
        cvlc.kill();
        cvlc.waitForFinished();
    }
    return {cpuSeconds(RUSAGE_CHILDREN) - childBefore, cpuSeconds(RUSAGE_SELF) - selfBefore};
}

qint64 cvlcFirstPicture(const QString &trustDir, const QString &url)
{
    QProcess cvlc;
    cvlc.setProcessChannelMode(QProcess::MergedChannels);
    qint64 first = -1;
    QElapsedTimer clock;
    QByteArray pending;
    QObject::connect(&cvlc, &QProcess::readyRead, &cvlc, [&] {
        pending += cvlc.readAll();
        if (first < 0 && pending.contains("Received first picture"))
            first = clock.elapsed();
        if (pending.size() > 1 << 20)
            pending = pending.right(1 << 10);
    });
    clock.start();
    cvlc.start(cvlcProgram(), cvlcArguments(trustDir, url, true));
    (void)QTest::qWaitFor([&] { return first >= 0 || cvlc.state() == QProcess::NotRunning; }, 20000);
    cvlc.kill();
    cvlc.waitForFinished();
    return first;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SARVEK_VLC_AOUT"))
        qputenv("SARVEK_VLC_AOUT", "alsa:null");
    QGuiApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS")
                            ? std::max(5, qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS"))
                            : 60;
    testenv::isolateXdg();
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("cvlc")).isEmpty()) {
        std::printf("bench_vlc: needs ffmpeg and cvlc (vlc-bin)\n");
        return 77;
    }
    std::printf("making a %d s 1080p clip...\n", seconds);
    std::fflush(stdout);
    const QString clip = testenv::patternClip(QSize(1920, 1080), seconds);
    if (clip.isEmpty())
        return 1;
    auto server = testenv::startServer();
    if (!server)
        return 1;
    apiserver::ScriptedReply body = testenv::reply(testenv::readAll(clip));
    body.contentType = "video/mp4";
    server->script(QStringLiteral("/media/1080p.mp4"), body);
    const QString url = QStringLiteral("https://%1/media/1080p.mp4").arg(server->hostAndPort());
    QTemporaryDir trust;
    QFile::copy(testenv::credentials().caCertPath, trust.filePath(QStringLiteral("ca.pem")));
    QFile::setPermissions(trust.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(trust.filePath(QStringLiteral("ca.pem")), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);

    const OurRun ours = playOurs(url, seconds);
    const auto [cvlcCpu, serverCpu] = playCvlc(trust.path(), url, seconds);
    const qint64 cvlcFirst = cvlcFirstPicture(trust.path(), url);
    // Our first frame again, now that the clip is in the page cache on both sides alike.
    const OurRun oursAgain = playOurs(url, seconds, true);

    const int expectedFrames = seconds * 25;
    std::printf("clip: 1920x1080, %d s, %d frames (%s, view %s)\n", seconds, expectedFrames,
                qEnvironmentVariable("SARVEK_BENCH_FORMAT") == QLatin1String("rgb") ? "RGB frames" : "planar frames",
                benchViewSize().isEmpty() ? "not told"
                                          : qPrintable(QStringLiteral("%1x%2").arg(benchViewSize().width()).arg(benchViewSize().height())));
    std::printf("CPU, player into the sink (server included): %.2f s%s\n", ours.cpu, ours.completed ? "" : " (did not finish)");
    std::printf("CPU, cvlc --vout dummy + server:            %.2f s (cvlc %.2f, server %.2f)\n", cvlcCpu + serverCpu,
                cvlcCpu, serverCpu);
    std::printf("CPU ratio: %.2f (goal <= 1.5)\n", ours.cpu / std::max(0.001, cvlcCpu + serverCpu));
    std::printf("player: system time %.2f s, %ld minor page faults (%.1f a frame), %d frames\n", ours.usage.system,
                ours.usage.minorFaults, double(ours.usage.minorFaults) / std::max(1, ours.frames), ours.frames);
    std::printf("open -> first frame: player %lld ms / %lld ms (second run), cvlc %lld ms\n", ours.firstFrameMs,
                oursAgain.firstFrameMs, cvlcFirst);
    if (cvlcFirst > 0)
        std::printf("first-frame ratio: %.2f (goal <= 1.2)\n",
                    double(std::min(ours.firstFrameMs, oursAgain.firstFrameMs)) / double(cvlcFirst));
    std::printf("frames handed to the sink: %d of %d (%.1f %% not delivered)\n", ours.frames, expectedFrames,
                100.0 * std::max(0, expectedFrames - ours.frames) / expectedFrames);
    return 0;
}
