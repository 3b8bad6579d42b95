// The desktop live-channel page on real libVLC against live HLS streams that ffmpeg makes while
// the suite runs: the skip rule as one scenario table on the manual clock (channels that start,
// never start, answer 404, refuse the connection, have no address, end after starting, or play
// live with length 0; selections and superseded attempts), the shared pieces (date line, user
// card, channel records), bad replies, and the page as a person sees it with keys and Back.
#include "LivePageFixture.h"
#include "MediaClips.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "PluginRegistry.h"
#include "VlcBindingLibrary.h"
#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/ObservableValue.h"
#include "Utils/Translator.h"
#include "pages/windows_kanal/WindowsKanalState.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"
#include "playback/rules/LiveChannels.h"
#include "playback/engines/VlcPlayer.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QGuiApplication>
#include <QTimeZone>

namespace {

// Whether the arrow drawn in item's box points right: its head, the tall part of the glyph,
// lies in the right half (the shaft runs through both halves alike).
bool pointsRight(const QImage &shot, const QQuickItem *item)
{
    const qreal ratio = shot.devicePixelRatio();
    const QRect box = QRectF(item->mapToScene(QPointF(0, 0)) * ratio, item->size() * ratio).toRect() & shot.rect();
    const int middle = box.center().x();
    int left = 0, right = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 150)
                ++(x < middle ? left : right);
    return right > left;
}

}  // namespace

class TestWindowsKanal : public QObject, public LivePageFixture {
    Q_OBJECT

    WindowsKanalState *openKanal() { return LivePageFixture::openKanal<WindowsKanalState>(); }
    using Shown = ShownPage<WindowsKanalState>;

private slots:
    void initTestCase()
    {
        initSuite();
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg makes the live streams");
        PluginRegistrar registrar(QStringLiteral("VlcBindingLibrary"), nullptr, nullptr);
        VlcBindingLibraryRegisterWithRegistrar(&registrar);
        QVERIFY(startLive());
    }
    void init() { initLiveTest(); }
    void cleanup() { cleanupLiveTest(); }
    void cleanupTestCase()
    {
        const QList<qint64> ids = m_live ? m_live->processIds() : QList<qint64>();
        m_live.reset();
        // No ffmpeg of the suite is left running.
        for (qint64 id : ids)
            QVERIFY(!QDir(QStringLiteral("/proc/%1").arg(id)).exists() ||
                    !QFile(QStringLiteral("/proc/%1/cmdline").arg(id)).exists());
        PluginRegistry::instance().clear();
        cleanupSuite();
    }

    // The skip rule, step by step, on real libVLC. Steps: "started" (the current channel starts
    // by itself), "retry" (a failure armed the 1 s skip; the clock passes it), "check" (the clock
    // passes the 10 s start check), "advance:<ms>", "select:<i>", "pending" (a retry is armed,
    // the clock stands still).
    void skipRule_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("toasts");   // "C<i>" for a broken channel, "all"
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("failCount");

