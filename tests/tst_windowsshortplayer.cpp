// The desktop short-drama player against the local HTTPS server: the rules as tables on fake
// engines and the time service's manual clock (request bodies, the shown list, keys, the refusal
// paths and the gate, start positions, the broken address), then real libVLC on the demo
// server's portrait clips (a title opened by id plays, Down brings the next episode on a new
// engine) and the screen as a person sees it, in both languages.
#include "DemoShorts.h"
#include "FakeEngine.h"
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "VlcBindingLibrary.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "pages/windows_short_player/WindowsShortPlayerState.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/VlcPlayer.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// A title of n episodes (ids 701..), the first `free` of them free; the record's user when
// endTime >= 0.
QVariantMap title(int episodes, int free = 1000, int endTime = -1, const QString &url = QStringLiteral("https://media.test/e.mp4"))
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i)
        list.append(QVariantMap{{"id", 701 + i}, {"url", url}, {"coin", i < free ? 0 : 1}});
    QVariantMap detail{{"id", 1415}, {"title", "T"}, {"title_zh", "T"}, {"qisim", list}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"nickName", "n"}, {"end_time", endTime}});
    return detail;
}

QMap<QString, QString> form(const QByteArray &body)
{
    QMap<QString, QString> out;
    const QUrlQuery query(QString::fromUtf8(body));
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        out.insert(item.first, item.second);
    return out;
}

QString clipsFolder()
{
    return qEnvironmentVariable("SARVEK_TEST_BIN", QDir::tempPath()) + QStringLiteral("/shorts-clips");
}

}  // namespace

