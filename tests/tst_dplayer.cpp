// The alternative television player's state against a stand-in platform player on the time
// service's manual clock: the free-time countdown and its gate, keys,
// Back, the panel, switches (refused during a load; nothing reaches a released player), and one
// start on the real Qt Multimedia backend from the local HTTPS server.
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "TestEnv.h"

#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "pages/dplayer/DPlayerState.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/PlatformVideoPlayer.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QStyleHints>
#include <QGuiApplication>

namespace {

// A platform player that plays nothing: the test completes its load and reports its status.
// Every call is recorded; a call that reaches it after release is counted apart.
class FakePlatform : public PlatformVideoPlayer {
public:
    FakePlatform(int id, QObject *parent) : PlatformVideoPlayer(QString(), id, parent) {}

    void play() override { record(QStringLiteral("play")); }
    void pause() override
    {
        // A pause while the load runs only keeps it from starting by itself, as on the real
        // player.
        record(isInitializing() ? QStringLiteral("hold") : QStringLiteral("pause"));
        PlatformVideoPlayer::pause();
    }
    void seek(qint64 ms) override
    {
        record(QStringLiteral("seek %1").arg(ms));
        if (isReleased())
            return;
        VideoStatus s = status();
        s.position = ms;
        reportStatus(s);
        emit seekFinished(ms);
    }
    void setRate(double rate) override { record(QStringLiteral("rate %1").arg(rate)); }

    // The screen lets go of a player with deleteLater(); the test keeps every player to the end
    // so that it can look at what reached it after its release.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::DeferredDelete)
            return true;
        return PlatformVideoPlayer::event(e);
    }

    void load(bool ok) { finishInitialize(ok, ok ? QString() : QStringLiteral("broken")); }
    // The stream reached its end.
    void complete() { reportPlayback(Playback::Completed); }
    void at(qint64 seconds, qint64 durationSeconds, bool playing = true)
    {
        VideoStatus s = status();
        s.position = seconds * 1000;
        s.duration = durationSeconds * 1000;
        s.playing = playing;
        reportStatus(s);
    }

    QStringList calls;
    int afterRelease = 0;

protected:
    void startLoading() override { record(QStringLiteral("load")); }

private:
    void record(const QString &call)
    {
        if (isReleased())
            ++afterRelease;
        calls.append(call);
    }
};

QVariantMap title(int episodes, int coin = 0, int freeMinutes = 0, int endTime = 0)
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i) {
        QVariantList qualities;
        for (const char *q : {"720P", "1080P"})
            qualities.append(QVariantMap{{"name", q}, {"HDRtitle", QStringLiteral("%1 t").arg(q)},
                                         {"url", QStringLiteral("https://media.test/e%1/%2.mp4").arg(i + 1).arg(q)}});
        list.append(QVariantMap{{"id", 701 + i}, {"url", QStringLiteral("https://media.test/e%1.mp4").arg(i + 1)},
                                {"coin", coin}, {"UrlHDRlist", qualities}});
    }
    return {{"id", 1301}, {"name", "Film"}, {"qisim", list}, {"VideoFreeTime", freeMinutes}, {"toluk_qisim", 60},
            {"user", QVariantMap{{"id", 0}, {"end_time", endTime}}}};
}

}  // namespace

class TestDPlayer : public QObject, public PageFixture {
    Q_OBJECT

    QList<FakePlatform *> m_players;
    std::vector<std::unique_ptr<FakePlatform>> m_owned;
    std::unique_ptr<ManualClock> m_clock;

    DPlayerState *open(const QVariantMap &detail, QVariant previewPos = {})
    {
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new DPlayerState(args); }});
        return opened ? qobject_cast<DPlayerState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }
    FakePlatform *player() const { return m_players.isEmpty() ? nullptr : m_players.last(); }
    // Opens the title and lets its first load start playing at 0.
    DPlayerState *openPlaying(const QVariantMap &detail)
    {
        DPlayerState *state = open(detail);
        if (!state || !player())
            return nullptr;
        player()->load(true);
        QCoreApplication::processEvents();
        return state;
    }
    // The route over a base page in a shown window, its first load playing.
    DPlayerState *openPlayingInWindow(QQuickWindow &window, const QVariantMap &detail)
    {
        if (!showPages(window, QSize(1280, 720)) || !m_nav->pushPage(PageSpec{m_pageUrl, {}})
            || !m_nav->push(QStringLiteral("/dplayer"), QVariantMap{{"detail", detail}}))
            return nullptr;
        auto *state = qobject_cast<DPlayerState *>(m_nav->stateAt(1));
        if (!state || !QTest::qWaitFor([this] { return player() != nullptr; }))
            return nullptr;
        player()->load(true);
        return QTest::qWaitFor([state] { return state->isPlaying(); }) ? state : nullptr;
    }
    int releasedCalls() const
    {
        int n = 0;
        for (FakePlatform *p : m_players)
            n += p->afterRelease;
        return n;
    }
    QString stored(int episodeId) const { return Utils::local(QStringLiteral("mv%1").arg(episodeId)).value_or(QString()); }

    void useFakes()
    {
        EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *) -> PlayerEngine * {
            m_owned.push_back(std::make_unique<FakePlatform>(id, nullptr));
            m_players.append(m_owned.back().get());
            return m_players.last();
        });
    }

