// The long-form desktop player's state against fake engines on the time service's manual clock
// (the rules as tables: resume records, start positions, engine generations, the free-time gate,
// keys, Back, episode ends, closing with delayed steps pending), and against real libVLC on a
// small clip from the local HTTPS server (it starts, seeks to its start and moves on at the end).
#include "FakeEngine.h"
#include "FocusWalk.h"
#include "LoopWatch.h"
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "PluginRegistry.h"
#include "VlcBindingInterface.h"
#include "VlcBindingLibrary.h"
#include "Utils/Local.h"
#include "Utils/LoadingService.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "platform/NavigatorView.h"
#include "platform/ScreenScaler.h"
#include "pages/windows_player/WindowsPlayerState.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/VlcPlayer.h"

#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

QVariantMap json(const QByteArray &text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

// A title of n episodes with ids 501.., each with three qualities; coin and free minutes given.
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
    QVariantMap detail{{"id", 1201}, {"name", "Film"}, {"qisim", list}, {"VideoFreeTime", freeMinutes}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"end_time", endTime}});
    return detail;
}

}  // namespace

class TestWindowsPlayer : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakeEngine>> m_engines;
    std::unique_ptr<ManualClock> m_clock;

    WindowsPlayerState *open(const QVariantMap &detail, QVariant previewPos = {})
    {
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new WindowsPlayerState(args); }});
        return opened ? qobject_cast<WindowsPlayerState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }
    FakeEngine *engine() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    // The engine reports a length and a position: the episode has started.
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
    // Players built from here on get fake engines, kept in m_engines.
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
        Utils::resetUserinfoSnapshot();
        // The membership and sign-in pages are judged on their own; here "/vip" (and "/login",
        // where its guard sends a guest) opens nothing unless a test gives it a page.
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

    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("307") << qint64(307) << "05:07";
        QTest::newRow("3599") << qint64(3599) << "59:59";
        QTest::newRow("3600") << qint64(3600) << "1:00:00";
        QTest::newRow("36000") << qint64(36000) << "10:00:00";
    }
    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(WindowsPlayerState::formatDuration(seconds * 1000 + 999), text);
    }

    // Modes 0 and 2 keep the picture's ratio inside the window; mode 1 fills it.
    void aspectBox_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("fill") << -1.0 << QSizeF(1600, 900);
        QTest::newRow("4:3 in 16:9") << 4.0 / 3.0 << QSizeF(1200, 900);
        QTest::newRow("16:9 fills") << 16.0 / 9.0 << QSizeF(1600, 900);
        QTest::newRow("within 0.01") << 1.78 << QSizeF(1600, 900);
        QTest::newRow("scope 2.39") << 2.39 << QSizeF(1600, 1600 / 2.39);
    }
    void aspectBox()
    {
        QFETCH(qreal, ratio);
        QFETCH(QSizeF, box);
        const QSizeF got = WindowsPlayerState::aspectBox(ratio, 1600, 900);
        QVERIFY2(qAbs(got.width() - box.width()) < 0.5 && qAbs(got.height() - box.height()) < 0.5,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
    }

    // The index is clamped, the first quality opens, the title follows the committed episode.
    void opening_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("episodes");
        QTest::addColumn<int>("index");
        QTest::newRow("-1 of 3") << -1 << 3 << 0;
        QTest::newRow("3 of 3") << 3 << 3 << 0;
        QTest::newRow("2 of 3") << 2 << 3 << 2;
        QTest::newRow("1 of 1") << 1 << 1 << 0;
    }
    void opening()
    {
        QFETCH(int, stored);
        QFETCH(int, episodes);
        QFETCH(int, index);
        m_controller->setQisimIndex(stored);
        const int before = EngineFactory::lastEngineId();
        WindowsPlayerState *player = open(title(episodes));
        QVERIFY(player);
        QCOMPARE(m_controller->qisimIndex(), index);
        QCOMPARE(m_engines.size(), 1);
        QCOMPARE(engine()->engineId(), before + 1);
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e%1/720P.mp4").arg(index + 1));
        QCOMPARE(player->hdButtonText(), QStringLiteral("720P"));
        QCOMPARE(player->title(), episodes > 1 ? QStringLiteral("Film %1-قىسىم").arg(index + 1) : QStringLiteral("Film"));
        QVERIFY(!player->isStarted());
        engine()->emitVideoSize(640, 480);
        QVERIFY(player->isStarted());
        QCOMPARE(player->targetRatio(), 640.0 / 480.0);
    }

    // The end reported within 800 ms skips the start seek.
    void endBeforeStartSeek()
    {
        open(title(1), 125);
        start(4900, 5000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        advance(1000);
        QVERIFY(seeks(engine()).isEmpty());
    }

    // The quality switch: the new quality opens at the current second (no seek afterwards, which
    // would show the start first), completion ignored while it runs, tick again 2 s later.
    void qualitySwitch()
    {
        WindowsPlayerState *player = open(title(2, 1));
        start(42'700);
        QVERIFY(player->qualities().at(1).toMap().value("vip").toBool());
        QVERIFY(!player->qualities().at(0).toMap().value("vip").toBool());
        QCOMPARE(player->qualityModel()->count(), 3);
        player->chooseQuality(2);
        QCOMPARE(player->hdButtonText(), QStringLiteral("360P"));
        QVERIFY(player->qualities().at(2).toMap().value("current").toBool());
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("تەڭشەلدى"));
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e1/360P.mp4"));
        QCOMPARE(engine()->options, QStringList{":start-time=42"});
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        QCOMPARE(m_engines.size(), 1);
        advance(1500);
        QVERIFY(seeks(engine()).isEmpty());
        QVERIFY(!player->isStarted());
        advance(500);
        QVERIFY(seeks(engine()).isEmpty());
        QVERIFY(player->isStarted());
        QVERIFY(!player->isSwitchingHd());
        // A row without an address does nothing.
        QVariantMap detail = title(1);
        QVariantMap episode = detail["qisim"].toList().first().toMap();
        episode["UrlHDRlist"] = QVariantList{QVariantMap{{"name", "A"}, {"url", "https://x.test/a.mp4"}}, QVariantMap{{"name", "B"}}};
        detail["qisim"] = QVariantList{episode};
        m_nav->back();
        WindowsPlayerState *other = open(detail);
        const int calls = int(engine()->calls.size());
        other->chooseQuality(1);
        QCOMPARE(engine()->calls.size(), calls);
        QCOMPARE(other->hdButtonText(), QStringLiteral("A"));
    }

    // A guest past the free minutes gets the real sign-in dialog; closing it without a sign-in
    // brings the membership dialog, and no reload runs.
    void guestSignInClosedShowsMembership()
    {
        WindowsPlayerState *player = open(title(1, 1, 1, 0));
        QSignalSpy dialogs(player, &WindowsPlayerState::dialogOpened);
        start(60 * 1000 + 200);
        advance(1000);
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("login"));
        QVERIFY(m_nav->currentRoute()->isDialog);
        m_nav->back();
        QTRY_COMPARE(dialogs.count(), 2);
        QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
        QVERIFY(!player->isReloading());
    }

    // The membership dialog's Back leaves; Back while it is open keeps it.
    void vipDialogLeaves()
    {
        storeUser(1002, 0);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsPlayerState *player = open(title(1, 1, 0, 0));
        start(0);
        advance(1000);
        QCOMPARE(m_nav->depth(), 3);
        m_nav->systemBack();
        QCOMPARE(m_nav->depth(), 3);
        m_nav->back();  // the dialog's button closes it, then tells the player
        player->dialogChosen("vip", "back");
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // "/vip" opens nothing yet: the title is reloaded at once; a member by the fresh record plays.
    void reloadAfterMembership_data()
    {
        QTest::addColumn<bool>("vipPage");
        QTest::newRow("/vip opens nothing yet") << false;
        QTest::newRow("/vip opens and closes") << true;
    }
    void reloadAfterMembership()
    {
        QFETCH(bool, vipPage);
        if (vipPage)
            m_nav->definePage(QStringLiteral("/vip"), PageSpec{m_pageUrl, {}});
        storeUser(1001, 0);
        m_controller->assign("userInfo", QVariantMap{{"id", 1001}});
        WindowsPlayerState *player = open(title(1, 1, 0, 0));
        start(0);
        advance(1000);
        QVERIFY(player->freeTimeBlocked());
        engine()->emitPlayback(PlayerEngine::Playback::Paused);
        m_nav->back();  // the dialog's button closes it, then tells the player
        player->dialogChosen("vip", "vip");
        if (vipPage) {
            QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
            QVERIFY(!player->isReloading());
            m_nav->back();
        }
        QVERIFY(player->isReloading());
        QTRY_VERIFY(!player->isReloading());
        QVERIFY(!player->freeTimeBlocked());
        QCOMPARE(engine()->calls.last(), QStringLiteral("play"));
        QCOMPARE(json(Utils::local("Userinfo").value_or("").toUtf8()).value("id").toInt(), 1001);
        QCOMPARE(m_controller->get("userInfo").toMap().value("end_time").toInt(), 30);
        QCOMPARE(player->detail().value("id").toInt(), 1201);
    }

    // Keys with the bar hidden or shown.
    void keys_data()
    {
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("seek");
        QTest::addColumn<qreal>("volume");
        QTest::addColumn<bool>("barAfter");
        QTest::newRow("Right ×4") << false << int(Qt::Key_Right) << 4 << true << "seek 160000" << 1.0 << false;
        QTest::newRow("Left at 100") << false << int(Qt::Key_Left) << 1 << true << "seek 85000" << 1.0 << false;
        QTest::newRow("Left ×8 clamps") << false << int(Qt::Key_Left) << 8 << true << "seek 0" << 1.0 << false;
        QTest::newRow("Up shows the bar") << false << int(Qt::Key_Up) << 1 << true << QString() << 1.0 << true;
        QTest::newRow("Menu shows the bar") << false << int(Qt::Key_Menu) << 1 << true << QString() << 1.0 << true;
        QTest::newRow("Enter pauses") << false << int(Qt::Key_Return) << 1 << true << QString() << 1.0 << true;
        QTest::newRow("Space pauses") << false << int(Qt::Key_Space) << 1 << true << QString() << 1.0 << true;
        QTest::newRow("VolumeDown") << false << int(Qt::Key_VolumeDown) << 3 << true << QString() << 0.7 << false;
        QTest::newRow("VolumeUp at 1") << false << int(Qt::Key_VolumeUp) << 1 << true << QString() << 1.0 << false;
        QTest::newRow("Down ignored") << false << int(Qt::Key_Down) << 1 << false << QString() << 1.0 << false;
        QTest::newRow("Escape ignored") << false << int(Qt::Key_Escape) << 1 << false << QString() << 1.0 << false;
        QTest::newRow("bar shown: Right ignored") << true << int(Qt::Key_Right) << 1 << false << QString() << 1.0 << true;
        QTest::newRow("bar shown: Enter ignored") << true << int(Qt::Key_Return) << 1 << false << QString() << 1.0 << true;
    }
    void keys()
    {
        QFETCH(bool, barShown);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(bool, handled);
        QFETCH(QString, seek);
        QFETCH(qreal, volume);
        QFETCH(bool, barAfter);
        WindowsPlayerState *player = open(title(1));
        start(100'000);
        if (barShown)
            player->showControlBar();
        for (int i = 0; i < presses; ++i)
            QCOMPARE(player->handleKey(key, i > 0 && key != Qt::Key_VolumeDown), handled);
        if (key == Qt::Key_Right && presses == 4) {
            QVERIFY(player->showSeekOverlay());
            QCOMPARE(player->seekStripText(), QStringLiteral("02:40"));
        }
        advance(299);
        QVERIFY(seeks(engine()).isEmpty());
        advance(1);
        QCOMPARE(seeks(engine()), seek.isEmpty() ? QStringList() : QStringList{seek});
        QVERIFY(qAbs(player->volume() - volume) < 1e-9);
        QCOMPARE(player->showControls(), barAfter);
        if (key == Qt::Key_Return || key == Qt::Key_Space)
            QCOMPARE(engine()->calls.contains("pause"), !barShown);
        if (!seek.isEmpty()) {
            advance(2000);
            QVERIFY(!player->showSeekOverlay());
            QCOMPARE(player->seekPreviewFraction(), -1.0);
        }
    }

    // Back: one leaves before the start; after it a second within 4 s; full screen first.
    void back()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        WindowsPlayerState *player = open(title(1));
        QVERIFY(!player->handleBack());
        start(1000);
        QVERIFY(player->handleBack());
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"));
        advance(4000);
        QVERIFY(!player->backPressedOnce());
        QVERIFY(player->handleBack());
        QVERIFY(!player->handleBack());
        player->toggleFullScreen();
        QVERIFY(player->handleBack());
        QVERIFY(!player->isFullScreen());
    }

    // Auto-hide: 6 s after the last showing while playing; never while paused; popups go with it.
    void autoHide()
    {
        WindowsPlayerState *player = open(title(3));
        start(1000);
        player->showControlBar();
        player->hoverPopupButton(WindowsPlayerState::EpisodePopup, true);
        advance(3000);
        player->resetAutoHide();
        advance(3000);
        QVERIFY(player->showControls());
        advance(3000);
        QVERIFY(!player->showControls());
        QVERIFY(!player->showEpisodePopup());
        engine()->emitPlayback(PlayerEngine::Playback::Paused);
        player->showControlBar();
        advance(10000);
        QVERIFY(player->showControls());
        // Play from the bar: the check waits for the engine's playing report.
        player->togglePlay();
        advance(7000);
        QVERIFY(player->showControls());
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        advance(6000);
        QVERIFY(!player->showControls());
    }

    // Keys that move along the shown bars keep them: they hide 6 s after the last key, not 6 s
    // after they were shown. Left and Right on the seek slider seek by the key step.
    void barsStayWhileKeysMove()
    {
        WindowsPlayerState *player = open(title(3));
        start(100'000);
        // The picture moves on (no stall watchdog), 0.5 s at a time.
        qint64 at = 100'000;
        const auto play = [&](qint64 ms) {
            for (qint64 done = 0; done < ms; done += 500) {
                at += 500;
                engine()->emitPosition(at, 3600'000);
                advance(500);
            }
        };
        player->showControlBar();
        for (int i = 0; i < 5; ++i) {
            play(3000);
            QVERIFY(!player->handleKey(i % 2 ? Qt::Key_Left : Qt::Key_Right, false));
            QVERIFY(player->showControls());
        }
        play(5500);
        QVERIFY(player->showControls());
        QVERIFY(seeks(engine()).isEmpty());
        const qint64 second = at / 1000;
        player->sliderKey(1);
        player->sliderKey(1);
        QCOMPARE(player->sliderValue(), double(second + 30) / 3600.0);
        advance(300);
        QCOMPARE(seeks(engine()), QStringList{QStringLiteral("seek %1").arg((second + 30) * 1000)});
        player->sliderKey(-1);
        advance(300);
        QCOMPARE(seeks(engine()).last(), QStringLiteral("seek %1").arg((second - 15) * 1000));
        play(5000);
        QVERIFY(player->showControls());
        play(1000);
        QVERIFY(!player->showControls());
    }

    // A pointer resting where the window appeared is no movement; a move shows the bars.
    void pointerMovement()
    {
        WindowsPlayerState *player = open(title(1));
        player->pointerMoved(10, 10);
        player->pointerMoved(10, 10);
        QVERIFY(!player->showControls());
        player->pointerMoved(12, 10);
        QVERIFY(player->showControls());
        // A click counts once the double-click interval has passed; a double click does not.
        player->pointerClicked();
        advance(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QVERIFY(!player->showControls());
        player->pointerClicked();
        player->pointerDoubleClicked();
        advance(1000);
        QVERIFY(!player->showControls());
        QVERIFY(player->isFullScreen());
        // Drag: 0.5 s per pixel from where it began; the end shows the bars.
        start(600'000);
        player->dragStart(500);
        player->dragUpdate(400);
        QCOMPARE(seeks(engine()).last(), QStringLiteral("seek 550000"));
        player->dragUpdate(-2000);
        QCOMPARE(seeks(engine()).last(), QStringLiteral("seek 0"));
        player->dragEnd();
        QVERIFY(player->showControls());
        // Wheel: up +0.05, down -0.05, clamped.
        player->setVolume(0.03);
        player->wheel(-120);
        QCOMPARE(player->volume(), 0.0);
        player->wheel(120);
        QVERIFY(qAbs(player->volume() - 0.05) < 1e-9);
    }

    // Popup timers: 300 ms for the episode popup, 2 s and 4 s for the volume popup.
    void popups()
    {
        WindowsPlayerState *player = open(title(3));
        start(1000);
        player->showControlBar();
        player->hoverPopupButton(WindowsPlayerState::EpisodePopup, true);
        QVERIFY(player->showEpisodePopup());
        player->hoverPopupButton(WindowsPlayerState::EpisodePopup, false);
        advance(200);
        player->hoverPopup(WindowsPlayerState::EpisodePopup, true);
        advance(1000);
        QVERIFY(player->showEpisodePopup());
        player->hoverPopup(WindowsPlayerState::EpisodePopup, false);
        advance(300);
        QVERIFY(!player->showEpisodePopup());
        player->selectPopupButton(WindowsPlayerState::VolumePopup);
        QVERIFY(player->showVolumePopup());
        advance(3900);
        QVERIFY(player->showVolumePopup());
        advance(100);
        QVERIFY(!player->showVolumePopup());
        player->setVolume(0.37);
        QCOMPARE(player->volumePercent(), 37);
        player->toggleMute();
        QCOMPARE(player->volume(), 0.0);
        player->toggleMute();
        QCOMPARE(player->volume(), 1.0);
        QCOMPARE(engine()->volume, 1.0);
        // The speed menu checks the rate in use; a new engine takes volume and rate over.
        player->setSpeed(1.5);
        player->setVolume(0.4);
        const QVariantList entries = player->speedEntries();
        QVERIFY(entries.at(2).toMap().value("checked").toBool());
        QCOMPARE(entries.at(2).toMap().value("label").toString(), QStringLiteral("1.5x تىز"));
        player->chooseEpisode(2);
        QCOMPARE(engine()->rate, 1.5);
        QCOMPARE(engine()->volume, 0.4);
    }

    // A locked episode of a title without free time opens "/vip" instead, does not change the
    // episode, and reloads nothing when the page closes (the same cell decides again).
    void lockedEpisodeCell()
    {
        QVariantMap detail = title(3, 0, 0, 0);
        QVariantList list = detail["qisim"].toList();
        QVariantMap third = list[2].toMap();
        third["coin"] = "1";
        list[2] = third;
        detail["qisim"] = list;
        WindowsPlayerState *player = open(detail);
        start(1000);
        player->chooseEpisode(2);
        QCOMPARE(m_engines.size(), 1);
        QVERIFY(!player->isReloading());
        player->chooseEpisode(1);
        QCOMPARE(m_engines.size(), 2);
    }

    // A guest's locked episode opens "/vip", whose guard shows the sign-in page instead. A member
    // who signs in there is back in a player that has loaded the title again: the same cell plays.
    void memberSignedInOverLockedEpisodePlays()
    {
        QStringList vip;
        // The paid series as the catalogue serves it to a guest.
        const QVariantMap detail = guestBeforeMemberSignIn(1311, vip);
        QVERIFY(playback::mayChooseEpisode(detail, 0));
        QVERIFY(!playback::mayChooseEpisode(detail, 4));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});  // the title page
        WindowsPlayerState *player = open(detail);
        QVERIFY(player);
        start(1000);
        const int depth = m_nav->depth();
        player->chooseEpisode(4);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), depth, 30000);
        QVERIFY(vip.isEmpty());
        QCOMPARE(m_engines.size(), 1);

        QTRY_VERIFY2_WITH_TIMEOUT(playback::isMember(player->detail().value(QStringLiteral("user"))),
                                  "the title is loaded again for the signed-in member", 30000);
        QTRY_VERIFY(!player->isReloading());
        player->chooseEpisode(4);
        QVERIFY(vip.isEmpty());
        QCOMPARE(m_engines.size(), 2);
        QCOMPARE(player->playingIndex(), 4);
        // The reload's own store of the user is no sign-in: nothing further is loaded.
        QCOMPARE(m_server->requestsFor(QStringLiteral("Movie/index")).size(), 2);
    }

    // Episode ends: the next one with the toast; after the last the end dialog, which leaves 70 ms
    // after its button.
    void episodeEnds()
    {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        m_controller->setQisimIndex(1);
        WindowsPlayerState *player = open(title(3));
        QSignalSpy dialogs(player, &WindowsPlayerState::dialogOpened);
        start(59'500, 60'000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        QCOMPARE(m_engines.size(), 2);
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e3/720P.mp4"));
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("كىيىنكى قىسىمغا يۆتكەلدى"));
        start(59'500, 60'000);
        QCOMPARE(m_controller->qisimIndex(), 2);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        QCOMPARE(m_engines.size(), 2);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("end"));
        QCOMPARE(m_nav->depth(), 3);
        m_nav->back();  // the dialog's button closes it
        player->dialogChosen("end", "ok");
        advance(69);
        QCOMPARE(m_nav->depth(), 2);
        advance(1);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // An engine that fails, or an episode without an address: the broken-address dialog, no
    // further engine, and the old index kept.
    void brokenAddress()
    {
        WindowsPlayerState *player = open(title(3));
        QSignalSpy dialogs(player, &WindowsPlayerState::dialogOpened);
        start(0);
        player->nextEpisode();
        engine()->emitPlayback(PlayerEngine::Playback::Error);
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().first().toString(), QStringLiteral("broken"));
        QCOMPARE(m_controller->qisimIndex(), 0);
        QCOMPARE(m_engines.size(), 2);
        m_nav->back();
        QVariantMap detail{{"name", "x"}, {"qisim", QVariantList{QVariantMap{{"id", 9}, {"url", "  "}}}}};
        m_nav->back();
        QVERIFY(open(detail));
        QCoreApplication::processEvents();
        QCOMPARE(m_engines.size(), 2);
        WindowsPlayerState *none = nullptr;
        m_nav->back();
        none = open(QVariantMap{{"name", "no episodes"}});
        QVERIFY(none);
        QCOMPARE(m_engines.size(), 2);
        QVERIFY(none->title() == QStringLiteral("no episodes"));
    }

    // Closing with every kind of delayed step pending: nothing runs afterwards.
    void closeWithStepsPending_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("start seek") << "startSeek";
        QTest::newRow("quality steps") << "quality";
        QTest::newRow("stall hint") << "stall";
        QTest::newRow("key seek") << "keySeek";
        QTest::newRow("auto-hide and Back flag") << "hide";
        QTest::newRow("slider settle") << "slider";
        QTest::newRow("click and popup timers") << "click";
        QTest::newRow("reload in flight") << "reload";
    }
    void closeWithStepsPending()
    {
        QFETCH(QString, step);
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QPointer<WindowsPlayerState> player = open(title(2, 1, 5, 0), 125);
        start(100'300);
        if (step == "quality")
            player->chooseQuality(1);
        if (step == "stall") {
            advance(7000);
            QVERIFY(!seeks(engine()).isEmpty());
        }
        if (step == "keySeek")
            player->handleKey(Qt::Key_Right, false);
        if (step == "hide") {
            player->showControlBar();
            player->handleBack();
        }
        if (step == "slider") {
            player->sliderPressed(0.5);
            player->sliderReleased(0.5);
        }
        if (step == "click") {
            player->pointerClicked();
            player->hoverPopupButton(WindowsPlayerState::HdPopup, false);
        }
        if (step == "reload")
            player->dialogChosen("vip", "vip");
        QPointer<FakeEngine> fake = engine();
        const int calls = int(fake->calls.size());
        m_nav->back();
        QTRY_VERIFY(!fake || fake->isReleased());
        if (fake)
            QCOMPARE(fake->calls.size(), calls + 1);
        advance(12000);
        // The reload's reply comes after the page has gone; it too leaves the engine alone.
        if (step == "reload")
            QTRY_VERIFY(!m_server->requestsFor(QStringLiteral("Movie/index")).isEmpty() && repliesHandled());
        QCoreApplication::processEvents();
        if (fake)
            QCOMPARE(fake->calls.size(), calls + 1);
        QTRY_VERIFY(!player);
        QCOMPARE(m_engines.size(), 1);
    }

    // The three dialogs as a person sees them, in both languages (pictures in <build>/e2e-player/):
    // the membership dialog with its first button focused, the end dialog, the broken address.
    void dialogsDrawn_data() { addLanguageRows(); }
    void dialogsDrawn()
    {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        const QString shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-player");
        QDir().mkpath(shots);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        storeUser(1002, 0);
        const auto shoot = [&](const QString &name, const QString &objectName) {
            QTRY_COMPARE(m_nav->currentPage()->objectName(), objectName);
            QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
            window.grabWindow().save(shots + QStringLiteral("/%1-dialog-%2.png").arg(lang, name));
        };
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", title(1, 1, 0, 0)}}));
        start(0);
        advance(1000);
        shoot("vip", "playerDialog_vip");
        QCOMPARE(testenv::focusedName(window), QStringLiteral("dialogButton_vip"));
        // A see-through barrier, and a backing under the text the picture does not show through.
        const auto seeThrough = [this] {
            QQuickItem *dialog = m_nav->currentPage();
            QCOMPARE(dialog->property("barrierColor").value<QColor>().alpha(), 0);
            QQuickItem *backing = findItem(dialog, QStringLiteral("dialogBacking"));
            QVERIFY(backing);
            QVERIFY(backing->property("color").value<QColor>().alphaF() >= 0.85);
        };
        seeThrough();
        // A tap beside it leaves it open.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("playerDialog_vip"));
        // Its Back button leaves the player.
        // The second button lies after the first in reading order.
        QTest::keyClick(&window, lang == QLatin1String("zh") ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(testenv::focusedName(window), QStringLiteral("dialogButton_back"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(m_nav->depth(), 1);

        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", title(1)}}));
        start(59'500, 60'000);
        engine()->emitPlayback(PlayerEngine::Playback::Completed);
        shoot("end", "playerDialog_end");
        seeThrough();
        QTest::keyClick(&window, Qt::Key_Return);
        advance(100);
        QTRY_COMPARE(m_nav->depth(), 1);

        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", title(1)}}));
        engine()->emitPlayback(PlayerEngine::Playback::Error);
        shoot("broken", "playerDialog_broken");
        seeThrough();
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // The bars by keyboard, on the drawn page: hidden bars, Up shows them on play/pause, whose
    // focus is drawn; Right reaches the seek slider, which seeks by the key step; the episode
    // button opens its popup on the current cell, the arrows move between cells and OK plays
    // one; the bars stay while keys come and hide 6 s after the last, and then OK on the
    // picture shows them again. The free-time badge has its icon right of its text; the speed
    // menu closes after a choice; a tap on the speaker mutes without closing its popup.
    void keyboardAndPointer_data() { addLanguageRows(); }
    void keyboardAndPointer()
    {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        QQuickWindow window;
        const QString shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-player");
        QDir().mkpath(shots);
        const auto shoot = [&](const QString &name) {
            QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
            window.grabWindow().save(shots + QStringLiteral("/%1-keys-%2.png").arg(lang, name));
        };
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", title(40, 1, 5, 0)}}));
        auto *player = qobject_cast<WindowsPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        start(100'000);
        advance(1000);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));

        // The badge: icon at the right, text to its left, in both languages.
        QQuickItem *icon = findItem(page, QStringLiteral("freeTimeIcon"));
        QQuickItem *badgeText = findItem(page, QStringLiteral("freeTimeText"));
        QVERIFY(icon && badgeText);
        QTRY_VERIFY(icon->isVisible());
        QVERIFY(icon->mapToScene(QPointF()).x() > badgeText->mapToScene(QPointF()).x());

        // A key, then where the focus must stand.
        const auto press = [&window](Qt::Key key, const QString &focused) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), focused);
        };
        press(Qt::Key_Up, QStringLiteral("playPauseButton"));
        QVERIFY(player->showControls());
        QVERIFY(findItem(page, QStringLiteral("playPauseButton"))->property("boxBorderWidth").toReal() > 0);
        QVERIFY(findItem(page, QStringLiteral("nextButton"))->property("boxBorderWidth").toReal() == 0);
        shoot(QStringLiteral("bar"));
        press(Qt::Key_Right, QStringLiteral("nextButton"));
        press(Qt::Key_Right, QStringLiteral("seekSlider"));
        QTest::keyClick(&window, Qt::Key_Right);
        advance(300);
        QCOMPARE(seeks(engine()), QStringList{"seek 115000"});
        press(Qt::Key_Up, QStringLiteral("playPauseButton"));

        // The episode popup by keys.
        press(Qt::Key_Left, QStringLiteral("previousButton"));
        press(Qt::Key_Left, QStringLiteral("episodeButton"));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showEpisodePopup());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("episodeCell0"));
        // The cells run right to left: the second lies left of the first.
        press(Qt::Key_Left, QStringLiteral("episodeCell1"));
        press(Qt::Key_Down, QStringLiteral("episodeCell9"));
        shoot(QStringLiteral("episodes"));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(m_engines.size(), 2);
        // The spinner stands over the picture until the new episode's first picture.
        QQuickItem *spinner = findItem(page, QStringLiteral("playerSpinner"));
        QTRY_VERIFY(spinner->isVisible());
        start(1000);
        QTRY_COMPARE(player->currentIndex(), 9);
        QVERIFY(spinner->isVisible());
        engine()->emitFrame(QSize(64, 36), qRgb(200, 40, 40));
        QTRY_VERIFY(!spinner->isVisible());

        // Keys keep the bars; 6 s after the last they hide and the picture takes the keys.
        for (int i = 0; i < 3; ++i) {
            advance(4000);
            QTest::keyClick(&window, Qt::Key_Down);
            QVERIFY(player->showControls());
        }
        advance(6100);
        QVERIFY(!player->showControls());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showControls());
        QVERIFY(engine()->calls.contains("pause"));

        // The speed menu closes after a choice.
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(600, 300));
        auto *menu = page->findChild<QObject *>(QStringLiteral("speedMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = findItem(window.contentItem(), QStringLiteral("speed_1.5"))) && entry->isVisible());
        shoot(QStringLiteral("speed"));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        QTRY_COMPARE(player->speed(), 1.5);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // The speaker: mute only; the popup stays.
        player->showControlBar();
        player->selectPopupButton(WindowsPlayerState::VolumePopup);
        QQuickItem *speaker = findItem(page, QStringLiteral("speaker"));
        QTRY_VERIFY(speaker->isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          speaker->mapToScene(QPointF(speaker->width() / 2, speaker->height() / 2)).toPoint());
        QCOMPARE(player->volume(), 0.0);
        shoot(QStringLiteral("volume"));
        advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        QVERIFY(player->showVolumePopup());
        QVERIFY(player->showControls());
    }

    // The real page in a window of size, the player started at 100 s on fake engines; the keys
    // on the picture. Null when the page did not come up.
    WindowsPlayerState *showPlayer(QQuickWindow &window, const QVariantMap &detail, QSize size = QSize(1280, 720))
    {
        if (!showPages(window, size) || !m_nav->pushPage(PageSpec{m_pageUrl, {}})
            || !m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", detail}}))
            return nullptr;
        auto *player = qobject_cast<WindowsPlayerState *>(m_nav->stateAt(1));
        if (!player)
            return nullptr;
        start(100'000);
        advance(1000);
        if (!QTest::qWaitFor([&] { return testenv::focusedName(window) == QLatin1String("screenKeys"); }, 10000))
            return nullptr;
        return player;
    }
    static QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // The quality list and the speed list by keys: the arrows reach the controls right of the
    // seek slider; OK on the quality button puts the keys on the quality in use, Up and Down move
    // between the rows, OK chooses at the same second and gives the keys back to the button;
    // the first Back closes a list (keys back where they were) before any "press again". The
    // right button's speed list takes the same keys.
    void choiceListsByKeys_data() { addLanguageRows(); }
    void choiceListsByKeys()
    {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        const auto press = [&window](Qt::Key key, const QString &focused) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), focused);
        };
        press(Qt::Key_Up, QStringLiteral("playPauseButton"));
        press(Qt::Key_Right, QStringLiteral("nextButton"));
        press(Qt::Key_Right, QStringLiteral("seekSlider"));
        // Down leaves the slider for the controls right of it.
        press(Qt::Key_Down, QStringLiteral("volumeButton"));
        press(Qt::Key_Right, QStringLiteral("fullScreenButton"));
        press(Qt::Key_Right, QStringLiteral("aspectButton"));
        press(Qt::Key_Right, QStringLiteral("qualityButton"));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showHdPopup());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("hdRow0"));
        QVERIFY(findItem(page, QStringLiteral("hdRow0"))->property("focused").toBool());
        press(Qt::Key_Down, QStringLiteral("hdRow1"));
        press(Qt::Key_Down, QStringLiteral("hdRow2"));
        press(Qt::Key_Down, QStringLiteral("hdRow2"));
        press(Qt::Key_Up, QStringLiteral("hdRow1"));
        QVERIFY(player->showHdPopup());
        press(Qt::Key_Return, QStringLiteral("qualityButton"));
        QCOMPARE(player->hdButtonText(), QStringLiteral("1080P"));
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e1/1080P.mp4"));
        QCOMPARE(engine()->options, QStringList{":start-time=100"});
        QVERIFY(!player->showHdPopup());
        // The new stream has started again by the quality switch's own steps.
        advance(2000);
        QVERIFY(player->isStarted());
        // Opened again: the keys on the quality now in use; Back closes it, keys on the button.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("hdRow1"));
        press(Qt::Key_Escape, QStringLiteral("qualityButton"));
        QVERIFY(!player->showHdPopup());
        QVERIFY(!player->backPressedOnce());
        QCOMPARE(m_nav->depth(), 2);

        // The speed list at the pointer: the keys on the rate in use.
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(600, 300));
        QTRY_VERIFY(player->property("speedListOpen").toBool());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speed_1"));
        press(Qt::Key_Down, QStringLiteral("speed_1.5"));
        press(Qt::Key_Down, QStringLiteral("speed_2"));
        press(Qt::Key_Up, QStringLiteral("speed_1.5"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(player->speed(), 1.5);
        QVERIFY(!player->property("speedListOpen").toBool());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("qualityButton"));
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(600, 300));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speed_1.5"));
        press(Qt::Key_Escape, QStringLiteral("qualityButton"));
        QVERIFY(!player->property("speedListOpen").toBool());
        QVERIFY(!player->backPressedOnce());
        QCOMPARE(player->speed(), 1.5);

        // With nothing open, Back asks for a second one.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(player->backPressedOnce());
        QCOMPARE(m_nav->depth(), 2);
    }

    // Tab and Shift+Tab keep the bars as the arrows do; Space plays and pauses from wherever the
    // focus stands; at the slider's end Right goes on to the volume control.
    void barKeys()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        for (int i = 0; i < 4; ++i) {
            advance(4000);
            QTest::keyClick(&window, Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(player->showControls(), qPrintable(QStringLiteral("hidden after Tab %1").arg(i + 1)));
        }
        QTest::keyClick(&window, Qt::Key_Tab);
        QTest::keyClick(&window, Qt::Key_Tab);
        advance(4000);
        QVERIFY(player->showControls());

        // Space: paused from a bar control, and played again from it.
        player->volumeFocus()->requestFocus();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("volumeButton"));
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(engine()->calls.count("pause"), 1);
        engine()->emitPlayback(PlayerEngine::Playback::Paused);
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(engine()->calls.count("play"), 1);
        engine()->emitPlayback(PlayerEngine::Playback::Playing);
        QCOMPARE(testenv::focusedName(window), QStringLiteral("volumeButton"));
        // From the picture, the bars hidden: pause and show; again: play.
        advance(6100);
        QVERIFY(!player->showControls());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(engine()->calls.count("pause"), 2);
        QVERIFY(player->showControls());
        engine()->emitPlayback(PlayerEngine::Playback::Paused);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(engine()->calls.count("play"), 2);

        // The slider at the end of the picture: Right goes on to the volume control.
        engine()->emitPosition(3600'000, 3600'000);
        QQuickItem *slider = findItem(m_nav->currentPage(), QStringLiteral("seekSlider"));
        slider->forceActiveFocus();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("seekSlider"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("volumeButton"));
    }

    // With the mouse: the pointer's entry opens a popup and a click on its button keeps it (the
    // next click closes it); a click on a quality row or an episode cell only chooses: the
    // picture's click beneath neither hides the bars nor pauses. Back closes the information
    // panel first, the keys on its button; its description wraps inside it.
    void popupClicks()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTRY_VERIFY(testenv::animationsSettled(page) && !player->showControls());
        player->showControlBar();
        // The bars slide in; once they have, the pointer lands on the buttons where they stay.
        QVERIFY(!testenv::animationsSettled(page));
        QTRY_VERIFY(testenv::animationsSettled(page));

        QQuickItem *quality = findItem(page, QStringLiteral("qualityButton"));
        QTest::mouseMove(&window, centreOf(quality));
        QTRY_VERIFY(player->showHdPopup());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(quality));
        advance(interval + 100);
        QVERIFY(player->showHdPopup());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(quality));
        QVERIFY(!player->showHdPopup());
        advance(interval + 100);
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(quality));
        QVERIFY(player->showHdPopup());
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(page, QStringLiteral("hdRow2"))) && row->isVisible());
        QTest::mouseMove(&window, centreOf(row));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(row));
        QCOMPARE(player->hdButtonText(), QStringLiteral("360P"));
        advance(interval + 100);
        QVERIFY(player->showControls());
        QVERIFY(!engine()->calls.contains("pause"));
        QVERIFY(!player->isFullScreen());

        QQuickItem *episodes = findItem(page, QStringLiteral("episodeButton"));
        QTest::mouseMove(&window, centreOf(episodes));
        QTRY_VERIFY(player->showEpisodePopup());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(episodes));
        QVERIFY(player->showEpisodePopup());
        QQuickItem *cell = nullptr;
        QTRY_VERIFY((cell = findItem(page, QStringLiteral("episodeCell2"))) && cell->isVisible());
        QTRY_VERIFY(testenv::animationsSettled(page));
        QTest::mouseMove(&window, centreOf(cell));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(cell));
        QCOMPARE(m_engines.size(), 2);
        advance(interval + 100);
        QVERIFY(player->showControls());
        QVERIFY(!player->isFullScreen());

    }

    // One episode: Back closes the information panel first, the keys on its button; its
    // description wraps inside it.
    void infoPanel()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QVariantMap single = title(1);
        single["notes"] = QString(QStringLiteral("ئۇزۇن چۈشەندۈرۈش ")).repeated(120);
        QQuickWindow other;
        const auto otherFirst = qScopeGuard([&] { closePagesBefore(other); });
        WindowsPlayerState *player = showPlayer(other, single);
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QTest::keyClick(&other, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(other), QStringLiteral("playPauseButton"));
        QTest::keyClick(&other, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(other), QStringLiteral("infoButton"));
        QTest::keyClick(&other, Qt::Key_Return);
        QVERIFY(player->showMovieInfoPopup());
        // Measured where the panel has slid to.
        QTRY_VERIFY(testenv::animationsSettled(page));
        QQuickItem *panel = findItem(page, QStringLiteral("infoPopup"));
        QQuickItem *notes = findItem(page, QStringLiteral("infoNotes"));
        QVERIFY(panel && notes);
        const QRectF inPanel = notes->mapRectToItem(panel, QRectF(0, 0, notes->width(), notes->height()));
        QVERIFY2(inPanel.left() >= 0 && inPanel.right() <= panel->width() + 0.5,
                 qPrintable(QStringLiteral("%1..%2 in %3").arg(inPanel.left()).arg(inPanel.right()).arg(panel->width())));
        QVERIFY(notes->property("lineCount").toInt() > 3);
        QTest::keyClick(&other, Qt::Key_Escape);
        QVERIFY(!player->showMovieInfoPopup());
        QVERIFY(!player->backPressedOnce());
        QTRY_COMPARE(testenv::focusedName(other), QStringLiteral("infoButton"));
        QCOMPARE(m_nav->depth(), 2);

        // The pointer resting on the button: the panel slides in over it and stays. The pointer
        // was seen entering the panel before leaving the button beneath it, and the panel closed,
        // slid out, opened again under the pointer, and so on for as long as it rested there.
        QQuickItem *button = findItem(page, QStringLiteral("infoButton"));
        QTest::mouseMove(&other, centreOf(button));
        QTRY_VERIFY(player->showMovieInfoPopup());
        QTRY_VERIFY(testenv::animationsSettled(page));
        for (int i = 0; i < 4; ++i) {
            player->resetAutoHide();
            advance(400);
            QVERIFY2(player->showMovieInfoPopup(), qPrintable(QStringLiteral("closed after %1 ms").arg(400 * (i + 1))));
            QTRY_VERIFY(testenv::animationsSettled(page));
        }
        // Leaving both, it closes after its delay.
        QTest::mouseMove(&other, QPoint(other.width() - 40, other.height() / 3));
        advance(400);
        QTRY_VERIFY(!player->showMovieInfoPopup());
    }

    // The bar hides 6 s after the last key, also with a list open by keys (every key in the list
    // counts, the one that finds its end too); once hidden no key acts on a control nobody sees:
    // the keys are the picture's again, Down does nothing, Up brings the bar back, OK pauses.
    void keysAfterBarHides_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("quality list") << QStringLiteral("quality");
        QTest::newRow("episode chosen") << QStringLiteral("episode");
        QTest::newRow("ratio button") << QStringLiteral("ratio");
    }
    void keysAfterBarHides()
    {
        QFETCH(QString, where);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        const auto press = [&window](Qt::Key key, const QString &focused) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), focused);
        };
        // Keys and where each leaves the focus; spaced: 4 s before each, and the bar stays.
        const auto walk = [&](std::initializer_list<std::pair<Qt::Key, const char *>> steps, bool spaced) {
            for (const auto &[key, focused] : steps) {
                if (spaced)
                    advance(4000);
                press(key, QString::fromLatin1(focused));
                QVERIFY2(player->showControls(), focused);
            }
        };
        press(Qt::Key_Up, QStringLiteral("playPauseButton"));
        if (where == QLatin1String("episode")) {
            walk({{Qt::Key_Left, "previousButton"}, {Qt::Key_Left, "episodeButton"}, {Qt::Key_Return, "episodeCell0"}}, false);
            walk({{Qt::Key_Left, "episodeCell1"}}, true);
            QVERIFY(player->showEpisodePopup());
            QTest::keyClick(&window, Qt::Key_Return);
            QCOMPARE(m_engines.size(), 2);
            start(1000);
            QTRY_COMPARE(player->currentIndex(), 1);
        } else {
            walk({{Qt::Key_Right, "nextButton"}, {Qt::Key_Right, "seekSlider"}, {Qt::Key_Down, "volumeButton"},
                  {Qt::Key_Right, "fullScreenButton"}, {Qt::Key_Right, "aspectButton"}}, false);
            if (where == QLatin1String("ratio")) {
                QTest::keyClick(&window, Qt::Key_Return);
                QCOMPARE(player->aspectIndex(), 1);
            } else {
                walk({{Qt::Key_Right, "qualityButton"}}, true);
                walk({{Qt::Key_Return, "hdRow0"}}, false);
                // The last Down finds the end of the list: it counts as well.
                walk({{Qt::Key_Down, "hdRow1"}, {Qt::Key_Down, "hdRow2"}, {Qt::Key_Down, "hdRow2"}}, true);
                QVERIFY(player->showHdPopup());
            }
        }
        const int aspect = player->aspectIndex();
        advance(6100);
        QVERIFY(!player->showControls());
        QVERIFY(!player->showHdPopup() && !player->showEpisodePopup());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        // What the next frames do to the focus stays too.
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        QCOMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));

        QTest::keyClick(&window, Qt::Key_Down);
        QVERIFY(!player->showControls());
        press(Qt::Key_Up, QStringLiteral("playPauseButton"));
        QVERIFY(player->showControls());
        QCOMPARE(player->aspectIndex(), aspect);
        QVERIFY(!player->showHdPopup() && !player->showEpisodePopup() && !player->showVolumePopup());
        advance(6100);
        QVERIFY(!player->showControls());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showControls());
        QCOMPARE(engine()->calls.count("pause"), 1);
        QCOMPARE(player->aspectIndex(), aspect);
        QVERIFY(!player->showEpisodePopup());
    }

    // An episode chosen by keys closes the panel and plays; the keys go back to the episode
    // button, its mark drawn, and OK there opens the panel again on the episode now playing.
    // The chosen cell held the keys as the panel closed: they fell to nothing, and the bar
    // stood without a mark until it hid.
    void episodeChosenKeepsKeys_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        for (const char *lang : {"ug", "zh"}) {
            for (const QSize size : {QSize(1280, 720), QSize(1600, 874)}) {
                QTest::addRow("%s %dx%d", lang, size.width(), size.height())
                    << QString::fromLatin1(lang) << size;
            }
        }
    }
    void episodeChosenKeepsKeys()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3), size);
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        // To the episode button, into the panel, and on to the second episode (the cells run
        // right to left in both languages).
        const std::pair<Qt::Key, const char *> keys[] = {
            {Qt::Key_Up, "playPauseButton"}, {Qt::Key_Left, "previousButton"}, {Qt::Key_Left, "episodeButton"},
            {Qt::Key_Return, "episodeCell0"}, {Qt::Key_Left, "episodeCell1"}};
        for (const auto &[key, focused] : keys) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), QString::fromLatin1(focused));
        }
        QVERIFY(player->showEpisodePopup());
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(!player->showEpisodePopup());
        QCOMPARE(m_engines.size(), 2);
        // The new episode loads a while, then starts.
        advance(1000);
        start(1000);
        QTRY_COMPARE(player->currentIndex(), 1);
        QTRY_VERIFY(testenv::animationsSettled(page));
        QVERIFY(player->showControls());
        QVERIFY(!player->showEpisodePopup());

        QQuickItem *button = findItem(page, QStringLiteral("episodeButton"));
        QVERIFY(button);
        QCOMPARE(window.activeFocusItem(), button);
        QQuickItem *mark = findItem(button, QStringLiteral("focusMark"));
        QVERIFY(mark && mark->isVisible());
        QVERIFY(button->property("boxBorderWidth").toReal() > 0);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showEpisodePopup());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("episodeCell1"));
        QVERIFY(player->showControls());
    }

    // A side panel open by keys holds them: an arrow at any of its edges stays in it, on what
    // the keys were on and marked there, never on a bar control its dark layer covers (Down from
    // the episodes' last row went to previous or play under it, Right from the information
    // button to play/pause, and OK then started the episode before or paused). OK afterwards
    // acts in the panel only: the marked cell's episode starts; on the description, nothing.
    void panelEdgesKeepKeys_data()
    {
        QTest::addColumn<bool>("episodes");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QSize>("size");
        // The title's three episodes make one row of cells, right to left from the middle one,
        // the current: the first key (if any) goes to a cell of the row's end, the last is the
        // arrow at the edge.
        const std::pair<const char *, QList<int>> episodeEdges[] = {
            {"down from the last row", {Qt::Key_Down}},
            {"up from the first row", {Qt::Key_Up}},
            {"left from the row's end", {Qt::Key_Left, Qt::Key_Left}},
            {"right from the row's start", {Qt::Key_Right, Qt::Key_Right}},
        };
        const std::pair<const char *, QList<int>> infoEdges[] = {
            {"right", {Qt::Key_Right}}, {"left", {Qt::Key_Left}}, {"up", {Qt::Key_Up}}, {"down", {Qt::Key_Down}}};
        for (const QSize size : {QSize(1280, 720), QSize(1600, 900)}) {
            for (const auto &[name, keys] : episodeEdges)
                QTest::addRow("episodes %s %dx%d", name, size.width(), size.height()) << true << keys << size;
            for (const auto &[name, keys] : infoEdges)
                QTest::addRow("information %s %dx%d", name, size.width(), size.height()) << false << keys << size;
        }
    }
    void panelEdgesKeepKeys()
    {
        QFETCH(bool, episodes);
        QFETCH(QList<int>, keys);
        QFETCH(QSize, size);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_controller->setQisimIndex(1);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(episodes ? 3 : 1), size);
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        const QString button = episodes ? QStringLiteral("episodeButton") : QStringLiteral("infoButton");
        const std::pair<Qt::Key, QString> toPanel[] = {
            {Qt::Key_Up, QStringLiteral("playPauseButton")},
            {Qt::Key_Left, episodes ? QStringLiteral("previousButton") : button},
            {Qt::Key_Left, button},
        };
        for (const auto &[key, focused] : toPanel) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), focused);
        }
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(episodes ? player->showEpisodePopup() : player->showMovieInfoPopup());
        QTRY_COMPARE(testenv::focusedName(window), episodes ? QStringLiteral("episodeCell1") : QStringLiteral("infoNotesView"));
        QVERIFY(focuswalk::waitAtRest(page));
        QQuickItem *panel = findItem(page, episodes ? QStringLiteral("episodePopup") : QStringLiteral("infoPopup"));
        QQuickItem *bar = findItem(page, QStringLiteral("controlBar"));
        QVERIFY(panel && bar);
        const QRectF panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));

        QString marked;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i == keys.size() - 1)
                marked = testenv::focusedName(window);
            QTest::keyClick(&window, Qt::Key(keys[i]));
            QVERIFY(focuswalk::waitAtRest(page));
            QQuickItem *focused = window.activeFocusItem();
            QVERIFY(focused);
            const QRectF at = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            QVERIFY2(!(bar->isAncestorOf(focused) && panelRect.intersects(at)),
                     qPrintable(QStringLiteral("%1 under the panel").arg(testenv::focusedName(window))));
            QVERIFY2(panel->isAncestorOf(focused), qPrintable(testenv::focusedName(window)));
        }
        // The arrow at the edge left the keys where they were, their mark drawn.
        QCOMPARE(testenv::focusedName(window), marked);
        QQuickItem *holder = window.activeFocusItem();
        QQuickItem *mark = episodes ? findItem(holder, QStringLiteral("focusMark")) : findItem(page, QStringLiteral("infoNotesMark"));
        QVERIFY(mark && mark->isVisible());
        QVERIFY(player->showControls());

        const qsizetype engines = m_engines.size();
        // A chosen episode releases this engine, which may be gone by the time the key returns.
        const QPointer<FakeEngine> playing = engine();
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(!playing || !playing->calls.contains("pause"));
        QVERIFY(!player->showHdPopup() && !player->showVolumePopup());
        QCOMPARE(player->aspectIndex(), 0);
        QVERIFY(!player->isFullScreen());
        if (episodes) {
            // The marked cell's episode, not the one before.
            QCOMPARE(m_engines.size(), engines + 1);
            const int cell = marked.mid(QStringLiteral("episodeCell").size()).toInt();
            QCOMPARE(engine()->url, QStringLiteral("https://media.test/e%1/720P.mp4").arg(cell + 1));
        } else {
            QCOMPARE(m_engines.size(), engines);
            QVERIFY(player->showMovieInfoPopup());
            QCOMPARE(testenv::focusedName(window), marked);
        }
    }

    // The focused episode cell's label stands whole inside the inner edge of its focus frame,
    // on the current (accent) cell and on another one, in both languages and at both sizes: the
    // frame covered the dots and the tail of قىسىم and the foot of 集. A cell the keys leave
    // lays its label out as the cells never focused do.
    void focusedEpisodeLabelInsideFrame_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        for (const char *lang : {"ug", "zh"}) {
            for (const QSize size : {QSize(1280, 720), QSize(1600, 900), QSize(1920, 1080)})
                QTest::addRow("%s %dx%d", lang, size.width(), size.height()) << QString::fromLatin1(lang) << size;
        }
    }
    void focusedEpisodeLabelInsideFrame()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        m_controller->setQisimIndex(32);   // episode 33
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(40), size);
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        const std::pair<Qt::Key, const char *> toPanel[] = {
            {Qt::Key_Up, "playPauseButton"}, {Qt::Key_Left, "previousButton"}, {Qt::Key_Left, "episodeButton"},
            {Qt::Key_Return, "episodeCell32"}};
        for (const auto &[key, focused] : toPanel) {
            QTest::keyClick(&window, key);
            QTRY_COMPARE(testenv::focusedName(window), QString::fromLatin1(focused));
        }
        QVERIFY(focuswalk::waitAtRest(page));
        const QString shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-player");
        QDir().mkpath(shots);

        // Where the label draws: the window with it against the window without it, the frame
        // lifted off so that nothing covers the label's pixels.
        const auto inkOf = [&window](QQuickItem *label, QQuickItem *mark, const QRect &within) {
            mark->setOpacity(0);
            const QImage with = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            label->setOpacity(0);
            const QImage without = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            label->setOpacity(1);
            mark->setOpacity(1);
            QRect ink;
            for (int y = within.top(); y <= within.bottom(); ++y) {
                for (int x = within.left(); x <= within.right(); ++x) {
                    const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48)
                        ink |= QRect(x, y, 1, 1);
                }
            }
            return ink;
        };
        const auto check = [&](int index, const QString &shot) {
            QQuickItem *cell = findItem(page, QStringLiteral("episodeCell%1").arg(index));
            QVERIFY(cell);
            QCOMPARE(window.activeFocusItem(), cell);
            QQuickItem *label = findItem(cell, QStringLiteral("episodeLabel"));
            QQuickItem *mark = findItem(cell, QStringLiteral("focusMark"));
            QVERIFY(label && mark && mark->isVisible());
            QCOMPARE(label->property("text").toString(),
                     QStringLiteral("%1-%2").arg(index + 1).arg(lang == QLatin1String("ug") ? QStringLiteral("قىسىم") : QStringLiteral("集")));
            const QRectF box = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
            const qreal band = mark->property("inset").toReal();
            const QRectF inner = box.adjusted(band, band, -band, -band);
            const QRect ink = inkOf(label, mark, box.toAlignedRect());
            window.grabWindow().save(shots + QStringLiteral("/%1-%2x%3-%4.png").arg(lang).arg(size.width()).arg(size.height()).arg(shot));
            QVERIFY2(!ink.isEmpty(), "the label draws");
            QVERIFY2(inner.contains(QRectF(ink)),
                     qPrintable(QStringLiteral("the label's pixels %1,%2 %3x%4 cross the frame's inner edge %5,%6 %7x%8")
                                    .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                    .arg(inner.x()).arg(inner.y()).arg(inner.width()).arg(inner.height())));
        };
        check(32, QStringLiteral("episode-current-focused"));
        if (QTest::currentTestFailed())
            return;
        // On to episode 34 (the cells run right to left): focused, not current.
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("episodeCell33"));
        QVERIFY(focuswalk::waitAtRest(page));
        check(33, QStringLiteral("episode-focused"));
        if (QTest::currentTestFailed())
            return;
        // The cell left behind is laid out again as one the keys never reached.
        const auto labelRect = [page](int index) {
            QQuickItem *label = findItem(findItem(page, QStringLiteral("episodeCell%1").arg(index)), QStringLiteral("episodeLabel"));
            return label ? QRectF(label->x(), label->y(), label->width(), label->height()) : QRectF();
        };
        QVERIFY(!labelRect(35).isEmpty());
        QCOMPARE(labelRect(32), labelRect(35));
    }

    // The speed list of the right button lives with the bars as their popups do: opened over
    // hidden bars it shows them; when they hide it closes with them. It stood on after they hid,
    // its mark gone, and the keys went to the picture behind a list still drawn.
    void speedListGoesWithBars()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *menu = findItem(page, QStringLiteral("speedMenu"));
        QVERIFY(menu);
        QVERIFY(!player->showControls());
        QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, QPoint(600, 300));
        QTRY_VERIFY(player->speedListOpen());
        QVERIFY(player->showControls());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("speed_1"));
        // Keys in the list keep the bars, as in the other lists.
        for (int i = 0; i < 2; ++i) {
            advance(4000);
            QTest::keyClick(&window, i ? Qt::Key_Up : Qt::Key_Down);
            QVERIFY(player->showControls());
            QVERIFY(menu->isVisible());
        }
        QCOMPARE(testenv::focusedName(window), QStringLiteral("speed_1"));
        advance(6100);
        QVERIFY(!player->showControls());
        QVERIFY(!player->speedListOpen());
        QVERIFY(!menu->isVisible());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        QVERIFY(focuswalk::waitAtRest(page));
        QCOMPARE(testenv::focusedName(window), QStringLiteral("screenKeys"));
        // The keys are the picture's: Down does nothing, OK pauses and shows the bars.
        QTest::keyClick(&window, Qt::Key_Down);
        QVERIFY(!player->showControls());
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(player->showControls());
        QCOMPARE(engine()->calls.count("pause"), 1);
        QCOMPARE(player->speed(), 1.0);
        QVERIFY(!player->speedListOpen());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
    }

    // Keys sent right after Up, before the bar has come in, go along the bar: Right moves to
    // the next control, it does not seek, and OK acts on the control the keys arrived at.
    void keyBurstAfterUp()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        // No other event is handled between the keys, as when they come in one go (a key click
        // of QTest would let the posted ones run after each key).
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}) {
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &event);
            }
        }
        QVERIFY(player->showVolumePopup());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("volumeButton"));
        advance(400);
        QVERIFY(seeks(engine()).isEmpty());
        QCOMPARE(player->aspectIndex(), 0);
        QVERIFY(!engine()->calls.contains("pause"));
    }

    // The seek slider shows where the keys are, as every other control of the bar does.
    void sliderFocusMark()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QQuickItem *slider = findItem(m_nav->currentPage(), QStringLiteral("seekSlider"));
        QQuickItem *mark = findItem(m_nav->currentPage(), QStringLiteral("seekSliderMark"));
        QVERIFY(slider && mark);
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QVERIFY(!mark->isVisible());
        QTest::keyClick(&window, Qt::Key_Right);
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("seekSlider"));
        QVERIFY(mark->isVisible());
        QVERIFY(mark->width() > 0 && mark->height() > 0);
        const QRectF inSlider = mark->mapRectToItem(slider, QRectF(0, 0, mark->width(), mark->height()));
        QVERIFY(inSlider.intersects(QRectF(0, 0, slider->width(), slider->height())));
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("volumeButton"));
        QVERIFY(!mark->isVisible());
    }

    // The first Back closes the open popup, whichever it is and however it was opened; only the
    // next one asks for a second Back to leave.
    void backClosesPopupFirst_data()
    {
        QTest::addColumn<int>("popup");
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("episodes by keys") << int(WindowsPlayerState::EpisodePopup) << true;
        QTest::newRow("episodes by pointer") << int(WindowsPlayerState::EpisodePopup) << false;
        QTest::newRow("quality by keys") << int(WindowsPlayerState::HdPopup) << true;
        QTest::newRow("quality by pointer") << int(WindowsPlayerState::HdPopup) << false;
        QTest::newRow("volume by keys") << int(WindowsPlayerState::VolumePopup) << true;
        QTest::newRow("volume by pointer") << int(WindowsPlayerState::VolumePopup) << false;
    }
    void backClosesPopupFirst()
    {
        QFETCH(int, popup);
        QFETCH(bool, byKeys);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        const auto shown = [&] {
            return popup == WindowsPlayerState::EpisodePopup ? player->showEpisodePopup()
                 : popup == WindowsPlayerState::HdPopup      ? player->showHdPopup()
                                                             : player->showVolumePopup();
        };
        const QString button = popup == WindowsPlayerState::EpisodePopup ? QStringLiteral("episodeButton")
                             : popup == WindowsPlayerState::HdPopup      ? QStringLiteral("qualityButton")
                                                                         : QStringLiteral("volumeButton");
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playPauseButton"));
        QTRY_VERIFY(testenv::animationsSettled(page));
        if (byKeys) {
            findItem(page, button)->forceActiveFocus();
            QTRY_COMPARE(testenv::focusedName(window), button);
            QTest::keyClick(&window, Qt::Key_Return);
        } else {
            QTest::mouseMove(&window, centreOf(findItem(page, button)));
        }
        QTRY_VERIFY(shown());
        QTRY_VERIFY(testenv::animationsSettled(page));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!shown());
        QVERIFY(!player->backPressedOnce());
        QCOMPARE(m_nav->depth(), 2);
        // What comes after the closing (the panel sliding away from under the pointer, the
        // keys going back) opens nothing again and asks nothing.
        QTRY_VERIFY(testenv::animationsSettled(page));
        advance(500);
        QVERIFY(!shown());
        QVERIFY(!player->backPressedOnce());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(player->backPressedOnce());
        QCOMPARE(m_nav->depth(), 2);
    }

    // A guest in Chinese goes from the quality button straight onto the row beside it, reads the
    // list for longer than the bar's auto-hide and clicks a quality: a row under the pointer is
    // inside the list (it stays), the moves inside it keep the bar, and the click switches the
    // quality (no entitlement check: the badge only marks it).
    void slowPointerChoosesQuality()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(QStringLiteral("zh"));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        WindowsPlayerState *player = showPlayer(window, title(3, 1, 5));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QTest::mouseMove(&window, QPoint(600, 300));
        QTest::mouseMove(&window, QPoint(610, 310));
        QTRY_VERIFY(player->showControls());
        QTRY_VERIFY(testenv::animationsSettled(page));
        QTest::mouseMove(&window, centreOf(findItem(page, QStringLiteral("qualityButton"))));
        QTRY_VERIFY(player->showHdPopup());
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(page, QStringLiteral("hdRow2"))) && row->isVisible());
        // Straight up from the button onto the row next to it: the pointer is inside the list.
        QTest::mouseMove(&window, centreOf(row));
        advance(400);
        QVERIFY(player->showHdPopup());
        // The row shows the pointer on it.
        QVERIFY(row->property("hovered").toBool());
        // Reading, the pointer moving over the list now and then.
        for (const char *name : {"hdRow0", "hdRow1", "hdRow2"}) {
            advance(4000);
            QTest::mouseMove(&window, centreOf(findItem(page, QString::fromLatin1(name))));
            QVERIFY2(player->showControls() && player->showHdPopup(), name);
        }
        advance(4000);
        QVERIFY(row->isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(row));
        QCOMPARE(player->hdButtonText(), QStringLiteral("360P"));
        QCOMPARE(engine()->url, QStringLiteral("https://media.test/e1/360P.mp4"));
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("设置成功"));
        QVERIFY(!player->showHdPopup());
    }

    // An episode of 10 000 qualities, as the server sends it: the player opens, the quality
    // popup opens and closes and the player closes, with the event loop never held long; the
    // popup makes rows only for what it shows.
    void hugeQualityList()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        const int n = 10000;
        QJsonArray qualities;
        for (int i = 0; i < n; ++i)
            qualities.append(QJsonObject{{"name", QStringLiteral("Q%1").arg(i)}, {"HDRtitle", "t"},
                                         {"url", QStringLiteral("https://media.test/q%1.mp4").arg(i)}});
        const QJsonObject episode{{"id", 901}, {"url", "https://media.test/q0.mp4"}, {"coin", 0}, {"UrlHDRlist", qualities}};
        const QJsonObject record{{"id", 1777}, {"name", "Many"}, {"qisim", QJsonArray{episode, episode}}};
        m_server->script(QStringLiteral("Movie/index"), testenv::reply(QJsonDocument(QJsonObject{
            {"code", 200}, {"data", record}}).toJson(QJsonDocument::Compact)));
        QVariant reply;
        Utils::Krequest(m_nav.get(), QStringLiteral("Movie/index"), Utils::FormBody{{"vid", 1777}, {"device", "web"}},
                        [&reply](const QVariant &r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.isValid(), 30000);
        const QVariantMap detail = Utils::replyData(reply).toMap();

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        // A freeze lasts seconds to minutes; the bound leaves room for a machine whose every
        // core is busy. The longest pause is printed.
        const qint64 bound = 2000;
        LoopWatch watch;
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", detail}}));
        auto *player = qobject_cast<WindowsPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        const QPointer<WindowsPlayerState> leaving(player);
        QCOMPARE(player->qualityModel()->count(), n);
        start(1000);
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        player->showControlBar();
        player->selectPopupButton(WindowsPlayerState::HdPopup);
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY(findItem(page, QStringLiteral("hdPopup"))->isVisible());
        QTRY_VERIFY(findItem(page, QStringLiteral("hdRow0")));
        QVERIFY(countItems(page, QStringLiteral("hdRow")) < 50);
        QTRY_VERIFY(testenv::animationsSettled(page));
        player->selectPopupButton(WindowsPlayerState::HdPopup);
        QTRY_VERIFY(!findItem(page, QStringLiteral("hdPopup"))->isVisible());
        // Back twice: the first only asks for the second.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), 1, 30000);
        // The page's own end is watched too.
        QTRY_VERIFY(!leaving);
        qInfo().noquote() << "longest event-loop pause with 10 000 qualities:" << watch.longestGapMs() << "ms";
        QVERIFY2(watch.longestGapMs() < bound, qPrintable(QString::number(watch.longestGapMs())));
    }

    // The page as a person sees it, in both languages, on real libVLC: the picture moves (two
    // shots a second apart differ), Up shows the bars, the countdown of a paid episode shows,
    // double click goes full screen and Back leaves it first. The pictures stay in
    // <build>/e2e-player/ (SARVEK_PLAYER_SHOTS names another folder).
    void screen_data() { addLanguageRows(); }
    void screen()
    {
        QFETCH(QString, lang);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_clock.reset();
        useLanguage(lang);
        QString shots = qEnvironmentVariable("SARVEK_PLAYER_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-player");
        QDir().mkpath(shots);
        const QString clip = testenv::patternClip(QSize(640, 360), 40);
        QVERIFY(!clip.isEmpty());
        m_server->serveFile(QStringLiteral("/media/screen.mp4"), clip, "video/mp4");
        const QString url = QStringLiteral("https://") + m_server->hostAndPort() + QStringLiteral("/media/screen.mp4");
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });

        // A paid series with a free minute, as the catalogue serves it, its addresses on the clip.
        QVariant reply;
        Utils::Krequest(m_nav.get(), QStringLiteral("Movie/index"), Utils::FormBody{{"vid", 1302}, {"device", "web"}},
                        [&reply](const QVariant &r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.isValid(), 30000);
        QVariantMap detail = Utils::replyData(reply).toMap();
        QVariantList episodes = detail.value("qisim").toList();
        QVERIFY(episodes.size() > 3);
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
        m_controller->setQisimIndex(2);

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), QVariantMap{{"detail", detail}}));
        auto *player = qobject_cast<WindowsPlayerState *>(m_nav->stateAt(1));
        QVERIFY(player);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("windowsPlayerPage"));
        QTRY_VERIFY_WITH_TIMEOUT(player->isStarted() && player->positionMs() > 1500, 60000);
        QQuickItem *surface = findItem(page, QStringLiteral("videoSurface"));
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->property("hasFrame").toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(player->freeTimeLeft() > 0, 30000);

        QVERIFY(!player->showControls());
        const QImage first = window.grabWindow();
        const qint64 firstMs = player->positionMs();
        // A second of the picture by the engine's clock, however long the machine takes.
        QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() >= firstMs + 1000, 60000);
        // The frame of that second is drawn once the window next paints; a picture that stands
        // never differs.
        QImage second;
        qint64 secondMs = 0;
        int differing = 0;
        const auto moved = [&] {
            second = window.grabWindow();
            secondMs = player->positionMs();
            differing = 0;
            for (int y = 0; y < first.height(); y += 4)
                for (int x = 0; x < first.width(); x += 4)
                    differing += first.pixel(x, y) != second.pixel(x, y);
            return differing > 100;
        };
        const bool pictureMoved = QTest::qWaitFor(moved, 30000);
        first.save(shots + QStringLiteral("/%1-playing-1.png").arg(lang));
        second.save(shots + QStringLiteral("/%1-playing-2.png").arg(lang));
        QVERIFY2(pictureMoved, qPrintable(QStringLiteral("%1 sampled pixels differ between %2 ms and %3 ms")
                                              .arg(differing).arg(firstMs).arg(secondMs)));

        // Up shows the bars with the focus on play/pause.
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(player->showControls(), 30000);
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/%1-bar.png").arg(lang));
        QTRY_COMPARE_WITH_TIMEOUT(testenv::focusedName(window), QStringLiteral("playPauseButton"), 30000);
        // Hovering the quality button opens its popup.
        player->hoverPopupButton(WindowsPlayerState::HdPopup, true);
        player->hoverPopupButton(WindowsPlayerState::EpisodePopup, true);
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/%1-popups.png").arg(lang));
        QVERIFY(findItem(page, QStringLiteral("hdPopup"))->isVisible());
        QVERIFY(findItem(page, QStringLiteral("episodeCell31")) || findItem(page, QStringLiteral("episodeCell0")));

        // OK on the focused play/pause pauses; the title bar says which episode.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 30000);
        QVERIFY(player->title().contains(lang == "zh" ? QStringLiteral("第3集") : QStringLiteral("3-قىسىم")));
        // The pointer goes off both popups (one of them slid in under it) and their buttons.
        QTest::mouseMove(&window, QPoint(window.width() * 4 / 5, window.height() / 3));
        player->hoverPopupButton(WindowsPlayerState::HdPopup, false);
        player->hoverPopupButton(WindowsPlayerState::EpisodePopup, false);

        // Full screen by double click; Back leaves it first, then asks for a second Back.
        QTRY_VERIFY_WITH_TIMEOUT(!player->showEpisodePopup() && !player->showHdPopup(), 30000);
        QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(1000, 300));
        QTRY_VERIFY_WITH_TIMEOUT(player->isFullScreen(), 30000);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isFullScreen(), 30000);
        QCOMPARE(m_nav->depth(), 2);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 2);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), 1, 30000);
    }

    // No engine can be made (no libVLC binding): the real page shows the broken-address dialog
    // with its button focused; closing everything with the window up leaves the window no freed
    // item as its focus, and its next frame draws.
    void noEngineClosesCleanly()
    {
        PluginRegistry::instance().clear();
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] {
            EngineFactory::setOverride([this](EngineFactory::Backend, int id, QObject *parent) -> PlayerEngine * {
                auto *engine = new FakeEngine(id, parent);
                m_engines.append(engine);
                return engine;
            });
        });
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        auto *view = new NavigatorView(window.contentItem());
        view->setSize(QSizeF(1280, 720));
        view->setFocus(true);
        view->setNavigator(m_nav.get());
        window.resize(1280, 720);
        ScreenScaler::instance()->setWindowSize(1280, 720);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(m_nav->push(QStringLiteral("/windowsplayer"), {{"detail", title(3)}}));
        QTRY_VERIFY(window.activeFocusItem()
                    && window.activeFocusItem()->objectName() == QLatin1String("dialogButton_back"));
        QQuickItem *focused = window.activeFocusItem();
        QPointer<QQuickItem> alive(focused);
        m_nav->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        QVERIFY(window.activeFocusItem() != focused);
        QVERIFY(!window.grabWindow().isNull());
    }

    // Real libVLC on a small clip from the local HTTPS server: the picture comes, the start seek
    // lands near its target, the end moves on to the next episode on a new engine.
    void realEngine()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        m_clock.reset();
        const QString clip = testenv::patternClip(QSize(320, 240), 6);
        QVERIFY(!clip.isEmpty());
        m_server->serveFile(QStringLiteral("/media/player.mp4"), clip, "video/mp4");
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        const QString url = QStringLiteral("https://") + m_server->hostAndPort() + QStringLiteral("/media/player.mp4");
        QVariantList episodes;
        for (int i = 0; i < 2; ++i)
            episodes.append(QVariantMap{{"id", 801 + i}, {"url", url}, {"coin", 0}});
        WindowsPlayerState *player = open(QVariantMap{{"id", 1}, {"name", "Clip"}, {"qisim", episodes}}, 3);
        QVERIFY(player);
        QVERIFY(qobject_cast<VlcPlayer *>(player->engine()));
        // Frames into a sink, as the page's video surface takes them.
        QVideoSink sink;
        player->engine()->setVideoSink(&sink);
        QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
        const int firstId = player->engineId();
        QTRY_VERIFY_WITH_TIMEOUT(player->isStarted(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 60000);
        QCOMPARE(player->durationMs() / 1000, 6);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 30000);
        QCOMPARE(sink.videoFrame().size(), QSize(320, 240));
        QCOMPARE(player->targetRatio(), 320.0 / 240.0);
        // The start seek (3 s, 800 ms after the open) lands near its target.
        QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() >= 3000, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(player->engineId(), firstId + 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->qisimIndex(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 60000);
        m_nav->closeAll();
    }
};

QTEST_MAIN(TestWindowsPlayer)
#include "tst_windowsplayer.moc"
