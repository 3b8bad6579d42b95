// The television title page's preview on real libmpv, against clips from the local HTTPS
// server: a landscape first episode plays and the poster fades with its size stored; a portrait
// one hands the page over to the short-drama player; leaving or reloading during the set-up
// leaves no engine behind and no late step acts; a play request reads the preview position,
// releases the engine and routes by the measured shape; returning shows the poster again.
#include "ApiServer.h"
#include "MediaClips.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Routes.h"
#include "pages/detail/TvDetailState.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

const QString kMovie = QStringLiteral("Movie/index");

QByteArray envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

}  // namespace

class TvPreviewTest : public QObject, private PageFixture {
    Q_OBJECT

    QList<QPair<QString, QVariantMap>> m_opened;

    // Pages for the routes a title page opens that record their arguments.
    void buildRecordingRoutes()
    {
        for (const QString name : {"/vip", "/login", "/shortplayer", "/ruvikplayer", "/videoplay"}) {
            m_nav->definePage(name, PageSpec{m_pageUrl, [this, name](const QVariantMap &arguments) -> QObject * {
                                                 m_opened.append({name, arguments});
                                                 return new QObject;
                                             }});
        }
    }

    // Whether every step the page has armed on its clock has run and every reply it asked for has
    // been handled: nothing it set going is still to come.
    static bool stepsRun(const QObject *state)
    {
        const QList<ServiceTimer *> timers = state->findChildren<ServiceTimer *>();
        return repliesHandled()
            && std::none_of(timers.begin(), timers.end(), [](const ServiceTimer *timer) { return timer->isActive(); });
    }

    QString address(const QString &path) const { return QStringLiteral("https://") + m_server->hostAndPort() + path; }

    QJsonObject title(int id, const QJsonValue &firstUrl, int episodes = 2)
    {
        QJsonArray qisim;
        for (int i = 0; i < episodes; ++i) {
            QJsonObject episode{{"id", 9001 + i}, {"coin", 0}};
            if (i == 0 && !firstUrl.isUndefined())
                episode.insert("url", firstUrl);
            else if (i > 0)
                episode.insert("url", address(QStringLiteral("/media/land.mp4")));
            qisim.append(episode);
        }
        return QJsonObject{{"id", id}, {"title", "ئات"}, {"title_zh", "片"}, {"img", ""}, {"qisim", qisim}};
    }

