// The rules every player runs through its session (playback/PlayerSession) and its entitlement
// gate, as one set of tables over the players, on fake engines and the time service's manual
// clock: resume records (when they are written, in which format, and that a stored record is
// where a member starts), the free-time gate and its countdown, the index that moves only once
// the new source has started, an end that never played, and the stall watchdog.
//
// Each table has a "player" column naming a row of players() below; a player joins a table by
// adding its rows. The players' own suites keep what only that player does.
#include "FakeEngine.h"
#include "PageFixture.h"

#include "Utils/Local.h"
#include "pages/dplayer/DPlayerState.h"
#include "pages/play/RuvikPlayState.h"
#include "pages/video_play/VideoPlayState.h"
#include "pages/short_player/ShortPlayerState.h"
#include "pages/windows_player/WindowsPlayerState.h"
#include "pages/windows_short_player/WindowsShortPlayerState.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/session/PlayerSession.h"
#include "playback/session/TvFreeTimeGate.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QVariantMap json(const QByteArray &text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

// A title of n episodes with ids 501.., each with its own address and three qualities (the
// first is what the long-form player opens); coin, free minutes and the record's user given.
QVariantMap title(int episodes, int coin = 0, int freeMinutes = 0, int endTime = -1)
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i) {
        QVariantList qualities;
        for (const char *q : {"720P", "1080P", "360P"})
            qualities.append(QVariantMap{{"name", q}, {"HDRtitle", "t"},
                                         {"url", QStringLiteral("https://media.test/e%1/%2.mp4").arg(i + 1).arg(q)}});
        list.append(QVariantMap{{"id", 501 + i}, {"url", QStringLiteral("https://media.test/e%1.mp4").arg(i + 1)},
                                {"coin", coin}, {"UrlHDRlist", qualities}});
    }
    QVariantMap detail{{"id", 1201}, {"name", "Film"}, {"title", "Film"}, {"title_zh", "Film"},
                       {"qisim", list}, {"VideoFreeTime", freeMinutes}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"end_time", endTime}});
    return detail;
}

// How the suite makes and drives each player.
struct Player {
    std::function<QObject *(const QVariantMap &arguments)> make;
    // The invokable that opens the next episode.
    const char *next;
    // What the engine reports before the player takes its start step (the television players
    // wait for the source to open); empty for players that time it themselves.
    std::function<void(FakeEngine *engine)> opened = {};
};

