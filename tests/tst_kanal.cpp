// The television live-channel page on real libmpv against live HLS streams that ffmpeg makes
// while the suite runs (SARVEK_FORM_FACTOR=tv opens it for "/kanal"): the engine's live
// options in order; the skip rule on the manual clock (one broken channel, three with the wrap,
// a channel that played does not reset the count, a user's choice during a pending start wins and the
// earlier failure is not counted); the date line at 23:30 UTC; the key and Back tables on the
// real page; a channel whose playlist comes over good https but whose segments cannot be had, or
// whose server never answers, fails and is skipped; the pictures stay in <build>/e2e-kanal-tv/.
#include "LivePageFixture.h"
#include "MediaClips.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/ObservableValue.h"
#include "pages/kanal/KanalState.h"
#include "platform/FocusHandle.h"
#include "platform/PlatformInfo.h"
#include "playback/engines/IjkMediaPlayer.h"
#include "playback/rules/LiveChannels.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// A key and a certificate for 127.0.0.1 that ran out yesterday, in dir; empty paths when they
// could not be made.
apiserver::Credentials expiredCredentials(const QString &dir)
{
    apiserver::Credentials out;
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    bool ok = key && cert && X509_set_version(cert, 2) == 1
              && ASN1_INTEGER_set(X509_get_serialNumber(cert), 7) == 1
              && X509_gmtime_adj(X509_getm_notBefore(cert), -2 * 86400)
              && X509_gmtime_adj(X509_getm_notAfter(cert), -86400) && X509_set_pubkey(cert, key) == 1
              && X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0) == 1
              && X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1;
    if (ok) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION *san = X509V3_EXT_nconf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        ok = san && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(san);
    }
    const QString certPath = dir + QStringLiteral("/expired.pem");
    const QString keyPath = dir + QStringLiteral("/expired-key.pem");
    if (ok) {
        BIO *c = BIO_new_file(QFile::encodeName(certPath).constData(), "w");
        BIO *k = BIO_new_file(QFile::encodeName(keyPath).constData(), "w");
        ok = c && k && PEM_write_bio_X509(c, cert) == 1
             && PEM_write_bio_PrivateKey_traditional(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        BIO_free(c);
        BIO_free(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    if (ok) {
        out.serverCertPath = certPath;
        out.serverKeyPath = keyPath;
    }
    return out;
}

}  // namespace

class TestKanal : public QObject, public LivePageFixture {
    Q_OBJECT

    KanalState *openKanal() { return LivePageFixture::openKanal<KanalState>(); }
    using Shown = ShownPage<KanalState>;
    bool playing(KanalState *state) const
    {
        return state->player() && state->player()->playback() == PlayerEngine::Playback::Playing && state->hasStarted();
    }

    std::unique_ptr<apiserver::ApiServer> m_expired;
    QTemporaryDir m_expiredDir;

    // "tv/kanal" with channels at these addresses, channel i titled "C<i>".
    void useAddresses(const QStringList &addresses)
    {
        QJsonArray channels;
        for (qsizetype i = 0; i < addresses.size(); ++i)
            channels.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("C%1").arg(i)}, {QStringLiteral("urls"), addresses.at(i)}});
        const QJsonObject reply{{QStringLiteral("code"), 200}, {QStringLiteral("kanal"), channels}};
        m_server->script(QStringLiteral("tv/kanal"), testenv::reply(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    }

    // A live playlist (no end) on the test server at path, naming its segments segment(i).
    void scriptLivePlaylist(const QString &path, const std::function<QString(int)> &segment)
    {
        QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int i = 0; i < 5; ++i)
            playlist += "#EXTINF:1.000000,\n" + segment(i).toUtf8() + '\n';
        apiserver::ScriptedReply list = testenv::reply(playlist);
        list.contentType = "application/vnd.apple.mpegurl";
        m_server->script(path, list);
    }

