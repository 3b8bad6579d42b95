// The three engines as the engine factory makes them, through PlayerEngine alone: what they
// report (opened, failed with a reason, tracks, seeks, buffering), and that none sends a
// plain-http request or follows a redirect anywhere but to https. The local HTTPS server sits
// behind one port that also answers plain http (a plain request there is counted and refused),
// so that an http:// address and its https:// upgrade name the same host and port.
#include "ApiServer.h"
#include "EngineSuite.h"
#include "MediaClips.h"
#include "PlainAndTlsPort.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "VlcBindingLibrary.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/IjkMediaPlayer.h"
#include "playback/engines/PlayerEngine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>

using namespace apiserver;
using Backend = EngineFactory::Backend;
using Playback = PlayerEngine::Playback;

namespace {

// Opens of files in one folder, as the kernel reports them.
class OpenWatch {
public:
    explicit OpenWatch(const QString &dir)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Names opened or read since the last call.
    QStringList touched()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                names << (event->len ? QString::fromLocal8Bit(event->name) : QStringLiteral("(folder)"));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

}  // namespace

class TestEngines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("SARVEK_MPV_AO", "null");
        START_ENGINE_SUITE(m_server);
        // A plain request there is counted and refused.
        m_port = std::make_unique<PlainAndTlsPort>(m_server->port(), 403);
        QVERIFY(m_port->start());
        m_clip = testenv::patternClip(QSize(320, 240), 3);
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/pattern.mp4"), m_clip));
        QVERIFY(testenv::serveClip(*m_server, QStringLiteral("/media/long.mp4"), testenv::patternClip(QSize(320, 240), 8)));
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        QVERIFY(PluginRegistry::instance().plugin<VlcBindingInterface>(QStringLiteral("VlcBindingLibrary")));
    }

    void cleanupTestCase()
    {
        IjkMediaPlayer::waitForReleasedEngines();
        PluginRegistry::instance().clear();
    }

    void init()
    {
        m_server->clearRequests();
        m_server->clearScripts();
        m_port->clear();
    }

    void engines_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("libVLC") << Backend::LibVlc;
        QTest::newRow("libmpv") << Backend::LibMpv;
        QTest::newRow("Qt Multimedia") << Backend::QtMultimedia;
    }

    // A source that plays: opened once, its tracks told, no longer buffering once its clock
    // moves, and a seek that lands told with the position it landed at.
    void events_data() { engines_data(); }
    void events()
    {
        QFETCH(Backend, backend);
        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QSignalSpy opened(engine.get(), &PlayerEngine::opened);
        QSignalSpy tracks(engine.get(), &PlayerEngine::tracksChanged);
        QSignalSpy seeks(engine.get(), &PlayerEngine::seekFinished);
        QSignalSpy failed(engine.get(), &PlayerEngine::failed);
        QVideoSink sink;
        engine->setVideoSink(&sink);
        engine->setViewSize(QSize(160, 120));
        QCOMPARE(engine->viewSize(), QSize(160, 120));
        QVERIFY(engine->open(secureAddress("/media/long.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 0 || !failed.isEmpty(), 60000);
        QVERIFY2(failed.isEmpty(), qPrintable(engine->failureReason()));
        QCOMPARE(opened.size(), 1);
        QVERIFY(!tracks.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isBuffering(), 20000);
        engine->seek(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!seeks.isEmpty(), 30000);
        const qint64 landed = seeks.first().first().toLongLong();
        QVERIFY2(landed >= 3000 && landed <= 7000, qPrintable(QString::number(landed)));
        QCOMPARE(opened.size(), 1);
        engine->release();
    }

    // A source that cannot be played: failed with the reason in words, then the Error event.
    void failure_data() { engines_data(); }
    void failure()
    {
        QFETCH(Backend, backend);
        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QStringList order;
        connect(engine.get(), &PlayerEngine::failed, this, [&](const QString &reason) { order << QStringLiteral("failed ") + reason; });
        connect(engine.get(), &PlayerEngine::playbackChanged, this, [&](Playback playback) {
            if (playback == Playback::Error)
                order << QStringLiteral("error");
        });
        QSignalSpy opened(engine.get(), &PlayerEngine::opened);
        QVERIFY(engine->open(secureAddress("/media/missing.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("error")), 60000);
        QVERIFY2(order.size() >= 2 && order.first().size() > 7 && order.at(1) == QStringLiteral("error"),
                 qPrintable(order.join(QLatin1String(" | "))));
        QCOMPARE(engine->failureReason(), order.first().mid(7));
        QCOMPARE(opened.size(), 0);
        QVERIFY(!engine->isBuffering());
        engine->release();
    }

    // An http:// episode address plays over https on the same host and port; the plain side
    // never sees a request.
    void httpIsUpgraded_data() { engines_data(); }
    void httpIsUpgraded()
    {
        QFETCH(Backend, backend);
        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QSignalSpy opened(engine.get(), &PlayerEngine::opened);
        QVideoSink sink;
        engine->setVideoSink(&sink);
        QVERIFY(engine->open(plainAddress("/media/pattern.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || engine->playback() == Playback::Error, 60000);
        QVERIFY2(engine->playback() != Playback::Error, qPrintable(engine->failureReason()));
        QVERIFY(!m_server->requestsFor(QStringLiteral("/media/pattern.mp4")).isEmpty());
        QCOMPARE(m_port->plainRequests(), QList<QByteArray>());
        engine->release();
    }

    // An https address that answers with a redirect to http is refused: the engine fails with
    // a reason, and no plain request goes out.
    void redirectToHttpIsRefused_data() { engines_data(); }
    void redirectToHttpIsRefused()
    {
        QFETCH(Backend, backend);
        ScriptedReply redirect;
        redirect.redirectTo = plainAddress("/media/elsewhere.mp4").toUtf8();
        m_server->script(QStringLiteral("/media/moved.mp4"), redirect);
        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QSignalSpy failed(engine.get(), &PlayerEngine::failed);
        QVERIFY(engine->open(secureAddress("/media/moved.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(engine->playback(), Playback::Error);
        QCOMPARE(m_port->plainRequests(), QList<QByteArray>());
        QVERIFY(m_server->requestsFor(QStringLiteral("/media/elsewhere.mp4")).isEmpty());
        engine->release();
    }

    // An https address that answers "302 Location: file:///..." never makes the engine open
    // the local file (the kernel reports every open in its folder).
    void redirectToFileIsRefused_data() { engines_data(); }
    void redirectToFileIsRefused()
    {
        QFETCH(Backend, backend);
        QTemporaryDir planted;
        QVERIFY(planted.isValid());
        const QString file = planted.filePath(QStringLiteral("planted.mp4"));
        QVERIFY(QFile::copy(m_clip, file));
        OpenWatch watch(planted.path());
        QVERIFY(watch.valid());
        watch.touched();
        ScriptedReply redirect;
        redirect.redirectTo = QUrl::fromLocalFile(file).toEncoded();
        m_server->script(QStringLiteral("/media/local.mp4"), redirect);
        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QSignalSpy failed(engine.get(), &PlayerEngine::failed);
        QVERIFY(engine->open(secureAddress("/media/local.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || engine->hasPlayed(), 60000);
        QVERIFY(!engine->hasPlayed());
        QCOMPARE(watch.touched(), QStringList());
        engine->release();
    }

    // A playlist that names its segments, or its key, by http:// addresses, or its segments by
    // file:// addresses, or whose https segments answer with a redirect to http:// or to a local
    // file: no plain-http request and no open of the local file (the engine fails as with any
    // broken address); a playlist whose addresses are all https and answer plays.
    void hlsAddresses_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("plain");
        const QList<QPair<const char *, Backend>> backends{
            {"libVLC", Backend::LibVlc}, {"libmpv", Backend::LibMpv}, {"Qt Multimedia", Backend::QtMultimedia}};
        for (const auto &[name, backend] : backends) {
            QTest::addRow("%s, all https", name) << backend << QString();
            QTest::addRow("%s, http segments", name) << backend << QStringLiteral("segments");
            QTest::addRow("%s, http key", name) << backend << QStringLiteral("key");
            QTest::addRow("%s, segments redirected to http", name) << backend << QStringLiteral("redirect");
            QTest::addRow("%s, segments redirected to a file", name) << backend << QStringLiteral("file");
            QTest::addRow("%s, file segments", name) << backend << QStringLiteral("local");
        }
    }
    void hlsAddresses()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, plain);
        const bool encrypted = plain == QLatin1String("key");
        const testenv::HlsClip hls = testenv::hlsClip(m_clip, encrypted);
        QVERIFY(!hls.folder.isEmpty());
        const QString folder = encrypted ? QStringLiteral("/media/hls-key/") : QStringLiteral("/media/hls/");
        QTemporaryDir planted;
        QVERIFY(planted.isValid());
        OpenWatch watch(planted.path());
        QVERIFY(watch.valid());
        for (const QString &segment : hls.segments) {
            const QString path = folder + segment;
            const QString local = hls.folder + QLatin1Char('/') + segment;
            if (plain == QLatin1String("redirect")) {
                ScriptedReply redirect;
                redirect.redirectTo = plainAddress(qPrintable(path)).toUtf8();
                m_server->script(path, redirect);
            } else if (plain == QLatin1String("file") || plain == QLatin1String("local")) {
                const QString copy = planted.filePath(segment);
                QVERIFY(QFile::copy(local, copy));
                if (plain == QLatin1String("file")) {
                    ScriptedReply redirect;
                    redirect.redirectTo = QUrl::fromLocalFile(copy).toEncoded();
                    m_server->script(path, redirect);
                }
            } else {
                m_server->serveFile(path, local, "video/mp2t");
            }
        }
        watch.touched();
        QByteArray playlist = hls.playlist;
        if (encrypted) {
            m_server->serveFile(folder + QLatin1String("key.bin"), hls.folder + QLatin1String("/key.bin"),
                                "application/octet-stream");
            playlist.replace("\"KEY\"", '"' + plainAddress(qPrintable(folder + QLatin1String("key.bin"))).toUtf8() + '"');
        } else {
            const QString base = plain == QLatin1String("segments") ? plainAddress(qPrintable(folder))
                                 : plain == QLatin1String("local")  ? QUrl::fromLocalFile(planted.path() + QLatin1Char('/')).toString()
                                                                    : secureAddress(qPrintable(folder));
            for (const QString &segment : hls.segments)
                playlist.replace('\n' + segment.toUtf8() + '\n', '\n' + (base + segment).toUtf8() + '\n');
        }
        ScriptedReply list = testenv::reply(playlist);
        list.contentType = "application/vnd.apple.mpegurl";
        const QString index = folder + QLatin1String("index.m3u8");
        m_server->script(index, list);

        std::unique_ptr<PlayerEngine> engine(EngineFactory::create(backend));
        QSignalSpy failed(engine.get(), &PlayerEngine::failed);
        QVideoSink sink;
        engine->setVideoSink(&sink);
        QVERIFY(engine->open(secureAddress(qPrintable(index))));
        if (plain == QLatin1String("local")) {
            // An engine may refuse such segments without ending the source (libVLC waits on):
            // what counts is that no local file is read and nothing plays.
            (void)QTest::qWaitFor([&] { return !failed.isEmpty() || engine->hasPlayed(); }, 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || engine->hasPlayed() || m_port->plainConnections() > 0, 60000);
        }
        QVERIFY(!m_server->requestsFor(index).isEmpty());
        if (plain.isEmpty())
            QVERIFY2(failed.isEmpty(), qPrintable(engine->failureReason()));
        QCOMPARE(m_port->plainRequests(), QList<QByteArray>());
        QCOMPARE(m_port->plainConnections(), 0);
        QCOMPARE(watch.touched(), QStringList());
        if (plain == QLatin1String("local"))
            QVERIFY(!engine->hasPlayed());
        engine->release();
    }

    // The factory: one counter over every backend, and a test's override in place of the real
    // engines until it is cleared.
    void factory()
    {
        const int before = EngineFactory::lastEngineId();
        std::unique_ptr<PlayerEngine> vlc(EngineFactory::create(Backend::LibVlc));
        std::unique_ptr<PlayerEngine> mpv(EngineFactory::create(Backend::LibMpv));
        QCOMPARE(vlc->engineId(), before + 1);
        QCOMPARE(mpv->engineId(), before + 2);
        QVERIFY(qobject_cast<IjkMediaPlayer *>(mpv.get()));
        QList<Backend> asked;
        EngineFactory::setOverride([&](Backend backend, int id, QObject *parent) -> PlayerEngine * {
            asked << backend;
            return new IjkMediaPlayer(id, parent);
        });
        QVERIFY(EngineFactory::hasOverride());
        QObject owner;
        PlayerEngine *made = EngineFactory::create(Backend::QtMultimedia, &owner);
        QCOMPARE(asked, QList<Backend>{Backend::QtMultimedia});
        QCOMPARE(made->parent(), &owner);
        QCOMPARE(made->engineId(), before + 3);
        QVERIFY(qobject_cast<IjkMediaPlayer *>(made));
        EngineFactory::clearOverride();
        QVERIFY(!EngineFactory::hasOverride());
        std::unique_ptr<PlayerEngine> platform(EngineFactory::create(Backend::QtMultimedia));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(QString::fromLatin1(platform->metaObject()->className()), QStringLiteral("PlatformVideoPlayer"));
        QCOMPARE(platform->engineId(), before + 4);
    }

private:
    QString plainAddress(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port->port()).arg(QLatin1String(path));
    }
    QString secureAddress(const char *path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port->port()).arg(QLatin1String(path));
    }

    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<PlainAndTlsPort> m_port;
    QString m_clip;
};

QTEST_MAIN(TestEngines)
#include "tst_engines.moc"
