// The Qt Multimedia engine on the real backend, playing small clips made with ffmpeg from the
// local HTTPS test server.
#include "ApiServer.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "playback/engines/PlatformVideoPlayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

using namespace apiserver;

namespace {

// Everything one player said, with when it said it.
struct Watch {
    explicit Watch(PlatformVideoPlayer *player)
    {
        clock.start();
        QObject::connect(player, &PlatformVideoPlayer::statusChanged, player, [this, player](const VideoStatus &s) {
            statuses.append(s);
            times.append(clock.elapsed());
            if (player->isReleased())
                ++afterRelease;
        });
        QObject::connect(player, &PlatformVideoPlayer::initializeFinished, player, [this](bool ok, const QString &e) {
            ++finished;
            this->ok = ok;
            error = e;
        });
    }
    VideoStatus last() const { return statuses.isEmpty() ? VideoStatus() : statuses.last(); }

    QElapsedTimer clock;
    QList<VideoStatus> statuses;
    QList<qint64> times;
    int finished = 0;
    bool ok = false;
    QString error;
    int afterRelease = 0;
};

// A load that must succeed gets a deadline of its own as generous as any wait here: the
// player's default is for a person in front of it, and a machine running every suite, or a
// sanitizer build, takes longer to open a clip. The waits for such a load outlast that deadline,
// so a load that is too slow fails with the player's own message.
constexpr int kLoadMs = testwaits::kLeastDeadlineMs;
constexpr int kLoadWaitMs = 2 * kLoadMs;

}  // namespace

class TestPlatformVideoPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_wide = testenv::patternClip(QSize(320, 180), 8);
        m_square = testenv::patternClip(QSize(320, 240), 3);
        QVERIFY(!m_wide.isEmpty());
        QVERIFY(!m_square.isEmpty());
        m_server->serveFile(QStringLiteral("/media/wide.mp4"), m_wide, "video/mp4");
        m_server->serveFile(QStringLiteral("/media/four-three.mp4"), m_square, "video/mp4");
        // A host that takes the connection and never answers.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        connect(&m_silent, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_silent.nextPendingConnection())
                m_silentSockets.append(socket);
        });
    }

    // Initialised paused at the start; play brings frames and notifications every half second.
    void initialiseThenPlay()
    {
        PlatformVideoPlayer player(address(QStringLiteral("/media/wide.mp4")), 1);
        player.setInitializeTimeout(kLoadMs);
        Watch watch(&player);
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player.setVideoSink(&sink);
        bool called = false;
        bool calledOk = false;
        player.initialize(this, [&](bool ok, const QString &) {
            called = true;
            calledOk = ok;
        });
        QVERIFY(player.isInitializing());
        QTRY_VERIFY_WITH_TIMEOUT(called, kLoadWaitMs);
        QVERIFY2(calledOk, qPrintable(watch.error));
        QCOMPARE(watch.finished, 1);
        QVERIFY(player.status().initialized);
        QVERIFY(!player.status().playing);
        QVERIFY(player.status().error.isEmpty());

        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.status().playing, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(frames > 10, 30000);
        QVERIFY2(qAbs(player.status().duration - 8000) < 300, qPrintable(QString::number(player.status().duration)));
        // Notifications while playing: at least one every 500 ms, positions rising. The window
        // lasts until four have come and the position has moved on by more than a second.
        const int from = watch.statuses.size();
        QTRY_VERIFY_WITH_TIMEOUT(watch.statuses.size() >= from + 4
                                     && watch.statuses.last().position > watch.statuses.at(from).position + 1200,
                                 30000);
        const QList<VideoStatus> window = watch.statuses.mid(from);
        QVERIFY2(window.size() >= 4, qPrintable(QString::number(window.size())));
        QVERIFY(window.last().position > window.first().position + 1200);
        for (const VideoStatus &s : window)
            QVERIFY(s.initialized);
        const QList<qint64> times = watch.times.mid(from);
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) < 800, qPrintable(QString::number(times.at(i) - times.at(i - 1))));

        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player.status().playing, 30000);
        // Paused: no more timer notifications.
        const int paused = watch.statuses.size();
        QTest::qWait(1200);   // a window for notifications that must not come
        QVERIFY(watch.statuses.size() <= paused + 1);
        QCOMPARE(watch.finished, 1);
        player.release();
    }

    // Every address that cannot play completes the initialisation with a description, once;
    // a host that never answers fails on our own time-out.
    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("404") << QStringLiteral("https://HOST/media/missing.mp4") << QString();
        QTest::newRow("refused connection") << QStringLiteral("https://127.0.0.1:1/clip.mp4") << QString();
        QTest::newRow("dead host") << QStringLiteral("https://SILENT/clip.mp4") << QStringLiteral("timed out");
        QTest::newRow("file:") << QStringLiteral("file://%1").arg(m_wide) << QStringLiteral("not a network address");
        QTest::newRow("plain path") << m_wide << QStringLiteral("not a network address");
        QTest::newRow("empty") << QString() << QStringLiteral("not a network address");
    }
    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, errorHas);
        url.replace(QStringLiteral("HOST"), m_server->hostAndPort());
        url.replace(QStringLiteral("SILENT"), QStringLiteral("127.0.0.1:%1").arg(m_silent.serverPort()));
        PlatformVideoPlayer player(url, 2);
        player.setInitializeTimeout(1500);
        Watch watch(&player);
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player.setVideoSink(&sink);
        player.initialize();
        QTRY_VERIFY_WITH_TIMEOUT(watch.finished == 1, 30000);
        QVERIFY(!watch.ok);
        QVERIFY(!watch.error.isEmpty());
        if (!errorHas.isEmpty())
            QVERIFY2(watch.error.contains(errorHas), qPrintable(watch.error));
        QCOMPARE(player.status().error, watch.error);
        QVERIFY(!player.status().initialized);
        QVERIFY(!player.status().playing);
        QCOMPARE(player.playback(), PlayerEngine::Playback::Error);
        // A late answer of the backend changes nothing; play does nothing.
        player.play();
        QTest::qWait(1700);   // a window for a late answer or a frame that must not come
        QCOMPARE(watch.finished, 1);
        QCOMPARE(frames, 0);
        QVERIFY(!player.status().playing);
        QVERIFY(!player.status().initialized);
    }

    // An asynchronous seek lands near its target both ways, paused or playing.
    void seek()
    {
        PlatformVideoPlayer player(address(QStringLiteral("/media/wide.mp4")), 3);
        player.setInitializeTimeout(kLoadMs);
        Watch watch(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        player.initialize();
        QTRY_VERIFY_WITH_TIMEOUT(watch.finished == 1 && watch.ok, kLoadWaitMs);
        bool done = false;
        player.seekTo(5000, this, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY2(qAbs(player.status().position - 5000) < 700, qPrintable(QString::number(player.status().position)));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.status().playing, 30000);
        // The position the media starts at is the one asked for, not the beginning.
        QTRY_VERIFY_WITH_TIMEOUT(player.status().position >= 4300, 30000);
        done = false;
        player.seekTo(1000, this, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY2(player.status().position < 2500, qPrintable(QString::number(player.status().position)));
        done = false;
        player.seekTo(60000, this, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        // Beyond the end: clamped to the duration once the backend has told it.
        if (player.status().duration > 0)
            QVERIFY2(player.status().position <= player.status().duration,
                     qPrintable(QStringLiteral("%1 of %2").arg(player.status().position).arg(player.status().duration)));
    }

    // At 2.0 the position runs about twice as fast as the clock.
    void speed()
    {
        PlatformVideoPlayer player(address(QStringLiteral("/media/wide.mp4")), 4);
        player.setInitializeTimeout(kLoadMs);
        Watch watch(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        player.setRate(2.0);
        QCOMPARE(player.playbackRate(), 2.0);
        player.initialize();
        QTRY_VERIFY_WITH_TIMEOUT(watch.finished == 1 && watch.ok, kLoadWaitMs);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.status().playing && player.status().position > 300, 30000);
        const qint64 start = player.status().position;
        QElapsedTimer clock;
        clock.start();
        // Three seconds of media, which at 2.0 take about one and a half on the clock.
        QTRY_VERIFY_WITH_TIMEOUT(player.status().position - start >= 3000, 30000);
        const double ratio = double(player.status().position - start) / double(clock.elapsed());
        // Generous: the first moments after the change still run at the old pace on a loaded machine.
        QVERIFY2(ratio > 1.3, qPrintable(QString::number(ratio)));
        player.setRate(0.0);   // ignored
        QCOMPARE(player.playbackRate(), 2.0);
    }

    // The ratio comes from the frames: 16:9 until the first one, then the clip's own.
    void aspectRatioFromFrames()
    {
        PlatformVideoPlayer player(address(QStringLiteral("/media/four-three.mp4")), 5);
        player.setInitializeTimeout(kLoadMs);
        QCOMPARE(player.status().aspectRatio, 16.0 / 9.0);
        Watch watch(&player);
        player.initialize();
        player.play();   // plays once initialised
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.status().aspectRatio - 4.0 / 3.0) < 0.01, kLoadWaitMs);
        QCOMPARE(player.videoSize(), QSize(320, 240));
        QVERIFY(watch.last().aspectRatio == player.status().aspectRatio);
        // The end: no longer playing, the engine says Completed.
        QTRY_VERIFY_WITH_TIMEOUT(player.playback() == PlayerEngine::Playback::Completed, 30000);
        QVERIFY(!player.status().playing);
    }

    // After release nothing is emitted, nothing runs and every call is ignored; a pending
    // initialisation's callback never comes.
    void callsAfterRelease_data()
    {
        QTest::addColumn<bool>("duringLoad");
        QTest::newRow("after the load") << false;
        QTest::newRow("during the load") << true;
    }
    void callsAfterRelease()
    {
        QFETCH(bool, duringLoad);
        auto player = std::make_unique<PlatformVideoPlayer>(address(QStringLiteral("/media/wide.mp4")), 6);
        player->setInitializeTimeout(kLoadMs);
        Watch watch(player.get());
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player->setVideoSink(&sink);
        int callbacks = 0;
        player->initialize(this, [&](bool, const QString &) { ++callbacks; });
        if (!duringLoad) {
            QTRY_COMPARE_WITH_TIMEOUT(callbacks, 1, kLoadWaitMs);
            player->play();
            QTRY_VERIFY_WITH_TIMEOUT(frames > 3, 30000);
        }
        const int callbacksBefore = callbacks;
        QElapsedTimer clock;
        clock.start();
        player->release();
        QVERIFY2(clock.elapsed() < 150, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(player->isReleased());
        const int framesAtRelease = frames;
        const VideoStatus frozen = player->status();
        player->play();
        player->pause();
        player->seek(3000);
        bool seekDone = false;
        player->seekTo(2000, this, [&] { seekDone = true; });
        player->setRate(1.5);
        player->setVolume(0.5);
        player->initialize(this, [&](bool, const QString &) { ++callbacks; });
        QVERIFY(!player->open(address(QStringLiteral("/media/wide.mp4"))));
        player->release();
        QTest::qWait(1500);   // a window for anything the released player must no longer do
        QCOMPARE(watch.afterRelease, 0);
        QCOMPARE(callbacks, callbacksBefore);
        QVERIFY(!seekDone);
        QCOMPARE(frames, framesAtRelease);
        QCOMPARE(player->status(), frozen);
        player.reset();
        // The backend player the release handed over goes now, before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The engine interface: open plays by itself, a refused address says Error at once.
    void engineInterface()
    {
        PlatformVideoPlayer player(QString(), 7);
        player.setInitializeTimeout(kLoadMs);
        QSignalSpy playback(&player, &PlayerEngine::playbackChanged);
        QVERIFY(!player.open(QStringLiteral("rtsp://127.0.0.1/x")));
        QCOMPARE(playback.size(), 1);
        QCOMPARE(playback.at(0).at(0).value<PlayerEngine::Playback>(), PlayerEngine::Playback::Error);
        QVERIFY(player.open(address(QStringLiteral("/media/wide.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLoadWaitMs);
        QVERIFY(player.status().error.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0 && player.length() > 0, 30000);
    }

private:
    QString address(const QString &path) const { return QStringLiteral("https://") + m_server->hostAndPort() + path; }

    std::unique_ptr<ApiServer> m_server;
    QTcpServer m_silent;
    QList<QTcpSocket *> m_silentSockets;
    QString m_wide;
    QString m_square;
};

QTEST_MAIN(TestPlatformVideoPlayer)
#include "tst_platformvideoplayer.moc"
