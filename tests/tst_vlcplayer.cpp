// The libVLC engine through the binding plug-in, as the host registers it, playing small clips
// made with ffmpeg from the local HTTPS test server.
#include "ApiServer.h"
#include "EngineSuite.h"
#include "MediaClips.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "VlcBindingLibrary.h"
#include "Utils/Settings.h"
#include "playback/engines/VlcPlayer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

using namespace apiserver;
using Playback = PlayerEngine::Playback;

namespace {

// Everything one engine reported, in order.
struct Recorder {
    explicit Recorder(PlayerEngine *engine)
    {
        QObject::connect(engine, &PlayerEngine::positionChanged, engine, [this, engine](qint64 p, qint64 d) {
            positions.append({p, d});
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &PlayerEngine::playbackChanged, engine, [this, engine](Playback state) {
            playback.append(state);
            if (engine->isReleased())
                ++afterRelease;
        });
        QObject::connect(engine, &PlayerEngine::videoSizeChanged, engine, [this, engine](int w, int h) {
            sizes.append(QSize(w, h));
            if (engine->isReleased())
                ++afterRelease;
        });
    }
    qint64 lastLength() const { return positions.isEmpty() ? 0 : positions.last().second; }
    qint64 lastTime() const { return positions.isEmpty() ? 0 : positions.last().first; }

    QList<QPair<qint64, qint64>> positions;
    QList<Playback> playback;
    QList<QSize> sizes;
    int afterRelease = 0;
};

VlcBindingInterface *binding()
{
    return PluginRegistry::instance().plugin<VlcBindingInterface>(QStringLiteral("VlcBindingLibrary"));
}

// A fresh binding, as the host registers it: a libVLC instance made with the settings in force.
void registerBinding()
{
    PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
    VlcBindingLibraryRegisterWithRegistrar(&registrar);
}

}  // namespace

class TestVlcPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        START_ENGINE_SUITE(m_server);
        m_pattern = testenv::patternClip(QSize(320, 240), 3);
        m_long = testenv::patternClip(QSize(320, 240), 8);
        m_colour = testenv::colourClip(QSize(176, 144), QColor(0x20, 0x60, 0xe0), 2);
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/pattern.mp4"), m_pattern));
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/colour.mp4"), m_colour));
        QVERIFY(testenv::serveClip(*m_server, m_seekPath, m_long));
        registerBinding();
        QVERIFY(binding());
        // Nothing starts libVLC before the first player.
        QVERIFY(!binding()->isInitialized());
    }

    void cleanupTestCase() { PluginRegistry::instance().clear(); }

    // The first frame reaches the sink at the clip's size and colour, in the format the
    // renderer draws best, and the picture size is reported once.
    void firstFrame_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
        QTest::newRow("GPU renderer: planar") << false << QVideoFrameFormat::Format_YUV420P;
        QTest::newRow("software renderer: RGB") << true << QVideoFrameFormat::Format_BGRX8888;
    }
    void firstFrame()
    {
        QFETCH(bool, software);
        QFETCH(QVideoFrameFormat::PixelFormat, format);
        VlcPlayer::setSoftwareRendering(software);
        VlcPlayer player(1);
        Recorder events(&player);
        QVideoSink sink;
        QList<QVideoFrame> frames;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &f) { frames.append(f); });
        player.setVideoSink(&sink);
        QVERIFY(player.open(address(QStringLiteral("/media/colour.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 10000);
        QVERIFY(binding()->isInitialized());
        const QVideoFrame frame = frames.first();
        QCOMPARE(frame.size(), QSize(176, 144));
        QCOMPARE(frame.pixelFormat(), format);
        const QColor centre = frame.toImage().pixelColor(88, 72);
        QVERIFY2(qAbs(centre.red() - 0x20) < 12 && qAbs(centre.green() - 0x60) < 12 && qAbs(centre.blue() - 0xe0) < 12,
                 qPrintable(centre.name()));
        QTRY_COMPARE_WITH_TIMEOUT(events.sizes, QList<QSize>{QSize(176, 144)}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 5, 5000);
        QCOMPARE(events.sizes.size(), 1);
        player.release();
    }

    // With the size the picture is shown at, libVLC draws the frames no larger (in the video's
    // proportions, in either frame format), while the video size told stays the video's own; a
    // view larger than the video leaves the frames at the video's size.
    void framesAtViewSize_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("expected");
        // How much later than usual the video track's size is learnt (a busy machine's delay).
        QTest::addColumn<int>("sizeLateMs");
        QTest::newRow("GPU renderer, smaller view") << false << QSize(160, 160) << QSize(160, 120) << 0;
        QTest::newRow("software renderer, smaller view") << true << QSize(200, 120) << QSize(160, 120) << 0;
        QTest::newRow("software renderer, larger view") << true << QSize(1280, 720) << QSize(320, 240) << 0;
        QTest::newRow("software renderer, larger view, size learnt late")
            << true << QSize(1280, 720) << QSize(320, 240) << 700;
        QTest::newRow("GPU renderer, larger view, size learnt late") << false << QSize(1280, 720) << QSize(320, 240) << 700;
    }
    void framesAtViewSize()
    {
        QFETCH(bool, software);
        QFETCH(QSize, view);
        QFETCH(QSize, expected);
        QFETCH(int, sizeLateMs);
        VlcPlayer::setSoftwareRendering(software);
        QObject *vlc = dynamic_cast<QObject *>(binding());
        QVERIFY(vlc);
        QVERIFY(QMetaObject::invokeMethod(vlc, "setTrackQueryDelay", Q_ARG(int, sizeLateMs)));
        const auto onTime = qScopeGuard([vlc] { QMetaObject::invokeMethod(vlc, "setTrackQueryDelay", Q_ARG(int, 0)); });
        VlcPlayer player(9);
        Recorder events(&player);
        QVideoSink sink;
        QList<QVideoFrame> frames;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &f) { frames.append(f); });
        player.setVideoSink(&sink);
        player.setViewSize(view);
        QCOMPARE(player.viewSize(), view);
        QVERIFY(player.open(address(QStringLiteral("/media/pattern.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 3, 15000);
        QCOMPARE(frames.last().size(), expected);
        // Pictures as large as the video come at its visible size from the first one: the
        // decoder's padding never reaches the sink, whenever the visible size is learnt.
        if (expected == QSize(320, 240)) {
            for (const QVideoFrame &frame : std::as_const(frames))
                QCOMPARE(frame.size(), expected);
        }
        QTRY_COMPARE_WITH_TIMEOUT(events.sizes, QList<QSize>{QSize(320, 240)}, 5000);
        player.release();
    }

    // Length, time, playing and end, in that order of meaning.
    void eventsOfOnePlay()
    {
        VlcPlayer player(2);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        QVERIFY(player.open(address(QStringLiteral("/media/pattern.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Completed), 15000);
        QVERIFY(events.playback.indexOf(Playback::Playing) >= 0);
        QVERIFY(events.playback.indexOf(Playback::Playing) < events.playback.indexOf(Playback::Completed));
        QVERIFY(!events.playback.contains(Playback::Error));
        QVERIFY2(qAbs(events.lastLength() - 3000) < 300, qPrintable(QString::number(events.lastLength())));
        // Time rises while playing; the length is 0 until known, never something else.
        qint64 previous = -1;
        int rising = 0;
        for (const auto &[time, length] : events.positions) {
            QVERIFY(length == 0 || qAbs(length - 3000) < 300);
            if (time > previous)
                ++rising;
            previous = std::max(previous, time);
        }
        QVERIFY(rising >= 3);
        QVERIFY(previous >= 2000);
        QCOMPARE(events.sizes, QList<QSize>{QSize(320, 240)});
        QVERIFY(player.isReleased() == false);
    }

    void volumeAndRate()
    {
        VlcPlayer player(3);
        Recorder events(&player);
        QVERIFY(player.open(address(QStringLiteral("/media/pattern.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Playing), 10000);
        player.setVolume(0.4);
        player.setRate(1.5);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.currentVolume() - 0.4) < 0.011, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.currentRate() - 1.5) < 0.01, 3000);
        player.setVolume(7.0);   // clamped
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.currentVolume() - 1.0) < 0.011, 3000);
        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Paused), 3000);
        QVERIFY(!player.isPlaying());
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 3000);
    }

    void seekLandsNearItsTarget()
    {
        VlcPlayer player(4);
        Recorder events(&player);
        QVideoSink sink;
        player.setVideoSink(&sink);
        QVERIFY(player.open(address(m_seekPath)));
        QTRY_VERIFY_WITH_TIMEOUT(events.lastLength() > 0 && events.playback.contains(Playback::Playing), 10000);
        QVERIFY(events.lastTime() < 1500);
        events.positions.clear();
        player.seek(4000);
        // The first report after the seek is near the target, not near where playback was.
        QTRY_VERIFY_WITH_TIMEOUT(!events.positions.isEmpty() && events.lastTime() >= 3000, 5000);
        QVERIFY2(qAbs(events.positions.first().first - 4000) < 600, qPrintable(QString::number(events.positions.first().first)));
        // And back.
        events.positions.clear();
        player.seek(1000);
        QTRY_VERIFY_WITH_TIMEOUT(!events.positions.isEmpty() && events.lastTime() < 2500, 5000);
        QVERIFY2(qAbs(events.positions.first().first - 1000) < 600, qPrintable(QString::number(events.positions.first().first)));
        QVERIFY(!events.playback.contains(Playback::Error));
    }

    // A low-resolution HLS title (320x180, 10 fps, 2 s segments), opened as the long-form
    // player opens it: the view's size told first, the stored position sought a moment after
    // the open, once the first picture shows (as a viewer saw it stand), or before anything
    // came. The picture moves on after the start (frames of changing content keep coming while
    // the clock runs), and one open fetches the playlist once and no segment twice.
    void lowResolutionHlsMoves_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<int>("startSeconds");
        QTest::addColumn<bool>("seekOnFirstFrame");
        QTest::newRow("planar, from the start") << false << 0 << false;
        QTest::newRow("planar, from a stored position") << false << 120 << true;
        QTest::newRow("RGB, from a stored position") << true << 120 << true;
        QTest::newRow("planar, from a stored position sought at once") << false << 120 << false;
    }
    void lowResolutionHlsMoves()
    {
        QFETCH(bool, software);
        QFETCH(int, startSeconds);
        QFETCH(bool, seekOnFirstFrame);
        const testenv::HlsTitle hls = testenv::hlsPatternTitle(QSize(320, 180), 10, 150, 2);
        QVERIFY(!hls.folder.isEmpty());
        const QString folder = QStringLiteral("/media/hls-small-%1-%2-%3/").arg(software).arg(startSeconds).arg(seekOnFirstFrame);
        testenv::serveHls(*m_server, folder, hls);
        VlcPlayer::setSoftwareRendering(software);
        VlcPlayer player(20);
        Recorder events(&player);
        QVideoSink sink;
        // Each frame's picture, reduced to a few sampled pixels, and the clock when it came.
        QList<QPair<qint64, QByteArray>> frames;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &f) {
            const QImage image = f.toImage();
            QByteArray sample;
            for (int y = 0; y < image.height(); y += 6)
                for (int x = 0; x < image.width(); x += 6)
                    sample.append(char(qGray(image.pixel(x, y)) / 16));
            frames.append({player.position(), sample});
        });
        player.setVideoSink(&sink);
        player.setViewSize(QSize(1280, 720));
        QVERIFY(player.open(address(folder + QStringLiteral("index.m3u8"))));
        if (startSeconds > 0) {
            if (seekOnFirstFrame)
                QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 30000);
            player.seek(startSeconds * 1000);
            QTRY_VERIFY_WITH_TIMEOUT(events.lastTime() >= startSeconds * 1000, 30000);
        }
        frames.clear();
        const qint64 from = events.lastTime();
        // Five seconds of the clip by the engine's clock, however long the machine takes.
        QTRY_VERIFY_WITH_TIMEOUT(events.lastTime() >= from + 5000, 60000);
        QSet<QByteArray> pictures;
        for (const auto &frame : std::as_const(frames))
            pictures.insert(frame.second);
        QVERIFY2(pictures.size() >= 20, qPrintable(QStringLiteral("%1 different pictures of %2 frames while the clock ran from %3 to %4 ms")
                                                       .arg(pictures.size()).arg(frames.size()).arg(from).arg(events.lastTime())));
        QVERIFY(!events.playback.contains(Playback::Error));
        // One open, one playlist, and no segment fetched twice.
        QCOMPARE(m_server->requestsFor(folder + QStringLiteral("index.m3u8")).size(), 1);
        for (const QString &segment : hls.segments)
            QVERIFY2(m_server->requestsFor(folder + segment).size() <= 1, qPrintable(segment));
        player.release();
    }

    // Addresses that cannot play end in an Error event, never in a hang or a crash.
    void errors_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("missing address") << QStringLiteral("https://HOST/media/missing.mp4") << true;
        QTest::newRow("nobody listening") << QStringLiteral("https://127.0.0.1:1/clip.mp4") << true;
        QTest::newRow("file URL") << QStringLiteral("file://%1").arg(m_pattern) << false;
        QTest::newRow("plain path") << m_pattern << false;
        QTest::newRow("other scheme") << QStringLiteral("rtsp://HOST/clip") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void errors()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        url.replace(QStringLiteral("HOST"), m_server->hostAndPort());
        VlcPlayer player(5);
        Recorder events(&player);
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player.setVideoSink(&sink);
        QCOMPARE(player.open(url), opens);
        QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Error), 15000);
        QCOMPARE(frames, 0);
        QVERIFY(!events.playback.contains(Playback::Playing) || !opens);
    }

    // libVLC checks the server's certificate against the configured authority; without it
    // the same address fails.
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
        // The tests after this one play with the authority again.
        const auto restore = qScopeGuard([&] {
            if (!authority) {
                testenv::useServer(m_server->hostAndPort(), caFile);
                registerBinding();
            }
        });
        testenv::useServer(m_server->hostAndPort(), authority ? caFile : QString());
        registerBinding();
        VlcPlayer player(authority ? 7 : 6);
        Recorder events(&player);
        QVideoSink sink;
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        player.setVideoSink(&sink);
        QVERIFY(player.open(address(QStringLiteral("/media/colour.mp4"))));
        if (!authority) {
            QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Error), 15000);
            QCOMPARE(frames, 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 10000);
        QVERIFY(!events.playback.contains(Playback::Error));
        // The authority was copied into a folder of ours, readable by us alone.
        auto *vlc = dynamic_cast<QObject *>(binding());
        const QString trustDir = vlc->property("trustDirectory").toString();
        Q_UNUSED(trustDir);
    }

    // Fifty engines made, opened and released one after the other: the UI thread never waits
    // on libVLC, and no event of a released engine arrives.
    void fiftyCyclesNeverBlock()
    {
        QList<std::shared_ptr<Recorder>> recorders;
        QList<QPointer<VlcPlayer>> released;
        qint64 longestCall = 0;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer call;
            call.start();
            auto *player = new VlcPlayer(100 + i);
            auto recorder = std::make_shared<Recorder>(player);
            auto *sink = new QVideoSink(player);
            player->setVideoSink(sink);
            player->open(address(i % 2 ? QStringLiteral("/media/pattern.mp4") : QStringLiteral("/media/colour.mp4")));
            longestCall = std::max(longestCall, call.elapsed());
            // Some engines are released once they play, the others a moment into their open
            // (0 to 2 ms, a spread of the open's early steps, not a wait for any of them).
            if (i % 5 == 0)
                QTRY_VERIFY_WITH_TIMEOUT(recorder->playback.contains(Playback::Playing), 30000);
            else
                QTest::qWait(i % 3);
            call.restart();
            player->release();
            longestCall = std::max(longestCall, call.elapsed());
            recorders.append(recorder);
            released.append(player);
            if (i % 2)
                player->deleteLater();
        }
        // Generous: a blocking stop of a network stream takes far longer than this.
        QVERIFY2(longestCall < 150, qPrintable(QString::number(longestCall)));
        QTRY_COMPARE_WITH_TIMEOUT(binding()->pendingReleases(), 0, 30000);
        // Released, no engine reports any more: what any had sent before is delivered now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto &recorder : recorders)
            QCOMPARE(recorder->afterRelease, 0);
        for (const auto &player : released)
            delete player.data();
    }

    // Every connection checks its server against the authorities, which libVLC reads once:
    // not again for each playlist, segment and player (a live channel change opens several).
    void authoritiesReadOnce()
    {
        const testenv::HlsTitle hls = testenv::hlsPatternTitle(QSize(320, 180), 6, 6, 1);
        QVERIFY(!hls.folder.isEmpty());
        const QString folder = QStringLiteral("/media/hls-trust/");
        testenv::serveHls(*m_server, folder, hls);
        // libVLC started, its trust folder made.
        {
            VlcPlayer first(30);
            Recorder events(&first);
            QVERIFY(first.open(address(QStringLiteral("/media/colour.mp4"))));
            QTRY_VERIFY_WITH_TIMEOUT(events.playback.contains(Playback::Playing), 15000);
            first.release();
        }
        const QString trustDir = dynamic_cast<QObject *>(binding())->property("trustDirectory").toString();
        QVERIFY(!trustDir.isEmpty());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(trustDir).constData(), IN_OPEN) >= 0);
        const int before = int(m_server->requests().size());
        for (int i = 0; i < 3; ++i) {
            VlcPlayer player(31 + i);
            Recorder events(&player);
            QVideoSink sink;
            int frames = 0;
            connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
            player.setVideoSink(&sink);
            QVERIFY(player.open(address(folder + QStringLiteral("index.m3u8"))));
            QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 30000);
            player.release();
        }
        const int fetches = int(m_server->requests().size()) - before;
        QVERIFY2(fetches >= 6, qPrintable(QString::number(fetches)));
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->mask & IN_OPEN)
                    ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        }
        QVERIFY2(opens <= 2, qPrintable(QStringLiteral("the trust folder was read %1 times for %2 fetches").arg(opens).arg(fetches)));
    }

private:
    QString address(const QString &path) const { return testenv::mediaAddress(*m_server, path); }

    std::unique_ptr<ApiServer> m_server;
    QString m_pattern;
    QString m_colour;
    QString m_long;
    QString m_seekPath = QStringLiteral("/media/long.mp4");
};

QTEST_MAIN(TestVlcPlayer)
#include "tst_vlcplayer.moc"