// A source of an hour has opened.
void openedHour(FakeEngine *engine) { engine->emitPosition(0, 3600'000); }

const QMap<QString, Player> &players()
{
    static const QMap<QString, Player> table{
        {QStringLiteral("desktopLong"),
         {[](const QVariantMap &arguments) -> QObject * { return new WindowsPlayerState(arguments); }, "nextEpisode"}},
        {QStringLiteral("desktopShort"),
         {[](const QVariantMap &arguments) -> QObject * { return new WindowsShortPlayerState(arguments); }, "playNext"}},
        {QStringLiteral("tvMain"),
         {[](const QVariantMap &arguments) -> QObject * { return new RuvikPlayState(arguments); }, "chooseEpisode",
          openedHour}},
        {QStringLiteral("tvSecond"),
         {[](const QVariantMap &arguments) -> QObject * { return new VideoPlayState(arguments); }, "chooseEpisode",
          [](FakeEngine *engine) { engine->emitOpened(); }}},
        {QStringLiteral("tvAlternative"),
         {[](const QVariantMap &arguments) -> QObject * { return new DPlayerState(arguments); }, "chooseEpisode",
          openedHour}},
        {QStringLiteral("tvShort"),
         {[](const QVariantMap &arguments) -> QObject * { return new ShortPlayerState(arguments); }, "playNext"}},
    };
    return table;
}

}  // namespace

class TestPlayerPolicies : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakeEngine>> m_engines;
    std::unique_ptr<ManualClock> m_clock;
    QPointer<PageState> m_player;

    // Opens the player of the row's "player" column over a placeholder page.
    PageState *open(const QVariantMap &detail, QVariant previewPos = {})
    {
        QFETCH(QString, player);
        const Player kind = players().value(player);
        if (!kind.make)
            return nullptr;
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        const int at = m_nav->depth();
        if (!m_nav->pushPage(PageSpec{m_pageUrl, [kind, args](const QVariantMap &) { return kind.make(args); }}))
            return nullptr;
        m_player = qobject_cast<PageState *>(m_nav->stateAt(at));
        // The short-drama player opens once its page stands.
        QCoreApplication::processEvents();
        return m_player;
    }
    PlayerSession *session() const
    {
        return m_player ? m_player->property("session").value<PlayerSession *>() : nullptr;
    }
    // The television players keep the gate and its countdown beside their session.
    TvFreeTimeGate *tvGate() const { return m_player ? m_player->property("freeTime").value<TvFreeTimeGate *>() : nullptr; }
    int freeTimeLeft() const { return tvGate() ? tvGate()->freeTimeLeft() : session()->freeTimeLeft(); }
    bool freeTimeUrgent() const { return tvGate() ? tvGate()->freeTimeUrgent() : session()->freeTimeUrgent(); }
    bool gateBlocked() const { return tvGate() ? tvGate()->isBlocked() : session()->gateBlocked(); }
    void next()
    {
        QFETCH(QString, player);
        QVERIFY(QMetaObject::invokeMethod(m_player, players().value(player).next));
    }
    FakeEngine *engine() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    // The engine tells the row's player what it waits for before its start step.
    void opened()
    {
        QFETCH(QString, player);
        if (const auto &report = players().value(player).opened) {
            report(engine());
            QCoreApplication::processEvents();
        }
    }
    void start(qint64 positionMs = 0, qint64 lengthMs = 3600'000)
    {
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        engine()->emitPosition(positionMs, lengthMs);
    }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100)
            m_clock->advance(std::min<qint64>(100, ms - done));
        QCoreApplication::processEvents();
    }
    static QStringList seeks(FakeEngine *engine)
    {
        QStringList out;
        for (const QString &call : engine->calls)
            if (call.startsWith("seek"))
                out << call;
        return out;
    }
    void storeUser(qint64 id, int endTime)
    {
        Utils::local("Userinfo", "get", QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{
                                             {"id", id}, {"end_time", endTime}}).toJson(QJsonDocument::Compact)));
        Utils::resetUserinfoSnapshot();
    }