class TestWindowsShortPlayer : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakeEngine>> m_engines;
    std::unique_ptr<ManualClock> m_clock;

    WindowsShortPlayerState *open(const QVariantMap &args)
    {
        // A dialog the opening needs may stand over the page at once.
        const int at = m_nav->depth();
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new WindowsShortPlayerState(args); }});
        return opened ? qobject_cast<WindowsShortPlayerState *>(m_nav->stateAt(at)) : nullptr;
    }
    FakeEngine *engine() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    void start(qint64 positionMs = 0, qint64 lengthMs = 58'000)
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
    void storeUser(qint64 id, int endTime)
    {
        const QVariantMap user{{"id", id}, {"nickName", "n"}, {"end_time", endTime}};
        Utils::local("Userinfo", "get", QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
        Utils::resetUserinfoSnapshot();
        m_controller->assign("userInfo", user);
    }
    void useFakeEngines()
    {
        EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *parent) -> PlayerEngine * {
            auto *engine = new FakeEngine(id, parent);
            m_engines.append(engine);
            return engine;
        });
    }
    static QStringList seeks(FakeEngine *engine)
    {
        QStringList out;
        for (const QString &call : engine->calls)
            if (call.startsWith("seek"))
                out << call;
        return out;
    }
    void useRealEngines()
    {
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        EngineFactory::clearOverride();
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
        Utils::resetUserinfoSnapshot();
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
        PluginRegistry::instance().clear();
        cleanupSuite();
    }

    // By id: "Movie/index", then "member/UserView" with the first episode and the stored user,
    // then the first episode plays; with a record nothing is asked.
    void requestBodies_data()
    {
        QTest::addColumn<bool>("byId");
        QTest::addColumn<qint64>("user");
        QTest::newRow("by id, guest") << true << qint64(0);
        QTest::newRow("by id, member") << true << qint64(1001);
        QTest::newRow("with a record") << false << qint64(1001);
    }
    void requestBodies()
    {
        QFETCH(bool, byId);
        QFETCH(qint64, user);
        if (user)
            storeUser(user, 30);
        m_controller->setQisimIndex(3);
        WindowsShortPlayerState *player = open(byId ? QVariantMap{{"id", apiserver::shorts::kTwelveEpisodeDrama}}
                                                    : QVariantMap{{"detail", title(12)}});
        QVERIFY(player);
        if (!byId) {
            QVERIFY(engine());
            QCOMPARE(player->currentIndex(), 3);
            // Whatever the opening asked for has been sent and answered by now.
            QCoreApplication::processEvents();
            QTRY_VERIFY_WITH_TIMEOUT(repliesHandled(), 30000);
            QVERIFY(bodiesFor("Movie/index").isEmpty());
            QVERIFY(bodiesFor("member/UserView").isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(engine(), 10000);
        QCOMPARE(player->currentIndex(), 0);
        QCOMPARE(m_controller->get("qisim").toInt(), 0);
        const auto index = form(bodiesFor("Movie/index").value(0));
        QCOMPARE(index.value("vid"), QStringLiteral("1415"));
        QCOMPARE(index.value("device"), QStringLiteral("web"));
        const QByteArray raw = bodiesFor("member/UserView").value(0);
        const auto view = form(raw);
        // The nested fields as the server receives them: vid, qisim, mid, then uid.
        QByteArray expected = "data%5Bvid%5D=1415&data%5Bqisim%5D=1&data%5Bmid%5D=1415001";
        if (user)
            expected += "&data%5Buid%5D=" + QByteArray::number(user);
        // What the client adds of its own (the signed-in user) follows.
        QVERIFY2(raw == expected || raw.startsWith(expected + '&'), raw.constData());
        QCOMPARE(view.value("data[vid]"), QStringLiteral("1415"));
        QCOMPARE(view.value("data[qisim]"), QStringLiteral("1"));
        QCOMPARE(view.value("data[mid]"), QStringLiteral("1415001"));
        QCOMPARE(view.value("data[uid]"), user ? QString::number(user) : QString());
        QCOMPARE(player->shownCount(), 5);
        QVERIFY(engine()->url.endsWith("/shorts/clip" + QString::number(apiserver::shorts::clipOf(1415, 0)) + ".mp4"));
        if (user) {
            // The signed-in user of the record (it has a nickname) is stored; no "Tokens".
            QCOMPARE(json(Utils::local("Userinfo").value_or("")).value("id").toLongLong(), user);
            QVERIFY(!Utils::local("Tokens"));
        }
    }

    // The shown list: five of many, +5 at L-2 after next or a grid choice, not after previous,
    // whole when expanded; an opening index beyond it is clamped and the list grows to hold it.
    void shownList_data()
    {
        QTest::addColumn<int>("episodes");
        QTest::addColumn<int>("opening");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("5 never grows") << 5 << 0 << QStringList{"grid 4"} << 4 << 5;
        QTest::newRow("6 at index 3") << 6 << 0 << QStringList{"grid 3"} << 3 << 6;
        QTest::newRow("12 at index 3") << 12 << 0 << QStringList{"grid 3"} << 3 << 10;
        QTest::newRow("12 at index 3 then 8") << 12 << 0 << QStringList{"grid 3", "grid 8"} << 8 << 12;
        QTest::newRow("12 by Down") << 12 << 0 << QStringList{"next", "next", "next"} << 3 << 10;
        QTest::newRow("previous never grows") << 12 << 4 << QStringList{"prev", "prev"} << 2 << 10;
        QTest::newRow("expand") << 12 << 0 << QStringList{"expand"} << 0 << 12;
        QTest::newRow("collapse keeps all") << 12 << 0 << QStringList{"expand", "expand"} << 0 << 12;
        QTest::newRow("grid beyond the list") << 12 << 0 << QStringList{"grid 7"} << 0 << 5;
        QTest::newRow("opening at 7") << 12 << 7 << QStringList{} << 7 << 10;
        QTest::newRow("opening past the end") << 12 << 40 << QStringList{} << 11 << 12;
        QTest::newRow("last episode, next") << 3 << 2 << QStringList{"next"} << 2 << 3;
        QTest::newRow("first episode, previous") << 3 << 0 << QStringList{"prev"} << 0 << 3;
        QTest::newRow("one episode") << 1 << 0 << QStringList{"next", "prev"} << 0 << 1;
    }
    void shownList()
    {
        QFETCH(int, episodes);
        QFETCH(int, opening);
        QFETCH(QStringList, steps);
        QFETCH(int, index);
        QFETCH(int, shown);
        m_controller->setQisimIndex(opening);
        WindowsShortPlayerState *player = open({{"detail", title(episodes)}});
        QVERIFY(player);
        for (const QString &step : steps) {
            if (step == "next")
                player->playNext();
            else if (step == "prev")
                player->playPrev();
            else if (step == "expand")
                player->toggleExpanded();
            else
                player->chooseEpisode(step.mid(5).toInt());
        }
        QCOMPARE(player->currentIndex(), index);
        QCOMPARE(player->shownCount(), shown);
        QCOMPARE(player->detail().value("qisim").toList().size(), shown);
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e.mp4"));
        // The global store follows every change; the caller's episode index is never written.
        if (!steps.isEmpty() && index != opening)
            QCOMPARE(m_controller->get("qisim").toInt(), index);
        QCOMPARE(m_controller->qisimIndex(), opening);
        // The grid holds at most fifteen cells collapsed.
        QCOMPARE(player->episodes()->rowCount(), player->isExpanded() ? shown : std::min(shown, 15));
    }

    // Keys act on presses only; arrows show the controls.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("call");
        QTest::newRow("Down") << int(Qt::Key_Down) << false << qint64(5000) << qint64(58000) << true << 2 << "open";
        QTest::newRow("Up") << int(Qt::Key_Up) << false << qint64(5000) << qint64(58000) << true << 0 << "open";
        QTest::newRow("held Down") << int(Qt::Key_Down) << true << qint64(5000) << qint64(58000) << false << 1 << "";
        QTest::newRow("Left") << int(Qt::Key_Left) << false << qint64(30000) << qint64(58000) << true << 1 << "seek 20000";
        QTest::newRow("Left near 0") << int(Qt::Key_Left) << false << qint64(4000) << qint64(58000) << true << 1 << "seek 0";
        QTest::newRow("Right near the end") << int(Qt::Key_Right) << false << qint64(55000) << qint64(58000) << true << 1 << "seek 58000";
        QTest::newRow("Right, length unknown") << int(Qt::Key_Right) << false << qint64(0) << qint64(0) << true << 1 << "seek 0";
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << qint64(5000) << qint64(58000) << true << 1 << "pause";
        QTest::newRow("Space") << int(Qt::Key_Space) << false << qint64(5000) << qint64(58000) << true << 1 << "pause";
        QTest::newRow("other") << int(Qt::Key_A) << false << qint64(5000) << qint64(58000) << false << 1 << "";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, repeat);
        QFETCH(qint64, position);
        QFETCH(qint64, length);
        QFETCH(bool, handled);
        QFETCH(int, index);
        QFETCH(QString, call);
        m_controller->setQisimIndex(1);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsShortPlayerState *player = open({{"detail", title(6)}});
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        if (length > 0)
            engine()->emitPosition(position, length);
        else
            engine()->emitVideoSize(540, 960);
        QVERIFY(player->isStarted());
        advance(6000);
        QVERIFY(!player->showControls());
        FakeEngine *before = engine();
        before->calls.clear();
        QCOMPARE(player->handleKey(key, repeat), handled);
        QCOMPARE(player->currentIndex(), index);
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        QCOMPARE(player->showControls(), arrow && !repeat);
        if (call == "open")
            QVERIFY(engine() != before && before->calls.contains("release"));
        else if (call.isEmpty())
            QVERIFY(before->calls.isEmpty());
        else
            QCOMPARE(before->calls.value(0), call);
        // Escape leaves.
        QVERIFY(player->handleKey(Qt::Key_Escape, false));
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // Paid episodes of a non-member are refused before the open, at the tick and on next: the
    // engine is paused (or none is made), the gate opens, the index stays where the Part says.
    void refusal_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("engines");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("index");
        QTest::newRow("before the open, first episode, guest") << "open" << false << 0 << false << "login" << 1;
        QTest::newRow("before the open, first episode, signed in") << "open" << true << 0 << false << "vip" << 1;
        QTest::newRow("before the open, grid choice") << "choice" << true << 1 << true << "vip" << 1;
        QTest::newRow("at the tick") << "tick" << true << 1 << true << "vip" << 1;
        QTest::newRow("on next") << "next" << true << 1 << true << "vip" << 0;
        QTest::newRow("on next, guest") << "next" << false << 1 << true << "login" << 0;
        QTest::newRow("member") << "member" << true << 2 << false << "" << 1;
    }
    void refusal()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(int, engines);
        QFETCH(bool, paused);
        QFETCH(QString, dialog);
        QFETCH(int, index);
        if (signedIn)
            storeUser(1002, 0);
        const bool member = path == "member" || path == "tick";
        m_controller->setQisimIndex(path == "open" || path == "tick" ? 1 : 0);
        WindowsShortPlayerState *player = open({{"detail", title(4, 1, member ? 30 : 0)}});
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        if (path == "choice") {
            // The previous episode's engine stays, paused; the refused one is not opened.
            start();
            player->chooseEpisode(1);
        }
        if (path == "tick" || path == "next" || path == "member") {
            start();
            if (path == "tick") {
                // The membership ends while the paid episode plays.
                QVariantMap user = player->m_detail.value("user").toMap();
                user["end_time"] = 0;
                player->m_detail["user"] = user;
                advance(1000);
            } else {
                player->playNext();
                if (path == "member")
                    start();
            }
        }
        QCOMPARE(m_engines.size(), engines);
        if (engine())
            QCOMPARE(engine()->calls.contains("pause"), paused);
        QCoreApplication::processEvents();
        if (path == "open") {
            // Refused while the page opened: the dialog stands over it.
            QVERIFY(m_nav->currentRoute()->isDialog);
            QCOMPARE(m_nav->currentPage()->objectName(),
                     dialog == "login" ? QStringLiteral("loginDialog") : QStringLiteral("playerDialog_vip"));
        } else {
            QCOMPARE(dialogs.isEmpty() ? QString() : dialogs.last().first().toString(), dialog);
        }
        QCOMPARE(player->currentIndex(), index);
        if (path == "tick") {
            QVERIFY(player->accessBlocked());
            // Once per opening.
            advance(2000);
            QCOMPARE(engine()->calls.count("pause"), 1);
        }
    }

    // The gate after a refusal before the open: a guest who closes the sign-in dialog gets the
    // membership dialog; after "/vip" a non-member stays stopped with no dialog reopening; a
    // member gets the refused episode opened, never the previous engine resumed.
    void gate_data()
    {
        QTest::addColumn<qint64>("reloadedUser");
        QTest::addColumn<int>("engines");
        QTest::newRow("still no member") << qint64(1002) << 1;
        QTest::newRow("now a member") << qint64(1001) << 2;
    }
    void gate()
    {
        QFETCH(qint64, reloadedUser);
        QFETCH(int, engines);
        storeUser(reloadedUser, 0);
        WindowsShortPlayerState *player = open({{"detail", title(4, 1, 0)}});
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        start();
        player->chooseEpisode(2);
        QCOMPARE(player->currentIndex(), 2);
        QTRY_COMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        // Guarded: a member's reload opens the episode on a new engine and lets this one go.
        QPointer<FakeEngine> previous = engine();
        m_nav->back();
        player->dialogChosen("vip", "vip");
        QVERIFY(player->isReloading());
        QTRY_VERIFY_WITH_TIMEOUT(!player->isReloading(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(m_engines.size(), engines);
        QVERIFY(!previous || !previous->calls.contains("play"));
        // The reloaded record holds every episode.
        QCOMPARE(player->shownCount(), 12);
        QCOMPARE(player->isLocked(2), engines == 1);
        if (engines == 2)
            QVERIFY(engine()->url.contains("/shorts/clip"));
    }

    void guestClosesSignIn()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsShortPlayerState *player = open({{"detail", title(4, 1, 0)}});
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        start();
        player->playNext();
        QTRY_COMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("login"));
        m_nav->back();
        QTRY_COMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        QVERIFY(!player->isReloading());
        // Its Back leaves the player.
        m_nav->back();
        player->dialogChosen("vip", "back");
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // "previewPos" starts the first episode opened only; a member resumes at the stored 95 s,
    // a non-member at 0; the start seek belongs to the engine that scheduled it.
    void startPosition_data()
    {
        QTest::addColumn<int>("previewPos");
        QTest::addColumn<int>("endTime");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("previewPos 40") << 40 << 0 << "seek 40000" << "";
        QTest::newRow("member resumes") << 0 << 30 << "seek 95000" << "seek 95000";
        QTest::newRow("non-member from 0") << 0 << 0 << "" << "";
        QTest::newRow("previewPos 40, member") << 40 << 30 << "seek 40000" << "seek 95000";
    }
    void startPosition()
    {
        QFETCH(int, previewPos);
        QFETCH(int, endTime);
        QFETCH(QString, first);
        QFETCH(QString, second);
        storeUser(1002, endTime);
        for (int id : {701, 702})
            Utils::local(QStringLiteral("mv%1").arg(id), "get", QStringLiteral("{\"pos\":95}"));
        WindowsShortPlayerState *player = open({{"detail", title(3)}, {"previewPos", previewPos}});
        FakeEngine *one = engine();
        advance(700);
        QVERIFY(seeks(one).isEmpty());
        advance(200);
        QCOMPARE(seeks(one).join(","), first);
        start();
        player->playNext();
        FakeEngine *two = engine();
        QVERIFY(two != one);
        advance(900);
        QCOMPARE(seeks(two).join(","), second);
        // A quick change within 800 ms: the earlier seek never lands on the later engine.
        player->playNext();
        FakeEngine *three = engine();
        advance(300);
        player->playPrev();
        advance(1000);
        QVERIFY(seeks(three).isEmpty());
        QVERIFY(seeks(engine()).size() <= 1);
    }

    // An episode that ends without having played (every segment refused) is a broken address,
    // not the cue for the next one: the dialog opens, no further engine, no resume record. A tap
    // beside the dialog closes it and the screen stays, so another episode can be chosen.
    void endWithoutPlaying()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsShortPlayerState *player = open({{"detail", title(3)}});
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        start(0, 58'000);
        advance(3000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        advance(1000);
        QCOMPARE(m_engines.size(), 1);
        QCOMPARE(player->currentIndex(), 0);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("broken"));
        QVERIFY(!Utils::local("mv701"));
        const QList<Navigator::Layer> layers = m_nav->layers();
        QVERIFY(layers.last().dialog);
        QVERIFY(!layers.last().modal);
        layers.last().handle->close();
        QTRY_VERIFY(!m_nav->currentRoute()->isDialog);
        QVERIFY(player->isOpen());
        player->chooseEpisode(1);
        QCOMPARE(m_engines.size(), 2);
        // One that played to its end moves on.
        start(57'500, 58'000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        QCOMPARE(m_engines.size(), 3);
        QCOMPARE(player->currentIndex(), 2);
    }

    // An address of blanks: the broken-address dialog and no engine; its Back leaves. Bad
    // shapes load nothing and crash nothing.
    void brokenAddress()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsShortPlayerState *player = open({{"detail", title(2, 1000, -1, QStringLiteral("  "))}});
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        QCoreApplication::processEvents();
        QVERIFY(!engine());
        QVERIFY(m_nav->currentRoute()->isDialog);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("playerDialog_broken"));
        m_nav->back();
        player->dialogChosen("broken", "back");
        QTRY_COMPARE(m_nav->depth(), 1);

        // A record without episodes, one whose "qisim" is no list, an unknown id.
        for (const QVariantMap &args : {QVariantMap{{"detail", QVariantMap{{"id", 1}}}},
                                        QVariantMap{{"detail", QVariantMap{{"id", 1}, {"qisim", "x"}}}},
                                        QVariantMap{{"id", 999999}}}) {
            WindowsShortPlayerState *bad = open(args);
            QVERIFY(bad);
            // The unknown id's reply handled (the others ask for nothing).
            QTRY_VERIFY(repliesHandled());
            QCoreApplication::processEvents();
            QVERIFY(!engine());
            bad->playNext();
            bad->playPrev();
            bad->chooseEpisode(3);
            bad->toggleExpanded();
            // The loading view leaves with Escape too.
            QVERIFY(bad->handleKey(Qt::Key_Escape, false));
            m_nav->closeAll();
        }
    }

    // Real libVLC on the demo server's portrait clips: a twelve-episode drama opened by id by a
    // member plays its first episode in portrait; Down brings the next one on a new engine.
    void realEngine()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        m_clock.reset();
        QCOMPARE(apiserver::shorts::ensureClips(clipsFolder()), QString());
        QVERIFY(apiserver::shorts::serveClips(*m_server, clipsFolder()));
        useRealEngines();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        storeUser(1001, 30);
        WindowsShortPlayerState *player = open({{"id", 1415}});
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->engine(), 60000);
        QVERIFY(qobject_cast<VlcPlayer *>(player->engine()));
        QVideoSink sink;
        player->engine()->setVideoSink(&sink);
        QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->isPlaying(), 60000);
        // The first pictures may still carry the decoder's padding when the track's size comes
        // after them; libVLC is then asked for them again at the clip's own size.
        QTRY_COMPARE_WITH_TIMEOUT(sink.videoFrame().size(), QSize(540, 960), 30000);
        const int firstId = EngineFactory::lastEngineId();
        QVERIFY(player->handleKey(Qt::Key_Down, false));
        QCOMPARE(player->currentIndex(), 1);
        QCOMPARE(EngineFactory::lastEngineId(), firstId + 1);
        QVideoSink second;
        player->engine()->setVideoSink(&second);
        QSignalSpy secondFrames(&second, &QVideoSink::videoFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->isPlaying(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!secondFrames.isEmpty(), 30000);
        QVERIFY(player->durationMs() >= 30'000 && player->durationMs() <= 61'000);
        m_nav->closeAll();
    }

    // The rules again on real libVLC with the demo server's portrait clips and the real clock,
    // one scenario a row: where playback stands (the engine's own position and playing flag),
    // which dialog opened and the current index.
    void realRules_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("engines");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("minPositionMs");
        QTest::addColumn<qint64>("maxPositionMs");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("index");
        // Positions are the engine's own, so a slow machine only plays slower; "Right" is
        // measured from where the key found it.
        QTest::newRow("previewPos 40 for the first episode") << "preview" << 1 << true << qint64(40000) << qint64(50000) << "" << 0;
        QTest::newRow("the next episode starts at 0") << "previewNext" << 2 << true << qint64(0) << qint64(20000) << "" << 1;
        QTest::newRow("member resumes at 95 s") << "resume" << 1 << true << qint64(95000) << qint64(105000) << "" << 0;
        QTest::newRow("non-member starts at 0") << "resumeGuest" << 1 << true << qint64(0) << qint64(20000) << "" << 0;
        QTest::newRow("Right seeks 10 s") << "right" << 1 << true << qint64(9000) << qint64(16000) << "" << 0;
        QTest::newRow("Space pauses") << "space" << 1 << false << qint64(0) << qint64(20000) << "" << 0;
        QTest::newRow("refused before the open") << "refuseOpen" << 0 << false << qint64(0) << qint64(0) << "vip" << 1;
        QTest::newRow("refused on next") << "refuseNext" << 1 << false << qint64(0) << qint64(20000) << "vip" << 0;
        QTest::newRow("refused at the tick") << "refuseTick" << 1 << false << qint64(0) << qint64(20000) << "vip" << 1;
        QTest::newRow("blank address") << "blank" << 0 << false << qint64(0) << qint64(0) << "broken" << 0;
    }
    void realRules()
    {
        QFETCH(QString, scenario);
        QFETCH(int, engines);
        QFETCH(bool, playing);
        QFETCH(qint64, minPositionMs);
        QFETCH(qint64, maxPositionMs);
        QFETCH(QString, dialog);
        QFETCH(int, index);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        m_clock.reset();
        QCOMPARE(apiserver::shorts::ensureClips(clipsFolder()), QString());
        QVERIFY(apiserver::shorts::serveClips(*m_server, clipsFolder()));
        const bool resume = scenario.startsWith("resume");
        QString url = QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), apiserver::shorts::clipPath(4));
        if (resume) {
            // Longer than the short clips, so that 95 s lies inside it.
            const QString clip = testenv::patternClip(QSize(180, 320), 120);
            QVERIFY(!clip.isEmpty());
            m_server->serveFile(QStringLiteral("/media/long.mp4"), clip, "video/mp4");
            url = QStringLiteral("https://%1/media/long.mp4").arg(m_server->hostAndPort());
        }
        useRealEngines();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        const int before = EngineFactory::lastEngineId();
        const bool member = scenario == "refuseTick" || scenario == "resume";
        storeUser(1002, member ? 30 : 0);
        Utils::local("mv701", "get", QStringLiteral("{\"pos\":95}"));
        QVariantMap args{{"detail", title(3, scenario.startsWith("refuse") ? 1 : 3, member ? 30 : 0,
                                          scenario == "blank" ? QStringLiteral("  ") : url)}};
        if (scenario.startsWith("preview"))
            args.insert("previewPos", 40);
        m_controller->setQisimIndex(scenario == "refuseOpen" || scenario == "refuseTick" ? 1 : 0);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsShortPlayerState *player = open(args);
        QVERIFY(player);
        QSignalSpy dialogs(player, &DesktopPlayerState::dialogOpened);
        // Every wait is for a state (the engine's position, its playing flag, a dialog), with a
        // deadline a machine whose every core is busy still meets.
        const auto position = [player] { return player->engine() ? player->engine()->position() : qint64(0); };
        if (engines > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->isPlaying(), 60000);
            // The start seek has landed once the engine plays past its target.
            if (scenario == "preview" || scenario == "resume")
                QTRY_VERIFY_WITH_TIMEOUT(position() >= minPositionMs, 60000);
        }
        qint64 base = 0;
        if (scenario == "previewNext" || scenario == "refuseNext") {
            QVERIFY(player->handleKey(Qt::Key_Down, false));
            if (scenario == "previewNext") {
                QTRY_COMPARE_WITH_TIMEOUT(EngineFactory::lastEngineId() - before, engines, 60000);
                QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->isPlaying() && position() > 0, 60000);
            }
        } else if (scenario == "right") {
            QTRY_VERIFY_WITH_TIMEOUT(position() > 0, 60000);
            base = position();
            QVERIFY(player->handleKey(Qt::Key_Right, false));
            QTRY_VERIFY_WITH_TIMEOUT(position() >= base + minPositionMs, 60000);
        } else if (scenario == "space") {
            QVERIFY(player->handleKey(Qt::Key_Space, false));
            QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 60000);
        } else if (scenario == "refuseTick") {
            // The membership ends while the paid episode plays: the next tick stops it.
            QVariantMap user = player->m_detail.value("user").toMap();
            user["end_time"] = 0;
            player->m_detail["user"] = user;
        }
        if (!dialog.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(m_nav->currentRoute()->isDialog, 60000);
        if (!playing)
            QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 60000);
        QCOMPARE(EngineFactory::lastEngineId() - before, engines);
        QCOMPARE(player->isPlaying(), playing);
        if (player->engine()) {
            const qint64 at = position() - base;
            QVERIFY2(at >= minPositionMs && at <= maxPositionMs, qPrintable(QString::number(at)));
        }
        QCOMPARE(player->currentIndex(), index);
        if (dialog.isEmpty()) {
            QVERIFY(!m_nav->currentRoute()->isDialog);
        } else {
            QVERIFY(m_nav->currentRoute()->isDialog);
            QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("playerDialog_") + dialog);
        }
        m_nav->closeAll();
    }

    // The screen as a person sees it, in both languages, on real libVLC and the demo drama of
    // twelve episodes opened by id as a guest: the portrait picture moves in its box, the first
    // episode's cell is current and the paid ones locked, the counter reads "1 / 5"; Down brings
    // the second episode, which is paid: the sign-in dialog stands over the screen. The pictures
    // stay in <build>/e2e-shortplayer-page/ (SARVEK_PLAYER_SHOTS names another folder).
    // The playback buttons on the real page: previous at the left, play/pause in the middle and
    // next at the right in both languages, as their icons point; Left and Right move the focus
    // the way the buttons stand.
    void playbackButtons_data() { addLanguageRows(); }
    void playbackButtons()
    {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        m_controller->setQisimIndex(1);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/windowsshortplayer"), QVariantMap{{"detail", title(6)}}));
        auto *player = qobject_cast<WindowsShortPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        QTRY_VERIFY(engine());
        start(5000);
        QQuickItem *page = m_nav->currentPage();
        player->playPauseFocus()->requestFocus();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTRY_VERIFY(player->showControls());
        QList<qreal> xs;
        for (const QString &name : {QStringLiteral("prevButton"), QStringLiteral("playPauseButton"), QStringLiteral("nextButton")}) {
            QQuickItem *button = findItem(page, name);
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            xs << button->mapToScene(QPointF(button->width() / 2, 0)).x();
        }
        QVERIFY2(xs[0] < xs[1] && xs[1] < xs[2], qPrintable(QStringLiteral("%1 %2 %3").arg(xs[0]).arg(xs[1]).arg(xs[2])));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("prevButton"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("nextButton"));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QCOMPARE(player->currentIndex(), 1);
    }

    void screen_data() { addLanguageRows(); }
    void screen()
    {
        QFETCH(QString, lang);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clips");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_clock.reset();
        useLanguage(lang);
        QString shots = qEnvironmentVariable("SARVEK_PLAYER_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-shortplayer-page");
        QDir().mkpath(shots);
        QCOMPARE(apiserver::shorts::ensureClips(clipsFolder()), QString());
        QVERIFY(apiserver::shorts::serveClips(*m_server, clipsFolder()));
        useRealEngines();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        drawBackgrounds();

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/windowsshortplayer"), QVariantMap{{"id", apiserver::shorts::kTwelveEpisodeDrama}}));
        auto *player = qobject_cast<WindowsShortPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("windowsShortPlayerPage"));
        QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->positionMs() > 1500, 15000);
        QQuickItem *surface = findItem(page, QStringLiteral("videoSurface"));
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->property("hasFrame").toBool(), 5000);
        // The clip is 540 x 960; libVLC draws it at the size the box shows it.
        QCOMPARE(surface->property("engine").value<PlayerEngine *>()->videoSize(), QSize(540, 960));
        QCOMPARE(surface->property("frameSize").toSize(), QSize(372, 662));
        QCOMPARE(findItem(page, QStringLiteral("counterText"))->property("text").toString(), QStringLiteral("1 / 5"));
        QQuickItem *grid = findItem(page, QStringLiteral("episodeGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->property("count").toInt(), 5);
        QVERIFY(!findItem(itemInView(grid, 0), QStringLiteral("lockMark"))->isVisible());
        QVERIFY(findItem(itemInView(grid, 1), QStringLiteral("lockMark"))->isVisible());
        // The box is portrait, 92 % of the window's height.
        QQuickItem *box = findItem(page, QStringLiteral("videoBox"));
        QVERIFY(qAbs(box->height() - 0.92 * 720) < 1 && qAbs(box->width() / box->height() - 9.0 / 16.0) < 0.01);

        // An arrow shows the controls.
        QTest::keyClick(&window, Qt::Key_Right);
        QVERIFY(player->showControls());
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-controls.png").arg(lang));
        QTRY_VERIFY_WITH_TIMEOUT(!player->showControls(), 7000);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        const QImage first = window.grabWindow();
        // The picture moves: photographed until the box differs; a standing one never does.
        const QRect inBox = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toRect();
        QImage second;
        int differing = 0;
        const bool moved = QTest::qWaitFor([&] {
            second = window.grabWindow();
            differing = 0;
            for (int y = inBox.top(); y < inBox.bottom(); y += 4)
                for (int x = inBox.left(); x < inBox.right(); x += 4)
                    differing += first.pixel(x, y) != second.pixel(x, y);
            return differing > 50;
        }, 30000);
        first.save(shots + QStringLiteral("/%1-playing-1.png").arg(lang));
        second.save(shots + QStringLiteral("/%1-playing-2.png").arg(lang));
        QVERIFY2(moved, qPrintable(QStringLiteral("%1 sampled pixels of the box differ").arg(differing)));

        // Expanded: every episode, collapsed again after.
        player->toggleExpanded();
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-expanded.png").arg(lang));
        QCOMPARE(grid->property("count").toInt(), 12);
        player->toggleExpanded();

        // Down: the paid second episode of a guest: the sign-in dialog.
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY(m_nav->currentRoute()->isDialog);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("loginDialog"));
        QCOMPARE(player->currentIndex(), 0);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-signin.png").arg(lang));
        // Closed without a sign-in: the membership dialog.
        m_nav->back();
        QTRY_COMPARE(m_nav->currentPage()->objectName(), QStringLiteral("playerDialog_vip"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/%1-vip.png").arg(lang));
        // Its Back leaves the player.
        QTest::keyClick(&window, Qt::Key_Left);
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY(testenv::focusedName(window).startsWith(QStringLiteral("dialogButton_")));
        m_nav->back();
        player->dialogChosen("vip", "back");
        QTRY_COMPARE(m_nav->depth(), 1);
    }

private:
    static QVariantMap json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap(); }
};

QTEST_MAIN(TestWindowsShortPlayer)
#include "tst_windowsshortplayer.moc"