        QTest::newRow("one channel never starts: all broken at once")
            << QStringList{"never"} << QStringList{"check"} << QStringList{"all"} << 0 << 0;
        QTest::newRow("three never start: each tried once, then all broken")
            << QStringList{"never", "never", "never"} << QStringList{"check", "check", "check"}
            << QStringList{"C0", "C1", "all"} << 2 << 0;
        QTest::newRow("404 skipped to a live channel, whose start keeps the count")
            << QStringList{"404", "live"} << QStringList{"retry", "started"} << QStringList{"C0"} << 1 << 1;
        QTest::newRow("no address and a refused connection skipped")
            << QStringList{"nourls", "refused", "live"} << QStringList{"retry", "retry", "started"}
            << QStringList{"C0", "C1"} << 2 << 2;
        QTest::newRow("live with length 0 plays past its start check")
            << QStringList{"live", "never"} << QStringList{"started", "check", "advance:10000"} << QStringList{} << 0 << 0;
        QTest::newRow("a stream that ends after starting is skipped")
            << QStringList{"ending", "live2"} << QStringList{"started", "retry", "started"} << QStringList{"C0"} << 1 << 1;
        QTest::newRow("a selection resets the count")
            << QStringList{"never", "never", "never", "live"} << QStringList{"check", "select:2", "check", "started"}
            << QStringList{"C0", "C2"} << 3 << 1;
        QTest::newRow("the check of a superseded attempt counts nothing")
            << QStringList{"never", "never", "live"}
            << QStringList{"advance:5000", "select:1", "advance:5000", "advance:5000", "started"}
            << QStringList{"C1"} << 2 << 1;
        QTest::newRow("a selection cancels a pending retry; the skip wraps to channel 0")
            << QStringList{"404", "live", "never"} << QStringList{"pending", "select:2", "advance:1000", "check", "retry", "started"}
            << QStringList{"C2", "C0"} << 1 << 2;
        QTest::newRow("an earlier failure's retry does not land on the chosen channel")
            << QStringList{"refused", "never", "live"} << QStringList{"pending", "select:2", "advance:1000", "started", "check"}
            << QStringList{} << 2 << 0;
    }
    void skipRule()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, toasts);
        QFETCH(int, index);
        QFETCH(int, failCount);
        useChannels(kinds);
        WindowsKanalState *state = openKanal();
        QVERIFY(state);
        QCOMPARE(state->channels().size(), kinds.size());
        QVERIFY(qobject_cast<VlcPlayer *>(state->engine()));
        QVERIFY(runSkipSteps(state, steps, [state] { return state->hasStarted(); }, WindowsKanalState::kRetryMs, WindowsKanalState::kStartCheckMs));
        QCOMPARE(m_toasts, toastsFor(toasts));
        QCOMPARE(state->currentIndex(), index);
        QCOMPARE(state->failCount(), failCount);
        m_nav->closeAll();
    }

    // A reply without a list, or a list of no records: an empty page, no engine, no toast.
    void badReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no kanal") << QByteArray(R"({"code":200,"data":[]})") << 200;
        QTest::newRow("kanal not a list") << QByteArray(R"({"code":200,"kanal":{"title":"x"}})") << 200;
        QTest::newRow("kanal of numbers") << QByteArray(R"({"code":200,"kanal":[1,2,3]})") << 200;
        QTest::newRow("not json") << QByteArray("<html>") << 200;
        QTest::newRow("server error") << QByteArray("{}") << 500;
    }
    void badReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server->script(QStringLiteral("tv/kanal"), testenv::reply(body, status));
        // Opened once the reply has been handled: what it leads to has happened.
        WindowsKanalState *state = openKanal();
        QVERIFY(state);
        QVERIFY(state->channels().isEmpty());
        QVERIFY(state->noPlayer());
        QVERIFY(!state->engine());
        QVERIFY(m_toasts.isEmpty());
        // Keys and selections on the empty page do nothing harmful.
        state->selectChannel(0);
        state->selectChannel(-1);
        QVERIFY(state->handleKey(Qt::Key_Left, false));
        state->toggleChannelOverlay();
        QVERIFY(state->noPlayer());
    }

    // The date line shows UTC+8 whatever the zone it is given in.
    void dateLine_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("line");
        const QTimeZone utc = QTimeZone::utc();
        QTest::newRow("example: Tuesday 5 March 2024 14:05 in UTC+8")
            << QDateTime(QDate(2024, 3, 5), QTime(6, 5), utc)
            << QStringLiteral("2024-يىل مارتنىڭ 5-كۈنى  سەيشەنبە  14:05");
        QTest::newRow("another zone: 09:05 in Berlin is 16:05 in UTC+8")
            << QDateTime(QDate(2024, 1, 5), QTime(9, 5), QTimeZone("Europe/Berlin"))
            << QStringLiteral("2024-يىل يانۋارنىڭ 5-كۈنى  جۈمە  16:05");
        QTest::newRow("09:05 keeps its zeros, day 5 none")
            << QDateTime(QDate(2024, 3, 5), QTime(1, 5), utc)
            << QStringLiteral("2024-يىل مارتنىڭ 5-كۈنى  سەيشەنبە  09:05");
        QTest::newRow("23:30 UTC is the next day's 07:30")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 30), utc)
            << QStringLiteral("2025-يىل يانۋارنىڭ 1-كۈنى  چارشەنبە  07:30");
        QTest::newRow("just before midnight in UTC+8")
            << QDateTime(QDate(2024, 2, 29), QTime(15, 59), utc)
            << QStringLiteral("2024-يىل فېۋرالنىڭ 29-كۈنى  پەيشەنبە  23:59");
        QTest::newRow("midnight in UTC+8: day, weekday and month change at once")
            << QDateTime(QDate(2024, 2, 29), QTime(16, 0), utc)
            << QStringLiteral("2024-يىل مارتنىڭ 1-كۈنى  جۈمە  00:00");
        QTest::newRow("New York's evening is the next morning")
            << QDateTime(QDate(2024, 7, 7), QTime(20, 0), QTimeZone("America/New_York"))
            << QStringLiteral("2024-يىل ئىيۇلنىڭ 8-كۈنى  دۈشەنبە  08:00");
    }
    void dateLine()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, line);
        QCOMPARE(live::dateLine(time), line);
    }

    void userCard_data()
    {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("idText");
        QTest::addColumn<QString>("memberLine");
        QTest::newRow("none") << QVariant() << false << QString() << QString();
        QTest::newRow("no end_time") << QVariant(QVariantMap{{"id", 1002}}) << true << "ID: 1002" << QString();
        QTest::newRow("end_time 0") << QVariant(QVariantMap{{"id", 7}, {"end_time", 0}}) << true << "ID: 7" << QString();
        QTest::newRow("12 days") << QVariant(QVariantMap{{"id", "9"}, {"end_time", "12"}}) << true << "ID: 9"
                                 << QStringLiteral(" ئالى ئەزلىقىڭىز 12 كۈن قالدى");
        QTest::newRow("no id") << QVariant(QVariantMap{{"nickName", "a"}}) << true << "ID: " << QString();
    }
    void userCard()
    {
        QFETCH(QVariant, user);
        QFETCH(bool, present);
        QFETCH(QString, idText);
        QFETCH(QString, memberLine);
        const QVariantMap card = live::userCard(user);
        QCOMPARE(card.value("present").toBool(), present);
        if (present) {
            QCOMPARE(card.value("idText").toString(), idText);
            QCOMPARE(card.value("memberLine").toString(), memberLine);
        }
    }

    // The page as a person sees it on real libVLC: the first channel plays and its row has the
    // focus; keys, clicks and Back through the windowed and full-screen layouts, as the tables
    // say; the pictures stay in <build>/e2e-kanal/.
    void screen()
    {
        m_clock.reset();
        QString shots = qEnvironmentVariable("SARVEK_KANAL_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-kanal");
        QDir().mkpath(shots);
        m_server->script(QStringLiteral("tv/kanal"), testenv::reply(apiserver::live::kanalReply(origin())));
        m_controller->assign(QStringLiteral("userInfo"), QVariantMap{{"id", 1002}, {"nickName", "Demo"}, {"end_time", 12}});
        // The application's direction in Uyghur, as the program sets it at start.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const auto direction = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        Shown shown(*this);
        QQuickWindow &window = shown.window;
        WindowsKanalState *state = shown.state;
        QVERIFY(state);
        QQuickItem *page = shown.page;
        QCOMPARE(page->objectName(), QStringLiteral("windowsKanalPage"));
        QTRY_COMPARE_WITH_TIMEOUT(state->channels().size(), 7, 5000);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow0"));
        QTRY_VERIFY_WITH_TIMEOUT(state->hasStarted(), 15000);
        QQuickItem *surface = findItem(page, QStringLiteral("videoSurface"));
        QVERIFY(surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->property("hasFrame").toBool(), 10000);
        Utils::currentTime()->setValue(QDateTime(QDate(2024, 3, 5), QTime(6, 5), QTimeZone::utc()));
        QCOMPARE(findItem(page, QStringLiteral("dateText"))->property("text").toString(),
                 QStringLiteral("2024-يىل مارتنىڭ 5-كۈنى  سەيشەنبە  14:05"));
        QCOMPARE(findItem(page, QStringLiteral("memberLine"))->property("text").toString(),
                 QStringLiteral(" ئالى ئەزلىقىڭىز 12 كۈن قالدى"));
        QTRY_VERIFY(testenv::animationsSettled(page) && picturesSettled(page));
        const QImage windowed = window.grabWindow();
        windowed.save(shots + QStringLiteral("/windowed.png"));
        // Back: its arrow points to the start of the Uyghur reading direction, to the right.
        QQuickItem *arrow = findItem(page, QStringLiteral("backArrow"));
        QVERIFY(arrow);
        QVERIFY(pointsRight(windowed, arrow));

        // Left and Right on a row go to the picture; Left there back to the current row.
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playerArea"));
        QVERIFY(state->isPlayerFocused());
        QTest::keyClick(&window, Qt::Key_Right);   // windowed: consumed, nothing
        QCOMPARE(testenv::focusedName(window), QStringLiteral("playerArea"));
        QVERIFY(!state->isFullscreen());
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow0"));
        // Down through the rows stops at the last one.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow6"));
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playerArea"));

        // OK: full screen; OK pauses and resumes; Right opens the overlay on the current row.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(state->isFullscreen());
        QCOMPARE(testenv::focusedName(window), QStringLiteral("playerArea"));
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/fullscreen.png"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(state->isPaused());
        QTRY_VERIFY(!state->isPlaying() && findItem(page, QStringLiteral("pauseOverlay"))->isVisible());
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/paused.png"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(!state->isPaused());
        QTRY_VERIFY(state->isPlaying());
        // OK twice at once, before the engine has reported the first: paused, then playing again.
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(!state->isPaused());
        QTRY_VERIFY(state->isPlaying());
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY(state->isOverlayShown());
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow0"));
        QTRY_VERIFY(testenv::animationsSettled(page));
        window.grabWindow().save(shots + QStringLiteral("/overlay.png"));
        // Selecting a row in the overlay keeps it open; Left closes it, the focus on the picture.
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("channelRow1"));
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(state->currentIndex(), 1);
        QVERIFY(state->isOverlayShown());
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_VERIFY(!state->isOverlayShown());
        QCOMPARE(testenv::focusedName(window), QStringLiteral("playerArea"));

        // Back: the overlay first, then the windowed layout, then the toast, then the page goes.
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY(state->isOverlayShown());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!state->isOverlayShown());
        QVERIFY(state->isFullscreen());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!state->isFullscreen());
        QCOMPARE(m_nav->depth(), 2);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(LoadingService::instance()->message(), live::backAgainToast());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // The windowed layout has one Back: the page's own; the top bar shows its built-in row,
    // without a Back of its own. A second back request within 4 s of the first leaves; later,
    // it asks again.
    void backTwice_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("0.5 s") << 500 << true;
        QTest::newRow("1.7 s") << 1700 << true;
        QTest::newRow("3.9 s") << 3900 << true;
        QTest::newRow("4.1 s") << 4100 << false;
    }
    void backTwice()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, leaves);
        useChannels({"live"});
        Shown shown(*this);
        QQuickWindow &window = shown.window;
        WindowsKanalState *state = shown.state;
        QVERIFY(state);
        QTRY_COMPARE_WITH_TIMEOUT(state->channels().size(), 1, 5000);
        QQuickItem *page = shown.page;
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = findItem(page, QStringLiteral("backButton"))) && back->isVisible());
        QTRY_VERIFY(findItem(page, QStringLiteral("clock")));
        QQuickItem *barBack = findItem(page, QStringLiteral("back"));
        QVERIFY2(!barBack || !barBack->isVisible(), "the top bar shows a second Back");

        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(LoadingService::instance()->message(), live::backAgainToast());
        for (int done = 0; done < gapMs; done += 100) {
            m_clock->advance(std::min(100, gapMs - done));
            QCoreApplication::processEvents();
        }
        QTest::keyClick(&window, Qt::Key_Escape);
        if (leaves) {
            QTRY_COMPARE(m_nav->depth(), 1);
        } else {
            QCOMPARE(m_nav->depth(), 2);
            QVERIFY(state->backPressedOnce());
            m_nav->closeAll();
        }
    }

    // A double click goes full screen, a single click there opens the overlay after the double
    // click interval; a single click in the windowed layout goes full screen.
    void pointer()
    {
        m_clock.reset();
        useChannels({"live", "live2"});
        Shown shown(*this, false);
        QQuickWindow &window = shown.window;
        WindowsKanalState *state = shown.state;
        QVERIFY(state);
        QTRY_COMPARE_WITH_TIMEOUT(state->channels().size(), 2, 5000);
        QQuickItem *area = findItem(shown.page, QStringLiteral("playerArea"));
        QVERIFY(area);
        // The click lands where the picture stays.
        QTRY_VERIFY(testenv::animationsSettled(shown.page));
        const QPoint centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        {
            // A single click waits out the double click interval on the page's clock, which
            // the test moves: the first click of a double click never fires on its own.
            ManualClock clock;
            QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
            QTRY_VERIFY(state->isFullscreen());
            clock.advance(interval + 500);
            QVERIFY(state->isFullscreen());
            QVERIFY(!state->isOverlayShown());
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
            clock.advance(interval);
            QTRY_VERIFY(state->isOverlayShown());
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
            clock.advance(interval);
            QTRY_VERIFY(!state->isOverlayShown());
        }
        // The full-screen Back button returns to the windowed layout.
        QQuickItem *back = findItem(m_nav->currentPage(), QStringLiteral("fullscreenBackButton"));
        QVERIFY(back);
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QTRY_VERIFY(!state->isFullscreen());

        // A channel being tried shows the spinner over the picture until it plays.
        QQuickItem *spinner = findItem(m_nav->currentPage(), QStringLiteral("channelSpinner"));
        QVERIFY(spinner);
        QTRY_VERIFY_WITH_TIMEOUT(state->hasStarted(), 60000);
        QVERIFY(!spinner->isVisible());
        state->selectChannel(1);
        QVERIFY(state->isOpening());
        QVERIFY(spinner->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(state->hasStarted(), 60000);
        QVERIFY(!spinner->isVisible());

        // A click on the pause veil only resumes: the picture's own click (full screen in the
        // windowed layout, the overlay in full screen) does not fire as well.
        for (bool full : {false, true}) {
            if (full) {
                state->toggleFullscreen();
                QTRY_VERIFY(testenv::animationsSettled(shown.page));
            }
            const QPoint middle = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
            state->togglePlayPause();
            QVERIFY(state->isPaused());
            // The engine has said so: the click's toggle resumes rather than pausing again.
            QTRY_VERIFY_WITH_TIMEOUT(!state->isPlaying(), 30000);
            QTRY_VERIFY(findItem(m_nav->currentPage(), QStringLiteral("pauseOverlay"))->isVisible());
            ManualClock clock;
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, middle);
            QTRY_VERIFY(!state->isPaused());
            clock.advance(interval + 500);
            QCOMPARE(state->isFullscreen(), full);
            QVERIFY(!state->isOverlayShown());
        }
        m_nav->closeAll();
    }
};

QTEST_MAIN(TestWindowsKanal)
#include "tst_windowskanal.moc"