private slots:
    void initTestCase()
    {
        initSuite();
        EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *parent) -> PlayerEngine * {
            auto *engine = new FakeEngine(id, parent);
            m_engines.append(engine);
            return engine;
        });
    }
    void init()
    {
        initTest();
        m_engines.clear();
        m_clock = std::make_unique<ManualClock>();
        m_controller->setQisimIndex(0);
        Utils::resetUserinfoSnapshot();
        // The membership and sign-in pages are judged on their own; here they open nothing.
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

    // Resume records: the player's policy over length x position decides whether "mv"+id of the
    // playing episode is written, for every user, in the one format {"pos":s}.
    void resumeSaving_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("saved");
        for (const char *player : {"desktopLong", "desktopShort"}) {
            auto row = [player](const char *name) -> QTestData & { return QTest::addRow("%s: %s", player, name) << QString::fromLatin1(player); };
            row("60 of 3600") << 3600 << 60 << true;
            row("30 never") << 3600 << 30 << false;
            row("61 not a multiple") << 3600 << 61 << false;
            row("3540 of 3600") << 3540 + 60 << 3540 << true;
            row("3570 of 3600") << 3600 << 3570 << false;
            row("60 of 90") << 90 << 60 << false;
            row("60 of 120") << 120 << 60 << true;
            row("75 of 120") << 120 << 75 << false;
        }
        // The main television player: every 30 s, 5 minutes clear at both ends of media over 10
        // minutes, 30 s at both ends of shorter ones.
        auto tv = [](const char *player, const char *name) -> QTestData & { return QTest::addRow("%s: %s", player, name) << QString::fromLatin1(player); };
        tv("tvMain", "300 of 3600") << 3600 << 300 << false;
        tv("tvMain", "330 of 3600") << 3600 << 330 << true;
        tv("tvMain", "3270 of 3600") << 3600 << 3270 << true;
        tv("tvMain", "3300 of 3600") << 3600 << 3300 << false;
        tv("tvMain", "60 of 600") << 600 << 60 << true;
        tv("tvMain", "60 of 601") << 601 << 60 << false;
        tv("tvMain", "45 of 600") << 600 << 45 << false;
        // The alternative television player: every 10 s, 30 s clear at both ends.
        tv("tvAlternative", "100 s: 40") << 100 << 40 << true;
        tv("tvAlternative", "100 s: 50") << 100 << 50 << true;
        tv("tvAlternative", "100 s: 60") << 100 << 60 << true;
        tv("tvAlternative", "100 s: 30") << 100 << 30 << false;
        tv("tvAlternative", "100 s: 70") << 100 << 70 << false;
        tv("tvAlternative", "100 s: 45") << 100 << 45 << false;
        tv("tvAlternative", "70 s: 40") << 70 << 40 << false;
        tv("tvAlternative", "60 s: 30") << 60 << 30 << false;
        tv("tvAlternative", "duration 0: 40") << 0 << 40 << false;
        // The short-drama television player keeps no resume record.
        tv("tvShort", "60 of 3600") << 3600 << 60 << false;
        tv("tvShort", "60 of 120") << 120 << 60 << false;
    }
    void resumeSaving()
    {
        QFETCH(int, length);
        QFETCH(int, position);
        QFETCH(bool, saved);
        m_controller->setQisimIndex(1);
        QVERIFY(open(title(2)));
        start(position * 1000 + 400, length * 1000);
        advance(1000);
        const std::optional<QString> record = Utils::local("mv502");
        QCOMPARE(record.has_value(), saved);
        if (saved)
            QCOMPARE(*record, QStringLiteral("{\"pos\":%1}").arg(position));
        QVERIFY(!Utils::local("mv501"));
    }

    // Paused at 120 s the same record is written at every tick.
    void pausedWritesEachTick_data()
    {
        QTest::addColumn<QString>("player");
        QTest::newRow("desktopLong") << "desktopLong";
        QTest::newRow("desktopShort") << "desktopShort";
    }
    void pausedWritesEachTick()
    {
        QVERIFY(open(title(1)));
        start(120'000);
        engine()->emitPlayback(PlayerEngine::Playback::Paused);
        advance(1000);
        Utils::local("mv501", "remove");
        advance(1000);
        QCOMPARE(json(Utils::local("mv501").value_or("").toUtf8()).value("pos").toInt(), 120);
        QVERIFY(!session()->isPlaying());
    }

    // Start positions: "previewPos", else the stored record for members only; sought once the
    // source has had 800 ms, or where the player waits for its source to open, once it has.
    void startPositions_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("endTime");   // of the stored user; -1: none stored
        QTest::addColumn<QVariant>("preview");
        QTest::addColumn<int>("recordPos");  // -1: no record
        QTest::addColumn<QString>("seek");   // empty: no seek
        for (const char *player : {"desktopLong", "desktopShort", "tvMain"}) {
            auto row = [player](const char *name) -> QTestData & { return QTest::addRow("%s: %s", player, name) << QString::fromLatin1(player); };
            row("member resumes") << 30 << QVariant() << 240 << "seek 240000";
            row("member, previewPos 0") << 30 << QVariant(0) << 240 << "seek 240000";
            row("non-member starts at 0") << 0 << QVariant() << 240 << QString();
            row("guest starts at 0") << -1 << QVariant() << 240 << QString();
            row("previewPos for a guest") << -1 << QVariant(125) << -1 << "seek 125000";
            row("previewPos wins") << 30 << QVariant("125") << 240 << "seek 125000";
            row("member without record") << 30 << QVariant() << -1 << QString();
            row("negative previewPos") << 30 << QVariant(-5) << -1 << QString();
        }
    }
    void startPositions()
    {
        QFETCH(int, endTime);
        QFETCH(QVariant, preview);
        QFETCH(int, recordPos);
        QFETCH(QString, seek);
        if (endTime >= 0)
            storeUser(1001, endTime);
        if (recordPos >= 0)
            Utils::local("mv501", "get", QStringLiteral("{\"pos\":%1}").arg(recordPos));
        QVERIFY(open(title(1), preview));
        advance(700);
        QVERIFY(seeks(engine()).isEmpty());
        opened();
        advance(109);
        QCOMPARE(seeks(engine()), seek.isEmpty() ? QStringList() : QStringList{seek});
    }

    // Records written before the policy values existed read back unchanged: the text as stored
    // then, with or without spaces and other fields, is where a member starts; what a session
    // writes now is that same text.
    void oldRecordReadsBack_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("seek");
        for (const char *player : {"desktopLong", "desktopShort", "tvMain"}) {
            auto row = [player](const char *name) -> QTestData & { return QTest::addRow("%s: %s", player, name) << QString::fromLatin1(player); };
            row("compact") << R"({"pos":240})" << "seek 240000";
            row("spaced, as a hand-written encoder wrote it") << R"({ "pos": 90 })" << "seek 90000";
            row("number as text") << R"({"pos":"150"})" << "seek 150000";
            row("extra field") << R"({"pos":60,"t":1})" << "seek 60000";
            row("damaged") << R"({"pos":)" << QString();
        }
    }
    void oldRecordReadsBack()
    {
        QFETCH(QString, stored);
        QFETCH(QString, seek);
        storeUser(1001, 30);
        Utils::local("mv501", "get", stored);
        QVERIFY(open(title(1)));
        opened();
        advance(900);
        QCOMPARE(seeks(engine()), seek.isEmpty() ? QStringList() : QStringList{seek});
        QCOMPARE(playback::encodeResume(240), QStringLiteral(R"({"pos":240})"));
    }

    // The gate: free minutes, coin, the title's end_time and the stored user decide countdown
    // and stop; it fires once per opened episode. The short-drama player has no free minutes.
    void gate_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("freeMinutes");
        QTest::addColumn<int>("coin");
        QTest::addColumn<int>("endTime");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("positionS");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<QString>("dialog");  // empty: playback goes on
        auto row = [](const char *player, const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", player, name) << QString::fromLatin1(player);
        };
        row("desktopLong", "F 5 at 0") << 5 << 1 << 0 << true << 0 << 300 << QString();
        row("desktopLong", "F 5 at 270 red") << 5 << 1 << 0 << true << 270 << 30 << QString();
        row("desktopLong", "F 5 at 300 stops") << 5 << 1 << 0 << true << 300 << -1 << "vip";
        row("desktopLong", "F 0 stops at once") << 0 << 1 << 0 << true << 0 << -1 << "vip";
        row("desktopLong", "beyond F") << 1 << 1 << 0 << true << 900 << -1 << "vip";
        row("desktopLong", "free episode") << 0 << 0 << 0 << true << 900 << -1 << QString();
        row("desktopLong", "member by the title") << 0 << 1 << 30 << false << 900 << -1 << QString();
        row("desktopLong", "guest: sign-in first") << 1 << 1 << 0 << false << 60 << -1 << "login";
        row("desktopShort", "free episode") << 5 << 0 << 0 << true << 900 << -1 << QString();
        row("desktopShort", "member by the title") << 5 << 1 << 30 << false << 900 << -1 << QString();
        // The television players never stop a title without free minutes.
        for (const char *player : {"tvMain", "tvSecond"}) {
            row(player, "F 5 at 0") << 5 << 1 << 0 << true << 0 << 300 << QString();
            row(player, "F 5 at 270 red") << 5 << 1 << 0 << true << 270 << 30 << QString();
            row(player, "F 5 at 265 white") << 5 << 1 << 0 << true << 265 << 35 << QString();
            row(player, "F 5 at 300 stops") << 5 << 1 << 0 << true << 300 << -1 << "vip";
            row(player, "beyond F") << 1 << 1 << 0 << true << 900 << -1 << "vip";
            row(player, "F 0 never") << 0 << 1 << 0 << true << 900 << -1 << QString();
            row(player, "free episode") << 5 << 0 << 0 << false << 900 << -1 << QString();
            row(player, "member by the title") << 5 << 1 << 30 << false << 900 << -1 << QString();
            row(player, "guest: sign-in first") << 1 << 1 << 0 << false << 60 << -1 << "login";
        }
        // The alternative television player: a title without free minutes stops nothing (its paid
        // episodes are refused before they open).
        row("tvAlternative", "F 5 at 269") << 5 << 1 << 0 << true << 269 << 31 << QString();
        row("tvAlternative", "F 5 at 270 red") << 5 << 1 << 0 << true << 270 << 30 << QString();
        row("tvAlternative", "F 5 at 300 stops") << 5 << 1 << 0 << true << 300 << -1 << "vip";
        row("tvAlternative", "guest: sign-in first") << 5 << 1 << 0 << false << 300 << -1 << "login";
        row("tvAlternative", "free episode") << 5 << 0 << 0 << true << 900 << -1 << QString();
        row("tvAlternative", "member by the title") << 5 << 1 << 1 << true << 900 << -1 << QString();
        row("tvAlternative", "no free minutes") << 0 << 1 << 0 << true << 900 << -1 << QString();
        // The short-drama television player: no free minutes; paid episodes of a non-member are
        // refused before they open.
        row("tvShort", "free episode") << 5 << 0 << 0 << true << 900 << -1 << QString();
        row("tvShort", "member by the title") << 5 << 1 << 30 << false << 900 << -1 << QString();
    }
    void gate()
    {
        QFETCH(int, freeMinutes);
        QFETCH(int, coin);
        QFETCH(int, endTime);
        QFETCH(bool, signedIn);
        QFETCH(int, positionS);
        QFETCH(int, countdown);
        QFETCH(QString, dialog);
        if (signedIn)
            storeUser(1002, 0);
        PageState *player = open(title(1, coin, freeMinutes, endTime));
        QVERIFY(player);
        QSignalSpy dialogs(player, SIGNAL(dialogOpened(QString)));
        opened();
        // A player that holds its source until it opened has paused it once already.
        const qsizetype held = engine()->calls.count("pause");
        start(positionS * 1000 + 200);
        advance(1000);
        QCOMPARE(freeTimeLeft(), countdown);
        if (countdown >= 0)
            QCOMPARE(freeTimeUrgent(), countdown <= 30);
        QCoreApplication::processEvents();
        QCOMPARE(gateBlocked(), !dialog.isEmpty());
        QCOMPARE(engine()->calls.count("pause") - held, dialog.isEmpty() ? 0 : 1);
        QCOMPARE(dialogs.isEmpty() ? QString() : dialogs.last().first().toString(), dialog);
        advance(2000);
        QCOMPARE(engine()->calls.count("pause") - held, dialog.isEmpty() ? 0 : 1);
    }

    // A guest stopped by the gate gets the sign-in; closing it without signing in brings the
    // membership dialog once, after the sign-in has gone (its Back leads out), in every player
    // whose gate asks.
    void guestDeclinesSignIn_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("freeMinutes");
        QTest::addColumn<int>("positionS");
        for (const char *player : {"desktopLong", "tvMain", "tvSecond"})
            QTest::addRow("%s", player) << QString::fromLatin1(player) << 1 << 60;
        QTest::addRow("tvAlternative") << QStringLiteral("tvAlternative") << 5 << 300;
    }
    void guestDeclinesSignIn()
    {
        QFETCH(int, freeMinutes);
        QFETCH(int, positionS);
        PageState *player = open(title(1, 1, freeMinutes, 0));
        QVERIFY(player);
        QSignalSpy dialogs(player, SIGNAL(dialogOpened(QString)));
        opened();
        start(positionS * 1000 + 200);
        advance(1000);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("login"));
        const int depth = m_nav->depth();
        QVERIFY(m_nav->back());
        // Not while the sign-in is still closing.
        QCOMPARE(dialogs.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.count(), 2, 5000);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        QCOMPARE(m_nav->depth(), depth);
        advance(2000);
        QCOMPARE(dialogs.count(), 2);
    }

    // Delayed steps land only on the engine that scheduled them, and the index moves only once
    // the new source has started.
    void switchCommitsOnStart_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("qualityFirst");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("desktopLong: next inside 800 ms") << "desktopLong" << false << 300;
        QTest::newRow("desktopLong: quality, then next inside 1.5 s") << "desktopLong" << true << 1000;
        QTest::newRow("desktopLong: quality, then next between seek and restart") << "desktopLong" << true << 1700;
    }
    void switchCommitsOnStart()
    {
        QFETCH(bool, qualityFirst);
        QFETCH(int, afterMs);
        PageState *player = open(title(3), 125);
        QVERIFY(player);
        start(200'000);
        FakeEngine *first = engine();
        if (qualityFirst) {
            advance(900);  // the start seek ran
            QVERIFY(QMetaObject::invokeMethod(player, "chooseQuality", Q_ARG(int, 1)));
            QCOMPARE(first->url, QStringLiteral("https://media.test/e1/1080P.mp4"));
            QVERIFY(session()->isSwitchingQuality());
        }
        advance(afterMs);
        next();
        QCOMPARE(m_engines.size(), 2);
        QVERIFY(first->isReleased());
        QCOMPARE(first->calls.last(), QStringLiteral("release"));
        advance(3000);
        QVERIFY(seeks(engine()).isEmpty());
        QVERIFY(!session()->isSwitchingQuality());
        // Next counts from the episode being opened; the index moves once it has started.
        QCOMPARE(m_controller->qisimIndex(), 0);
        engine()->emitPosition(0, 60'000);
        QCOMPARE(m_controller->qisimIndex(), 1);
        QCOMPARE(engine()->engineId(), first->engineId() + 1);
    }

    // A source that reaches its end without having played (every segment refused: a length,
    // perhaps, but no position and no picture) is a broken address, not a finished episode: no
    // next episode, no end dialog, no resume record. A picture alone counts as played.
    void endWithoutPlaying_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("played");
        QTest::newRow("desktopLong: length only") << "desktopLong" << 0 << "length" << false;
        QTest::newRow("desktopLong: nothing at all") << "desktopLong" << 0 << "nothing" << false;
        QTest::newRow("desktopLong: last episode, length only") << "desktopLong" << 2 << "length" << false;
        QTest::newRow("desktopLong: a picture") << "desktopLong" << 0 << "picture" << true;
        QTest::newRow("desktopLong: a position") << "desktopLong" << 0 << "position" << true;
        QTest::newRow("desktopShort: length only") << "desktopShort" << 0 << "length" << false;
        QTest::newRow("desktopShort: a position") << "desktopShort" << 0 << "position" << true;
        QTest::newRow("tvShort: length only") << "tvShort" << 0 << "length" << false;
        QTest::newRow("tvShort: a position") << "tvShort" << 0 << "position" << true;
        QTest::newRow("tvShort: a picture") << "tvShort" << 1 << "picture" << true;
    }
    void endWithoutPlaying()
    {
        QFETCH(int, episode);
        QFETCH(QString, report);
        QFETCH(bool, played);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        m_controller->setQisimIndex(episode);
        PageState *player = open(title(3));
        QVERIFY(player);
        QSignalSpy dialogs(player, SIGNAL(dialogOpened(QString)));
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        if (report == "length")
            engine()->emitPosition(0, 3600'000);
        if (report == "picture")
            engine()->emitVideoSize(640, 360);
        if (report == "position")
            engine()->emitPosition(3599'500, 3600'000);
        advance(3000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        advance(3000);
        if (played) {
            QCOMPARE(m_engines.size(), 2);
            QCOMPARE(dialogs.size(), 0);
            return;
        }
        QCOMPARE(m_engines.size(), 1);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("broken"));
        QCOMPARE(m_controller->qisimIndex(), episode);
        QVERIFY(!Utils::local(QStringLiteral("mv%1").arg(501 + episode)));
        QVERIFY(!session()->isPlaying());
    }

    // Stall: the same second while playing for 5 s seeks one back and the hint shows 3 s later,
    // where the player watches for it (on its tick, or on the positions its engine reports).
    void stall_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("nudge");  // empty: no watchdog
        QTest::newRow("desktopLong: from the stuck second") << "desktopLong" << "seek 99000";
        QTest::newRow("tvMain: from the reported position") << "tvMain" << "seek 99300";
        QTest::newRow("desktopShort: no watchdog") << "desktopShort" << QString();
        QTest::newRow("tvShort: no watchdog") << "tvShort" << QString();
    }
    void stall()
    {
        QFETCH(QString, nudge);
        const bool watches = !nudge.isEmpty();
        QVERIFY(open(title(1)));
        start(100'300);
        // The engine keeps reporting the one position, every second for 7 s.
        for (int second = 0; second < 7; ++second) {
            advance(1000);
            engine()->emitPosition(100'300, 3600'000);
        }
        QCOMPARE(seeks(engine()), watches ? QStringList{nudge} : QStringList());
        advance(3000);
        QCOMPARE(session()->stuckHint(), watches);
        engine()->emitPosition(101'000, 3600'000);
        advance(1000);
        QVERIFY(!session()->stuckHint());
    }
};

QTEST_MAIN(TestPlayerPolicies)
#include "tst_playerpolicies.moc"
