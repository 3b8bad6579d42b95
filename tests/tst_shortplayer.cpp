// The television short-drama player's state against fake engines on the time service's manual
// clock (the episode window, the requests when opened by id, the start step with its waits and
// its one start position, refused episodes, keys and flings, errors, closing with steps
// pending), and against real libmpv on clips from the local HTTPS server (a refused episode's
// stream is never asked for; an episode plays and Down moves on).
#include "FakeEngine.h"
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "DemoShorts.h"

#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "pages/short_player/ShortPlayerState.h"
#include "platform/FocusHandle.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray toJson(const QVariant &value) { return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact); }

// A drama of n episodes with ids 9001..; the episodes from `paidFrom` on cost a coin. The
// title record's user has end_time `endTime` (absent when negative).
QVariantMap drama(int episodes, int paidFrom = 1 << 20, int endTime = -1, const QString &base = QStringLiteral("https://media.test"))
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i)
        list.append(QVariantMap{{"id", 9001 + i},
                                {"url", QStringLiteral("%1/short/e%2.mp4").arg(base).arg(i + 1)},
                                {"coin", i >= paidFrom ? 1 : 0}});
    QVariantMap detail{{"id", 3001}, {"title", "قىسقا"}, {"title_zh", "短剧"}, {"img", ""}, {"qisim", list}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"nickName", "Ali"}, {"end_time", endTime}});
    return detail;
}

}  // namespace

class TestShortPlayer : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakeEngine>> m_engines;
    std::unique_ptr<ManualClock> m_clock;

    ShortPlayerState *open(const QVariantMap &args)
    {
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new ShortPlayerState(args); }});
        auto *player = opened ? qobject_cast<ShortPlayerState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
        // The first start runs once the page stands on the stack.
        QCoreApplication::processEvents();
        return player;
    }
    ShortPlayerState *openDrama(const QVariantMap &detail, QVariant previewPos = {})
    {
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        return open(args);
    }
    FakeEngine *engine() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50)
            m_clock->advance(std::min<qint64>(50, ms - done));
        QCoreApplication::processEvents();
    }
    // The current engine plays: it reports Started and a length.
    void started(qint64 lengthMs = 60'000)
    {
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        engine()->emitPosition(0, lengthMs);
    }
    // Down (or another change) through its waits to a playing engine.
    void settle()
    {
        advance(ShortPlayerState::kReleasePauseMs + ShortPlayerState::kPreviewSeekDelayMs + 50);
        if (engine() && !engine()->isReleased())
            started();
    }
    static QStringList seeks(FakeEngine *engine)
    {
        QStringList out;
        if (engine)
            for (const QString &call : engine->calls)
                if (call.startsWith("seek"))
                    out << call;
        return out;
    }
    void storeUser(qint64 id, int endTime)
    {
        Utils::local("Userinfo", "get", QString::fromUtf8(toJson(QVariantMap{{"id", id}, {"end_time", endTime}})));
        m_controller->assign("userInfo", QVariantMap{{"id", id}, {"end_time", endTime}});
    }
    void useFakeEngines()
    {
        EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *parent) -> PlayerEngine * {
            auto *engine = new FakeEngine(id, parent);
            m_engines.append(engine);
            return engine;
        });
    }

