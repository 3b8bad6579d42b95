// The second television player's state against a stand-in platform player on the time
// service's manual clock (start-up, the hand-over to the main player, the gate with its mends,
// keys, Back, the bar's timers, the dialogs' closing rules, refused switches), and against real
// Qt Multimedia on a small clip from the local HTTPS server (it starts; a missing clip hands the
// title over), with the page shown in a window in both languages.
#include "FakeEngine.h"
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "pages/video_play/VideoPlayState.h"
#include "platform/FocusHandle.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/PlatformVideoPlayer.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// An engine that plays nothing: it records what it is asked, and the test completes its opening
// and reports its state through the engine's signals, as the platform player does.
class FakePlatform : public FakeEngine {
public:
    explicit FakePlatform(int id, QObject *parent) : FakeEngine(id, parent) {}

    struct Status {
        qint64 position = 0;
        qint64 duration = 0;
        bool playing = false;
        double aspectRatio = 16.0 / 9.0;
    };

    bool open(const QString &address, const QStringList &options = {}) override
    {
        const bool ok = FakeEngine::open(address, options);
        calls.clear();
        return ok;
    }
    // A real player reports each change of its state.
    void play() override
    {
        calls << QStringLiteral("play");
        status.playing = true;
        notify();
    }
    // A pause before the source has opened only keeps it from starting by itself.
    void pause() override
    {
        if (!opened) {
            held = true;
            return;
        }
        calls << QStringLiteral("pause");
        status.playing = false;
        notify();
    }
    void seek(qint64 ms) override { calls << QStringLiteral("seek %1").arg(ms); status.position = ms; }
    void setRate(double rate) override { calls << QStringLiteral("rate %1").arg(rate); }
    // The stream is ready (or not).
    void finish(bool ok, const QString &error = {})
    {
        opened = ok;
        if (ok)
            emitOpened();
        else
            emitFailure(error);
    }
    // A status notification at position / duration (milliseconds).
    void notify(qint64 positionMs, qint64 durationMs, const QString &error = {})
    {
        status.position = positionMs;
        status.duration = durationMs;
        if (!error.isEmpty()) {
            emitFailure(error);
            return;
        }
        notify();
    }
    void notify()
    {
        // A picture size only where the test gives a shape of its own.
        const int height = 4320;  // whole widths for 4:3, 9:16 and 16:9
        if (std::abs(status.aspectRatio - 16.0 / 9.0) > 1e-6)
            emitVideoSize(int(std::lround(status.aspectRatio * height)), height);
        const Playback now = status.playing ? Playback::Playing : Playback::Paused;
        if (now != playback() && (opened || status.playing))
            emitPlayback(now);
        emitPosition(status.position, status.duration);
    }
    // The stream reached its end.
    void complete() { emitPlayback(Playback::Completed); }
    int count(const QString &call) const { return int(calls.count(call)); }
    bool played() const { return calls.contains(QStringLiteral("play")); }

    Status status;
    bool opened = false;
    bool held = false;
};

// A title of n episodes with ids 501.., two qualities each (unless bare); coin, free minutes and
// the title record's user given.
QVariantMap title(int episodes, int coin = 0, int freeMinutes = 0, int endTime = -1, bool bare = false)
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i) {
        QVariantMap episode{{"id", 501 + i}, {"url", QStringLiteral("https://media.test/e%1.mp4").arg(i + 1)}, {"coin", coin}};
        if (!bare) {
            QVariantList qualities;
            for (const char *q : {"720P", "1080P"})
                qualities.append(QVariantMap{{"name", q}, {"HDRtitle", QStringLiteral("t%1").arg(q)},
                                             {"url", QStringLiteral("https://media.test/e%1/%2.mp4").arg(i + 1).arg(q)}});
            episode.insert("UrlHDRlist", qualities);
        }
        list.append(episode);
    }
    QVariantMap detail{{"id", 1201}, {"title", "Film"}, {"qisim", list}, {"VideoFreeTime", freeMinutes},
                       {"toluk_qisim", episodes}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"end_time", endTime}});
    return detail;
}

QByteArray reloadReply(const QVariantMap &detail)
{
    return QJsonDocument::fromVariant(QVariantMap{{"code", 200}, {"msg", "ok"}, {"data", detail}}).toJson();
}

}  // namespace

class TestVideoPlay : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakePlatform>> m_players;
    std::unique_ptr<ManualClock> m_clock;

    // A base page, then the player over it (as the title page opens it).
    VideoPlayState *open(const QVariantMap &detail, QVariant previewPos = {})
    {
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        if (m_nav->depth() == 0)
            m_nav->pushPage(PageSpec{m_pageUrl, {}});
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new VideoPlayState(args); }});
        auto *state = opened ? qobject_cast<VideoPlayState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
        QCoreApplication::processEvents();  // the first start
        return state;
    }
    FakePlatform *player() const { return m_players.isEmpty() ? nullptr : m_players.last().data(); }
    // The current player becomes ready and reports playing at positionMs.
    void start(qint64 positionMs = 0, qint64 durationMs = 3600'000)
    {
        player()->finish(true);
        player()->status.playing = true;
        player()->notify(positionMs, durationMs);
    }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100)
            m_clock->advance(std::min<qint64>(100, ms - done));
        QCoreApplication::processEvents();
    }
    void storeUser(qint64 id, int endTime)
    {
        Utils::local("Userinfo", "get", QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{
                                             {"id", id}, {"end_time", endTime}}).toJson(QJsonDocument::Compact)));
        Utils::resetUserinfoSnapshot();
    }
    void useFakePlayers()
    {
        EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *parent) -> PlayerEngine * {
            auto *fake = new FakePlatform(id, parent);
            m_players.append(fake);
            return fake;
        });
    }
    // The route over a base page in a shown window of the television's size.
    VideoPlayState *openInWindow(QQuickWindow &window, const QVariantMap &args)
    {
        if (!showPages(window, QSize(1920, 1080)) || !m_nav->pushPage(PageSpec{m_pageUrl, {}})
            || !m_nav->push(QStringLiteral("/videoplay"), args))
            return nullptr;
        return qobject_cast<VideoPlayState *>(m_nav->stateAt(1));
    }
    // A series of three playing in a shown window, Up pressed: the bar shown, play/pause focused.
    VideoPlayState *playingWithBar(QQuickWindow &window)
    {
        VideoPlayState *state = openInWindow(window, {{"detail", title(3)}});
        if (!state || !QTest::qWaitFor([this] { return player() != nullptr; }, 20000))
            return nullptr;
        start(100'000, 600'000);
        QTest::keyClick(&window, Qt::Key_Up);
        if (!QTest::qWaitFor([&window] { return testenv::focusedName(window) == QStringLiteral("playPauseButton"); }, 20000))
            return nullptr;
        return state;
    }
    static QString toast() { return LoadingService::instance()->message(); }