private slots:
    void initTestCase()
    {
        qputenv("SARVEK_FORM_FACTOR", "tv");
        initSuite();
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg makes the live streams");
        QVERIFY(startLive());
        const apiserver::Credentials expired = expiredCredentials(m_expiredDir.path());
        QVERIFY(!expired.serverCertPath.isEmpty());
        m_expired = std::make_unique<apiserver::ApiServer>(expired);
        QVERIFY(m_expired->start());
    }
    void init() { initLiveTest(); }
    void cleanup() { cleanupLiveTest(); }
    void cleanupTestCase()
    {
        m_expired.reset();
        m_live.reset();
        cleanupSuite();
    }

    // The 29 live options reach the libmpv engine in their order, each once per start.
    void liveOptions()
    {
        useChannels({"live"});
        KanalState *state = openKanal();
        QVERIFY(state);
        auto *engine = qobject_cast<IjkMediaPlayer *>(state->player());
        QVERIFY(engine);
        const QStringList expected = KanalState::liveOptions();
        QCOMPARE(expected.size(), 29);
        QTRY_VERIFY(!engine->options().isEmpty());
        QStringList options;
        for (const IjkOption &option : engine->options())
            options << QStringLiteral("%1:%2=%3").arg(option.category).arg(option.key, option.value.toString());
        QCOMPARE(options, expected);
        // Texts stay texts, numbers numbers.
        QCOMPARE(engine->option(IjkMediaPlayer::FormatCategory, QStringLiteral("fflags")),
                 QVariant(QStringLiteral("discardcorrupt")));
        QCOMPARE(engine->option(IjkMediaPlayer::PlayerCategory, QStringLiteral("pos-update-interval")), QVariant(qint64(500)));
        QTRY_VERIFY_WITH_TIMEOUT(playing(state), 20000);
        QCOMPARE(state->failCount(), 0);
        // A second start sets them once more, after the first start's.
        state->selectChannel(0);
        QCOMPARE(engine->options().size(), 2 * expected.size());
        QTRY_VERIFY_WITH_TIMEOUT(playing(state), 20000);
    }

    // Steps: "started" (the current channel plays), "retry" (the engine failed; the clock passes
    // the 1 s skip), "pending" (a skip is armed, the clock stands still), "select:<i>",
    // "advance:<ms>", "wait:<ms>" (real time passes).
    void skipRule_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("failCount");

        QTest::newRow("one broken channel: the all-channels toast at once")
            << QStringList{"404"} << QStringList{"retry", "wait:1500", "advance:1000"} << QStringList{"all"} << 0 << 0;
        QTest::newRow("three: fails, plays then ends, fails: all broken on the third")
            << QStringList{"404", "ending", "refused"} << QStringList{"retry", "started", "retry", "retry"}
            << QStringList{"C0", "C1", "all"} << 2 << 0;
        QTest::newRow("the last fails under the limit: the first is tried next")
            << QStringList{"live", "404"} << QStringList{"started", "select:1", "retry", "started"}
            << QStringList{"C1"} << 0 << 1;
        QTest::newRow("a channel that played does not reset the count")
            << QStringList{"404", "live", "404"} << QStringList{"retry", "started"} << QStringList{"C0"} << 1 << 1;
        QTest::newRow("a choice while a skip is pending wins; the failure is not counted")
            << QStringList{"404", "live"} << QStringList{"pending", "select:1", "advance:1000", "started"}
            << QStringList{} << 1 << 0;
        QTest::newRow("a choice during a start that never comes wins")
            << QStringList{"never", "live"} << QStringList{"select:1", "started", "wait:9500", "advance:1000"}
            << QStringList{} << 1 << 0;
        QTest::newRow("a channel whose segments are refused is skipped")
            << QStringList{"localsegments", "live"} << QStringList{"retry", "started"} << QStringList{"C0"} << 1 << 1;
        QTest::newRow("a channel without an address is skipped")
            << QStringList{"nourls", "live2"} << QStringList{"retry", "started"} << QStringList{"C0"} << 1 << 1;
    }
    void skipRule()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, toasts);
        QFETCH(int, index);
        QFETCH(int, failCount);
        useChannels(kinds);
        KanalState *state = openKanal();
        QVERIFY(state);
        QCOMPARE(state->channels().size(), kinds.size());
        QVERIFY(runSkipSteps(state, steps, [this, state] { return playing(state); }, KanalState::kRetryMs));
        QCOMPARE(m_toasts, toastsFor(toasts));
        QCOMPARE(state->currentIndex(), index);
        QCOMPARE(state->failCount(), failCount);
        // Nothing more starts after the all-channels stop.
        if (toasts.endsWith(QStringLiteral("all"))) {
            m_clock->advance(5000);
            QCOMPARE(m_toasts.size(), toasts.size());
        }
        m_nav->closeAll();
    }

    // A channel whose playlist comes over good https but whose segments cannot be fetched, for
    // whatever reason, and a channel whose server never answers: the engine fails the source,
    // the 1 s skip runs with the channel's toast, and the next channel plays.
    void brokenSegments_data()
    {
        QTest::addColumn<QString>("segments");   // the form of segment i's address; %1: i
        QTest::newRow("segments on a server whose certificate ran out")
            << QStringLiteral("https://%1/live/seg%2.ts").arg(m_expired->hostAndPort(), QStringLiteral("%1"));
        QTest::newRow("ftp segments") << QStringLiteral("ftp://127.0.0.1:%1/seg%2.ts").arg(apiserver::live::refusedPort()).arg(QStringLiteral("%1"));
        QTest::newRow("rtsp segments") << QStringLiteral("rtsp://127.0.0.1:%1/seg%2.ts").arg(apiserver::live::refusedPort()).arg(QStringLiteral("%1"));
        QTest::newRow("smb segments") << QStringLiteral("smb://127.0.0.1/share/seg%1.ts");
        QTest::newRow("https segments that redirect to file://") << QStringLiteral("redirect");
        QTest::newRow("a server that never answers") << QString();
    }
    void brokenSegments()
    {
        QFETCH(QString, segments);
        QString address = channelAddress(QStringLiteral("never"));
        if (!segments.isEmpty()) {
            const QString path = QStringLiteral("/live/brokensegments/index.m3u8");
            address = origin() + path;
            const QString dir = m_live->folder() + QStringLiteral("/live1/");
            const QStringList files = QDir(dir).entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name);
            QVERIFY(!files.isEmpty());
            scriptLivePlaylist(path, [&](int i) {
                if (segments != QLatin1String("redirect"))
                    return segments.arg(i);
                const QString segmentPath = QStringLiteral("/live/brokensegments/seg%1.ts").arg(i);
                apiserver::ScriptedReply hop = testenv::reply({});
                hop.redirectTo = QUrl::fromLocalFile(dir + files.at(i % files.size())).toEncoded();
                m_server->script(segmentPath, hop);
                return origin() + segmentPath;
            });
        }
        useAddresses({address, channelAddress(QStringLiteral("live"))});
        KanalState *state = openKanal();
        QVERIFY(state);
        QVERIFY(runSkipSteps(state, {"retry", "started"}, [this, state] { return playing(state); }, KanalState::kRetryMs));
        QCOMPARE(m_toasts, toastsFor({"C0"}));
        QCOMPARE(state->currentIndex(), 1);
        QCOMPARE(state->failCount(), 1);
        QVERIFY(!state->isOpening());
        m_nav->closeAll();
    }

    // The page's date line at 23:30 UTC shows the next day and 07:30.
    void dateLine()
    {
        useChannels({});
        KanalState *state = openKanal();
        QVERIFY(state);
        QSignalSpy changed(state, &LivePageState::dateTextChanged);
        Utils::currentTime()->setValue(QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc()));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state->dateText(), QStringLiteral("2024-يىل مارتنىڭ 6-كۈنى  چارشەنبە  07:30"));
    }

    // Keys of the picture and Back, each from a layout, on the real page: what the key does,
    // whether it is taken, and where the focus is then.
    void keys_data()
    {
        QTest::addColumn<QString>("from");   // windowed, full, overlay
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");      // windowed, full, overlay, paused, closed, toast
        QTest::addColumn<QString>("focus");
        QTest::newRow("windowed OK: full screen") << "windowed" << int(Qt::Key_Return) << "full" << "playerArea";
        QTest::newRow("windowed Select: full screen") << "windowed" << int(Qt::Key_Select) << "full" << "playerArea";
        QTest::newRow("windowed Right: nothing") << "windowed" << int(Qt::Key_Right) << "windowed" << "playerArea";
        QTest::newRow("windowed Left: the current row") << "windowed" << int(Qt::Key_Left) << "windowed" << "channelRow0";
        QTest::newRow("windowed Back: the toast") << "windowed" << int(Qt::Key_Escape) << "toast" << "playerArea";
        QTest::newRow("full OK: pause") << "full" << int(Qt::Key_Return) << "paused" << "playerArea";
        QTest::newRow("full Right: the overlay on the current row") << "full" << int(Qt::Key_Right) << "overlay" << "channelRow0";
        QTest::newRow("full Left: nothing") << "full" << int(Qt::Key_Left) << "full" << "playerArea";
        QTest::newRow("full Back: windowed") << "full" << int(Qt::Key_Escape) << "windowed" << "playerArea";
        QTest::newRow("overlay Left on a row: hidden") << "overlay" << int(Qt::Key_Left) << "full" << "playerArea";
        QTest::newRow("overlay Back: hidden") << "overlay" << int(Qt::Key_Escape) << "full" << "playerArea";
    }
    void keys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        QFETCH(QString, focus);
        m_clock.reset();
        useChannels({"live", "live2"});
        Shown shown(*this);
        QQuickWindow &window = shown.window;
        KanalState *state = shown.state;
        QVERIFY(state);
        QCOMPARE(shown.page->objectName(), QStringLiteral("kanalPage"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow0"));
        QTRY_VERIFY_WITH_TIMEOUT(playing(state), 20000);
        state->focusPlayer();
        if (from != QLatin1String("windowed"))
            state->toggleFullscreen();
        if (from == QLatin1String("overlay"))
            state->toggleChannelOverlay();
        // The key goes where a person's would: to the layout at rest, its focus placed.
        QTRY_COMPARE(testenv::focusedName(window),
                     from == QLatin1String("overlay") ? QStringLiteral("channelRow0") : QStringLiteral("playerArea"));
        QTRY_VERIFY(testenv::animationsSettled(shown.page));
        QTest::keyClick(&window, Qt::Key(key));
        QTRY_VERIFY(testenv::animationsSettled(shown.page));
        if (to == QLatin1String("toast")) {
            QCOMPARE(LoadingService::instance()->message(), live::backAgainToast());
            QCOMPARE(m_nav->depth(), 2);
            QTest::keyClick(&window, Qt::Key_Escape);
            QTRY_COMPARE(m_nav->depth(), 1);
            return;
        }
        QCOMPARE(state->isFullscreen(), to != QLatin1String("windowed"));
        QCOMPARE(state->isOverlayShown(), to == QLatin1String("overlay"));
        QCOMPARE(state->isPaused(), to == QLatin1String("paused"));
        QTRY_COMPARE(testenv::focusedName(window), focus);
        QCOMPARE(m_nav->depth(), 2);
        if (to == QLatin1String("full"))
            QVERIFY(state->hintVisible() || from != QLatin1String("windowed"));
    }

    // Back from a page opened over it, the channel starts again at its live edge rather than
    // playing on from where it was silenced; a channel whose server never answers shows the
    // loading state, not the last channel's standing picture, until it is skipped.
    void returnAndLoading()
    {
        m_clock.reset();
        useChannels({"live", "never", "live2"});
        Shown shown(*this);
        KanalState *state = shown.state;
        QVERIFY(state);
        QQuickItem *page = shown.page;
        QTRY_VERIFY_WITH_TIMEOUT(playing(state), 20000);
        QSignalSpy opened(state->player(), &PlayerEngine::opened);
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QTRY_COMPARE_WITH_TIMEOUT(state->player()->playback(), PlayerEngine::Playback::Paused, 20000);
        m_nav->back();
        QTRY_VERIFY_WITH_TIMEOUT(opened.size() == 1 && playing(state), 30000);
        QCOMPARE(state->currentIndex(), 0);
        QCOMPARE(state->failCount(), 0);

        QQuickItem *view = findItem(page, QStringLiteral("videoView"));
        QQuickItem *spinner = findItem(page, QStringLiteral("channelSpinner"));
        QVERIFY(view && spinner);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("hasFrame").toBool(), 20000);
        state->selectChannel(1);
        QVERIFY(spinner->isVisible());
        QVERIFY(!view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(state->currentIndex() == 2 && playing(state), 30000);
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!spinner->isVisible());
    }

    // The page as a person sees it, photographed: windowed with the user card, full screen with
    // the key hint, the overlay.
    void screen()
    {
        m_clock.reset();
        QString shots = qEnvironmentVariable("SARVEK_KANAL_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-kanal-tv");
        QDir().mkpath(shots);
        m_server->script(QStringLiteral("tv/kanal"), testenv::reply(apiserver::live::kanalReply(origin())));
        m_controller->assign(QStringLiteral("userInfo"), QVariantMap{{"id", 1002}, {"nickName", "Demo"}, {"end_time", 12}});
        Shown shown(*this);
        QQuickWindow &window = shown.window;
        KanalState *state = shown.state;
        QVERIFY(state);
        QQuickItem *page = shown.page;
        QTRY_VERIFY_WITH_TIMEOUT(playing(state), 20000);
        QQuickItem *view = findItem(page, QStringLiteral("videoView"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("hasFrame").toBool(), 10000);
        QTRY_VERIFY(testenv::animationsSettled(page) && picturesSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/windowed.png"));
        state->focusPlayer();
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(state->isFullscreen() && state->hintVisible());
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/fullscreen-hint.png"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY(state->isOverlayShown());
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/overlay.png"));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_VERIFY(!state->isOverlayShown());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!state->isFullscreen());
        QVERIFY(!state->hintVisible());

        // A click on the pause veil only resumes; the picture's own click (full screen) does not
        // fire as well.
        QTRY_VERIFY(testenv::animationsSettled(page));
        QQuickItem *area = findItem(page, QStringLiteral("playerArea"));
        QVERIFY(area);
        state->togglePlayPause();
        QTRY_VERIFY_WITH_TIMEOUT(!playing(state), 30000);
        QTRY_VERIFY(findItem(page, QStringLiteral("pauseOverlay"))->isVisible());
        {
            // The picture's click would fire once the double click interval has passed on the
            // page's clock, which the test moves past it.
            ManualClock clock;
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                              area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint());
            QTRY_VERIFY_WITH_TIMEOUT(playing(state), 30000);
            clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 500);
            QVERIFY(!state->isFullscreen());
        }

        // A channel being tried shows the spinner over the picture until it plays.
        QQuickItem *spinner = findItem(page, QStringLiteral("channelSpinner"));
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        state->selectChannel(1);
        QVERIFY(spinner->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!spinner->isVisible(), 60000);
    }
};

QTEST_MAIN(TestKanal)
#include "tst_kanal.moc"