    TvDetailState *open(const QJsonObject &record)
    {
        m_server->script(kMovie, testenv::reply(envelope(record)));
        const bool opened = m_nav->pushPage(PageSpec{m_pageUrl, [](const QVariantMap &) -> QObject * {
            return new TvDetailState(TitleArgs::make(77));
        }});
        auto *state = opened ? qobject_cast<TvDetailState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
        if (!state || !QTest::qWaitFor([&] { return !state->isLoading(); }, 60000))
            return nullptr;
        return state;
    }

private slots:
    void initTestCase()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        initSuite();
        const QString land = testenv::colourClip(QSize(320, 180), QColor(0x30, 0xa0, 0x40), 8);
        const QString fourThree = testenv::colourClip(QSize(320, 240), QColor(0x30, 0x40, 0xa0), 8);
        const QString portrait = testenv::colourClip(QSize(180, 320), QColor(0xa0, 0x40, 0x30), 8);
        QVERIFY(!land.isEmpty() && !fourThree.isEmpty() && !portrait.isEmpty());
        m_server->serveFile(QStringLiteral("/media/land.mp4"), land, "video/mp4");
        m_server->serveFile(QStringLiteral("/media/four-three.mp4"), fourThree, "video/mp4");
        m_server->serveFile(QStringLiteral("/media/portrait.mp4"), portrait, "video/mp4");
    }
    void init()
    {
        initTest();
        m_opened.clear();
    }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase()
    {
        IjkMediaPlayer::waitForReleasedEngines();
        cleanupSuite();
    }

    // The preview engine is set as the page asks: silent, its option table in order, the first
    // episode without auto-play, started once prepared.
    void engineSetUp()
    {
        auto *state = open(title(77, address(QStringLiteral("/media/land.mp4"))));
        QVERIFY(state);
        IjkMediaPlayer *player = state->previewPlayer();
        QVERIFY(player);
        QCOMPARE(player->logLevel(), int(IjkMediaPlayer::LogSilent));
        constexpr int P = IjkMediaPlayer::PlayerCategory, F = IjkMediaPlayer::FormatCategory, C = IjkMediaPlayer::CodecCategory;
        const QList<IjkOption> expected{
            {P, "mediacodec", 1}, {P, "mediacodec-hevc", 1}, {P, "mediacodec-handle-resolution-change", 1},
            {P, "overlay-format", 842225234}, {P, "framedrop", 5}, {P, "packet-buffering", 1},
            {P, "start-on-prepared", 1}, {P, "enable-accurate-seek", 0}, {P, "max-buffer-size", 5242880},
            {P, "min-frames", 3}, {P, "infbuf", 0}, {F, "probesize", 131072}, {F, "flush_packets", 1},
            {C, "skip_loop_filter", 48},
        };
        QCOMPARE(player->options(), expected);
        QCOMPARE(player->dataSource(), address(QStringLiteral("/media/land.mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), IjkPlayerState::Started, 10000);
    }

    // A landscape first episode: the picture is placed after the set-up's 2 s, the poster fades
    // 2 s after the engine started, and the size is stored; no route opens.
    void landscapeFadesThePoster()
    {
        buildRecordingRoutes();
        auto *state = open(title(77, address(QStringLiteral("/media/land.mp4"))));
        QVERIFY(state);
        QVERIFY(!state->previewReady());
        QVERIFY(!state->previewShown());
        QTRY_COMPARE_WITH_TIMEOUT(state->previewPlayer()->state(), IjkPlayerState::Started, 10000);
        QElapsedTimer sinceStart;
        sinceStart.start();
        QTRY_VERIFY_WITH_TIMEOUT(state->previewShown(), 5000);
        QVERIFY2(sinceStart.elapsed() > 1500, qPrintable(QString::number(sinceStart.elapsed())));
        QVERIFY(state->previewReady());
        QCOMPARE(state->videoWidth(), 320.0);
        QCOMPARE(state->videoHeight(), 180.0);
        QTRY_VERIFY_WITH_TIMEOUT(stepsRun(state), 30000);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_nav->currentRouteName(), QString());
        QVERIFY(state->previewPlayer());
    }

    // A portrait first episode: about 1 s after it started the page is replaced by
    // "/shortplayer" with {"detail"}; the engine is released and the page closes.
    void portraitHandsOver()
    {
        buildRecordingRoutes();
        const int depth = m_nav->depth();
        auto *state = open(title(77, address(QStringLiteral("/media/portrait.mp4"))));
        QVERIFY(state);
        QPointer<IjkMediaPlayer> player = state->previewPlayer();
        QVERIFY(player);
        QPointer<TvDetailState> page(state);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 10000);
        QCOMPARE(m_opened.first().first, QStringLiteral("/shortplayer"));
        const QVariantMap arguments = m_opened.first().second;
        QCOMPARE(arguments.keys(), QStringList{QStringLiteral("detail")});
        QCOMPARE(Utils::toInt(arguments.value("detail").toMap().value("id")), 77);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/shortplayer"));
        QCOMPARE(m_nav->depth(), depth + 1);
        QVERIFY(!page || !page->isOpen());
        QVERIFY(!player || player->isReleased());
    }

    // Leaving the page while the preview is being set up: the engine is released with the
    // page and nothing is created or shown afterwards.
    void leavingDuringSetUp()
    {
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));   // the page Back returns to
        auto *state = open(title(77, address(QStringLiteral("/media/land.mp4"))));
        QVERIFY(state);
        QPointer<IjkMediaPlayer> player = state->previewPlayer();
        QVERIFY(player);
        QSignalSpy changes(state, &DetailState::previewChanged);
        // The closed page goes with its state; while it is still there it must stay still.
        QPointer<TvDetailState> page(state);
        QVERIFY(m_nav->back());
        QVERIFY(!state->previewPlayer());
        QVERIFY(!player || player->isReleased());
        QTest::qWait(4500);   // a window for a late set-up step that must not act
        QCOMPARE(changes.count(), 0);
        if (page) {
            QVERIFY(!page->previewReady());
            QVERIFY(!page->previewShown());
            QVERIFY(!page->previewPlayer());
        }
    }

    // A reload during the set-up (an "okvip" reload) releases the first engine; its waiting
    // steps do nothing, the second set-up alone finishes.
    void reloadDuringSetUp()
    {
        auto *state = open(title(77, address(QStringLiteral("/media/land.mp4"))));
        QVERIFY(state);
        QPointer<IjkMediaPlayer> first = state->previewPlayer();
        QVERIFY(first);
        // The reload brings a 4:3 first episode.
        m_server->script(kMovie, testenv::reply(envelope(title(77, address(QStringLiteral("/media/four-three.mp4"))))));
        state->loadDetailData();
        QTRY_VERIFY_WITH_TIMEOUT(state->previewPlayer() && state->previewPlayer() != first, 8000);
        QVERIFY(!first || first->isReleased());
        QTRY_VERIFY_WITH_TIMEOUT(state->previewShown(), 10000);
        QCOMPARE(state->videoWidth(), 320.0);
        QCOMPARE(state->videoHeight(), 240.0);
    }

    // A play request reads the preview position first, then releases the engine; the route
    // follows the measured shape. Returning from it shows the poster and does not restart.
    void playRoutesByTheMeasuredShape_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("route");
        QTest::newRow("16:9 → main player") << "/media/land.mp4" << "/ruvikplayer";
        QTest::newRow("4:3 → second player") << "/media/four-three.mp4" << "/videoplay";
    }
    void playRoutesByTheMeasuredShape()
    {
        QFETCH(QString, clip);
        QFETCH(QString, route);
        buildRecordingRoutes();
        Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), QStringLiteral("0"));
        auto *state = open(title(77, address(clip)));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->previewShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(state->previewPlayer()->currentPosition() >= 2000, 5000);
        QPointer<IjkMediaPlayer> player = state->previewPlayer();
        const qint64 seconds = player->currentPosition() / 1000;
        state->play();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().first, route);
        const qint64 passed = Utils::toInt(m_opened.first().second.value(PlayArgs::previewPos));
        QVERIFY2(passed >= seconds && passed <= seconds + 1, qPrintable(QString::number(passed)));
        QVERIFY(passed >= 2);
        QVERIFY(!state->previewPlayer());
        QVERIFY(!player || player->isReleased());
        QVERIFY(!state->previewReady());
        // Back from the player: the poster returns, the preview does not restart, the shape stays.
        QVERIFY(m_nav->back());
        QTRY_VERIFY(!state->previewShown());
        QVERIFY(!state->previewReady());
        QTRY_VERIFY_WITH_TIMEOUT(stepsRun(state), 30000);
        QVERIFY(!state->previewPlayer());
        QVERIFY(state->videoWidth() > 0);
        state->play();
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.at(1).first, route);
        QCOMPARE(m_opened.at(1).second.value(PlayArgs::previewPos).toLongLong(), 0);
    }

    // No preview without a first episode whose address is text: the poster stays, no size.
    void noPreviewWithoutAnAddress_data()
    {
        QTest::addColumn<QJsonValue>("url");
        QTest::addColumn<int>("episodes");
        QTest::newRow("no episodes") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("no url") << QJsonValue(QJsonValue::Undefined) << 2;
        QTest::newRow("url not text") << QJsonValue(12) << 2;
        QTest::newRow("not http") << QJsonValue(QStringLiteral("file:///etc/passwd")) << 2;
    }
    void noPreviewWithoutAnAddress()
    {
        QFETCH(QJsonValue, url);
        QFETCH(int, episodes);
        auto *state = open(title(77, url, episodes));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(stepsRun(state), 30000);
        QVERIFY(!state->previewShown());
        QVERIFY(!state->previewReady());
        QCOMPARE(state->videoWidth(), 0.0);
        if (IjkMediaPlayer *player = state->previewPlayer())
            QCOMPARE(player->state(), IjkPlayerState::Idle);
    }
};

QTEST_MAIN(TvPreviewTest)
#include "tst_tvpreview.moc"