private slots:
    void initTestCase()
    {
        initSuite();
        useFakePlayers();
    }
    void init()
    {
        initTest();
        m_players.clear();
        m_clock = std::make_unique<ManualClock>();
        m_controller->setQisimIndex(0);
        Utils::resetUserinfoSnapshot();
        LoadingService::toast(QString());
        // The main player and the membership page are judged on their own; here the main player
        // is a placeholder page, so a hand-over shows as the route and its arguments.
        buildRoutes({QStringLiteral("/ruvikplayer")});
        m_nav->definePage(QStringLiteral("/vip"), PageSpec{});
        m_nav->definePage(QStringLiteral("/login"), PageSpec{});
    }
    void cleanup()
    {
        cleanupTest();
        m_clock.reset();
    }
    void cleanupTestCase()
    {
        EngineFactory::clearOverride();
        cleanupSuite();
    }

    void formatTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0:00:00";
        QTest::newRow("307") << qint64(307) << "0:05:07";
        QTest::newRow("3600") << qint64(3600) << "1:00:00";
        QTest::newRow("36061") << qint64(36061) << "10:01:01";
    }
    void formatTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(VideoPlayState::formatTime(seconds), text);
    }

    // The picture box: the video's own ratio, the screen's, 16:9; fitted, never beyond the screen.
    void pictureBox_data()
    {
        QTest::addColumn<int>("aspect");
        QTest::addColumn<qreal>("videoRatio");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("own 4:3") << 0 << 4.0 / 3.0 << QSizeF(1440, 1080);
        QTest::newRow("own 9:16") << 0 << 9.0 / 16.0 << QSizeF(607.5, 1080);
        QTest::newRow("screen") << 1 << 4.0 / 3.0 << QSizeF(1920, 1080);
        QTest::newRow("16:9") << 2 << 4.0 / 3.0 << QSizeF(1920, 1080);
    }
    void pictureBox()
    {
        QFETCH(int, aspect);
        QFETCH(qreal, videoRatio);
        QFETCH(QSizeF, box);
        VideoPlayState *state = open(title(1));
        start();
        player()->status.aspectRatio = videoRatio;
        player()->notify();
        QCOMPARE(state->videoAspectRatio(), videoRatio);
        state->chooseAspect(aspect);
        advance(100);
        QCOMPARE(state->aspectIndex(), aspect);
        const QSizeF got = VideoPlayState::pictureBox(state->boxRatio(1920, 1080), 1920, 1080);
        QVERIFY2(qAbs(got.width() - box.width()) < 0.6 && qAbs(got.height() - box.height()) < 0.6,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
    }

    // Start-up: the index clamped, the first quality (or the episode's own address), the start
    // from "previewPos" or the member's resume record, seek first and then play.
    void startup_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<QVariant>("preview");
        QTest::addColumn<int>("endTime");    // of the stored user at start; -1 none
        QTest::addColumn<int>("recordPos");  // -1 no record for the episode
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("previewPos 754") << 1 << 3 << false << QVariant(754) << -1 << -1 << 1
                                        << "https://media.test/e2/720P.mp4" << "720P" << QStringList{"seek 754000", "play"};
        QTest::newRow("index = count") << 3 << 3 << false << QVariant() << -1 << -1 << 0
                                       << "https://media.test/e1/720P.mp4" << "720P" << QStringList{"play"};
        QTest::newRow("negative index") << -2 << 3 << false << QVariant(0) << -1 << -1 << 0
                                        << "https://media.test/e1/720P.mp4" << "720P" << QStringList{"play"};
        QTest::newRow("member resumes") << 0 << 1 << false << QVariant(0) << 30 << 240 << 0
                                        << "https://media.test/e1/720P.mp4" << "720P" << QStringList{"seek 240000", "play"};
        QTest::newRow("non-member from 0") << 0 << 1 << false << QVariant(-3) << 0 << 240 << 0
                                           << "https://media.test/e1/720P.mp4" << "720P" << QStringList{"play"};
        QTest::newRow("no qualities") << 0 << 2 << true << QVariant() << -1 << -1 << 0
                                      << "https://media.test/e1.mp4" << "" << QStringList{"play"};
    }
    void startup()
    {
        QFETCH(int, stored);
        QFETCH(int, episodes);
        QFETCH(bool, bare);
        QFETCH(QVariant, preview);
        QFETCH(int, endTime);
        QFETCH(int, recordPos);
        QFETCH(int, index);
        QFETCH(QString, url);
        QFETCH(QString, quality);
        QFETCH(QStringList, calls);
        if (endTime >= 0)
            storeUser(1001, endTime);
        if (recordPos >= 0)
            Utils::local(QStringLiteral("mv%1").arg(501 + index), "get", QStringLiteral("{\"pos\":%1}").arg(recordPos));
        m_controller->setQisimIndex(stored);
        VideoPlayState *state = open(title(episodes, 0, 0, -1, bare), preview);
        QVERIFY(state);
        QCOMPARE(m_controller->qisimIndex(), index);
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(player()->url, url);
        QCOMPARE(state->qualityName(), quality);
        QVERIFY(state->isStarting());
        QVERIFY(!state->isInitialized());
        QVERIFY(player()->calls.isEmpty());
        QVERIFY(player()->held);
        player()->finish(true);
        QCOMPARE(player()->calls, calls);
        QVERIFY(!state->isStarting());
        QVERIFY(state->isInitialized());
        // It reads resume records and never writes one.
        player()->notify(600'000, 3600'000);
        advance(2000);
        QCOMPARE(Utils::local(QStringLiteral("mv%1").arg(501 + index)).has_value(), recordPos >= 0);
        // The end of the episode: no next one, the screen stays.
        player()->status.playing = false;
        player()->notify(3600'000, 3600'000);
        advance(1000);
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_nav->stateAt(m_nav->depth() - 1), state);
    }

    // The hand-over table: initialisation fails, an error status (acted on once), the first
    // player chosen. The route is replaced with {"detail", "previewPos"}; "bofag" only on a choice.
    void handOver_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("previewPos");
        QTest::addColumn<QString>("bofag");
        QTest::newRow("initialisation fails") << "initFails" << 0 << "2";
        QTest::newRow("error status") << "error" << 0 << "2";
        QTest::newRow("error twice") << "errorTwice" << 0 << "2";
        QTest::newRow("error while a dialog is open") << "errorInDialog" << 0 << "2";
        QTest::newRow("first player chosen") << "first" << 754 << "1";
    }
    void handOver()
    {
        QFETCH(QString, cause);
        QFETCH(int, previewPos);
        QFETCH(QString, bofag);
        Utils::local("bofag", "get", QStringLiteral("2"));
        m_controller->setQisimIndex(1);
        const QVariantMap detail = title(3);
        VideoPlayState *state = open(detail, 100);
        QSignalSpy handed(state, &VideoPlayState::handedOver);
        const int depth = m_nav->depth();
        // A released player is deleted soon after, once the events run.
        QPointer<FakePlatform> first = player();
        if (cause == "initFails") {
            first->finish(false, QStringLiteral("404"));
        } else {
            start(754'900, 3600'000);
            if (cause == "error" || cause == "errorTwice") {
                first->notify(755'000, 3600'000, QStringLiteral("stream broke"));
                if (cause == "errorTwice")
                    first->notify(755'500, 3600'000, QStringLiteral("stream broke"));
            } else if (cause == "errorInDialog") {
                state->SetSeek();
                QCOMPARE(m_nav->depth(), depth + 1);
                first->notify(755'000, 3600'000, QStringLiteral("stream broke"));
            } else {
                state->setplayer();
                QVERIFY(first->calls.endsWith("pause"));
                state->dialogChosen("player", 1);
                QCOMPARE(toast(), QStringLiteral("قويغۇچ ئالماشتۇرۇلۇۋاتىدۇ..."));
            }
        }
        QVERIFY(first->isReleased());
        QCOMPARE(first->calls.count("release"), 1);
        QCOMPARE(handed.size(), 1);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/ruvikplayer"));
        QCOMPARE(m_nav->depth(), depth);
        const QVariantMap args = m_nav->currentRoute()->arguments;
        QCOMPARE(args.value("previewPos").toInt(), previewPos);
        QCOMPARE(args.value("detail").toMap(), detail);
        QCOMPARE(Utils::local("bofag").value_or(QString()), bofag);
        QCOMPARE(m_players.size(), 1);
        QVERIFY(!first || first->calls.count("release") == 1);
    }

    // A switch while a start runs is refused and says so; a switch commits its quality name or
    // episode index only once the new stream is ready, and a quality keeps the position.
    void switches()
    {
        m_controller->setQisimIndex(0);
        VideoPlayState *state = open(title(3));
        // Still starting: refused.
        state->chooseQuality(1);
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
        QVERIFY(!toast().isEmpty());
        LoadingService::toast(QString());
        state->chooseEpisode(2);
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_controller->qisimIndex(), 0);
        QVERIFY(!toast().isEmpty());

        start(125'400);
        QPointer<FakePlatform> first = player();
        state->chooseQuality(1);
        QVERIFY(first->isReleased());
        QCOMPARE(m_players.size(), 2);
        QCOMPARE(player()->url, QStringLiteral("https://media.test/e1/1080P.mp4"));
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
        QCOMPARE(toast(), QStringLiteral("تەڭشەلدى"));
        QVERIFY(!state->barVisible());
        player()->finish(true);
        QCOMPARE(player()->calls, (QStringList{"seek 125400", "play"}));
        QCOMPARE(state->qualityName(), QStringLiteral("1080P"));

        // An episode: its own address, its resume position (none here), the quality name kept.
        state->chooseEpisode(2);
        QCOMPARE(m_players.size(), 3);
        QCOMPARE(player()->url, QStringLiteral("https://media.test/e3.mp4"));
        QCOMPARE(m_controller->qisimIndex(), 0);
        QCOMPARE(state->heading(), QStringLiteral("Film 1 قىسىم"));
        player()->finish(true);
        QCOMPARE(m_controller->qisimIndex(), 2);
        QCOMPARE(state->heading(), QStringLiteral("Film 3 قىسىم"));
        QCOMPARE(state->qualityName(), QStringLiteral("1080P"));
        QCOMPARE(player()->calls, QStringList{"play"});
        // Nothing reaches a released player.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!m_players.at(i) || m_players.at(i)->calls.last() == QStringLiteral("release"));
    }

    // An episode chosen here is the one the heading names, whatever else later writes the
    // program's current episode (the title page beneath), and the one the main player is handed
    // with the second it is at; a film's heading has no episode number.
    void episodeTravels()
    {
        Utils::local("bofag", "get", QStringLiteral("2"));
        m_controller->setQisimIndex(0);
        VideoPlayState *state = open(title(3));
        start(10'000);
        state->chooseEpisode(2);
        player()->finish(true);
        player()->status.playing = true;
        player()->notify(40'000, 3600'000);
        QCOMPARE(state->heading(), QStringLiteral("Film 3 قىسىم"));
        m_controller->setQisimIndex(0);
        QCOMPARE(state->heading(), QStringLiteral("Film 3 قىسىم"));
        state->setplayer();
        state->dialogChosen("player", 1);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/ruvikplayer"));
        const QVariantMap args = m_nav->currentRoute()->arguments;
        QCOMPARE(args.value("episodeIndex").toInt(), 2);
        QCOMPARE(args.value("previewPos").toInt(), 40);

        m_nav->closeAll();
        VideoPlayState *film = open(title(1));
        start(0);
        QCOMPARE(film->heading(), QStringLiteral("Film"));
    }

    // A locked episode (paid, no free time, no membership days) opens "/vip" over the dialog and
    // changes nothing; an empty episode list gives the bad-address dialog and no player.
    void lockedAndEmpty()
    {
        buildRoutes({QStringLiteral("/vip")});
        storeUser(1001, 0);
        VideoPlayState *state = open(title(3, 1, 0, 0));
        start();
        state->Setqisim();
        const int depth = m_nav->depth();
        QVERIFY(!state->episodeSelected(1));
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        QCOMPARE(m_nav->depth(), depth + 1);
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_controller->qisimIndex(), 0);

        m_nav->closeAll();
        m_players.clear();
        VideoPlayState *bare = open(title(0));
        QVERIFY(m_players.isEmpty());
        QVERIFY(m_nav->currentRoute()->isDialog);
        QVERIFY(m_nav->layers().last().item);
        QCOMPARE(m_nav->layers().last().item->property("kind").toString(), QStringLiteral("broken"));
        // Its button (or Back) leaves the player.
        m_nav->layers().last().handle->close(QVariantMap{{"choice", "back"}});
        advance(100);
        QTRY_VERIFY(!bare->isOpen());
    }

    // The gate: when a title trips, the countdown second by second up to it, and the dialog a
    // guest or a signed-in non-member gets. The titles that never trip are rows of the players'
    // shared policy suite.
    void gate_data()
    {
        QTest::addColumn<int>("coin");
        QTest::addColumn<int>("freeMinutes");
        QTest::addColumn<int>("endTime");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("countdownAt1");  // freeTimeLeft at 1 s
        QTest::addColumn<QString>("dialog");     // at 300 s; empty: none
        QTest::newRow("non-member") << 1 << 5 << 0 << true << 299 << "vip";
        QTest::newRow("guest") << 1 << 5 << -1 << false << 299 << "login";
    }
    void gate()
    {
        QFETCH(int, coin);
        QFETCH(int, freeMinutes);
        QFETCH(int, endTime);
        QFETCH(bool, signedIn);
        QFETCH(int, countdownAt1);
        QFETCH(QString, dialog);
        if (signedIn)
            storeUser(1001, 0);
        VideoPlayState *state = open(title(1, coin, freeMinutes, endTime));
        QSignalSpy opened(state, &VideoPlayState::dialogOpened);
        start(1000);
        QCOMPARE(state->freeTimeLeft(), countdownAt1);
        player()->notify(270'000, 3600'000);
        QCOMPARE(state->freeTimeLeft(), countdownAt1 < 0 ? -1 : 30);
        QCOMPARE(state->freeTimeUrgent(), countdownAt1 >= 0);
        player()->notify(299'900, 3600'000);
        QVERIFY(!state->isBlocked());
        QVERIFY(opened.isEmpty());
        player()->notify(300'000, 3600'000);
        QCOMPARE(state->isBlocked(), !dialog.isEmpty());
        QCOMPARE(state->freeTimeLeft(), -1);
        if (dialog.isEmpty()) {
            QVERIFY(opened.isEmpty());
            QVERIFY(!player()->calls.contains("pause"));
            return;
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), dialog);
        QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
        // Tripped, no second dialog on later notifications.
        player()->notify(301'000, 3600'000);
        QCOMPARE(opened.size(), 1);
        if (dialog != "login")
            return;
        // Back on the sign-in without signing in leads to the membership dialog, whose back
        // button leaves the player.
        const int depth = m_nav->depth();
        m_nav->systemBack();
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.last().first().toString(), QStringLiteral("vip"));
        QMetaObject::invokeMethod(m_nav->currentPage(), "choose", Q_ARG(QVariant, QVariant("back")));
        QTRY_COMPARE(m_nav->depth(), depth - 2);
    }

    // The mends: a tripped, not entitled episode answers every play request with the gate's
    // dialog; a new source re-arms the gate; back from "/vip" playback resumes only for a
    // member, anyone else gets the dialog again (as on the main player), and the reply's user
    // is stored only with an id above 0.
    void gateMends_data()
    {
        QTest::addColumn<int>("reloadEndTime");
        QTest::addColumn<int>("reloadUserId");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("still no member") << 0 << 1001 << false;
        QTest::newRow("member now") << 30 << 1001 << true;
        QTest::newRow("guest user in reply") << 30 << 0 << true;
    }
    void gateMends()
    {
        QFETCH(int, reloadEndTime);
        QFETCH(int, reloadUserId);
        QFETCH(bool, resumes);
        storeUser(1001, 0);
        buildRoutes({QStringLiteral("/vip")});
        const QVariantMap detail = title(2, 1, 1, 0);
        VideoPlayState *state = open(detail);
        QSignalSpy opened(state, &VideoPlayState::dialogOpened);
        start(60'000);
        QVERIFY(state->isBlocked());
        QCOMPARE(opened.size(), 1);
        // Back on the membership dialog: nothing more (paused, tripped).
        m_nav->systemBack();
        QCoreApplication::processEvents();
        QCOMPARE(m_nav->stateAt(m_nav->depth() - 1), state);
        QVERIFY(!player()->played() || player()->calls.last() == "pause");

        // Every play request answers with the dialog again.
        const int plays = player()->count("play");
        QVERIFY(state->handleKey(Qt::Key_Return, false));
        QCOMPARE(opened.size(), 2);
        m_nav->systemBack();
        state->doubleTap();
        QCOMPARE(opened.size(), 3);
        m_nav->systemBack();
        state->playPauseSelected();
        QCOMPARE(opened.size(), 4);
        m_nav->systemBack();
        state->SetSeek();
        m_nav->systemBack();  // the speed dialog closes, asking to play
        QCOMPARE(opened.last().first().toString(), QStringLiteral("vip"));
        QCOMPARE(player()->count("play"), plays);

        // A quality switch re-arms the gate: its start past the free time trips it again.
        m_nav->systemBack();
        state->chooseQuality(1);
        QVERIFY(!state->isBlocked());
        player()->finish(true);
        QCOMPARE(player()->calls.value(0), QStringLiteral("seek 60000"));
        player()->notify(60'000, 3600'000);
        QVERIFY(state->isBlocked());
        const int dialogsBefore = int(opened.size());

        // The membership page and back: the title is reloaded.
        QVariantMap reloaded = detail;
        reloaded.insert("user", QVariantMap{{"id", reloadUserId}, {"end_time", reloadEndTime}});
        m_server->script("Movie/index", testenv::reply(reloadReply(reloaded)));
        QVERIFY(m_nav->layers().last().handle);
        m_nav->layers().last().handle->close(QVariantMap{{"choice", "vip"}});
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        m_nav->back();
        QVERIFY(testenv::settled(*m_server, "Movie/index"));
        QTRY_VERIFY(!state->isReloading());
        QCOMPARE(state->detail().value("user").toMap().value("end_time").toInt(), reloadEndTime);
        QCOMPARE(player()->calls.last() == QStringLiteral("play"), resumes);
        QCOMPARE(state->isBlocked(), !resumes);
        const QVariantMap stored = QJsonDocument::fromJson(Utils::local("Userinfo").value_or("").toUtf8()).toVariant().toMap();
        QCOMPARE(stored.value("end_time").toInt(), reloadUserId > 0 ? reloadEndTime : 0);
        QCOMPARE(stored.value("id").toInt(), 1001);
        QCOMPARE(int(opened.size()), dialogsBefore + (resumes ? 0 : 1));
        if (!resumes) {
            // The dialog shown again takes a choice as the first did: "/vip" once more.
            QVERIFY(m_nav->layers().last().handle);
            m_nav->layers().last().handle->close(QVariantMap{{"choice", "vip"}});
            QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        }
    }

    // Arrow keys: ±15 s gathered for 300 ms into one seek, clamped; nothing while the duration
    // is unknown; ignored while the bar is shown.
    void arrowKeys_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("seek");
        QTest::newRow("three rights") << qint64(100'000) << qint64(600'000) << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "seek 145000";
        QTest::newRow("five rights near the end") << qint64(100'000) << qint64(110'000) << QList<int>(5, Qt::Key_Right) << "seek 110000";
        QTest::newRow("left at 10 s") << qint64(10'000) << qint64(600'000) << QList<int>{Qt::Key_Left} << "seek 0";
        QTest::newRow("right and left") << qint64(50'000) << qint64(600'000) << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Left} << "seek 35000";
        QTest::newRow("no duration") << qint64(5'000) << qint64(0) << QList<int>{Qt::Key_Right} << "";
    }
    void arrowKeys()
    {
        QFETCH(qint64, positionMs);
        QFETCH(qint64, durationMs);
        QFETCH(QList<int>, keys);
        QFETCH(QString, seek);
        VideoPlayState *state = open(title(1));
        start(positionMs, durationMs);
        for (int key : keys) {
            QVERIFY(state->handleKey(key, false));
            advance(200);
        }
        QVERIFY(!player()->calls.contains(seek.isEmpty() ? QStringLiteral("seek") : seek));
        QCOMPARE(state->seekPreviewVisible(), !seek.isEmpty());
        advance(100);
        QCOMPARE(player()->calls.contains(seek), !seek.isEmpty());
        QCOMPARE(state->pendingSeekOffset(), 0);
        if (!seek.isEmpty()) {
            advance(1900);
            QVERIFY(state->seekPreviewVisible());
            advance(100);
            QVERIFY(!state->seekPreviewVisible());
            QCOMPARE(state->seekPreview(), -1.0);
        }
        // With the bar shown the keys are the bar's.
        state->showState();
        QVERIFY(!state->handleKey(Qt::Key_Right, false));
        QVERIFY(!state->handleKey(Qt::Key_Return, false));
    }

    // Back: a toast and a 4 s window; without the second press the toast comes again.
    void backTwice()
    {
        VideoPlayState *state = open(title(1));
        start();
        const int depth = m_nav->depth();
        m_nav->systemBack();
        QCOMPARE(toast(), QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"));
        QCOMPARE(m_nav->depth(), depth);
        advance(4000);
        QVERIFY(!state->backPressedOnce());
        m_nav->systemBack();
        QCOMPARE(m_nav->depth(), depth);
        advance(3900);
        m_nav->systemBack();
        QCOMPARE(m_nav->depth(), depth - 1);
        QVERIFY(player() == nullptr || player()->isReleased());
    }

    // The bar: shown by Up; hidden 6 s later while playing (deadline now + 5000); a paused
    // player keeps it; a bar action arms the 3 s check (deadline now + 2000); Up on the buttons
    // and the slider's Left / Right by 60 s.
    void bar()
    {
        VideoPlayState *state = open(title(3));
        start(30'000, 100'000);
        const qint64 t0 = TimeService::now().toMSecsSinceEpoch();
        QVERIFY(state->handleKey(Qt::Key_Up, false));
        QVERIFY(state->barVisible());
        QCOMPARE(state->barHideDeadline(), t0 + 5000);
        advance(5900);
        QVERIFY(state->barVisible());
        advance(100);
        QVERIFY(!state->barVisible());

        state->showState();
        state->sliderStep(-1);
        QCOMPARE(player()->calls.last(), QStringLiteral("seek 0"));
        player()->notify(90'000, 100'000);
        state->sliderStep(1);
        QCOMPARE(player()->calls.last(), QStringLiteral("seek 100000"));
        QCOMPARE(state->barHideDeadline(), TimeService::now().toMSecsSinceEpoch() + 2000);
        advance(2900);
        QVERIFY(state->barVisible());
        advance(100);
        QVERIFY(!state->barVisible());

        // Paused: the bar stays.
        QVERIFY(state->handleKey(Qt::Key_Return, false));
        QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
        QVERIFY(state->barVisible());
        state->playPauseSelected();
        QCOMPARE(player()->calls.last(), QStringLiteral("play"));
        player()->status.playing = false;
        player()->notify();
        advance(10'000);
        QVERIFY(state->barVisible());
        state->tap();
        QVERIFY(!state->barVisible());
    }

    // The closing table of the dialogs: what happens to the bar and the player after a choice
    // or a dismissal.
    void dialogClosing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("choice");  // invalid: dismissed
        QTest::addColumn<bool>("barAfter");
        QTest::addColumn<int>("playAfterMs");  // -1: stays paused
        QTest::newRow("speed chosen") << "speed" << QVariant(1.5) << false << 0;
        // Back only closes a dialog: the bar stays (the user goes on along it).
        QTest::newRow("speed dismissed") << "speed" << QVariant() << true << 0;
        QTest::newRow("episodes dismissed") << "episodes" << QVariant() << true << 0;
        QTest::newRow("quality dismissed") << "quality" << QVariant() << true << 0;
        QTest::newRow("aspect chosen") << "aspect" << QVariant(2) << false << 300;
        QTest::newRow("aspect dismissed") << "aspect" << QVariant() << true << 300;
        QTest::newRow("player dismissed") << "player" << QVariant() << true << -1;
        QTest::newRow("second player") << "player" << QVariant(2) << true << 0;
    }
    void dialogClosing()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, choice);
        QFETCH(bool, barAfter);
        QFETCH(int, playAfterMs);
        VideoPlayState *state = open(title(3));
        start();
        state->showState();
        QSignalSpy opened(state, &VideoPlayState::dialogOpened);
        if (kind == "speed") state->SetSeek();
        if (kind == "episodes") state->Setqisim();
        if (kind == "quality") state->sethd();
        if (kind == "aspect") state->setAspectRatio();
        if (kind == "player") state->setplayer();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
        const int depth = m_nav->depth();
        if (choice.isValid()) {
            auto *handle = m_nav->layers().last().handle;
            QVERIFY(handle);
            handle->close(QVariantMap{{"choice", choice}});
        } else {
            m_nav->systemBack();
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_nav->depth(), depth - 1);
        QCOMPARE(state->barVisible(), barAfter);
        if (playAfterMs > 0) {
            advance(playAfterMs - 100);
            QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
            advance(100);
        }
        QCOMPARE(player()->calls.last() == QStringLiteral("play"), playAfterMs >= 0);
        if (kind == "speed" && choice.isValid()) {
            QCOMPARE(state->playbackRate(), 1.5);
            QVERIFY(player()->calls.contains("rate 1.5"));
            QVariantList rows = state->dialogRows("speed");
            QVERIFY(rows.at(2).toMap().value("marked").toBool());
        }
        if (kind == "aspect" && choice.isValid())
            QCOMPARE(state->aspectIndex(), 2);
    }

    // By keys on the real page: Back on a setting dialog only closes it. The bar stays with the
    // focus on the button that opened it, the next Right moves along the bar (it does not seek),
    // the picture plays on, and the bar has its full time again from the close, however long
    // the dialog was open (briefly: the time Up gave the bar before the dialog runs out later);
    // once it has hidden, Right seeks.
    void settingBackKeepsTheBar_data()
    {
        QTest::addColumn<int>("rights");  // from play/pause to the button
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("playAfterMs");
        QTest::addColumn<int>("openMs");  // how long the dialog stays open
        QTest::newRow("speed") << 1 << "speed" << "speedButton" << "episodesButton" << 0 << 4000;
        QTest::newRow("speed briefly") << 1 << "speed" << "speedButton" << "episodesButton" << 0 << 0;
        QTest::newRow("episodes") << 2 << "episodes" << "episodesButton" << "qualityButton" << 0 << 4000;
        QTest::newRow("quality") << 3 << "quality" << "qualityButton" << "aspectButton" << 0 << 4000;
        QTest::newRow("picture mode") << 4 << "aspect" << "aspectButton" << "playerButton" << 300 << 4000;
    }
    void settingBackKeepsTheBar()
    {
        QFETCH(int, rights);
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(QString, next);
        QFETCH(int, playAfterMs);
        QFETCH(int, openMs);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        VideoPlayState *state = playingWithBar(window);
        QVERIFY(state);
        for (int i = 0; i < rights; ++i)
            QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), button);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(findItem(m_nav->currentPage(), "videoPlayDialog_" + kind));
        QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
        advance(openMs);

        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 2);
        QVERIFY(state->barVisible());
        QTRY_COMPARE(testenv::focusedName(window), button);
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), next);
        QVERIFY(!state->seekPreviewVisible());
        QCOMPARE(state->pendingSeekOffset(), 0);
        advance(playAfterMs + 100);
        QCOMPARE(player()->calls.last(), QStringLiteral("play"));
        QVERIFY(state->barVisible());
        // The full time from the close: still there just before it runs out, gone just after.
        advance(VideoPlayState::kShowHideMs - playAfterMs - 300);
        QVERIFY(state->barVisible());
        QCOMPARE(testenv::focusedName(window), next);
        advance(300);
        QVERIFY(!state->barVisible());
        // With the bar gone the arrows are the picture's again.
        QTest::keyClick(&window, Qt::Key_Right);
        QCOMPARE(state->pendingSeekOffset(), VideoPlayState::kKeySeekStep);
        // Up shows it again on play/pause, and Right moves along it.
        advance(3000);
        QTest::keyClick(&window, Qt::Key_Up);
        QVERIFY(state->barVisible());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
    }

    // By keys on the real page: a Right that comes as the bar's time runs out acts, whichever
    // comes first: just before the hide it moves along the bar, which then stays (the key keeps
    // it) until its full time after the key; in the middle of the hide or just after it, it
    // seeks. Never does it move the focus on a bar that vanishes with it. The bar's time comes
    // from Up, or from Back on the speed dialog.
    void keyAsTheBarHides_data()
    {
        QTest::addColumn<bool>("fromDialog");
        QTest::addColumn<int>("when");  // -1 just before the hide, 0 in its midst, 1 just after
        for (const bool fromDialog : {false, true}) {
            const char *origin = fromDialog ? "after Back" : "after Up";
            QTest::addRow("%s, just before", origin) << fromDialog << -1;
            QTest::addRow("%s, in the midst", origin) << fromDialog << 0;
            QTest::addRow("%s, just after", origin) << fromDialog << 1;
        }
    }
    void keyAsTheBarHides()
    {
        QFETCH(bool, fromDialog);
        QFETCH(int, when);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        VideoPlayState *state = playingWithBar(window);
        QVERIFY(state);
        QString next = QStringLiteral("speedButton");
        if (fromDialog) {
            QTest::keyClick(&window, Qt::Key_Right);
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
            advance(CustomFocusWidget::kActivationGuardMs + 50);
            QTest::keyClick(&window, Qt::Key_Return);
            QTRY_VERIFY(findItem(m_nav->currentPage(), "videoPlayDialog_speed"));
            advance(2000);
            QTest::keyClick(&window, Qt::Key_Escape);
            QTRY_COMPARE(m_nav->depth(), 2);
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
            QTRY_COMPARE(player()->calls.last(), QStringLiteral("play"));
            next = QStringLiteral("episodesButton");
        }
        QVERIFY(state->barVisible());
        QCOMPARE(state->pendingSeekOffset(), 0);
        const auto right = [&window] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        };
        // The hide, then the key from within it, as the bar's items go and before the picture
        // has asked for the focus.
        bool sent = false;
        const auto midst = connect(state, &VideoPlayState::barVisibleChanged, this, [&] {
            if (when == 0 && !state->barVisible() && !sent) {
                sent = true;
                right();
            }
        });
        const auto stopWatching = qScopeGuard([midst] { disconnect(midst); });
        // The bar's time runs out on the clock's next step.
        m_clock->advance(VideoPlayState::kShowHideMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(state->barVisible());
        if (when < 0)
            right();
        m_clock->advance(1);
        QCoreApplication::processEvents();
        if (when > 0)
            right();
        QVERIFY(when != 0 || sent);
        QCoreApplication::processEvents();

        const QString focused = testenv::focusedName(window);
        if (state->barVisible()) {
            // It moved along the bar, which is still shown with it.
            QVERIFY2(when < 0, "the bar came back after it had hidden");
            QCOMPARE(focused, next);
            QCOMPARE(state->pendingSeekOffset(), 0);
            advance(VideoPlayState::kShowHideMs - 300);
            QVERIFY(state->barVisible());
            advance(400);
            QVERIFY(!state->barVisible());
        } else {
            // It seeks.
            QCOMPARE(state->pendingSeekOffset(), VideoPlayState::kKeySeekStep);
            QVERIFY(state->seekPreviewVisible());
            QVERIFY2(focused != next, "the focus moved along a bar that hid");
        }
    }

    // The quality the main player was showing comes along: its address opens and its name is
    // the current one; a name the episode does not have falls back to the first quality. The
    // hand-over back carries the name too.
    void qualityAcrossHandOver_data()
    {
        QTest::addColumn<QString>("handed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("1080P") << "1080P" << "https://media.test/e2/1080P.mp4" << "1080P";
        QTest::newRow("unknown") << "4K" << "https://media.test/e2/720P.mp4" << "720P";
        QTest::newRow("none") << "" << "https://media.test/e2/720P.mp4" << "720P";
    }
    void qualityAcrossHandOver()
    {
        QFETCH(QString, handed);
        QFETCH(QString, address);
        QFETCH(QString, name);
        m_controller->setQisimIndex(1);
        if (m_nav->depth() == 0)
            m_nav->pushPage(PageSpec{m_pageUrl, {}});
        const QVariantMap args{{"detail", title(3)}, {"previewPos", 100}, {"qualityName", handed}};
        QVERIFY(m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new VideoPlayState(args); }}));
        auto *state = qobject_cast<VideoPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        QCoreApplication::processEvents();
        QVERIFY(player());
        QCOMPARE(player()->url, address);
        start(100'000);
        QCOMPARE(state->qualityName(), name);
        state->setplayer();
        state->dialogChosen("player", 1);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/ruvikplayer"));
        QCOMPARE(m_nav->currentRoute()->arguments.value("qualityName").toString(), name);
    }

    // A stream that ends without having played is refused, not watched: the broken-address
    // dialog; one that played stays on its end.
    void endedWithoutPlaying_data()
    {
        QTest::addColumn<int>("playedTo");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("never played") << 0 << "broken";
        QTest::newRow("played") << 5000 << "";
    }
    void endedWithoutPlaying()
    {
        QFETCH(int, playedTo);
        QFETCH(QString, dialog);
        VideoPlayState *state = open(title(2));
        QSignalSpy opened(state, &VideoPlayState::dialogOpened);
        start(0);
        if (playedTo > 0)
            player()->notify(playedTo, 3600'000);
        player()->complete();
        QCOMPARE(opened.isEmpty() ? QString() : opened.last().first().toString(), dialog);
        QCOMPARE(m_controller->qisimIndex(), 0);
    }

    // The progress bar is a time bar: left to right in both languages (elapsed time at the left,
    // the played part growing from the left), as is the seek preview.
    void barDirection_data() { addLanguageRows(); }
    void barDirection()
    {
        QFETCH(QString, lang);
        useLanguage(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/videoplay"), QVariantMap{{"detail", title(3)}}));
        auto *state = qobject_cast<VideoPlayState *>(m_nav->stateAt(1));
        QVERIFY(state);
        QTRY_VERIFY(player());
        start(30'000, 100'000);
        state->showState();
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY(findItem(page, "sliderFill"));
        QQuickItem *elapsed = findItem(page, "barPosition");
        QQuickItem *slider = findItem(page, "progressSlider");
        QQuickItem *total = findItem(page, "barDuration");
        QQuickItem *fill = findItem(page, "sliderFill");
        QTRY_VERIFY(slider->width() > 0);
        const qreal elapsedX = elapsed->mapToScene(QPointF()).x();
        const qreal sliderX = slider->mapToScene(QPointF()).x();
        const qreal totalX = total->mapToScene(QPointF()).x();
        QVERIFY2(elapsedX < sliderX && sliderX < totalX,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(elapsedX).arg(sliderX).arg(totalX)));
        const QRectF fillRect = fill->mapRectToScene(QRectF(0, 0, fill->width(), fill->height()));
        const QRectF track = fill->parentItem()->mapRectToScene(
            QRectF(0, 0, fill->parentItem()->width(), fill->parentItem()->height()));
        QVERIFY2(qAbs(fillRect.left() - track.left()) < 1.0,
                 qPrintable(QStringLiteral("fill %1, track %2").arg(fillRect.left()).arg(track.left())));
        QVERIFY(qAbs(fillRect.width() - 0.3 * track.width()) < 2.0);
    }

    // In the player-choice dialog the focused button is told from the current player's: the
    // current one rests in a dimmer orange than the focus, and the focus has a white outline.
    void playerChoiceFocus()
    {
        VideoPlayState *state = open(title(1));
        start();
        state->setplayer();
        QQuickItem *dialog = m_nav->currentPage();
        QQuickItem *first = findItem(dialog, "choice_0");
        QQuickItem *second = findItem(dialog, "choice_1");
        QVERIFY(first && second);
        const QColor focus = QColor("#FF6E40");
        QVERIFY(second->property("boxColor").value<QColor>() != focus);
        QCOMPARE(first->property("focusBorderColor").value<QColor>(), QColor(Qt::white));
    }

    // The dialogs' rows: speeds unmarked until a choice; qualities focused by name; the
    // episode pages of 40 with their tabs.
    void dialogRows()
    {
        m_controller->setQisimIndex(56);
        VideoPlayState *state = open(title(95));
        for (const QVariant &row : state->dialogRows("speed"))
            QVERIFY(!row.toMap().value("marked").toBool());
        const QVariantList qualities = state->dialogRows("quality");
        QCOMPARE(qualities.size(), 2);
        QVERIFY(qualities.at(0).toMap().value("first").toBool());
        QCOMPARE(qualities.at(1).toMap().value("label").toString(), QStringLiteral("t1080P"));
        QCOMPARE(state->episodeStartPage(), 1);
        const QVariantList tabs = state->dialogRows("tabs");
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs.at(0).toMap().value("label").toString(), QStringLiteral("1-40  قىسىملىرى"));
        QCOMPARE(tabs.at(2).toMap().value("label").toString(), QStringLiteral("81-95  قىسىملىرى"));
        const QVariantList page1 = state->dialogRows("episodes", 1);
        QCOMPARE(page1.size(), 40);
        QCOMPARE(page1.first().toMap().value("index").toInt(), 40);
        QVERIFY(page1.at(16).toMap().value("current").toBool());
        QCOMPARE(state->dialogRows("episodes", 2).size(), 15);
        QCOMPARE(state->episodeCountLine(), QStringLiteral("جەمئى قىسىمى 95 قىسىم ، يىڭىلانغىنى 95 قىسىم"));

        m_nav->closeAll();
        m_controller->setQisimIndex(0);
        VideoPlayState *forty = open(title(40));
        QVERIFY(forty->dialogRows("tabs").isEmpty());
        QCOMPARE(forty->dialogRows("episodes", 0).size(), 40);

        // No qualities: a toast and no dialog; the player keeps playing.
        m_nav->closeAll();
        VideoPlayState *bare = open(title(1, 0, 0, -1, true));
        start();
        QSignalSpy opened(bare, &VideoPlayState::dialogOpened);
        bare->sethd();
        QVERIFY(opened.isEmpty());
        QCOMPARE(toast(), QStringLiteral("سۈزۈكلۈك تاللانمىسى يوق"));
        QVERIFY(!player()->calls.contains("pause"));
    }

    // By keys on the real page at television size: before any speed is chosen the picture plays
    // at normal speed, and the dialog opens on "normal", so a reflexive OK keeps it; once a
    // speed is chosen the dialog opens on that one.
    void speedDialogOpensOnTheRatePlaying_data() { addSpeedLabelRows(); }
    void speedDialogOpensOnTheRatePlaying()
    {
        QFETCH(QString, lang);
        QFETCH(QString, normal);
        QFETCH(QString, fast);
        useLanguage(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        VideoPlayState *state = playingWithBar(window);
        QVERIFY(state);
        QCOMPARE(window.size(), QSize(1920, 1080));
        const auto focusedLabel = [&window] { return testenv::focusedRowLabel(window, QStringLiteral("choice_")); };
        const auto rateCalls = [this] { return player()->calls.filter(QRegularExpression(QStringLiteral("^rate "))); };
        // From play/pause on the shown bar: Right to the speed button, OK.
        const auto openSpeed = [&]() -> bool {
            QTest::keyClick(&window, Qt::Key_Right);
            if (!QTest::qWaitFor([&] { return testenv::focusedName(window) == QStringLiteral("speedButton"); }))
                return false;
            advance(CustomFocusWidget::kActivationGuardMs + 50);
            QTest::keyClick(&window, Qt::Key_Return);
            return QTest::qWaitFor([&] { return findItem(m_nav->currentPage(), "videoPlayDialog_speed") != nullptr; });
        };
        const auto showBar = [&]() -> bool {
            QTest::keyClick(&window, Qt::Key_Up);
            return QTest::qWaitFor([&] { return testenv::focusedName(window) == QStringLiteral("playPauseButton"); });
        };

        // The first opening: on "normal"; OK keeps the picture at 1.0.
        const qsizetype before = rateCalls().size();
        QVERIFY(openSpeed());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("choice_1"));
        QCOMPARE(focusedLabel(), normal);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(m_nav->depth(), 2);
        QCOMPARE(state->playbackRate(), 1.0);
        QCOMPARE(rateCalls().mid(before), QStringList{QStringLiteral("rate 1")});
        QTRY_VERIFY(state->isPlaying());

        // Fast chosen (one to the left of normal): the next opening is on it.
        QTRY_VERIFY(!state->barVisible());
        QVERIFY(showBar());
        QVERIFY(openSpeed());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("choice_1"));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(focusedLabel(), fast);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(m_nav->depth(), 2);
        QCOMPARE(state->playbackRate(), 1.5);
        QCOMPARE(rateCalls().last(), QStringLiteral("rate 1.5"));
        QTRY_VERIFY(!state->barVisible());
        QVERIFY(showBar());
        QVERIFY(openSpeed());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("choice_2"));
        QCOMPARE(focusedLabel(), fast);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 2);
        QCOMPARE(state->playbackRate(), 1.5);
    }

    // A screen closed with steps pending: nothing runs, and its player is released.
    void closeWithStepsPending()
    {
        VideoPlayState *state = open(title(2));
        start(100'000, 600'000);
        QPointer<FakePlatform> first = player();
        state->handleKey(Qt::Key_Right, false);
        state->chooseAspect(1);
        state->showState();
        m_nav->back();
        QVERIFY(first->isReleased());
        const QStringList calls = first->calls;
        advance(10'000);
        QVERIFY(!first || first->calls == calls);
    }

    // Real Qt Multimedia on a clip from the local HTTPS server: it becomes ready, seeks to the
    // start and plays; a missing clip hands the title over with "previewPos" 0. The page is shown
    // in a window: loading, then the picture; the bar and the player choice in both languages
    // (the pictures stay in <build>/e2e-videoplay/).
    void realPlayer_data() { addLanguageRows(); }
    void realPlayer()
    {
        QFETCH(QString, lang);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_clock.reset();
        useLanguage(lang);
        QString shots = qEnvironmentVariable("SARVEK_VIDEOPLAY_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-videoplay");
        QDir().mkpath(shots);
        const QString clip = testenv::patternClip(QSize(640, 480), 120);
        QVERIFY(!clip.isEmpty());
        m_server->serveFile(QStringLiteral("/media/vp.mp4"), clip, "video/mp4");
        const QString base = QStringLiteral("https://") + m_server->hostAndPort();
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakePlayers(); });

        QVariantMap detail = title(3);
        QVariantList episodes = detail.value("qisim").toList();
        for (QVariant &e : episodes) {
            QVariantMap episode = e.toMap();
            episode["url"] = base + "/media/vp.mp4";
            QVariantList qualities = episode["UrlHDRlist"].toList();
            for (QVariant &q : qualities) {
                QVariantMap quality = q.toMap();
                quality["url"] = base + "/media/vp.mp4";
                q = quality;
            }
            episode["UrlHDRlist"] = qualities;
            e = episode;
        }
        detail["qisim"] = episodes;

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/videoplay"), QVariantMap{{"detail", detail}, {"previewPos", 3}}));
        auto *state = qobject_cast<VideoPlayState *>(m_nav->stateAt(1));
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("videoPlayPage"));
        QTRY_VERIFY_WITH_TIMEOUT(state->isInitialized() && state->positionMs() >= 3500, 60000);
        QVERIFY(state->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(state->videoAspectRatio(), 4.0 / 3.0, 30000);
        QVERIFY(!findItem(page, "loading")->isVisible());
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-playing.png").arg(lang));

        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_VERIFY(state->barVisible());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-bar.png").arg(lang));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(findItem(m_nav->currentPage(), "videoPlayDialog_speed"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-speed.png").arg(lang));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 2);
        // Up and Right in one burst, as a slow frame queues a quick remote's keys: the Right
        // moves along the bar from play/pause, and nothing moves the focus back after it.
        if (state->barVisible())
            state->tap();
        QTRY_VERIFY(!state->barVisible());
        for (const int key : {Qt::Key_Up, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        }
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
        QCoreApplication::processEvents();
        QCOMPARE(testenv::focusedName(window), QStringLiteral("speedButton"));
        state->showState();
        state->setplayer();
        QTRY_VERIFY(findItem(m_nav->currentPage(), "videoPlayDialog_player"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("choice_0"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-player.png").arg(lang));
        // The first player: "/ruvikplayer" replaces this screen at the current second.
        const qint64 second = state->positionMs() / 1000;
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/ruvikplayer"));
        QVERIFY(qAbs(m_nav->currentRoute()->arguments.value("previewPos").toLongLong() - second) <= 1);
        QCOMPARE(Utils::local("bofag").value_or(QString()), QStringLiteral("1"));

        // A clip that is not there: the hand-over with 0.
        QVariantMap gone = title(1);
        QVariantList goneEpisodes = gone.value("qisim").toList();
        QVariantMap goneEpisode = goneEpisodes.first().toMap();
        goneEpisode.remove("UrlHDRlist");
        goneEpisode["url"] = base + "/media/none.mp4";
        goneEpisodes[0] = goneEpisode;
        gone["qisim"] = goneEpisodes;
        m_controller->setQisimIndex(0);
        QVERIFY(m_nav->push(QStringLiteral("/videoplay"), QVariantMap{{"detail", gone}}));
        auto *missing = qobject_cast<VideoPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(missing);
        QSignalSpy handed(missing, &VideoPlayState::handedOver);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 60000);
        QCOMPARE(handed.first().first().toLongLong(), 0);
    }
};

QTEST_MAIN(TestVideoPlay)
#include "tst_videoplay.moc"