private slots:
    void initTestCase()
    {
        initSuite();
        useFakes();
    }
    void init()
    {
        initTest();
        m_players.clear();
        m_clock = std::make_unique<ManualClock>();
        m_controller->setQisimIndex(0);
        m_nav->definePage(QStringLiteral("/vip"), PageSpec{});
        m_nav->definePage(QStringLiteral("/login"), PageSpec{});
    }
    void cleanup()
    {
        cleanupTest();
        m_clock.reset();
        m_players.clear();
        m_owned.clear();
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
        QTest::newRow("65") << qint64(65) << "0:01:05";
        QTest::newRow("7200") << qint64(7200) << "2:00:00";
        QTest::newRow("309") << qint64(309) << "0:05:09";
    }
    void formatTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DPlayerState::formatTime(seconds), text);
    }

    // A source being opened shows the spinner until it plays.
    void spinnerWhileOpening()
    {
        DPlayerState *state = open(title(1));
        QVERIFY(state);
        QVERIFY(state->isStarting());
        QSignalSpy changed(state, &DPlayerState::startingChanged);
        player()->load(true);
        QCoreApplication::processEvents();
        QVERIFY(!state->isStarting());
        QCOMPARE(changed.size(), 1);
    }

    // A stream that ends without having played is a failed load (its message, the player let
    // go) and stores no resume position; one that played stays on its end.
    void endedWithoutPlaying_data()
    {
        QTest::addColumn<int>("playedTo");
        QTest::addColumn<bool>("failed");
        QTest::newRow("never played") << 0 << true;
        QTest::newRow("played") << 40 << false;
    }
    void endedWithoutPlaying()
    {
        QFETCH(int, playedTo);
        QFETCH(bool, failed);
        DPlayerState *state = openPlaying(title(2));
        QVERIFY(state);
        QSignalSpy finished(state, &DPlayerState::loadFinished);
        player()->at(playedTo, 100, playedTo > 0);
        player()->complete();
        QCOMPARE(state->controller() == nullptr, failed);
        QCOMPARE(finished.size(), failed ? 1 : 0);
        QCOMPARE(stored(701), playedTo > 0 ? QStringLiteral("{\"pos\":%1}").arg(playedTo) : QString());
    }

    // 5 free minutes of a paid episode: 00:31 white, 00:30 red, hidden and tripped at 300 s.
    void countdownAndGate()
    {
        DPlayerState *state = openPlaying(title(1, 1, 5, 0));
        QVERIFY(state);
        QSignalSpy dialogs(state, &DPlayerState::dialogOpened);
        player()->at(269, 1000);
        QCOMPARE(state->freeTimeText(), QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: 00:31"));
        QVERIFY(!state->freeTimeUrgent());
        player()->at(270, 1000);
        QCOMPARE(state->freeTimeText(), QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: 00:30"));
        QVERIFY(state->freeTimeUrgent());
        QVERIFY(!state->isBlocked());
        player()->calls.clear();
        player()->at(300, 1000);
        QCOMPARE(state->freeTimeLeft(), -1);
        QVERIFY(state->isBlocked());
        QCOMPARE(player()->calls, QStringList{"pause"});
        // A play request of a tripped gate opens the gate's dialog and does not play.
        player()->at(301, 1000, false);
        player()->calls.clear();
        state->togglePlayPause();
        QVERIFY(!player()->calls.contains("play"));
        // Once tripped the gate is not judged again.
        player()->at(302, 1000, false);
        QVERIFY(!player()->calls.contains("pause"));
    }

    // A guest at the end of the free time gets the sign-in; Back on it without signing in leads
    // to the membership dialog (not the sign-in again and again).
    void guestLeadsOut()
    {
        Utils::local("Userinfo", "remove");
        Utils::resetUserinfoSnapshot();
        DPlayerState *state = openPlaying(title(1, 1, 5, 0));
        QVERIFY(state);
        QSignalSpy dialogs(state, &DPlayerState::dialogOpened);
        player()->at(300, 1000);
        QVERIFY(state->isBlocked());
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("login"));
        m_nav->systemBack();
        QTRY_COMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
    }

    // Start position: "previewPos" above 0, else none for a guest; a start of 0 seeks nothing.
    void startPosition_data()
    {
        QTest::addColumn<QVariant>("preview");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("95") << QVariant(95) << QStringList{"load", "hold", "rate 1", "seek 95000", "play"};
        QTest::newRow("0") << QVariant(0) << QStringList{"load", "hold", "rate 1", "play"};
        QTest::newRow("negative") << QVariant(-4) << QStringList{"load", "hold", "rate 1", "play"};
        QTest::newRow("absent") << QVariant() << QStringList{"load", "hold", "rate 1", "play"};
    }
    void startPosition()
    {
        QFETCH(QVariant, preview);
        QFETCH(QStringList, calls);
        DPlayerState *state = open(title(2), preview);
        QVERIFY(state);
        QVERIFY(state->isStarting());
        player()->load(true);
        QTRY_VERIFY(!state->isStarting());
        QCOMPARE(player()->calls, calls);
        QVERIFY(state->isPlaying());
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
    }

    // Keys with the panel hidden; every key is left alone while it is shown.
    void keys()
    {
        DPlayerState *state = openPlaying(title(1));
        QVERIFY(state);
        // While the duration is 0 the arrows seek nothing but are taken.
        player()->calls.clear();
        QVERIFY(state->handleKey(Qt::Key_Right));
        QVERIFY(player()->calls.isEmpty());
        player()->at(20, 100);
        QVERIFY(state->handleKey(Qt::Key_Left));
        QCOMPARE(player()->calls.last(), QStringLiteral("seek 0"));
        player()->at(90, 100);
        QVERIFY(state->handleKey(Qt::Key_Right));
        QCOMPARE(player()->calls.last(), QStringLiteral("seek 100000"));
        QVERIFY(!state->handleKey(Qt::Key_Down));
        QVERIFY(!state->panelVisible());
        QVERIFY(state->handleKey(Qt::Key_Up));
        QVERIFY(state->panelVisible());
        QVERIFY(!state->handleKey(Qt::Key_Up));
        QVERIFY(!state->handleKey(Qt::Key_Right));
        // The panel hides 6 s after it was shown while playing; a paused player keeps it.
        m_clock->advance(5999);
        QVERIFY(state->panelVisible());
        m_clock->advance(1);
        QVERIFY(!state->panelVisible());
        player()->calls.clear();
        QVERIFY(state->handleKey(Qt::Key_Return));   // toggles (pause) and shows the panel
        QCOMPARE(player()->calls, QStringList{"pause"});
        QVERIFY(state->panelVisible());
        m_clock->advance(7000);
        QVERIFY(state->panelVisible());
    }

    // Back: the first shows the toast; a second within 3 s leaves; after 3 s it asks again.
    void back()
    {
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        DPlayerState *state = openPlaying(title(1));
        QVERIFY(state);
        const int depth = m_nav->depth();
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), depth);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"));
        m_clock->advance(3000);
        QVERIFY(!state->backPressedOnce());
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), depth);
        m_clock->advance(2000);
        m_nav->systemBack();
        QTRY_COMPARE(m_nav->depth(), depth - 1);
    }

    // A switch asked for during a load is refused: the running player is kept and the current
    // quality and episode stay. Switches release the old player; nothing reaches a released one,
    // also when the screen closes while a load waits.
    void switchDuringLoadRefused()
    {
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        DPlayerState *state = open(title(3));
        QVERIFY(state);
        FakePlatform *first = player();
        QVERIFY(state->isStarting());
        state->changeHd(QStringLiteral("1080P"), QStringLiteral("https://media.test/e1/1080P.mp4"));
        state->changeEpisode(2);
        QCOMPARE(m_players.size(), 1);
        QVERIFY(!first->isReleased());
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
        QCOMPARE(state->qisimIndex(), 0);
        first->load(true);
        QTRY_VERIFY(!state->isStarting());
        first->at(40, 100);

        // A quality switch at the current second; its name is current once the new one plays.
        state->chooseSpeed(1.5);
        state->chooseQuality(1);
        QVERIFY(first->isReleased());
        FakePlatform *second = player();
        QVERIFY(second != first);
        QVERIFY(state->controller() == second);
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
        second->load(true);
        QTRY_VERIFY(!state->isStarting());
        QCOMPARE(second->calls, (QStringList{"load", "hold", "rate 1.5", "seek 40000", "play"}));
        QCOMPARE(state->qualityName(), QStringLiteral("1080P"));

        // An episode switch that fails: the index stays, the toast says so, no player is left.
        state->chooseEpisode(2);
        FakePlatform *third = player();
        QVERIFY(second->isReleased());
        third->load(false);
        QTRY_VERIFY(!state->isStarting());
        QVERIFY(!state->controller());
        QVERIFY(third->isReleased());
        QCOMPARE(state->qisimIndex(), 0);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("ۋىدېئو يۈكلەش مەغلۇپ بولدى"));
        // Keys and dialog closes with no player do nothing.
        QVERIFY(state->handleKey(Qt::Key_Right));
        state->togglePlayPause();

        // Another episode plays from 0 under its first quality's name.
        state->chooseEpisode(1);
        FakePlatform *fourth = player();
        fourth->load(true);
        QTRY_VERIFY(!state->isStarting());
        QCOMPARE(state->qisimIndex(), 1);
        QCOMPARE(state->qualityName(), QStringLiteral("720P"));
        QCOMPARE(fourth->calls, (QStringList{"load", "hold", "rate 1.5", "play"}));

        // The screen closes while the next load waits; its late completion reaches nothing.
        state->chooseQuality(0);
        FakePlatform *fifth = player();
        m_nav->back();
        for (int i = 0; i < 40 && !fifth->isReleased(); ++i) {
            m_clock->advance(500);
            QCoreApplication::processEvents();
        }
        QVERIFY(fifth->isReleased());
        fifth->load(true);
        QCoreApplication::processEvents();
        QCOMPARE(releasedCalls(), 0);
        for (FakePlatform *p : {first, second, third, fourth, fifth})
            QVERIFY(p->isReleased());
    }

    // The episode dialog's header and a locked episode of a title without free minutes.
    void episodes()
    {
        buildRoutes({QStringLiteral("/vip"), QStringLiteral("/login")});
        QVariantMap detail = title(40, 1, 0, 0);
        DPlayerState *state = openPlaying(detail);
        QVERIFY(state);
        QCOMPARE(state->collectedText(), QStringLiteral("يىغىلغىنى: 40 / 60"));
        QVERIFY(state->hasEpisodes());
        const int made = m_players.size();
        state->changeEpisode(5);   // paid, no free minutes, no membership: "/vip", nothing loads
        QCOMPARE(m_players.size(), made);
        QCOMPARE(state->qisimIndex(), 0);
        // "/vip", or the sign-in page its guard opens for a guest.
        QVERIFY2(QStringList({"/vip", "/login"}).contains(m_nav->currentRouteName()), qPrintable(m_nav->currentRouteName()));
    }

    // An index outside the list: the load toast and no player.
    void brokenStart()
    {
        m_controller->setQisimIndex(7);
        DPlayerState *state = open(title(2));
        QVERIFY(state);
        QCOMPARE(m_players.size(), 0);
        QTRY_COMPARE(LoadingService::instance()->message(), QStringLiteral("ۋىدېئو يۈكلەش مەغلۇپ بولدى"));
    }

    // The panel hides on its time while one of its buttons has the focus: the next key, even one
    // that comes before the program's next turn, is the picture's (Right seeks, Up shows the
    // panel again), not the hidden button's.
    void keyAsThePanelHides()
    {
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        DPlayerState *state = openPlayingInWindow(window, title(2));
        QVERIFY(state);
        player()->at(100, 600);
        QTest::keyClick(&window, Qt::Key_Up);
        QVERIFY(state->panelVisible());
        QTRY_VERIFY(state->speedFocus()->hasFocus());
        m_clock->advance(DPlayerState::kPanelHideMs);
        QVERIFY(!state->panelVisible());
        player()->calls.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek %1").arg((100 + DPlayerState::kSeekStep) * 1000)});
        QVERIFY(!state->panelVisible());
        QCOMPARE(testenv::focusedName(window), QStringLiteral("dPlayerStage"));
        // Up shows the panel again, on its speed button.
        QTest::keyClick(&window, Qt::Key_Up);
        QVERIFY(state->panelVisible());
        QTRY_VERIFY(state->speedFocus()->hasFocus());
    }

    // Up and Right in one burst, as a busy machine queues a quick remote's keys: the Right
    // moves along the panel Up has just shown, from its speed button, and is not lost.
    void upBurst()
    {
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        DPlayerState *state = openPlayingInWindow(window, title(2));
        QVERIFY(state);
        player()->at(100, 600);
        player()->calls.clear();
        for (const int key : {Qt::Key_Up, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        }
        QVERIFY(state->panelVisible());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("dPlayerEpisodes"));
        QCoreApplication::processEvents();
        QCOMPARE(testenv::focusedName(window), QStringLiteral("dPlayerEpisodes"));
        QVERIFY(player()->calls.isEmpty());
    }

    // A tap on the panel's centre disc plays or pauses only: the picture's own tap (which hides
    // the panel) does not fire as well.
    void discTapOnly()
    {
        m_clock.reset();
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/dplayer"), QVariantMap{{"detail", title(2)}}));
        auto *state = qobject_cast<DPlayerState *>(m_nav->stateAt(1));
        QVERIFY(state);
        QTRY_VERIFY(player());
        player()->load(true);
        QTRY_VERIFY(state->isPlaying());
        state->showMenu();
        QQuickItem *disc = findItem(m_nav->currentPage(), "dPlayerDisc");
        QVERIFY(disc);
        QTRY_VERIFY(disc->isVisible());
        player()->calls.clear();
        const QPoint centre = disc->mapToScene(QPointF(disc->width() / 2, disc->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(player()->calls, QStringList{"pause"});
        // Past the picture's double-tap wait, after which its single tap would have landed: a
        // window for a tap that must not land (the handler keeps no state that shows it passed).
        QTest::qWait(qGuiApp->styleHints()->mouseDoubleClickInterval() + 300);
        QVERIFY(state->panelVisible());
        QCOMPARE(player()->calls, QStringList{"pause"});
    }

    // The route on the real backend, drawn: a clip from the local server starts at its own 4:3
    // ratio, the panel and the dialogs open over it (pictures in dplayer-shots/ of the build).
    void realPlayerThroughTheRoute()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        // Long enough that it is still playing when the dialogs close, however slow the machine.
        const QString clip = testenv::patternClip(QSize(320, 240), 120);
        QVERIFY(!clip.isEmpty());
        m_server->serveFile(QStringLiteral("/media/d.mp4"), clip, "video/mp4");
        EngineFactory::clearOverride();
        auto restore = qScopeGuard([this] { useFakes(); });
        m_clock.reset();
        const QString url = QStringLiteral("https://%1/media/d.mp4").arg(m_server->hostAndPort());
        QVariantMap detail = title(3);
        QVariantList episodes = detail["qisim"].toList();
        for (QVariant &e : episodes) {
            QVariantMap episode = e.toMap();
            episode["url"] = url;
            QVariantList qualities = episode["UrlHDRlist"].toList();
            for (QVariant &q : qualities) {
                QVariantMap quality = q.toMap();
                quality["url"] = url;
                q = quality;
            }
            episode["UrlHDRlist"] = qualities;
            e = episode;
        }
        detail["qisim"] = episodes;
        const QString shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::tempPath()) + QStringLiteral("/dplayer-shots");
        QDir().mkpath(shots);

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/dplayer"), QVariantMap{{"detail", detail}}));
        auto *state = qobject_cast<DPlayerState *>(m_nav->stateAt(1));
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("dPlayerPage"));
        QTRY_VERIFY_WITH_TIMEOUT(state->isPlaying() && !state->isStarting(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(state->progress() > 0.01, 60000);
        QVERIFY(state->viewPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(state->aspectRatio() - 4.0 / 3.0) < 0.01, 30000);
        QCOMPARE(state->durationText(), QStringLiteral("0:02:00"));
        QQuickItem *view = findItem(page, QStringLiteral("dPlayerView"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("hasFrame").toBool(), 60000);
        QCOMPARE(qRound(view->width() * 3), qRound(view->height() * 4));
        window.grabWindow().save(shots + QStringLiteral("/playing.png"));

        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_VERIFY(state->panelVisible());
        QTRY_VERIFY(state->speedFocus()->hasFocus());
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY(state->episodesFocus()->hasFocus());
        window.grabWindow().save(shots + QStringLiteral("/panel.png"));
        QSignalSpy dialogs(state, &DPlayerState::dialogOpened);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("episodes"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/episodes.png"));
        QTRY_VERIFY(!state->isPlaying());
        // Back closes the dialog, which tells the player to play.
        m_nav->systemBack();
        QTRY_VERIFY_WITH_TIMEOUT(state->isPlaying(), 60000);
        state->showSpeedDialog();
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        window.grabWindow().save(shots + QStringLiteral("/speed.png"));
        m_nav->systemBack();
        m_nav->back();
        QTRY_VERIFY(!state->controller());
    }
};

QTEST_MAIN(TestDPlayer)
#include "tst_dplayer.moc"
