// The television engine on real libmpv, playing small clips made with ffmpeg from the local
// HTTPS test server: its states, failures, the calls after release, the option tables the
// television players set, the position stream and the frames.
#include "ApiServer.h"
#include "EngineSuite.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Settings.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QScopeGuard>

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

using namespace apiserver;
using State = IjkMediaPlayer::IjkPlayerState;
using Playback = PlayerEngine::Playback;
using Options = QList<IjkOption>;

Q_DECLARE_METATYPE(Options)

namespace {

constexpr int kFormat = IjkMediaPlayer::FormatCategory;
constexpr int kCodec = IjkMediaPlayer::CodecCategory;
constexpr int kPlayer = IjkMediaPlayer::PlayerCategory;

// Everything one engine reported, in order.
struct Recorder {
    explicit Recorder(IjkMediaPlayer *engine)
    {
        QObject::connect(engine, &IjkMediaPlayer::stateChanged, engine, [this, engine](State s) {
            states.append(s);
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &IjkMediaPlayer::changed, engine, [this, engine] {
            ++changes;
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &IjkMediaPlayer::positionUpdate, engine, [this, engine](qint64 p, qint64 d) {
            updates.append({p, d});
            updateTimes.append(clock.elapsed());
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &PlayerEngine::playbackChanged, engine, [this, engine](Playback p) {
            playback.append(p);
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &IjkMediaPlayer::frameRendered, engine, [this, engine] {
            ++frames;
            if (engine->isReleased())
                ++afterRelease;
        });
        clock.start();
    }
    qint64 lastPosition() const { return updates.isEmpty() ? -1 : updates.last().first; }

    QList<State> states;
    QList<Playback> playback;
    QList<QPair<qint64, qint64>> updates;
    QList<qint64> updateTimes;
    QElapsedTimer clock;
    int changes = 0;
    int frames = 0;
    int afterRelease = 0;
};

// The main television player's options, in its order.
Options mainPlayerOptions()
{
    return {
        {kPlayer, "mediacodec", 1},
        {kPlayer, "mediacodec-hevc", 1},
        {kPlayer, "mediacodec-auto-rotate", 1},
        {kPlayer, "mediacodec-handle-resolution-change", 1},
        {kPlayer, "framedrop", 1},
        {kPlayer, "packet-buffering", 1},
        {kPlayer, "opensles", 0},
        {kPlayer, "soundtouch", 1},
        {kPlayer, "sync", 1},
        {kPlayer, "pos-update-interval", 500},
        {kPlayer, "start-on-prepared", 1},
        {kPlayer, "enable-accurate-seek", 0},
        {kPlayer, "reconnect", 5},
        {kPlayer, "max_cached_duration", 30000},
        {kPlayer, "max-buffer-size", 83886080},
        {kPlayer, "min-frames", 10},
        {kPlayer, "infbuf", 0},
        {kFormat, "analyzemaxduration", 1000000},
        {kFormat, "probesize", 1048576},
        {kFormat, "http-detect-range-support", 0},
        {kFormat, "flush_packets", 1},
        {kFormat, "fflags", QStringLiteral("fastseek")},
        {kCodec, "skip_loop_filter", 48},
        {kCodec, "skip_frame", 0},
    };
}

// The title page preview's options, in its order.
Options previewOptions()
{
    return {
        {kPlayer, "mediacodec", 1},
        {kPlayer, "mediacodec-hevc", 1},
        {kPlayer, "mediacodec-handle-resolution-change", 1},
        {kPlayer, "overlay-format", 842225234},
        {kPlayer, "framedrop", 5},
        {kPlayer, "packet-buffering", 1},
        {kPlayer, "start-on-prepared", 1},
        {kPlayer, "enable-accurate-seek", 0},
        {kPlayer, "max-buffer-size", 5242880},
        {kPlayer, "min-frames", 3},
        {kPlayer, "infbuf", 0},
        {kFormat, "probesize", 131072},
        {kFormat, "flush_packets", 1},
        {kCodec, "skip_loop_filter", 48},
    };
}

// The live page's options, in its order.
Options liveOptions()
{
    return {
        {kFormat, "timeout", 8000000},
        {kFormat, "connect_timeout", 8000000},
        {kFormat, "listen_timeout", 8000000},
        {kFormat, "addrinfo_timeout", 3000000},
        {kFormat, "rw_timeout", 8000000},
        {kFormat, "analyzeduration", 3000000},
        {kFormat, "probesize", 131072},
        {kFormat, "flush_packets", 1},
        {kFormat, "http-detect-range-support", 0},
        {kFormat, "fflags", QStringLiteral("discardcorrupt")},
        {kCodec, "skip_loop_filter", 48},
        {kCodec, "skip_frame", 0},
        {kPlayer, "framedrop", 1},
        {kPlayer, "mediacodec", 1},
        {kPlayer, "mediacodec-hevc", 1},
        {kPlayer, "mediacodec-auto-rotate", 1},
        {kPlayer, "mediacodec-handle-resolution-change", 1},
        {kPlayer, "opensles", 0},
        {kPlayer, "start-on-prepared", 1},
        {kPlayer, "enable-accurate-seek", 0},
        {kPlayer, "soundtouch", 1},
        {kPlayer, "sync", 1},
        {kPlayer, "packet-buffering", 1},
        {kPlayer, "max-buffer-size", 15728640},
        {kPlayer, "min-frames", 5},
        {kPlayer, "max_cached_duration", 10000},
        {kPlayer, "infbuf", 0},
        {kPlayer, "reconnect", 3},
        {kPlayer, "pos-update-interval", 500},
    };
}

}  // namespace

// What mpv reads back of the demuxer's options: the table's own, then the engine's rule for
// the addresses inside a playlist.
const QString kNestedRule = QStringLiteral(",protocol_whitelist=https,tls,tcp,crypto,max_redirects=0");
const QString kFastSeek = QStringLiteral("fflags=+fastseek") + kNestedRule;
const QString kDiscardCorrupt = QStringLiteral("fflags=+discardcorrupt") + kNestedRule;

class TestIjkMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        START_ENGINE_SUITE(m_server);
        m_short = testenv::patternClip(QSize(320, 240), 3);
        m_long = testenv::patternClip(QSize(320, 240), 8);
        m_colour = testenv::colourClip(QSize(176, 144), QColor(0x20, 0x60, 0xe0), 2);
        m_portrait = testenv::colourClip(QSize(180, 320), QColor(0xe0, 0x40, 0x20), 2);
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/short.mp4"), m_short));
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/long.mp4"), m_long));
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/colour.mp4"), m_colour));
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/portrait.mp4"), m_portrait));
    }

    void cleanupTestCase() { IjkMediaPlayer::waitForReleasedEngines(); }

    // How each way of starting a source moves through the states, as mpv reports them.
    void stateTable_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<State>>("expected");
        const QList<State> plays{State::Initialized, State::AsyncPreparing, State::Prepared, State::Started};
        QTest::newRow("auto-play") << "auto" << plays;
        QTest::newRow("start-on-prepared 1") << "sop1" << plays;
        QTest::newRow("start-on-prepared 0: waits prepared")
            << "sop0" << QList<State>{State::Initialized, State::AsyncPreparing, State::Prepared};
        QTest::newRow("start-on-prepared 0, seek, start")
            << "sop0-seek-start" << (plays + QList<State>{});
    }
    void stateTable()
    {
        QFETCH(QString, how);
        QFETCH(QList<State>, expected);
        IjkMediaPlayer player(1);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        player.setLogLevel(IjkMediaPlayer::LogSilent);
        player.applyOptions(mainPlayerOptions());
        QCOMPARE(player.state(), State::Idle);
        if (how == QLatin1String("auto")) {
            player.setOption(kPlayer, "start-on-prepared", 0);   // auto-play wins
            QVERIFY(player.setDataSource(address("/media/long.mp4"), true));
        } else {
            QVERIFY(player.setDataSource(address("/media/long.mp4")));
            QCOMPARE(player.state(), State::Initialized);
            QVERIFY(!player.isPlayable());
            player.setOption(kPlayer, "start-on-prepared", how == QLatin1String("sop1") ? 1 : 0);
            player.prepareAsync();
        }
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlayable(), 10000);
        if (how.startsWith(QLatin1String("sop0"))) {
            QCOMPARE(player.state(), State::Prepared);
            // Three position updates (500 ms apart on the engine's own timer) in which it could
            // have started by itself.
            const int ticks = events.updates.size();
            QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= ticks + 3, 30000);
            // Still waiting at the start, with the first picture shown.
            QCOMPARE(player.state(), State::Prepared);
            QVERIFY2(player.currentPosition() < 200, qPrintable(QString::number(player.currentPosition())));
            QTRY_VERIFY_WITH_TIMEOUT(events.frames > 0, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 5000);
            if (how == QLatin1String("sop0-seek-start")) {
                player.seekTo(5000);
                QCOMPARE(player.currentPosition(), 5000);
                player.start();
                QCOMPARE(player.state(), State::Started);
                QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 5200, 5000);
                QVERIFY(player.currentPosition() < 7500);
            }
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 300, 5000);
        }
        QCOMPARE(events.states, expected);
        QVERIFY(qAbs(player.duration() - 8000) < 300);
        QCOMPARE(player.videoSize(), QSize(320, 240));
        QVERIFY(player.errorText().isEmpty());
    }

    // Pause holds the position; start goes on; the end is Completed; start on a completed
    // source plays it again from the start.
    void pauseCompletedAndAgain()
    {
        IjkMediaPlayer player(2);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        QVERIFY(player.setDataSource(address("/media/short.mp4"), true));
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == State::Started && player.currentPosition() > 300, 10000);
        player.pause();
        QCOMPARE(player.state(), State::Paused);
        QCOMPARE(events.playback.last(), Playback::Paused);
        // The pause has settled by the next position update; the position must then hold over
        // two more.
        int ticks = events.updates.size();
        QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= ticks + 1, 30000);
        const qint64 held = player.currentPosition();
        ticks = events.updates.size();
        QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= ticks + 2, 30000);
        QVERIFY2(qAbs(player.currentPosition() - held) < 100, qPrintable(QString::number(player.currentPosition() - held)));
        QVERIFY(player.isPlayable());
        player.start();
        QCOMPARE(player.state(), State::Started);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Completed, 10000);
        QCOMPARE(events.playback.last(), Playback::Completed);
        QVERIFY(player.isPlayable());
        QVERIFY2(qAbs(player.currentPosition() - 3000) < 300, qPrintable(QString::number(player.currentPosition())));
        events.updates.clear();
        player.start();
        QCOMPARE(player.state(), State::Started);
        QCOMPARE(player.currentPosition(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= 2, 3000);
        for (const auto &update : std::as_const(events.updates))
            QVERIFY2(update.first < 2000, qPrintable(QString::number(update.first)));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Completed, 10000);
        QCOMPARE(events.states.count(State::Completed), 2);
        QVERIFY(!events.states.contains(State::Error));
    }

    // Stop and reset unload the source; a new source after reset plays.
    void stopResetAndANewSource()
    {
        IjkMediaPlayer player(3);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        QVERIFY(player.setDataSource(address("/media/long.mp4"), true));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 10000);
        player.stop();
        QCOMPARE(player.state(), State::Stopped);
        QVERIFY(!player.isPlayable());
        player.reset();
        QCOMPARE(player.state(), State::Idle);
        events.states.clear();
        events.frames = 0;
        QVERIFY(player.setDataSource(address("/media/colour.mp4")));
        player.prepareAsync();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 10000);
        QCOMPARE(events.states, (QList<State>{State::Initialized, State::AsyncPreparing, State::Prepared, State::Started}));
        QTRY_COMPARE_WITH_TIMEOUT(player.videoSize(), QSize(176, 144), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(events.frames > 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Completed, 10000);
        QVERIFY(!events.states.contains(State::Error));
    }

    // Frames reach the sink as BGRX at the clip's size and colour; the size is reported once.
    void framesIntoTheSink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("landscape") << "/media/colour.mp4" << QSize(176, 144) << QColor(0x20, 0x60, 0xe0);
        QTest::newRow("portrait") << "/media/portrait.mp4" << QSize(180, 320) << QColor(0xe0, 0x40, 0x20);
    }
    void framesIntoTheSink()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        IjkMediaPlayer player(4);
        QList<QSize> sizes;
        connect(&player, &PlayerEngine::videoSizeChanged, this, [&](int w, int h) { sizes.append(QSize(w, h)); });
        QVideoSink sink;
        QList<QVideoFrame> frames;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &f) {
            if (f.isValid())
                frames.append(f);
        });
        player.setVideoSink(&sink);
        QVERIFY(player.setDataSource(address(path.toUtf8().constData()), true));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 5, 10000);
        const QVideoFrame frame = frames.first();
        QCOMPARE(frame.size(), size);
        QCOMPARE(frame.pixelFormat(), QVideoFrameFormat::Format_BGRX8888);
        const QColor centre = frames.last().toImage().pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(qAbs(centre.red() - colour.red()) < 14 && qAbs(centre.green() - colour.green()) < 14
                     && qAbs(centre.blue() - colour.blue()) < 14,
                 qPrintable(centre.name()));
        QCOMPARE(sizes, QList<QSize>{size});
        QCOMPARE(player.videoWidth(), size.width());
        QCOMPARE(player.videoHeight(), size.height());
    }

    // Addresses that cannot play: the source is refused with a description before mpv sees
    // it, or mpv's failure ends in Error with a description; never a frame, a hang or a crash.
    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("description");
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << false << QString();
        QTest::newRow("file URL") << QStringLiteral("file://%1").arg(m_short) << false << QString();
        QTest::newRow("plain path") << m_short << false << QString();
        QTest::newRow("mpv's own protocol") << QStringLiteral("av://lavfi:testsrc") << false << QString();
        QTest::newRow("memory protocol") << QStringLiteral("memory://abc") << false << QString();
        QTest::newRow("rtsp") << QStringLiteral("rtsp://HOST/clip") << false << QString();
        QTest::newRow("no host") << QStringLiteral("https:///clip.mp4") << false << QString();
        QTest::newRow("malformed") << QStringLiteral("http//HOST/clip.mp4") << false << QString();
        QTest::newRow("404") << QStringLiteral("https://HOST/media/missing.mp4") << true << QStringLiteral("Failed to open https://");
        QTest::newRow("refused connection") << QStringLiteral("https://127.0.0.1:1/clip.mp4") << true << QStringLiteral("Failed to open https://127.0.0.1:1/clip.mp4");
        QTest::newRow("not a video") << QStringLiteral("https://HOST/media/text.txt") << true << QStringLiteral("unrecognized file format");
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QFETCH(QString, description);
        url.replace(QStringLiteral("HOST"), m_server->hostAndPort());
        ScriptedReply text = testenv::reply("this is not a video", 200);
        text.contentType = "text/plain";
        m_server->script(QStringLiteral("/media/text.txt"), text);
        IjkMediaPlayer player(5);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        player.setLogLevel(IjkMediaPlayer::LogSilent);
        QCOMPARE(player.setDataSource(url), accepted);
        if (!accepted) {
            QVERIFY(!player.sourceError().isEmpty());
            QCOMPARE(player.state(), State::Idle);
            QVERIFY(events.states.isEmpty());
            // Nothing was handed to mpv: no handle exists yet.
            player.prepareAsync();
            QCOMPARE(player.state(), State::Idle);
            QCOMPARE(player.mpvValue(QStringLiteral("path")), QString());
            return;
        }
        QVERIFY(player.sourceError().isEmpty());
        player.prepareAsync();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Error, 20000);
        QVERIFY(!player.errorText().isEmpty());
        QVERIFY2(player.errorText().contains(description), qPrintable(player.errorText()));
        QCOMPARE(events.playback.last(), Playback::Error);
        QCOMPARE(events.frames, 0);
        QVERIFY(!events.states.contains(State::Started));
        qInfo().noquote() << QTest::currentDataTag() << "→" << player.errorText();
        // The failure is final until a new source: start does nothing.
        player.start();
        QCOMPARE(player.state(), State::Error);
        // And a good source plays afterwards on the same engine.
        player.reset();
        QVERIFY(player.setDataSource(address("/media/colour.mp4"), true));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 10000);
    }

    // Certificates are checked: without the configured authority the test server's
    // certificate is refused; with it the clip plays.
    void httpsNeedsTheConfiguredAuthority_data()
    {
        QTest::addColumn<bool>("authority");
        QTest::newRow("no authority: fails") << false;
        QTest::newRow("the configured authority: plays") << true;
    }
    void httpsNeedsTheConfiguredAuthority()
    {
        QFETCH(bool, authority);
        const QString caFile = AppSettings::current().caCertsFile;
        QVERIFY(!caFile.isEmpty());
        const auto restore = qScopeGuard([&] { testenv::useServer(m_server->hostAndPort(), caFile); });
        testenv::useServer(m_server->hostAndPort(), authority ? caFile : QString());
        IjkMediaPlayer player(11);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        QVERIFY(player.setDataSource(address("/media/colour.mp4"), true));
        if (!authority) {
            QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Error, 15000);
            QCOMPARE(events.frames, 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(events.frames > 0, 10000);
        QVERIFY(!events.states.contains(State::Error));
    }

    // The open of PlayerEngine refuses the same addresses, with an Error event.
    void openRefusesOtherAddresses()
    {
        IjkMediaPlayer player(6);
        Recorder events(&player);
        QVERIFY(!player.open(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(events.playback, QList<Playback>{Playback::Error});
        QVERIFY(!player.errorText().isEmpty());
        QVERIFY(player.open(address("/media/colour.mp4"), {QStringLiteral("4:pos-update-interval=200")}));
        QTRY_COMPARE_WITH_TIMEOUT(events.playback.last(), Playback::Playing, 10000);
        QCOMPARE(player.option(kPlayer, QStringLiteral("pos-update-interval")), QVariant(qint64(200)));
    }

    // After release every call does nothing and nothing is emitted, whatever state it was in.
    void callsAfterRelease_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("idle") << "idle";
        QTest::newRow("preparing") << "preparing";
        QTest::newRow("playing") << "playing";
        QTest::newRow("failed") << "failed";
    }
    void callsAfterRelease()
    {
        QFETCH(QString, when);
        auto *player = new IjkMediaPlayer(7);
        Recorder events(player);
        QVideoSink sink;
        player->setVideoSink(&sink);
        if (when == QLatin1String("preparing") || when == QLatin1String("playing")) {
            QVERIFY(player->setDataSource(address("/media/long.mp4"), true));
            if (when == QLatin1String("playing"))
                QTRY_VERIFY_WITH_TIMEOUT(events.frames > 2, 10000);
        } else if (when == QLatin1String("failed")) {
            QVERIFY(player->setDataSource(QStringLiteral("https://127.0.0.1:1/x.mp4"), true));
            QTRY_COMPARE_WITH_TIMEOUT(player->state(), State::Error, 20000);
        }
        const qint64 position = player->currentPosition();
        const int options = player->options().size();
        QElapsedTimer call;
        call.start();
        player->release();
        QVERIFY2(call.elapsed() < 100, qPrintable(QString::number(call.elapsed())));
        QCOMPARE(player->state(), State::End);
        QVERIFY(player->isReleased());
        player->setLogLevel(IjkMediaPlayer::LogSilent);
        player->setOption(kPlayer, "start-on-prepared", 0);
        player->applyOptions(previewOptions());
        QCOMPARE(player->options().size(), options);
        QVERIFY(!player->setDataSource(address("/media/colour.mp4")));
        QVERIFY(!player->setDataSource(address("/media/colour.mp4"), true));
        QVERIFY(!player->open(address("/media/colour.mp4")));
        player->prepareAsync();
        player->start();
        player->pause();
        player->seekTo(1000);
        player->setSpeed(2.0);
        player->stop();
        player->reset();
        player->setVolume(0.5);
        player->setVideoSink(&sink);
        player->release();
        QCOMPARE(player->state(), State::End);
        QVERIFY(!player->isPlayable());
        QCOMPARE(player->currentPosition(), position);
        QCOMPARE(player->speed(), 1.0);
        // A while in which a call made after the release could still have set something off
        // (a timer, a poll): nothing the engine reports then may count.
        QTest::qWait(700);
        QCOMPARE(events.afterRelease, 0);
        delete player;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The option tables of the television players: recorded as given, in order, and what mpv
    // has of them in force in the handle.
    void optionTables_data()
    {
        QTest::addColumn<Options>("options");
        QTest::addColumn<QStringList>("inMpv");   // "name=value" as mpv reads them back
        QTest::newRow("main player")
            << mainPlayerOptions()
            << QStringList{"hwdec=" + IjkMediaPlayer::hardwareDecoding(), "framedrop=vo", "cache-pause=yes", "audio-pitch-correction=yes",
                           "hr-seek=no", "demuxer-max-bytes=83886080", "demuxer-readahead-secs=30.000000",
                           "demuxer-lavf-analyzeduration=1.000000", "demuxer-lavf-probesize=1048576",
                           "demuxer-lavf-o=" + kFastSeek, "vd-lavc-skiploopfilter=all", "vd-lavc-skipframe=default",
                           "stream-lavf-o=reconnect=1,reconnect_delay_max=5,reconnect_streamed=1,max_redirects=0",
                           "config=no", "load-scripts=no", "ytdl=no", "input-default-bindings=no", "terminal=no", "demuxer=lavf", "zimg-scaler=bilinear",
                           "tls-verify=yes"};
        QTest::newRow("title page preview")
            << previewOptions()
            << QStringList{"hwdec=" + IjkMediaPlayer::hardwareDecoding(), "framedrop=vo", "cache-pause=yes", "hr-seek=no",
                           "demuxer-max-bytes=5242880", "demuxer-lavf-probesize=131072", "vd-lavc-skiploopfilter=all"};
        QTest::newRow("live channels")
            << liveOptions()
            << QStringList{"network-timeout=8.000000", "demuxer-lavf-analyzeduration=3.000000",
                           "demuxer-lavf-probesize=131072", "demuxer-lavf-o=" + kDiscardCorrupt,
                           "demuxer-max-bytes=15728640", "demuxer-readahead-secs=10.000000",
                           "stream-lavf-o=reconnect=1,reconnect_delay_max=3,reconnect_streamed=1,max_redirects=0"};
    }
    // FFmpeg's http follows no redirect of its own whatever the stream options say: the engine
    // adds max_redirects=0 to them.
    void optionTables()
    {
        QFETCH(Options, options);
        QFETCH(QStringList, inMpv);
        IjkMediaPlayer player(8);
        player.setLogLevel(IjkMediaPlayer::LogSilent);
        player.applyOptions(options);
        QCOMPARE(player.options(), options);
        for (const IjkOption &o : options)
            QCOMPARE(player.option(o.category, o.key), o.value);
        QVERIFY(player.setDataSource(address("/media/colour.mp4")));
        player.prepareAsync();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlayable(), 10000);
        for (const QString &expected : inMpv) {
            const QString name = expected.section(QLatin1Char('='), 0, 0);
            const QString value = expected.section(QLatin1Char('='), 1);
            QCOMPARE(name + QLatin1Char('=') + player.mpvValue(name), name + QLatin1Char('=') + value);
        }
    }

    // A live stream (a playlist with no end) keeps a small back buffer in mpv's demuxer, so that
    // hours on one channel do not add up; a source that can be sought in keeps mpv's own.
    void backBuffer_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("backBytes");
        QTest::newRow("live") << true << QStringLiteral("1048576");
        QTest::newRow("with a length") << false << QStringLiteral("52428800");
    }
    void backBuffer()
    {
        QFETCH(bool, live);
        QFETCH(QString, backBytes);
        if (live && m_server->requestsFor(QStringLiteral("/media/live/index.m3u8")).isEmpty()) {
            const testenv::HlsClip hls = testenv::hlsClip(m_long, false);
            QVERIFY(!hls.folder.isEmpty());
            for (const QString &segment : hls.segments)
                m_server->serveFile(QStringLiteral("/media/live/") + segment, hls.folder + QLatin1Char('/') + segment, "video/mp2t");
            QByteArray playlist = hls.playlist;
            playlist.replace("#EXT-X-ENDLIST\n", "").replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
            ScriptedReply reply = testenv::reply(playlist);
            reply.contentType = "application/vnd.apple.mpegurl";
            m_server->script(QStringLiteral("/media/live/index.m3u8"), reply);
        }
        IjkMediaPlayer player(12);
        player.setLogLevel(IjkMediaPlayer::LogSilent);
        QVERIFY(player.setDataSource(address(live ? "/media/live/index.m3u8" : "/media/long.mp4"), true));
        player.prepareAsync();
        QTRY_VERIFY_WITH_TIMEOUT(player.hasPlayed() || player.state() == State::Error, 60000);
        QCOMPARE(player.state() == State::Error ? player.failureReason() : QString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(player.mpvValue(QStringLiteral("demuxer-max-back-bytes")), backBytes, 20000);
        player.release();
    }

    // Position updates come at "pos-update-interval" while playable, with the duration; none
    // before the source is prepared.
    void positionStream_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("300 ms") << 300;
        QTest::newRow("500 ms") << 500;
    }
    void positionStream()
    {
        QFETCH(int, interval);
        IjkMediaPlayer player(9);
        Recorder events(&player);
        player.setOption(kPlayer, "pos-update-interval", interval);
        QVERIFY(player.setDataSource(address("/media/long.mp4")));
        QTest::qWait(interval * 2);   // a window for updates that must not come before the prepare
        QVERIFY(events.updates.isEmpty());
        player.prepareAsync();
        QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= 6, 10000);
        const int n = events.updates.size();
        const double mean = double(events.updateTimes.last() - events.updateTimes.first()) / (n - 1);
        QVERIFY2(qAbs(mean - interval) < interval * 0.2, qPrintable(QString::number(mean)));
        qint64 previous = -1;
        for (const auto &[position, duration] : std::as_const(events.updates)) {
            QVERIFY(duration == 0 || qAbs(duration - 8000) < 300);
            QVERIFY(position >= previous);
            previous = position;
        }
        QVERIFY(previous > interval * 3);
        // Paused: updates go on, the position stays.
        player.pause();
        events.updates.clear();
        QTRY_VERIFY_WITH_TIMEOUT(events.updates.size() >= 3, 5000);
        QCOMPARE(events.updates.first().first, events.updates.last().first);
    }

    // Speed goes to mpv; a seek lands near its target and reports it at once.
    void speedAndSeek()
    {
        IjkMediaPlayer player(10);
        Recorder events(&player);
        QVERIFY(player.setDataSource(address("/media/long.mp4"), true));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 10000);
        player.setSpeed(2.0);
        QCOMPARE(player.speed(), 2.0);
        QTRY_COMPARE_WITH_TIMEOUT(player.mpvValue(QStringLiteral("speed")), QStringLiteral("2.000000"), 3000);
        player.setSpeed(1.0);
        player.seekTo(6000);
        QCOMPARE(player.currentPosition(), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 6100, 5000);
        QVERIFY(player.currentPosition() < 7900);
        player.seekTo(-500);
        QCOMPARE(player.currentPosition(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 100 && player.currentPosition() < 2000, 5000);
    }

    // What is asked before the handle is ready (it is made on a worker) is applied once it is,
    // in order: the last speed and volume hold, and a pause before the load keeps it paused.
    void callsBeforeReady()
    {
        IjkMediaPlayer player(11);
        Recorder events(&player);
        player.setSpeed(1.5);
        player.setVolume(0.25);
        player.setVolume(0.3);
        QVERIFY(player.setDataSource(address("/media/long.mp4"), true));
        player.pause();
        player.start();
        player.pause();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Prepared, 20000);
        QCOMPARE(player.mpvValue(QStringLiteral("speed")), QStringLiteral("1.500000"));
        QCOMPARE(player.mpvValue(QStringLiteral("volume")), QStringLiteral("30.000000"));
        QCOMPARE(player.mpvValue(QStringLiteral("pause")), QStringLiteral("yes"));
        player.start();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Started, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 0, 10000);
    }

    // Released while its handle is still being made, and deleted at once: nothing is reported
    // afterwards and the handle goes down by itself.
    void releaseBeforeReady()
    {
        for (int i = 0; i < 5; ++i) {
            auto *player = new IjkMediaPlayer(200 + i);
            Recorder events(player);
            QVERIFY(player->setDataSource(address("/media/long.mp4"), true));
            player->release();
            delete player;
            QCOMPARE(events.afterRelease, 0);
        }
        IjkMediaPlayer::waitForReleasedEngines();
    }

    // Forty engines made, opened and released one after the other: stopping, resetting and
    // releasing never wait on mpv (the handle goes down in the background), and no event of a
    // released engine arrives. Opening never waits for mpv either: the handle is made and
    // initialised on a worker (mpv_initialize waits while other handles go down).
    void fortyCyclesNeverBlock()
    {
        QList<std::shared_ptr<Recorder>> recorders;
        qint64 longestOpen = 0;
        qint64 longestRelease = 0;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer call;
            call.start();
            auto *player = new IjkMediaPlayer(100 + i);
            auto recorder = std::make_shared<Recorder>(player);
            auto *sink = new QVideoSink(player);
            player->setVideoSink(sink);
            player->applyOptions(previewOptions());
            player->setDataSource(address(i % 2 ? "/media/long.mp4" : "/media/colour.mp4"), true);
            longestOpen = std::max(longestOpen, call.elapsed());
            // Some engines are released once they play, the others a moment into their open
            // (0 to 2 ms, a spread of the open's early steps, not a wait for any of them).
            if (i % 5 == 0)
                QTRY_VERIFY_WITH_TIMEOUT(recorder->playback.contains(Playback::Playing), 30000);
            else
                QTest::qWait(i % 3);
            call.restart();
            player->stop();
            player->reset();
            player->release();
            longestRelease = std::max(longestRelease, call.elapsed());
            recorders.append(recorder);
            if (i % 2)
                player->deleteLater();
            else
                delete player;
        }
        qInfo("longest open %lld ms, longest stop + reset + release %lld ms", longestOpen, longestRelease);
        QVERIFY2(longestRelease < 100, qPrintable(QString::number(longestRelease)));
        QVERIFY2(longestOpen < 1000, qPrintable(QString::number(longestOpen)));
        IjkMediaPlayer::waitForReleasedEngines();
        // Released, no engine reports any more: what any had sent before is delivered now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto &recorder : recorders)
            QCOMPARE(recorder->afterRelease, 0);
    }

private:
    QString address(const char *path) const { return testenv::mediaAddress(*m_server, QLatin1String(path)); }

    std::unique_ptr<ApiServer> m_server;
    QString m_short;
    QString m_long;
    QString m_colour;
    QString m_portrait;
};

QTEST_MAIN(TestIjkMediaPlayer)
#include "tst_ijkmediaplayer.moc"
