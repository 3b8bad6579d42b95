// The television engine on a live stream, against mpv itself on the same stream in the same
// run: how much memory each holds more after SARVEK_BENCH_SECONDS (default 90) than 15 s in
// (mpv twice: with its defaults, and with the live page's forward buffer and its own back buffer).
// The stream is an HLS live playlist that ffmpeg writes in real time (640x360 with noise, so
// that it carries some 10 Mbit/s) and the local HTTPS server serves as it grows. The engine
// gets the live page's buffer options; mpv runs with its own defaults (--vo=null --ao=null).
#include "ApiServer.h"
#include "BenchCommon.h"
#include "MediaClips.h"
#include "TestEnv.h"

#include "playback/engines/IjkMediaPlayer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSettleSeconds = 15;

struct Growth {
    qint64 settledKb = -1;
    qint64 endKb = -1;
    bool played = false;
};

// What the live page sets on its engine that bears on buffering.
void liveBuffering(IjkMediaPlayer &player)
{
    player.setOption(IjkMediaPlayer::PlayerCategory, QStringLiteral("max-buffer-size"), 15728640);
    player.setOption(IjkMediaPlayer::PlayerCategory, QStringLiteral("max_cached_duration"), 10000);
    player.setOption(IjkMediaPlayer::PlayerCategory, QStringLiteral("infbuf"), 0);
    player.setOption(IjkMediaPlayer::PlayerCategory, QStringLiteral("packet-buffering"), 1);
}

Growth playOurs(const QString &url, int seconds, QString *backBytes)
{
    Growth growth;
    IjkMediaPlayer player(1);
    player.setLogLevel(IjkMediaPlayer::LogSilent);
    liveBuffering(player);
    if (!player.setDataSource(url, true))
        return growth;
    player.prepareAsync();
    (void)QTest::qWaitFor([&] { return player.hasPlayed(); }, 60000);
    growth.played = player.hasPlayed();
    QTest::qWait(kSettleSeconds * 1000);
    growth.settledKb = bench::residentKb();
    QTest::qWait((seconds - kSettleSeconds) * 1000);
    growth.endKb = bench::residentKb();
    *backBytes = player.mpvValue(QStringLiteral("demuxer-max-back-bytes"));
    player.release();
    return growth;
}

Growth playMpv(const QString &url, int seconds, const QStringList &extra)
{
    Growth growth;
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), QStringList{QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), QStringLiteral("--vo=null"),
                                                 QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"),
                                                 QStringLiteral("--tls-ca-file=") + testenv::credentials().caCertPath}
                                         + extra + QStringList{url});
    if (!mpv.waitForStarted())
        return growth;
    QTest::qWait(kSettleSeconds * 1000);
    growth.settledKb = bench::residentKb(mpv.processId());
    QTest::qWait((seconds - kSettleSeconds) * 1000);
    growth.endKb = bench::residentKb(mpv.processId());
    growth.played = mpv.state() == QProcess::Running;
    mpv.kill();
    mpv.waitForFinished();
    return growth;
}

QString loadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return QStringLiteral("-");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("SARVEK_MPV_AO", "null");
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("SARVEK_BENCH_SECONDS")
                            ? std::max(kSettleSeconds + 10, qEnvironmentVariableIntValue("SARVEK_BENCH_SECONDS"))
                            : 90;
    testenv::isolateXdg();
    if (!testenv::haveFfmpeg() || QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::printf("bench_ijk_live: needs ffmpeg and mpv\n");
        return 77;
    }
    auto server = testenv::startServer();
    if (!server)
        return 1;
    QTemporaryDir dir;
    const int segments = 3 * seconds + 70;
    for (int i = 0; i < segments; ++i)
        server->serveFile(QStringLiteral("/live/seg%1.ts").arg(i), dir.filePath(QStringLiteral("seg%1.ts").arg(i)), "video/mp2t");
    server->serveFile(QStringLiteral("/live/index.m3u8"), dir.filePath(QStringLiteral("index.m3u8")), "application/vnd.apple.mpegurl");
    const QString url = QStringLiteral("https://%1/live/index.m3u8").arg(server->hostAndPort());

    // One stream for both sides, written in real time for as long as both play.
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=640x360:rate=25,noise=alls=40:allf=t+u"), QStringLiteral("-t"),
                  QString::number(3 * seconds + 60), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-f"), QStringLiteral("hls"),
                  QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_list_size"), QStringLiteral("5"),
                  QStringLiteral("-hls_segment_filename"), dir.filePath(QStringLiteral("seg%d.ts")),
                  dir.filePath(QStringLiteral("index.m3u8"))});
    if (!QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("seg3.ts"))); }, 60000)) {
        std::printf("bench_ijk_live: ffmpeg wrote no stream\n");
        return 1;
    }
    const QString loadBefore = loadAverage();
    QString backBytes;
    const Growth ours = playOurs(url, seconds, &backBytes);
    IjkMediaPlayer::waitForReleasedEngines();
    const Growth peer = playMpv(url, seconds, {});
    // The live page's forward buffer with mpv's back buffer: what the engine held before.
    const Growth uncapped = playMpv(url, seconds, {QStringLiteral("--demuxer-max-bytes=15728640"),
                                                   QStringLiteral("--demuxer-readahead-secs=10")});
    const qint64 streamed = QFileInfo(dir.filePath(QStringLiteral("seg5.ts"))).size();
    ffmpeg.kill();
    ffmpeg.waitForFinished();

    std::printf("live HLS, 640x360 noise, about %lld kbit/s; %d s each, growth measured from %d s in\n",
                streamed * 8 / 1000, seconds, kSettleSeconds);
    std::printf("IjkMediaPlayer (live page buffering, back buffer %s): %.1f MB -> %.1f MB, grew %.1f MB%s\n",
                qPrintable(backBytes), ours.settledKb / 1024.0, ours.endKb / 1024.0, (ours.endKb - ours.settledKb) / 1024.0,
                ours.played ? "" : " (did not play)");
    std::printf("mpv --vo=null --ao=null, its defaults:             %.1f MB -> %.1f MB, grew %.1f MB%s\n",
                peer.settledKb / 1024.0, peer.endKb / 1024.0, (peer.endKb - peer.settledKb) / 1024.0,
                peer.played ? "" : " (stopped early)");
    std::printf("mpv, the live page's forward buffer, back buffer 50 MiB: %.1f MB -> %.1f MB, grew %.1f MB%s\n",
                uncapped.settledKb / 1024.0, uncapped.endKb / 1024.0, (uncapped.endKb - uncapped.settledKb) / 1024.0,
                uncapped.played ? "" : " (stopped early)");
    std::printf("load average (1, 5, 15 min) on %d cores: %s at the start, %s at the end\n", QThread::idealThreadCount(),
                qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