private slots:
    void initTestCase()
    {
        initSuite();
        useFakeEngines();
    }
    void init()
    {
        initTest();
        m_engines.clear();
        m_clock = std::make_unique<ManualClock>();
        m_controller->setQisimIndex(0);
        m_controller->assign("qisim", QVariant());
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
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("59 999") << qint64(59'999) << "00:59";
        QTest::newRow("3 725 000") << qint64(3'725'000) << "62:05";
    }
    void formatTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ShortPlayerState::formatTime(ms), text);
    }

    // Every engine gets the 24 options in order; the four that differ from the main player's.
    void engineOptions()
    {
        const QStringList texts = ShortPlayerState::engineOptionTexts();
        QCOMPARE(texts.size(), 24);
        for (const char *changed : {"4:pos-update-interval=300", "4:reconnect=1", "4:max_cached_duration=15000",
                                    "4:max-buffer-size=52428800"})
            QVERIFY2(texts.contains(QLatin1String(changed)), changed);
        QCOMPARE(texts.first(), QStringLiteral("4:mediacodec=1"));
        QCOMPARE(texts.last(), QStringLiteral("2:skip_frame=0"));
        ShortPlayerState *player = openDrama(drama(2));
        QVERIFY(player);
        QCOMPARE(engine()->options, texts);
    }

    // With 12 episodes the window grows 5 → 10 → 12 as Down reaches index 3 and index 8; the
    // counter follows the committed episode and the held count.
    void windowTable()
    {
        ShortPlayerState *player = openDrama(drama(12));
        QVERIFY(player);
        started();
        QCOMPARE(player->heldCount(), 5);
        QCOMPARE(player->episodes()->count(), 5);
        const int expected[] = {5, 5, 10, 10, 10, 10, 10, 12, 12, 12, 12};
        for (int next = 1; next < 12; ++next) {
            player->playNext();
            QCOMPARE(player->heldCount(), expected[next - 1]);
            settle();
            QCOMPARE(player->currentIndex(), next);
            QCOMPARE(m_controller->get("qisim").toInt(), next);
        }
        QCOMPARE(int(m_engines.size()), 12);
        // At the last episode Down does nothing.
        player->playNext();
        advance(1000);
        QCOMPARE(int(m_engines.size()), 12);
    }

    void firstWindow_data()
    {
        QTest::addColumn<int>("episodes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("held");
        QTest::newRow("3 of 3") << 3 << 0 << 3;
        QTest::newRow("0 of 12") << 12 << 0 << 5;
        QTest::newRow("4 of 12") << 12 << 4 << 10;
        QTest::newRow("7 of 12") << 12 << 7 << 10;
        QTest::newRow("9 of 12") << 12 << 9 << 12;
    }
    // The first window reaches the starting episode, which opens.
    void firstWindow()
    {
        QFETCH(int, episodes);
        QFETCH(int, start);
        QFETCH(int, held);
        m_controller->setQisimIndex(start);
        ShortPlayerState *player = openDrama(drama(episodes));
        QCOMPARE(player->heldCount(), held);
        QCOMPARE(player->currentIndex(), start);
        QVERIFY(engine());
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/short/e%1.mp4").arg(start + 1));
        started();
        // Opened with a record, the opening start writes nothing to the global store.
        QVERIFY(!m_controller->get("qisim").isValid());
        QCOMPARE(m_controller->qisimIndex(), start);
    }

    // Expanding holds every episode (the grid shows them all); collapsing keeps them held and
    // the grid goes back to 15 tiles.
    void expand()
    {
        ShortPlayerState *player = openDrama(drama(20));
        QCOMPARE(player->heldCount(), 5);
        player->toggleExpanded();
        QVERIFY(player->isExpanded());
        QCOMPARE(player->heldCount(), 20);
        QCOMPARE(player->episodes()->count(), 20);
        player->toggleExpanded();
        QVERIFY(!player->isExpanded());
        QCOMPARE(player->heldCount(), 20);
        QCOMPARE(player->episodes()->count(), 15);
    }

    void bodiesById_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<QByteArray>("indexBody");
        QTest::addColumn<QByteArray>("viewBody");
        QTest::newRow("signed in") << true << 3 << QByteArray("vid=3001&device=web&uid=1002")
                                   << QByteArray("data%5Bvid%5D=3001&data%5Bqisim%5D=1&data%5Bmid%5D=9001&data%5Buid%5D=1002&uid=1002");
        QTest::newRow("guest") << false << 3 << QByteArray("vid=3001&device=web")
                               << QByteArray("data%5Bvid%5D=3001&data%5Bqisim%5D=1&data%5Bmid%5D=9001");
        QTest::newRow("no episodes") << false << 0 << QByteArray("vid=3001&device=web")
                                     << QByteArray("data%5Bvid%5D=3001&data%5Bqisim%5D=1");
    }
    // Opened by id: "Movie/index", then the view report with its nested map, then the start of
    // the first episode; the global "qisim" is 0.
    void bodiesById()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, episodes);
        QFETCH(QByteArray, indexBody);
        QFETCH(QByteArray, viewBody);
        m_clock.reset();
        if (signedIn)
            storeUser(1002, 0);
        m_controller->setQisimIndex(2);
        m_server->script("Movie/index", testenv::reply(toJson(QVariantMap{{"code", 200}, {"data", drama(episodes, 1 << 20, 0)}})));
        m_server->script("member/UserView", testenv::reply(R"({"code":500,"msg":"no"})"));
        ShortPlayerState *player = open({{"id", 3001}});
        QVERIFY(player);
        QTRY_VERIFY(player->hasDetail());
        QTRY_COMPARE(bodiesFor("member/UserView").size(), 1);
        QCOMPARE(bodiesFor("Movie/index"), QList<QByteArray>{indexBody});
        QCOMPARE(bodiesFor("member/UserView").first(), viewBody);
        QCOMPARE(m_controller->get("qisim").toInt(), 0);
        QCOMPARE(player->currentIndex(), 0);
        if (episodes > 0) {
            QTRY_VERIFY(engine());
            QCOMPARE(engine()->url, QStringLiteral("https://media.test/short/e1.mp4"));
        } else {
            QTRY_VERIFY(m_nav->currentRoute()->isDialog);
            QVERIFY(!engine());
        }
    }

    // A failed id load leaves the loading indicator; nothing starts.
    void idLoadFails()
    {
        m_clock.reset();
        m_server->script("Movie/index", testenv::reply(R"({"code":404,"msg":"none"})"));
        ShortPlayerState *player = open({{"id", 77}});
        QVERIFY(testenv::settled(*m_server, "Movie/index"));
        QVERIFY(!player->hasDetail());
        QVERIFY(bodiesFor("member/UserView").isEmpty());
        QVERIFY(!engine());
    }

    void refused_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("signed in") << true << "vip";
        QTest::newRow("guest") << false << "login";
    }
    // A paid episode of a non-member: no engine is made for it, and the gate's dialog shows;
    // Down onto it pauses the current one and keeps the index.
    void refused()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, dialog);
        if (signedIn)
            storeUser(1002, 0);
        m_controller->setQisimIndex(1);
        ShortPlayerState *player = openDrama(drama(3, 1, 0));
        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        QVERIFY(m_nav->currentRoute()->isDialog);
        QCOMPARE(m_nav->currentPage()->objectName(),
                 dialog == "vip" ? QStringLiteral("shortPlayerDialog_vip") : QStringLiteral("loginDialog"));
        QVERIFY(m_engines.isEmpty());
        QVERIFY(!player->engine());
        // OK without an engine answers with the gate's dialog again (the guest's sign-in
        // dialog is back by itself).
        m_nav->back();
        QCoreApplication::processEvents();
        if (!signedIn) {
            // The guest's Back on the sign-in leads to the membership dialog, by itself.
            QTRY_COMPARE(dialogs.count(), 1);
            QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
            QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("shortPlayerDialog_vip"));
            QVERIFY(m_engines.isEmpty());
            return;
        }
        player->togglePlay();
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), dialog);
        QVERIFY(m_nav->currentRoute()->isDialog);
        QVERIFY(m_engines.isEmpty());
    }

    void refusedNext()
    {
        storeUser(1002, 0);
        ShortPlayerState *player = openDrama(drama(3, 1, 0));
        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        started();
        player->handleKey(Qt::Key_Down);
        QCOMPARE(engine()->calls.last(), QStringLiteral("pause"));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        advance(1000);
        QCOMPARE(int(m_engines.size()), 1);
        QCOMPARE(player->currentIndex(), 0);
    }

    // After the membership page a reload that makes the user a member starts the episode that
    // was asked for; one that does not changes nothing.
    void purchaseStartsAskedEpisode_data()
    {
        QTest::addColumn<int>("endTime");
        QTest::newRow("bought") << 30;
        QTest::newRow("not bought") << 0;
    }
    void purchaseStartsAskedEpisode()
    {
        QFETCH(int, endTime);
        m_clock.reset();
        storeUser(1002, 0);
        ShortPlayerState *player = openDrama(drama(3, 1, 0));
        started();
        player->playNext();
        QTRY_VERIFY(m_nav->currentRoute()->isDialog);
        m_server->script("Movie/index", testenv::reply(toJson(QVariantMap{{"code", 200}, {"data", drama(3, 1, endTime)}})));
        m_nav->back();
        player->dialogChosen("vip", "vip");
        QTRY_VERIFY(!player->isReloading());
        QTRY_COMPARE(bodiesFor("Movie/index").size(), 1);
        QCOMPARE(bodiesFor("Movie/index").first(), QByteArray("vid=3001&device=web&uid=1002"));
        if (endTime > 0) {
            QTRY_COMPARE(int(m_engines.size()), 2);
            QCOMPARE(engine()->url, QStringLiteral("https://media.test/short/e2.mp4"));
            started();
            QCOMPARE(player->currentIndex(), 1);
        } else {
            // The reload's reply handled: what it leads to has happened.
            QTRY_VERIFY(repliesHandled());
            QCoreApplication::processEvents();
            QCOMPARE(int(m_engines.size()), 1);
            QCOMPARE(player->currentIndex(), 0);
        }
        QCOMPARE(json(Utils::local("Userinfo").value_or("")).value("end_time").toInt(), endTime);
    }

    // Back on the sign-in dialog without signing in leads to the membership dialog, whose back
    // button leaves the player (the sign-in coming back at every Back left no way out).
    void guestLeadsOut()
    {
        m_clock.reset();
        m_controller->setQisimIndex(1);
        // The title page beneath.
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        ShortPlayerState *player = openDrama(drama(3, 1, 0));
        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("loginDialog"));
        const int depth = m_nav->depth();
        m_nav->systemBack();
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        QVERIFY(bodiesFor("Movie/index").isEmpty());
        QMetaObject::invokeMethod(m_nav->currentPage(), "choose", Q_ARG(QVariant, QVariant("back")));
        QTRY_COMPARE(m_nav->depth(), depth - 2);
    }

    // A guest signs in on the dialog: the title is reloaded and, as a member, the refused
    // episode starts.
    void signInLoop()
    {
        m_clock.reset();
        m_controller->setQisimIndex(1);
        ShortPlayerState *player = openDrama(drama(3, 1, 0));
        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("loginDialog"));
        QVERIFY(bodiesFor("Movie/index").isEmpty());
        // Signed in as a member (what the sign-in page stores), then it closes.
        m_server->script("Movie/index", testenv::reply(toJson(QVariantMap{{"code", 200}, {"data", drama(3, 1, 30)}})));
        storeUser(1002, 30);
        m_nav->back();
        QTRY_COMPARE(int(m_engines.size()), 1);
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/short/e2.mp4"));
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(player->heldCount(), 3);
    }

    // The route's start position goes to the first episode only, 500 ms after the source.
    void previewPos_data()
    {
        QTest::addColumn<QVariant>("previewPos");
        QTest::addColumn<QStringList>("firstSeeks");
        QTest::newRow("42") << QVariant(42) << QStringList{"seek 42000"};
        QTest::newRow("0") << QVariant(0) << QStringList{};
        QTest::newRow("absent") << QVariant() << QStringList{};
    }
    void previewPos()
    {
        QFETCH(QVariant, previewPos);
        QFETCH(QStringList, firstSeeks);
        ShortPlayerState *player = openDrama(drama(3), previewPos);
        advance(499);
        QVERIFY(seeks(engine()).isEmpty());
        advance(1);
        QCOMPARE(seeks(engine()), firstSeeks);
        started();
        player->playNext();
        settle();
        QCOMPARE(int(m_engines.size()), 2);
        advance(2000);
        QVERIFY(seeks(engine()).isEmpty());
        player->playPrev();
        settle();
        QCOMPARE(int(m_engines.size()), 3);
        QVERIFY(seeks(engine()).isEmpty());
    }

    // An engine that fails before its start seek: the seek lands nowhere, the episode does not
    // become current, the broken-address dialog shows once; the next start's error shows it again.
    void errors()
    {
        ShortPlayerState *player = openDrama(drama(3), 42);
        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        QPointer<FakeEngine> first = engine();
        first->emitPlayback(PlayerEngine::Playback::Error);
        first->emitPlayback(PlayerEngine::Playback::Error);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("broken"));
        QVERIFY(!player->engine());
        QVERIFY(first->isReleased());
        advance(600);
        QVERIFY(seeks(first).isEmpty());
        m_nav->back();
        player->selectEpisode(1);
        advance(300);
        QCOMPARE(int(m_engines.size()), 2);
        engine()->emitPlayback(PlayerEngine::Playback::Error);
        QCOMPARE(dialogs.count(), 2);
        QCOMPARE(player->currentIndex(), 0);
    }

    // No usable address, no episodes, or a start index outside the list: the broken-address
    // dialog and no engine.
    void brokenAddress_data()
    {
        QTest::addColumn<QVariantMap>("detail");
        QTest::addColumn<int>("start");
        QVariantMap blank = drama(2);
        QVariantList list = blank["qisim"].toList();
        QVariantMap first = list[0].toMap();
        first["url"] = "   ";
        list[0] = first;
        blank["qisim"] = list;
        QTest::newRow("blank url") << blank << 0;
        QTest::newRow("no episodes") << drama(0) << 0;
        QTest::newRow("index 5 of 3") << drama(3) << 5;
        QTest::newRow("index -1") << drama(3) << -1;
    }
    void brokenAddress()
    {
        QFETCH(QVariantMap, detail);
        QFETCH(int, start);
        m_controller->setQisimIndex(start);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        ShortPlayerState *player = openDrama(detail);
        QCoreApplication::processEvents();
        QVERIFY(m_engines.isEmpty());
        QVERIFY(m_nav->currentRoute()->isDialog);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("shortPlayerDialog_broken"));
        // Its button closes it and leaves the screen.
        m_nav->back();
        player->dialogChosen("broken", "back");
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // A change while a start runs is dropped and said so; the index stays.
    void droppedChange()
    {
        ShortPlayerState *player = openDrama(drama(5));
        started();
        player->playNext();
        player->playNext();
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("قىسىم ئېچىلىۋاتىدۇ، سەل ساقلاڭ"));
        settle();
        QCOMPARE(int(m_engines.size()), 2);
        QCOMPARE(player->currentIndex(), 1);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("call");  // what the engine of episode 2 (of 3) was asked last
        QTest::addColumn<int>("index");     // the episode after the key has settled
        QTest::addColumn<bool>("controls");
        QTest::newRow("Up") << int(Qt::Key_Up) << true << "" << 0 << true;
        QTest::newRow("Down") << int(Qt::Key_Down) << true << "" << 2 << true;
        QTest::newRow("Left") << int(Qt::Key_Left) << true << "seek 20000" << 1 << true;
        QTest::newRow("Right") << int(Qt::Key_Right) << true << "seek 40000" << 1 << true;
        QTest::newRow("Select") << int(Qt::Key_Select) << true << "pause" << 1 << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << true << "pause" << 1 << false;
        QTest::newRow("Menu") << int(Qt::Key_Menu) << false << "" << 1 << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, taken);
        QFETCH(QString, call);
        QFETCH(int, index);
        QFETCH(bool, controls);
        m_controller->setQisimIndex(1);
        ShortPlayerState *player = openDrama(drama(3));
        FakeEngine *second = engine();
        started();
        second->emitPosition(30'000, 60'000);
        advance(5000);
        QVERIFY(!player->controlsVisible());
        const int calls = second->calls.size();
        QCOMPARE(player->handleKey(key), taken);
        settle();
        QCOMPARE(player->currentIndex(), index);
        QCOMPARE(second->calls.size() > calls ? second->calls.last() : QString(), call.isEmpty() && index != 1 ? QStringLiteral("release") : call);
        QCOMPARE(player->controlsVisible(), controls);
        if (controls) {
            advance(4000);
            QVERIFY(player->controlsVisible());
            advance(1200);
            QVERIFY(!player->controlsVisible());
        }
    }

    // Seeks stop at the ends.
    void seekClamps()
    {
        ShortPlayerState *player = openDrama(drama(1));
        started();
        engine()->emitPosition(4000, 60'000);
        player->seekBackward();
        engine()->emitPosition(57'000, 60'000);
        player->seekForward();
        QCOMPARE(seeks(engine()), (QStringList{"seek 0", "seek 60000"}));
    }

    // Back leaves at once, wherever the state stands.
    void backLeaves()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        ShortPlayerState *player = openDrama(drama(3));
        QVERIFY(player->handleKey(Qt::Key_Escape));
        QTRY_COMPARE(m_nav->depth(), 1);
        QTRY_VERIFY(m_engines.first().isNull() || m_engines.first()->isReleased());
    }

    void flings_data()
    {
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("index");
        QTest::newRow("-301 up: next") << -301.0 << 2;
        QTest::newRow("-300 nothing") << -300.0 << 1;
        QTest::newRow("300 nothing") << 300.0 << 1;
        QTest::newRow("301 down: previous") << 301.0 << 0;
    }
    void flings()
    {
        QFETCH(qreal, velocity);
        QFETCH(int, index);
        m_controller->setQisimIndex(1);
        ShortPlayerState *player = openDrama(drama(3));
        started();
        player->verticalDragEnded(velocity);
        settle();
        QCOMPARE(player->currentIndex(), index);
    }

    // One episode: Down, a fling upwards and the end do nothing.
    void oneEpisode()
    {
        ShortPlayerState *player = openDrama(drama(1));
        started();
        player->handleKey(Qt::Key_Down);
        player->verticalDragEnded(-1000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        advance(1000);
        QCOMPARE(int(m_engines.size()), 1);
        QCOMPARE(player->heldCount(), 1);
    }

    // The end of an episode moves on to the next allowed one.
    void completedMovesOn()
    {
        ShortPlayerState *player = openDrama(drama(3));
        started();
        engine()->emitPosition(2000, 60000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        settle();
        QCOMPARE(player->currentIndex(), 1);
        QCOMPARE(int(m_engines.size()), 2);
    }

    // The screen closes while a start waits (the start seek of the first episode, the old
    // engine's release pause of the next): nothing more is made or sought, and everything made
    // is released.
    void closeWhileStarting_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("before the start seek") << false;
        QTest::newRow("in the release pause") << true;
    }
    void closeWhileStarting()
    {
        QFETCH(bool, down);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        ShortPlayerState *player = openDrama(drama(3), 42);
        advance(250);
        if (down) {
            advance(300);
            started();
            player->playNext();
            advance(100);
        }
        const qsizetype made = m_engines.size();
        m_nav->back();
        advance(2000);
        QCOMPARE(m_engines.size(), made);
        for (const QPointer<FakeEngine> &engine : std::as_const(m_engines)) {
            QVERIFY(!engine || engine->isReleased());
            QCOMPARE(seeks(engine).size(), down ? 1 : 0);
        }
    }

    // The position display follows the engine once a second.
    void positionTick()
    {
        ShortPlayerState *player = openDrama(drama(1));
        started(125'000);
        engine()->emitPosition(62'300, 125'000);
        QCOMPARE(player->positionMs(), 0);
        advance(1000);
        QCOMPARE(player->positionMs(), 62'300);
        QCOMPARE(player->positionText(), QStringLiteral("01:02"));
        QCOMPARE(player->durationText(), QStringLiteral("02:05"));
        QVERIFY(qAbs(player->progress() - 62.3 / 125.0) < 1e-9);
    }

    // The locks follow the held record's membership.
    void locks()
    {
        ShortPlayerState *player = openDrama(drama(4, 2, 0));
        const QVariantList tiles = player->episodes()->records();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[1].toMap().value("locked").toBool(), false);
        QCOMPARE(tiles[2].toMap().value("locked").toBool(), true);
        ShortPlayerState *member = openDrama(drama(4, 2, 3));
        QCOMPARE(member->episodes()->records()[2].toMap().value("locked").toBool(), false);
    }

    // Real libmpv on clips from the local HTTPS server: the first episode plays with the 24
    // options set on the engine, Down moves to the second (a new engine, committed once it
    // plays), Down onto the paid third pauses and asks for membership, and its stream is never
    // requested.
    void realEngine()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        m_clock.reset();
        const QString clip = testenv::patternClip(QSize(180, 320), 120);
        QVERIFY(!clip.isEmpty());
        for (int i = 1; i <= 3; ++i)
            m_server->serveFile(QStringLiteral("/short/e%1.mp4").arg(i), clip, "video/mp4");
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        storeUser(1002, 0);
        ShortPlayerState *player = openDrama(drama(3, 2, 0, QStringLiteral("https://") + m_server->hostAndPort()));
        QVERIFY(player);
        auto *first = qobject_cast<IjkMediaPlayer *>(player->engine());
        QVERIFY(first);
        QList<IjkOption> expected;
        for (const ShortPlayerState::EngineOption &option : ShortPlayerState::engineOptions()) {
            bool number = false;
            const qint64 value = QByteArray(option.value).toLongLong(&number);
            const QLatin1String category(option.category);
            expected.append(IjkOption{category == QLatin1String("format")  ? int(IjkMediaPlayer::FormatCategory)
                                      : category == QLatin1String("codec") ? int(IjkMediaPlayer::CodecCategory)
                                                                           : int(IjkMediaPlayer::PlayerCategory),
                                      QString::fromLatin1(option.name),
                                      number ? QVariant(value) : QVariant(QString::fromLatin1(option.value))});
        }
        QCOMPARE(first->options(), expected);
        const int firstId = first->engineId();
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->isPlaying(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->durationMs() / 1000 == 120 && player->positionMs() > 0, 60000);

        player->handleKey(Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->engineId() != firstId, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentIndex(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->isPlaying(), 60000);
        QVERIFY(!m_server->requestsFor("/short/e2.mp4").isEmpty());

        QSignalSpy dialogs(player, &ShortPlayerState::dialogOpened);
        const int secondId = player->engine()->engineId();
        player->handleKey(Qt::Key_Down);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("vip"));
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 60000);
        // Three position updates of the held engine (500 ms apart on its own timer) in which a
        // wrong move to the third episode would have begun.
        auto *second = qobject_cast<IjkMediaPlayer *>(player->engine());
        QVERIFY(second);
        QSignalSpy ticks(second, &IjkMediaPlayer::positionUpdate);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 30000);
        QVERIFY(player->engine());
        QCOMPARE(player->engine()->engineId(), secondId);
        QCOMPARE(player->currentIndex(), 1);
        QVERIFY(m_server->requestsFor("/short/e3.mp4").isEmpty());
        m_nav->closeAll();
    }

    // The screen as a person sees it, in a window with real libmpv: the demo's twelve-episode
    // drama opened by id (its first episode free, the viewer a member by the record), its
    // picture, Down to the second episode and Up back, the panel expanded, Back. The pictures
    // stay in <build>/e2e-shortplayer/ (SARVEK_SHORT_SHOTS names another folder).
    void screen_data() { addLanguageRows(); }
    void screen()
    {
        QFETCH(QString, lang);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_clock.reset();
        useLanguage(lang);
        drawBackgrounds();
        const QString bin = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath());
        QString shots = qEnvironmentVariable("SARVEK_SHORT_SHOTS");
        if (shots.isEmpty())
            shots = bin + QStringLiteral("/e2e-shortplayer");
        QDir().mkpath(shots);
        // The demo's portrait clips, made once per build folder.
        const QString clips = bin + QStringLiteral("/demo-short-clips");
        const QString made = apiserver::shorts::ensureClips(clips);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QVERIFY(apiserver::shorts::serveClips(*m_server, clips));
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });

        // The demo's record, its viewer made a member.
        QVariant reply;
        Utils::Krequest(m_nav.get(), QStringLiteral("Movie/index"),
                        Utils::FormBody{{"vid", apiserver::shorts::kTwelveEpisodeDrama}, {"device", "web"}},
                        [&reply](const QVariant &r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.isValid(), 60000);
        QVariantMap detail = Utils::replyData(reply).toMap();
        QCOMPARE(detail.value("qisim").toList().size(), 12);
        detail["user"] = QVariantMap{{"id", 1002}, {"nickName", "Ali"}, {"end_time", 30}};
        m_server->script("Movie/index", testenv::reply(toJson(QVariantMap{{"code", 200}, {"data", detail}})));
        storeUser(1002, 30);

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/shortplayer"), QVariantMap{{"id", apiserver::shorts::kTwelveEpisodeDrama}}));
        auto *player = qobject_cast<ShortPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("shortPlayerPage"));
        QTRY_VERIFY_WITH_TIMEOUT(player->hasDetail(), 60000);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-opening.png").arg(lang));
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->isPlaying() && player->positionMs() > 1000, 60000);
        window.grabWindow().save(shots + QStringLiteral("/%1-opening2.png").arg(lang));
        QQuickItem *view = findItem(page, QStringLiteral("videoView"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("hasFrame").toBool(), 60000);
        QCOMPARE(findItem(page, QStringLiteral("episodeCounter"))->property("text").toString(), QStringLiteral("1 / 5"));
        QTRY_VERIFY_WITH_TIMEOUT(!player->controlsVisible(), 8000);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-playing.png").arg(lang));

        // Down: the second episode on a new engine, the controls shown.
        QTRY_VERIFY(player->videoFocus()->hasFocus());
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentIndex(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->isPlaying() && player->positionMs() > 1000, 60000);
        QCOMPARE(findItem(page, QStringLiteral("episodeCounter"))->property("text").toString(), QStringLiteral("2 / 5"));
        window.grabWindow().save(shots + QStringLiteral("/%1-down.png").arg(lang));

        // Up: back to the first.
        QTRY_VERIFY(player->videoFocus()->hasFocus());
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentIndex(), 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->engine() && player->engine()->isPlaying() && player->positionMs() > 1000, 60000);
        window.grabWindow().save(shots + QStringLiteral("/%1-up.png").arg(lang));

        // The panel expanded: every episode, the locks gone for a member.
        player->toggleExpanded();
        QTRY_COMPARE(player->episodes()->count(), 12);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-expanded.png").arg(lang));

        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

private:
    static QVariantMap json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap(); }
};

QTEST_MAIN(TestShortPlayer)
#include "tst_shortplayer.moc"
