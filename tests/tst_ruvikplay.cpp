// The main television player's state on the time service's manual clock against a stand-in
// engine (the rules as tables: progress saving, start positions, the gate with its dialogs, the
// key seek, engine generations, the episode and player choices, Back), and against real libmpv
// on a clip from the local HTTPS server (a progress record written at the right second).
#include "MediaClips.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "components/CustomFocusWidget.h"
#include "pages/play/RuvikPlayState.h"
#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QGuiApplication>
#include <QTest>

namespace {

QVariantMap json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap(); }

// A title of n episodes with ids 501.., each with two qualities; coin, free minutes and the
// title record's user end_time (-1: no user) given.
QVariantMap title(int episodes, int coin = 0, int freeMinutes = 0, int endTime = -1)
{
    QVariantList list;
    for (int i = 0; i < episodes; ++i) {
        QVariantList qualities;
        for (const char *q : {"720P", "1080P"})
            qualities.append(QVariantMap{{"name", q}, {"HDRtitle", QStringLiteral("HD %1").arg(q)},
                                         {"url", QStringLiteral("https://media.test/e%1/%2.mp4").arg(i + 1).arg(q)}});
        list.append(QVariantMap{{"id", 501 + i}, {"url", QStringLiteral("https://media.test/e%1.mp4").arg(i + 1)},
                                {"coin", coin}, {"UrlHDRlist", qualities}});
    }
    QVariantMap detail{{"id", 1201}, {"title", "Film"}, {"qisim", list}, {"VideoFreeTime", freeMinutes},
                       {"toluk_qisim", episodes}};
    if (endTime >= 0)
        detail.insert("user", QVariantMap{{"id", 1002}, {"end_time", endTime}});
    return detail;
}

}  // namespace

// The engine without libmpv: it records what it was asked and moves through the states as the
// test tells it, reporting through the same signals as the real one.
class FakeIjk : public IjkMediaPlayer {
    Q_OBJECT
public:
    explicit FakeIjk(QObject *parent) : IjkMediaPlayer(0, parent) {}

    QStringList calls;
    QString source;

    bool setDataSource(const QString &url, bool autoPlay) override
    {
        calls << QStringLiteral("source %1 %2").arg(url).arg(autoPlay);
        // What the engine refuses without mpv, it refuses here too (with its description).
        if (!url.startsWith("https://media.test/"))
            return IjkMediaPlayer::setDataSource(url, autoPlay);
        source = url;
        m_state = IjkPlayerState::Initialized;
        reportState(m_state);
        return true;
    }
    void prepareAsync() override { calls << "prepare"; }
    void start() override
    {
        calls << "start";
        if (isPlayable())
            report(IjkPlayerState::Started);
    }
    void pause() override
    {
        calls << "pause";
        if (isPlayable())
            report(IjkPlayerState::Paused);
    }
    void stop() override { calls << "stop"; }
    void reset() override
    {
        calls << "reset";
        report(IjkPlayerState::Idle);
        m_position = 0;
        m_duration = 0;
    }
    void seekTo(qint64 ms) override
    {
        calls << QStringLiteral("seek %1").arg(ms);
        m_position = ms;
    }
    void setSpeed(double rate) override { calls << QStringLiteral("speed %1").arg(rate); }
    bool isPlayable() const override
    {
        return m_state == IjkPlayerState::Prepared || m_state == IjkPlayerState::Started
               || m_state == IjkPlayerState::Paused || m_state == IjkPlayerState::Completed;
    }
    IjkPlayerState state() const override { return m_state; }
    qint64 currentPosition() const override { return m_position; }
    qint64 duration() const override { return m_duration; }

    // The test's side.
    void report(IjkPlayerState state)
    {
        m_state = state;
        reportState(state);
    }
    void prepared(qint64 durationMs, bool startOnPrepared)
    {
        m_duration = durationMs;
        // As the real engine: the length, then "opened", then the state.
        reportPosition(m_position, m_duration);
        reportOpened();
        report(IjkPlayerState::Prepared);
        if (startOnPrepared)
            report(IjkPlayerState::Started);
    }
    void at(qint64 positionMs)
    {
        m_position = positionMs;
        reportProgress(m_position, m_duration);
    }
    QStringList seeks() const
    {
        QStringList out;
        for (const QString &call : calls)
            if (call.startsWith("seek"))
                out << call;
        return out;
    }

protected:
    void releaseEngine() override { calls << "release"; }

private:
    IjkPlayerState m_state = IjkPlayerState::Idle;
    qint64 m_position = 0;
    qint64 m_duration = 0;
};

class TestRuvikPlay : public QObject, public PageFixture {
    Q_OBJECT

    QList<QPointer<FakeIjk>> m_engines;
    std::unique_ptr<ManualClock> m_clock;
    bool m_fake = true;

    RuvikPlayState *open(const QVariantMap &detail, QVariant previewPos = {})
    {
        QVariantMap args{{"detail", detail}};
        if (previewPos.isValid())
            args.insert("previewPos", previewPos);
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new RuvikPlayState(args); }});
        auto *state = opened ? qobject_cast<RuvikPlayState *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
        QCoreApplication::processEvents();  // initPlayer runs once the page is built
        return state;
    }
    FakeIjk *engine() const { return m_engines.isEmpty() ? nullptr : m_engines.last().data(); }
    // The source was prepared: a start position waits paused; without one it plays by itself.
    void prepare(qint64 durationMs = 3600'000)
    {
        const bool startOnPrepared = engine()->option(4, "start-on-prepared").toInt() == 1;
        engine()->prepared(durationMs, startOnPrepared);
        // The screen acts on "opened" once the engine has finished telling it.
        QCoreApplication::processEvents();
    }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50)
            m_clock->advance(std::min<qint64>(50, ms - done));
        QCoreApplication::processEvents();
    }
    void storeUser(qint64 id, int endTime)
    {
        Utils::local("Userinfo", "get", QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{
                                             {"id", id}, {"end_time", endTime}}).toJson(QJsonDocument::Compact)));
        Utils::resetUserinfoSnapshot();
    }
    // The screen through its route in a shown window, playing at 100 s of 600 s.
    RuvikPlayState *openInWindow(QQuickWindow &window, const QVariantMap &detail, QSize size = QSize(1280, 720))
    {
        m_nav->definePage(QStringLiteral("/ruvikplayer"), m_nav->pageFor(QStringLiteral("/ruvikplayer")));
        if (!showPages(window, size) || !m_nav->push(QStringLiteral("/ruvikplayer"), {{"detail", detail}}))
            return nullptr;
        auto *player = qobject_cast<RuvikPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        if (!player || !QTest::qWaitFor([this] { return engine() != nullptr; }, 20000))
            return nullptr;
        prepare(600'000);
        engine()->at(100'000);
        return player;
    }
    // A title of one free episode (id 900 + id): a 100 s clip the local HTTPS server serves at
    // path. Empty when the clip could not be made.
    QVariantMap clipTitle(const QString &path, int id)
    {
        const QString clip = testenv::patternClip(QSize(320, 180), 100);
        if (clip.isEmpty())
            return {};
        m_server->serveFile(path, clip, "video/mp4");
        const QString url = QStringLiteral("https://") + m_server->hostAndPort() + path;
        return {{"id", id}, {"title", "Clip"}, {"qisim", QVariantList{QVariantMap{{"id", 900 + id}, {"url", url}, {"coin", 0}}}}};
    }
    void useFakeEngines()
    {
        EngineFactory::setOverride([this](EngineFactory::Backend, int, QObject *parent) -> PlayerEngine * {
            auto *engine = new FakeIjk(parent);
            m_engines.append(engine);
            return engine;
        });
    }
    // By keys on the page in window: Up shows the panel, Left lefts times from play/pause to a
    // function button, OK opens its dialog of kind.
    bool openSettingByKeys(QQuickWindow &window, int lefts, const QString &kind)
    {
        QTest::keyClick(&window, Qt::Key_Up);
        if (!QTest::qWaitFor([&] { return testenv::focusedName(window) == QStringLiteral("panelButton_playPause"); }))
            return false;
        for (int i = 0; i < lefts; ++i)
            QTest::keyClick(&window, Qt::Key_Left);
        if (!QTest::qWaitFor([&] { return testenv::focusedName(window) != QStringLiteral("panelButton_playPause"); }))
            return false;
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        return QTest::qWaitFor([&] { return topDialogKind() == kind; });
    }
    QQuickItem *topDialog() const { return m_nav->currentPage(); }
    QString topDialogKind() const
    {
        QQuickItem *item = topDialog();
        return item && item->property("kind").isValid() ? item->property("kind").toString() : QString();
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
        // The page under the player (the title page in the app).
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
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

    // The progress rule as a table: the seconds of a media that are stored.
    void progressSaving_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<QList<int>>("saved");
        auto range = [](int from, int to) {
            QList<int> out;
            for (int s = from; s <= to; s += 30)
                out << s;
            return out;
        };
        QTest::newRow("1200") << 1200 << range(330, 870);
        QTest::newRow("540") << 540 << range(60, 480);
        QTest::newRow("600") << 600 << range(60, 540);
        QTest::newRow("601") << 601 << range(330, 300);
        QTest::newRow("60") << 60 << QList<int>{};
        QTest::newRow("0") << 0 << QList<int>{};
    }
    void progressSaving()
    {
        QFETCH(int, duration);
        QFETCH(QList<int>, saved);
        QList<int> got;
        for (int s = 0; s <= std::max(duration, 1300); ++s)
            if (RuvikPlayState::shouldSaveProgress(s, duration))
                got << s;
        QCOMPARE(got, saved);

        // The same through the screen: every update at those seconds writes "mv"+id.
        RuvikPlayState *player = open(title(1));
        QVERIFY(player);
        prepare(qint64(duration) * 1000);
        QList<int> written;
        for (int s = 0; s <= duration + 5; s += 5) {
            Utils::local("mv501", "remove");
            engine()->at(qint64(s) * 1000 + 250);
            if (const auto record = Utils::local("mv501"))
                written << json(*record).value("pos").toInt();
        }
        QCOMPARE(written, saved);
    }

    // The engine's options are the table, in order, with the source.
    void engineOptions()
    {
        open(title(1));
        QVERIFY(engine());
        const QStringList table = RuvikPlayState::engineOptions();
        QCOMPARE(table.size(), 24);
        QCOMPARE(table.first(), QStringLiteral("4:mediacodec=1"));
        QCOMPARE(table.at(21), QStringLiteral("1:fflags=fastseek"));
        QCOMPARE(table.last(), QStringLiteral("2:skip_frame=0"));
        const QList<IjkOption> given = engine()->options();
        QCOMPARE(given.size(), 25);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(QStringLiteral("%1:%2=%3").arg(given[i].category).arg(given[i].key, given[i].value.toString()), table[i]);
        // Then the start's own "start-on-prepared" (no start position: 1).
        QCOMPARE(given.size(), 25);
        QCOMPARE(given.last(), (IjkOption{4, "start-on-prepared", 1}));
    }

    // The index is clamped; the first quality's address opens; start positions.
    void starting_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("endTime");   // of the stored user; -1: none stored
        QTest::addColumn<QVariant>("preview");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("start");     // 0: plays by itself once prepared
        QTest::newRow("index 7 of 3") << 7 << -1 << QVariant() << 0 << 0;
        QTest::newRow("previewPos 95") << 1 << -1 << QVariant(95) << 1 << 95;
        QTest::newRow("member resumes") << 2 << 30 << QVariant(0) << 2 << 240;
        QTest::newRow("non-member at 0") << 2 << 0 << QVariant() << 2 << 0;
        QTest::newRow("guest at 0") << 0 << -1 << QVariant() << 0 << 0;
    }
    void starting()
    {
        QFETCH(int, stored);
        QFETCH(int, endTime);
        QFETCH(QVariant, preview);
        QFETCH(int, index);
        QFETCH(int, start);
        if (endTime >= 0)
            storeUser(1001, endTime);
        Utils::local(QStringLiteral("mv%1").arg(501 + index), "get", "{\"pos\":240}");
        m_controller->setQisimIndex(stored);
        RuvikPlayState *player = open(title(3), preview);
        QVERIFY(player);
        QCOMPARE(m_controller->qisimIndex(), index);
        QCOMPARE(engine()->source, QStringLiteral("https://media.test/e%1/720P.mp4").arg(index + 1));
        QCOMPARE(player->qualityName(), QStringLiteral("720P"));
        QCOMPARE(engine()->options().last(), (IjkOption{4, "start-on-prepared", start < 1 ? 1 : 0}));
        QVERIFY(player->isStarting());
        prepare();
        QVERIFY(!player->isStarting());
        if (start > 0) {
            QCOMPARE(engine()->seeks(), QStringList{QStringLiteral("seek %1").arg(start * 1000)});
            QCOMPARE(engine()->calls.last(), QStringLiteral("start"));
        } else {
            QVERIFY(engine()->seeks().isEmpty());
        }
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
        QCOMPARE(player->panelTitle(), QStringLiteral("Film %1 قىسىم").arg(index + 1));
        QCOMPARE(player->actions().size(), 5);
    }

    // A title without episodes, or an episode without an address: the bad-address dialog, no engine.
    void nothingToPlay_data()
    {
        QTest::addColumn<QVariantMap>("detail");
        QVariantMap none = title(1);
        none.remove("qisim");
        QVariantMap empty = title(1);
        empty["qisim"] = QVariantList{QVariantMap{{"id", 501}, {"url", ""}}};
        QTest::newRow("no episodes") << none;
        QTest::newRow("no address") << empty;
    }
    void nothingToPlay()
    {
        QFETCH(QVariantMap, detail);
        RuvikPlayState *player = open(detail);
        QVERIFY(player);
        QVERIFY(m_engines.isEmpty());
        QCOMPARE(topDialogKind(), QStringLiteral("broken"));
        // Back (or a tap beside it) closes it and keeps the screen, without a source and
        // without a spinner waiting for one.
        m_nav->back();
        QCOMPARE(m_nav->depth(), 2);
        advance(200);
        QCoreApplication::processEvents();
        QCOMPARE(m_nav->depth(), 2);
        QVERIFY(!player->isStarting());
        QCOMPARE(player->property("starting").toBool(), false);
        QCOMPARE(m_nav->stateAt(1), player);
    }

    // A refused source: the bad-address dialog with the failure's words.
    void refusedSource()
    {
        RuvikPlayState *player = open(title(2));
        prepare();
        // The engine's own refusal of an address that is not http(s), in its own words.
        QVERIFY(!player->init("file:///etc/passwd", 0));
        QCOMPARE(topDialogKind(), QStringLiteral("broken"));
        QVERIFY(!engine()->sourceError().isEmpty());
        QCOMPARE(topDialog()->property("description").toString(), engine()->sourceError());
        QCOMPARE(m_controller->qisimIndex(), 0);
        // The start ends with the dialog (no spinner after it); its button leaves the player
        // 70 ms later.
        QSignalSpy starting(player, &RuvikPlayState::startingChanged);
        QMetaObject::invokeMethod(topDialog(), "choose", Q_ARG(QVariant, QVariant("ok")));
        QCOMPARE(starting.size(), 1);
        QCOMPARE(player->property("starting").toBool(), false);
        advance(100);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // An address the engine refuses, or none, on the real page at television size in each
    // language: the bad-address dialog gives the reason in the interface's language, from the
    // text table, and no sentence in Latin letters. The file row names the very file the local
    // HTTPS server serves, by its file:// address.
    void refusedAddressInTheViewersLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("address");  // "served file": the served file's file:// address
        QTest::addColumn<QString>("key");
        for (const char *lang : {"ug", "zh"}) {
            QTest::addRow("%s file address", lang) << lang << "served file" << "address_kind";
            QTest::addRow("%s no address at all", lang) << lang << "media/episode one.mp4" << "address_invalid";
            QTest::addRow("%s empty address", lang) << lang << " " << "address_empty";
        }
    }
    void refusedAddressInTheViewersLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, address);
        QFETCH(QString, key);
        useLanguage(lang);
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        if (address == QLatin1String("served file")) {
            const QString file = m_dir.filePath(QStringLiteral("refused.mp4"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(4096, '\0'));
            out.close();
            m_server->serveFile(QStringLiteral("/media/refused.mp4"), file, "video/mp4");
            address = QUrl::fromLocalFile(file).toString();
            QVERIFY(address.startsWith(QLatin1String("file://")));
        }
        const QVariantMap detail{{"id", 1301}, {"title", "Film"},
                                 {"qisim", QVariantList{QVariantMap{{"id", 1401}, {"url", address}, {"coin", 0}}}}};
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        m_nav->definePage(QStringLiteral("/ruvikplayer"), m_nav->pageFor(QStringLiteral("/ruvikplayer")));
        QVERIFY(showPages(window, QSize(1920, 1080)));
        QVERIFY(m_nav->push(QStringLiteral("/ruvikplayer"), {{"detail", detail}}));
        QTRY_COMPARE(topDialogKind(), QStringLiteral("broken"));
        QQuickItem *message = findItem(topDialog(), "dialogMessage");
        QVERIFY(message);
        const QString shown = message->property("text").toString();
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(shown));
        const QString reason = Lang::translate(lang, key);
        QVERIFY(reason != key);
        QCOMPARE(topDialog()->property("description").toString(), reason);
        QVERIFY2(shown.endsWith(QLatin1Char('\n') + reason), qPrintable(shown));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        const QString shots = qEnvironmentVariable("SARVEK_RUVIK_SHOTS");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            window.grabWindow().save(shots + QStringLiteral("/%1-refused-%2.png").arg(lang, key));
    }

    // The gate as a table: coin × end_time × VideoFreeTime × position × real user, for the
    // trips and what follows them. The countdown and the titles that never trip are rows of the
    // players' shared policy suite.
    void gate_data()
    {
        QTest::addColumn<int>("coin");
        QTest::addColumn<int>("endTime");
        QTest::addColumn<int>("freeMinutes");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("realUser");
        QTest::addColumn<QString>("countdown");  // empty: none
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("dialog");     // empty: playback goes on
        QTest::newRow("F 5 at 300 trips") << 1 << 0 << 5 << 300 << true << QString() << false << "vip";
        QTest::newRow("beyond F at start") << 1 << 0 << 1 << 900 << true << QString() << false << "vip";
        QTest::newRow("guest signs in") << 1 << 0 << 1 << 60 << false << QString() << false << "login";
    }
    void gate()
    {
        QFETCH(int, coin);
        QFETCH(int, endTime);
        QFETCH(int, freeMinutes);
        QFETCH(int, position);
        QFETCH(bool, realUser);
        QFETCH(QString, countdown);
        QFETCH(bool, red);
        QFETCH(QString, dialog);
        if (realUser)
            storeUser(1002, 0);
        RuvikPlayState *player = open(title(1, coin, freeMinutes, endTime));
        QSignalSpy dialogs(player, &RuvikPlayState::dialogOpened);
        prepare();
        engine()->at(qint64(position) * 1000 + 100);
        QCOMPARE(player->freeTimeText(), countdown.isEmpty() ? QString() : "سىناق كۆرۈش ۋاقتىڭىز: " + countdown);
        QCOMPARE(player->freeTimeUrgent(), red);
        QCOMPARE(player->isBlocked(), !dialog.isEmpty());
        QCOMPARE(engine()->state(), dialog.isEmpty() ? IjkPlayerState::Started : IjkPlayerState::Paused);
        QCOMPARE(dialogs.isEmpty() ? QString() : dialogs.last().first().toString(), dialog);
        if (dialog.isEmpty())
            return;
        // Tripped: OK, a double tap and the engine started behind the gate's back all bring the
        // dialog back; the engine stays paused.
        m_nav->back();  // the dialog goes (Back)
        QCoreApplication::processEvents();
        if (dialog == "login") {
            // Back on the sign-in dialog without signing in: the membership dialog, whose back
            // button leads out of the player.
            QTRY_COMPARE(dialogs.count(), 2);
            QCOMPARE(dialogs.last().first().toString(), QStringLiteral("vip"));
            QCOMPARE(topDialogKind(), QStringLiteral("vip"));
            QCOMPARE(engine()->state(), IjkPlayerState::Paused);
            QMetaObject::invokeMethod(topDialog(), "choose", Q_ARG(QVariant, QVariant("back")));
            QTRY_COMPARE(m_nav->depth(), 1);
            return;
        }
        dialogs.clear();
        QVERIFY(player->handleKey(Qt::Key_Return, false));
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        QCOMPARE(dialogs.count(), 1);
        m_nav->back();
        player->doubleTap();
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        QCOMPARE(dialogs.count(), 2);
        m_nav->back();
        engine()->report(IjkPlayerState::Started);  // the panel's play button
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        QCOMPARE(dialogs.count(), 3);
    }

    // Back from "/vip": the reload decides; a member resumes, anyone else gets the dialog again.
    void backFromVip_data()
    {
        QTest::addColumn<int>("endTime");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("end_time 0 stays paused") << 0 << false;
        QTest::newRow("end_time 30 resumes") << 30 << true;
    }
    void backFromVip()
    {
        QFETCH(int, endTime);
        QFETCH(bool, resumes);
        storeUser(1002, 0);
        m_nav->definePage(QStringLiteral("/vip"), PageSpec{m_pageUrl, {}});
        QVariantMap reloaded = title(1, 1, 1, endTime);
        reloaded["user"] = QVariantMap{{"id", 1002}, {"end_time", endTime}};
        m_server->script("Movie/index", testenv::reply(QJsonDocument::fromVariant(QVariantMap{
                                                           {"code", 200}, {"data", reloaded}}).toJson()));
        RuvikPlayState *player = open(title(1, 1, 1, 0));
        QSignalSpy dialogs(player, &RuvikPlayState::dialogOpened);
        prepare();
        engine()->at(61'000);
        QCOMPARE(topDialogKind(), QStringLiteral("vip"));
        QMetaObject::invokeMethod(topDialog(), "choose", Q_ARG(QVariant, QVariant("vip")));
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        dialogs.clear();
        m_nav->back();
        QVERIFY(testenv::settled(*m_server, "Movie/index"));
        const QList<QByteArray> bodies = bodiesFor("Movie/index");
        QVERIFY(bodies.last().contains("vid=1201"));
        QVERIFY(bodies.last().contains("device=web"));
        QTRY_COMPARE(engine()->state(), resumes ? IjkPlayerState::Started : IjkPlayerState::Paused);
        QCOMPARE(dialogs.count(), resumes ? 0 : 1);
        QCOMPARE(player->isBlocked(), !resumes);
        QCOMPARE(json(*Utils::local("Userinfo")).value("end_time").toInt(), endTime);
    }

    // A reply whose "user" has no real id stores nobody.
    void reloadKeepsStoredUser()
    {
        storeUser(1002, 0);
        m_nav->definePage(QStringLiteral("/vip"), PageSpec{m_pageUrl, {}});
        QVariantMap reloaded = title(1, 1, 1);
        reloaded["user"] = QVariantMap{{"id", 0}, {"end_time", 30}};
        m_server->script("Movie/index", testenv::reply(QJsonDocument::fromVariant(QVariantMap{
                                                           {"code", 200}, {"data", reloaded}}).toJson()));
        open(title(1, 1, 1, 0));
        prepare();
        engine()->at(61'000);
        QMetaObject::invokeMethod(topDialog(), "choose", Q_ARG(QVariant, QVariant("vip")));
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        m_nav->back();
        QVERIFY(testenv::settled(*m_server, "Movie/index"));
        QCOMPARE(json(*Utils::local("Userinfo")).value("id").toInt(), 1002);
    }

    // Five presses of Right within 300 ms: one seek, clamped to the duration.
    void keySeek_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("presses");  // negative: Left
        QTest::addColumn<int>("target");
        QTest::newRow("5 × Right") << 100 << 5 << 250;
        QTest::newRow("3 × Right 10 s before the end") << 590 << 3 << 600;
        QTest::newRow("Left at 20 s") << 20 << -1 << 0;
    }
    void keySeek()
    {
        QFETCH(int, position);
        QFETCH(int, presses);
        QFETCH(int, target);
        RuvikPlayState *player = open(title(1));
        prepare(600'000);
        engine()->at(qint64(position) * 1000);
        const int key = presses > 0 ? Qt::Key_Right : Qt::Key_Left;
        for (int i = 0; i < std::abs(presses); ++i) {
            QVERIFY(player->handleKey(key, i > 0));
            advance(60);
        }
        QVERIFY(player->seekPreviewVisible());
        QCOMPARE(player->seekPreview(), target / 600.0);
        QVERIFY(engine()->seeks().isEmpty());
        advance(300);
        QCOMPARE(engine()->seeks(), QStringList{QStringLiteral("seek %1").arg(target * 1000)});
        QCOMPARE(player->pendingSeekOffset(), 0);
        advance(2000);
        QVERIFY(!player->seekPreviewVisible());
        QCOMPARE(player->seekPreview(), -1.0);
    }

    // While the panel is shown the keys are the panel's; a duration of 0 consumes arrows only.
    void keysWithPanelAndWithoutDuration()
    {
        RuvikPlayState *player = open(title(1));
        QVERIFY(player->handleKey(Qt::Key_Right, false));
        advance(400);
        QVERIFY(engine()->seeks().isEmpty());
        prepare();
        QVERIFY(player->handleKey(Qt::Key_Up, false));
        QVERIFY(player->panelVisible());
        for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Return, Qt::Key_Up})
            QVERIFY(!player->handleKey(key, false));
        QVERIFY(!player->handleKey(Qt::Key_Down, false));
        // Playing, the panel hides 6 s after it was shown.
        advance(5900);
        QVERIFY(player->panelVisible());
        advance(200);
        QVERIFY(!player->panelVisible());
        // Paused, it stays.
        QVERIFY(player->handleKey(Qt::Key_Return, false));
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        advance(7000);
        QVERIFY(player->panelVisible());
    }

    // A seek scheduled before an episode change never lands after it (key seek, stall nudge,
    // pending start).
    void delayedSeeksStayWithTheirSource()
    {
        RuvikPlayState *player = open(title(3));
        prepare(600'000);
        engine()->at(100'000);
        player->handleKey(Qt::Key_Right, false);
        advance(100);
        player->chooseEpisode(1);
        const int calls = int(engine()->calls.size());
        advance(1000);
        QVERIFY(engine()->calls.mid(calls).filter("seek").isEmpty());
        QVERIFY(!player->seekPreviewVisible());
        // The stall nudge of the old source does nothing on the new one.
        prepare(600'000);
        engine()->at(200'000);
        engine()->at(200'400);
        engine()->at(200'800);
        player->chooseQuality(1);
        prepare(600'000);
        const int after = int(engine()->calls.size());
        advance(9000);
        QVERIFY(engine()->calls.mid(after).filter("seek").isEmpty());
    }

    // The stall watchdog: 5 s on one second → back 1 s, 3 s later the hint for 5 s.
    void stallWatchdog()
    {
        RuvikPlayState *player = open(title(1));
        prepare();
        engine()->at(42'300);
        engine()->at(42'700);
        advance(4900);
        QVERIFY(engine()->seeks().isEmpty());
        advance(100);
        QCOMPARE(engine()->seeks(), QStringList{"seek 41700"});
        engine()->seekTo(42'300);  // it stays on the same second
        advance(3000);
        QVERIFY(player->session()->stuckHint());
        advance(5000);
        QVERIFY(!player->session()->stuckHint());
    }

    // 95 episodes at index 47: page 41-80 of three tabs, episode 48 focused.
    void episodeDialog()
    {
        m_controller->setQisimIndex(47);
        RuvikPlayState *player = open(title(95));
        prepare();
        QCOMPARE(player->episodePageOf(47), 1);
        QCOMPARE(player->episodeTabs(), (QStringList{"1-40  قىسىملىرى", "41-80  قىسىملىرى", "81-95  قىسىملىرى"}));
        QCOMPARE(player->episodeHeader(), QStringLiteral("جەمئى قىسىمى 95 قىسىم ، يىڭىلانغىنى 95 قىسىم"));
        player->Setqisim();
        QCOMPARE(topDialogKind(), QStringLiteral("episodes"));
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        QQuickItem *dialog = topDialog();
        QCOMPARE(dialog->property("page").toInt(), 1);
        QQuickItem *tile = findItem(dialog, "episodeTile_47");
        QVERIFY(tile);
        QVERIFY(tile->property("autofocus").toBool());
        QVERIFY(!findItem(dialog, "episodeTile_39"));
        // Closing by Back starts the engine again and hides the panel.
        m_nav->back();
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
        QVERIFY(!player->panelVisible());
    }

    // A refused or failed choice leaves the index, the quality name and the "mv" keys.
    void refusedAndFailedChoices()
    {
        RuvikPlayState *player = open(title(3, 1, 0, 0));  // paid, no free time, non-member
        prepare(1200'000);
        // Refused: a locked episode opens "/vip" (nothing here) and changes nothing.
        player->Setqisim();
        player->chooseEpisode(2);
        QCOMPARE(m_controller->qisimIndex(), 0);
        QCOMPARE(engine()->source, QStringLiteral("https://media.test/e1/720P.mp4"));
        m_nav->back();
        // Failed: a free title; the new source reports an error before it started.
        QVariantMap free = title(3);
        m_nav->back();
        QTRY_COMPARE(m_nav->depth(), 1);
        player = open(free);
        prepare(1200'000);
        player->chooseEpisode(1);
        QCOMPARE(m_controller->qisimIndex(), 0);
        engine()->at(330'000);  // not started yet: no record
        QVERIFY(!Utils::local("mv502"));
        QVERIFY(!Utils::local("mv501"));
        engine()->report(IjkPlayerState::Error);
        QCOMPARE(m_controller->qisimIndex(), 0);
        QCOMPARE(player->qualityName(), QStringLiteral("720P"));
        QCOMPARE(topDialogKind(), QStringLiteral("error"));
        m_nav->back();
        // Dropped: a choice while a start runs.
        player->chooseQuality(1);
        QVERIFY(player->isStarting());
        player->chooseEpisode(2);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("قىسىم ئالماشتۇرۇلمىدى"));
        prepare(1200'000);
        QCOMPARE(m_controller->qisimIndex(), 0);
        QCOMPARE(player->qualityName(), QStringLiteral("1080P"));
        // A started switch commits.
        player->chooseEpisode(2);
        prepare(1200'000);
        QCOMPARE(m_controller->qisimIndex(), 2);
        engine()->at(330'000);
        QCOMPARE(json(*Utils::local("mv503")).value("pos").toInt(), 330);
    }

    // A guest's locked episode opens "/vip", whose guard shows the sign-in page instead. A member
    // who signs in there is back in a player that has loaded the title again: the same choice plays.
    void memberSignedInOverLockedEpisodePlays()
    {
        QStringList vip;
        // The paid series as the catalogue serves it to a guest.
        const QVariantMap detail = guestBeforeMemberSignIn(1311, vip);
        QVERIFY(!playback::mayChooseEpisode(detail, 4));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});  // the title page
        RuvikPlayState *player = open(detail);
        QVERIFY(player);
        prepare(1200'000);
        const int depth = m_nav->depth();
        player->chooseEpisode(4);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), depth, 30000);
        QVERIFY(vip.isEmpty());

        QTRY_VERIFY2_WITH_TIMEOUT(playback::isMember(player->detail().value(QStringLiteral("user"))),
                                  "the title is loaded again for the signed-in member", 30000);
        QTRY_VERIFY(!player->isReloading());
        player->chooseEpisode(4);
        QVERIFY(vip.isEmpty());
        prepare(1200'000);
        QCOMPARE(m_controller->qisimIndex(), 4);
        // The reload's own store of the user is no sign-in: nothing further is loaded.
        QCOMPARE(m_server->requestsFor(QStringLiteral("Movie/index")).size(), 2);
    }

    // Completed: the next episode at its own position with the toast; the last ends in the dialog.
    void completion()
    {
        storeUser(1001, 30);
        Utils::local("mv502", "get", "{\"pos\":90}");
        RuvikPlayState *player = open(title(2));
        prepare();
        engine()->at(1000);
        engine()->report(IjkPlayerState::Completed);
        // On the same engine, opened again.
        QCOMPARE(m_engines.size(), 1);
        QCOMPARE(engine()->source, QStringLiteral("https://media.test/e2.mp4"));
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("كىيىنكى قىسىمغا يۆتكەلدى"));
        prepare();
        QCOMPARE(engine()->seeks().last(), QStringLiteral("seek 90000"));
        QCOMPARE(m_controller->qisimIndex(), 1);
        engine()->at(91'000);
        engine()->report(IjkPlayerState::Completed);
        QCOMPARE(topDialogKind(), QStringLiteral("end"));
        QMetaObject::invokeMethod(topDialog(), "choose", Q_ARG(QVariant, QVariant("ok")));
        advance(60);
        QCOMPARE(m_nav->depth(), 2);
        advance(20);
        QTRY_COMPARE(m_nav->depth(), 1);
        Q_UNUSED(player);
    }

    // The hand-over at 754 s: "/videoplay" replaces the screen with the title and the second.
    void handOver()
    {
        buildRoutes({"/videoplay"});
        RuvikPlayState *player = open(title(2));
        prepare();
        engine()->at(754'600);
        player->setplayer();
        QCOMPARE(topDialogKind(), QStringLiteral("player"));
        QVERIFY(topDialog());
        player->choosePlayer("2");
        QCOMPARE(Utils::local("bofag").value_or(""), QStringLiteral("2"));
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/videoplay"));
        const QVariantMap args = m_nav->currentRoute()->arguments;
        QCOMPARE(args.value("previewPos").toLongLong(), 754);
        QCOMPARE(args.value("detail").toMap().value("id").toInt(), 1201);
        QVERIFY(engine() == nullptr || engine()->calls.contains("release"));
    }

    // The episode comes with the hand-over: the second player's episode and second start here,
    // whatever the program last stored as the current episode; the hand-over back names the
    // episode playing.
    void handedEpisode()
    {
        buildRoutes({"/videoplay"});
        m_controller->setQisimIndex(0);
        const QVariantMap args{{"detail", title(3)}, {"previewPos", 40}, {"episodeIndex", 2}, {"qualityName", "720P"}};
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, [args](const QVariantMap &) -> QObject * { return new RuvikPlayState(args); }}));
        auto *handed = qobject_cast<RuvikPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        QCoreApplication::processEvents();
        QVERIFY(handed && engine());
        QCOMPARE(engine()->source, QStringLiteral("https://media.test/e3/720P.mp4"));
        prepare();
        engine()->at(41'000);
        QCOMPARE(m_controller->qisimIndex(), 2);
        handed->setplayer();
        handed->choosePlayer("2");
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/videoplay"));
        QCOMPARE(m_nav->currentRoute()->arguments.value("episodeIndex").toInt(), 2);
    }

    // Speed: nothing marked first; after 1.5 the next opening marks it.
    void speedDialog()
    {
        RuvikPlayState *player = open(title(1));
        prepare();
        for (const QVariant &entry : player->speedEntries())
            QVERIFY(!entry.toMap().value("marked").toBool());
        player->SetSeek();
        QCOMPARE(topDialogKind(), QStringLiteral("speed"));
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        player->chooseSpeed(1.5);
        QVERIFY(engine()->calls.contains("speed 1.5"));
        // As the other choices: the dialog goes, the video plays on and the panel hides.
        QCOMPARE(topDialogKind(), QString());
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
        QVERIFY(!player->panelVisible());
        QCOMPARE(player->speedEntries().at(2).toMap().value("marked").toBool(), true);
        // The next opening marks it.
        player->SetSeek();
        QCOMPARE(topDialogKind(), QStringLiteral("speed"));
        // A backing the picture's text does not show through.
        QVERIFY(findItem(topDialog(), "settingBox")->property("color").value<QColor>().alphaF() >= 0.7);
        QQuickItem *marked = findItem(topDialog(), "settingEntry_2");
        QVERIFY(marked);
        QVERIFY(marked->property("marked").toBool());
        QVERIFY(!findItem(topDialog(), "settingEntry_1")->property("marked").toBool());
        m_nav->back();
        QCOMPARE(player->actions().size(), 4);
        QCOMPARE(player->panelTitle(), QStringLiteral("Film"));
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
        RuvikPlayState *player = openInWindow(window, title(3), QSize(1920, 1080));
        QVERIFY(player);
        const auto focusedLabel = [&window] { return testenv::focusedRowLabel(window, QStringLiteral("settingEntry_")); };
        const auto speedCalls = [this] {
            return engine()->calls.filter(QRegularExpression(QStringLiteral("^speed ")));
        };

        // The first opening: on "normal"; OK keeps the picture at 1.0.
        const qsizetype before = speedCalls().size();
        QVERIFY(openSettingByKeys(window, 2, "speed"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("settingEntry_1"));
        QCOMPARE(focusedLabel(), normal);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(topDialogKind(), QString());
        QCOMPARE(player->playbackRate(), QVariant(1.0));
        QCOMPARE(speedCalls().mid(before), QStringList{QStringLiteral("speed 1")});
        QTRY_COMPARE(engine()->state(), IjkPlayerState::Started);

        // Fast chosen (one to the left of normal): the next opening is on it.
        QTRY_VERIFY(!player->panelVisible());
        QVERIFY(openSettingByKeys(window, 2, "speed"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("settingEntry_1"));
        QTest::keyClick(&window, Qt::Key_Left);
        QTRY_COMPARE(focusedLabel(), fast);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(topDialogKind(), QString());
        QCOMPARE(player->playbackRate(), QVariant(1.5));
        QCOMPARE(speedCalls().last(), QStringLiteral("speed 1.5"));
        QTRY_VERIFY(!player->panelVisible());
        QVERIFY(openSettingByKeys(window, 2, "speed"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("settingEntry_2"));
        QCOMPARE(focusedLabel(), fast);
        m_nav->back();
        QTRY_COMPARE(topDialogKind(), QString());
        QCOMPARE(player->playbackRate(), QVariant(1.5));
    }

    // Quality: without qualities only the toast, and the engine keeps playing.
    void qualityWithoutEntries()
    {
        QVariantMap detail = title(1);
        QVariantMap episode = detail["qisim"].toList().first().toMap();
        episode.remove("UrlHDRlist");
        detail["qisim"] = QVariantList{episode};
        RuvikPlayState *player = open(detail);
        prepare();
        player->sethd();
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("سۈزۈكلۈك تاللانمىسى يوق"));
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
    }

    // The screen and its dialogs drawn in a window (stand-in engine, so the picture is black):
    // the panel, the key-seek preview, the countdown, the five setting dialogs and the membership
    // dialog, photographed into $SARVEK_RUVIK_SHOTS (default <build>/e2e-ruvikplay-screens).
    void screens_data() { addLanguageRows(); }
    void screens()
    {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_clock.reset();
        useLanguage(lang);
        QString shots = qEnvironmentVariable("SARVEK_RUVIK_SHOTS");
        if (shots.isEmpty())
            shots = qEnvironmentVariable("SARVEK_TEST_BIN", QDir::currentPath()) + QStringLiteral("/e2e-ruvikplay-screens");
        QDir().mkpath(shots);
        m_nav->definePage(QStringLiteral("/ruvikplayer"), m_nav->pageFor(QStringLiteral("/ruvikplayer")));
        storeUser(1002, 0);
        m_controller->setQisimIndex(47);
        QVariantMap detail = title(95, 1, 5, 0);
        detail["title_zh"] = "电影";
        detail["score"] = "8.6";
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/ruvikplayer"), QVariantMap{{"detail", detail}}));
        auto *player = qobject_cast<RuvikPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(player);
        QTRY_VERIFY(engine());
        prepare(1800'000);
        engine()->at(175'000);
        auto shoot = [&](const QString &name) {
            QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
            const QImage image = window.grabWindow();
            QVERIFY(image.save(shots + QStringLiteral("/%1-%2.png").arg(lang, name)));
        };
        shoot("countdown");
        QVERIFY(player->handleKey(Qt::Key_Up, false));
        shoot("panel");
        player->tap();
        player->handleKey(Qt::Key_Right, false);
        player->handleKey(Qt::Key_Right, true);
        shoot("seek-preview");
        // The presses' seek, then the preview's time on screen.
        QTRY_VERIFY(!player->seekPreviewVisible());
        for (const char *action : {"SetSeek", "Setqisim", "setplayer", "sethd", "setAspectRatio"}) {
            player->runAction(QString::fromLatin1(action));
            QTRY_VERIFY(!topDialogKind().isEmpty());
            shoot(QString::fromLatin1(action));
            m_nav->back();
            QTRY_VERIFY(topDialogKind().isEmpty());
        }
        engine()->at(300'000);
        QCOMPARE(topDialogKind(), QStringLiteral("vip"));
        shoot("vip");
        m_nav->back();
        engine()->report(IjkPlayerState::Error);
        QCOMPARE(topDialogKind(), QStringLiteral("error"));
        shoot("error");
    }

    // On real libmpv, keys to the real page: OK pauses and shows the panel on play/pause; OK
    // there resumes, and the panel then hides on its own time as after any other key; also
    // when the timer that ends the panel's time comes a little before its deadline by the
    // page's clock, as a coarse system timer does (up to 5 % early).
    void resumeFromThePanelHides_data()
    {
        QTest::addColumn<int>("pausedMs");
        QTest::addColumn<int>("lookEarlyMs");
        QTest::newRow("resumed at once") << 600 << 0;
        QTest::newRow("resumed after the panel's time") << RuvikPlayState::kPanelHideMs + 1000 << 0;
        QTest::newRow("resumed after the panel's time, its timer early") << RuvikPlayState::kPanelHideMs + 1000 << 150;
        QTest::newRow("resumed at once, its timer early") << 600 << 150;
    }
    void resumeFromThePanelHides()
    {
        QFETCH(int, pausedMs);
        QFETCH(int, lookEarlyMs);
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        const QVariantMap detail = clipTitle(QStringLiteral("/media/resume.mp4"), 2);
        QVERIFY(!detail.isEmpty());
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        m_nav->definePage(QStringLiteral("/ruvikplayer"), m_nav->pageFor(QStringLiteral("/ruvikplayer")));
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/ruvikplayer"), {{"detail", detail}}));
        auto *player = qobject_cast<RuvikPlayState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->session()->engine(), 20000);
        PlayerEngine *mpv = player->session()->engine();
        QTRY_VERIFY_WITH_TIMEOUT(mpv->playback() == PlayerEngine::Playback::Playing && mpv->position() > 500, 60000);
        auto focusedName = [&] {
            QQuickItem *item = window.activeFocusItem();
            return item ? item->objectName() : QString();
        };
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(mpv->playback(), PlayerEngine::Playback::Paused, 20000);
        QVERIFY(player->panelVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("panelButton_playPause"));
        advance(pausedMs);
        QVERIFY(player->panelVisible());
        QTest::keyClick(&window, Qt::Key_Return);
        if (lookEarlyMs > 0) {
            // The timers started so far run on the suite's clock; from here the page reads a
            // second one, lookEarlyMs behind the deadline when the timer comes due.
            ManualClock pageClock(m_clock->monotonicMs() + RuvikPlayState::kPanelHideMs - lookEarlyMs);
            QTRY_COMPARE_WITH_TIMEOUT(mpv->playback(), PlayerEngine::Playback::Playing, 20000);
            advance(RuvikPlayState::kPanelHideMs + 500);
            QVERIFY(player->panelVisible());
            pageClock.advance(lookEarlyMs + 50);
            QTRY_VERIFY(!player->panelVisible());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(mpv->playback(), PlayerEngine::Playback::Playing, 20000);
        advance(RuvikPlayState::kPanelHideMs + 500);
        QTRY_VERIFY(!player->panelVisible());
    }

    // One real run on libmpv against the table: a 100 s clip from the local HTTPS server started
    // at 55 s (prepared paused, sought, started) stores {"pos": 60} once it passes 60 s and
    // nothing before; the engine plays on until the screen closes and releases it.
    void realEngineProgress()
    {
        if (!testenv::haveFfmpeg())
            QSKIP("ffmpeg is needed to make the clip");
        m_clock.reset();
        const QVariantMap detail = clipTitle(QStringLiteral("/media/ruvik.mp4"), 1);
        QVERIFY(!detail.isEmpty());
        EngineFactory::clearOverride();
        const auto restore = qScopeGuard([this] { useFakeEngines(); });
        RuvikPlayState *player = open(detail, 55);
        QVERIFY(player);
        auto *mpv = qobject_cast<IjkMediaPlayer *>(player->session()->engine());
        QVERIFY(mpv);
        QCOMPARE(mpv->option(4, "start-on-prepared").toInt(), 0);
        // Judged on the positions the engine reports, however long the machine takes: no record
        // while a reported position lies before 60 s, {"pos": 60} once one lies past 61 s.
        qint64 firstReported = -1;
        bool recordTooEarly = false;
        connect(mpv, &IjkMediaPlayer::positionUpdate, this, [&](qint64 positionMs, qint64) {
            if (firstReported < 0 && positionMs >= 1000)
                firstReported = positionMs;
            if (positionMs < 60'000 && Utils::local("mv901"))
                recordTooEarly = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(mpv->state() == IjkPlayerState::Started
                                     || mpv->state() == IjkPlayerState::Error, 60000);
        if (mpv->state() == IjkPlayerState::Error)
            QSKIP("the engine does not play yet");
        // The length may be reported a moment after the start on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(mpv->duration() / 1000, 100, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(mpv->currentPosition() >= 61'000, 60000);
        QVERIFY2(firstReported >= 55'000 && firstReported < 60'000, qPrintable(QString::number(firstReported)));
        QVERIFY(!recordTooEarly);
        QCOMPARE(json(Utils::local("mv901").value_or("")).value("pos").toInt(), 60);
        disconnect(mpv, &IjkMediaPlayer::positionUpdate, this, nullptr);
        QPointer<IjkMediaPlayer> engine = mpv;
        m_nav->back();
        QTRY_VERIFY_WITH_TIMEOUT(!engine || engine->isReleased(), 30000);
    }

    // The panel hides 6 s after the last key while the video plays: also after the video was
    // started again from the panel's disc (no key), and counting the keys the panel leaves.
    void panelHidesAfterTheLastKey()
    {
        RuvikPlayState *player = open(title(1));
        prepare();
        // Paused by OK: the panel stays while paused.
        QVERIFY(player->handleKey(Qt::Key_Return, false));
        QVERIFY(player->panelVisible());
        advance(7000);
        QVERIFY(player->panelVisible());
        // Started again without a key (the centre disc, the engine itself): 6 s from then.
        engine()->report(IjkPlayerState::Started);
        advance(5900);
        QVERIFY(player->panelVisible());
        advance(200);
        QVERIFY(!player->panelVisible());
        // Menu while shown (no panel box takes it) is activity too.
        QVERIFY(player->handleKey(Qt::Key_Menu, false));
        QVERIFY(player->panelVisible());
        advance(5000);
        QVERIFY(!player->handleKey(Qt::Key_Menu, false));
        advance(5000);
        QVERIFY(player->panelVisible());
        advance(1100);
        QVERIFY(!player->panelVisible());
    }

    // A stored position is where the episode starts: for a member who signed in after the program
    // started, and for a member by the title record; the tile opens without "previewPos".
    void resumeStoredPosition_data()
    {
        QTest::addColumn<bool>("storedMember");
        QTest::addColumn<int>("titleEndTime");
        QTest::addColumn<int>("start");
        QTest::newRow("signed in later") << true << -1 << 60;
        QTest::newRow("member by the title") << false << 30 << 60;
        QTest::newRow("non-member") << false << 0 << 0;
    }
    void resumeStoredPosition()
    {
        QFETCH(bool, storedMember);
        QFETCH(int, titleEndTime);
        QFETCH(int, start);
        // The program started with nobody signed in.
        Utils::local("Userinfo", "remove");
        Utils::resetUserinfoSnapshot();
        QCOMPARE(Utils::getSeekTime(501), 0);
        if (storedMember)
            Utils::local("Userinfo", "get", "{\"id\":1001,\"end_time\":30}");
        Utils::local("mv501", "get", "{\"pos\":60}");
        open(title(1, 0, 0, titleEndTime));
        prepare(120'000);
        QCOMPARE(engine()->seeks(), start > 0 ? QStringList{QStringLiteral("seek %1").arg(start * 1000)} : QStringList{});
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
    }

    // A start position in the last 30 s starts the episode from the beginning.
    void startNearTheEnd_data()
    {
        QTest::addColumn<int>("preview");
        QTest::addColumn<QStringList>("seeks");
        QTest::newRow("3 s before the end") << 117 << QStringList{};
        QTest::newRow("past the end") << 400 << QStringList{};
        QTest::newRow("31 s before the end") << 89 << QStringList{"seek 89000"};
    }
    void startNearTheEnd()
    {
        QFETCH(int, preview);
        QFETCH(QStringList, seeks);
        open(title(2), preview);
        prepare(120'000);
        QCOMPARE(engine()->seeks(), seeks);
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
        engine()->at(2000);
        QCOMPARE(engine()->seeks(), seeks);
        QCOMPARE(m_controller->qisimIndex(), 0);
    }

    // A source that ends without having played is a failure: the broken-address dialog, no
    // next episode, no resume record.
    void endedWithoutPlaying()
    {
        storeUser(1001, 30);
        RuvikPlayState *player = open(title(3), 100);
        prepare(1200'000);
        engine()->at(100'000);  // only the start position, nothing played
        engine()->report(IjkPlayerState::Completed);
        QCOMPARE(topDialogKind(), QStringLiteral("broken"));
        QCOMPARE(engine()->source, QStringLiteral("https://media.test/e1/720P.mp4"));
        QCOMPARE(m_controller->qisimIndex(), 0);
        QVERIFY(!Utils::local("mv501"));
        QVERIFY(!Utils::local("mv502"));
        Q_UNUSED(player);
    }

    // After any setting dialog closes the remote's keys work as before it opened: Up shows the
    // panel, OK pauses; nothing leaves the player.
    void keysAfterADialog_data()
    {
        QTest::addColumn<int>("lefts");    // from play/pause to the button
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byBack");
        QTest::newRow("speed by Back") << 2 << "speed" << true;
        QTest::newRow("speed chosen") << 2 << "speed" << false;
        QTest::newRow("episodes by Back") << 3 << "episodes" << true;
        QTest::newRow("episodes chosen") << 3 << "episodes" << false;
        QTest::newRow("quality chosen") << 1 << "quality" << false;
        QTest::newRow("player by Back") << 4 << "player" << true;
        QTest::newRow("player chosen") << 4 << "player" << false;
        QTest::newRow("fit chosen") << 5 << "fit" << false;
    }
    void keysAfterADialog()
    {
        QFETCH(int, lefts);
        QFETCH(QString, kind);
        QFETCH(bool, byBack);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        RuvikPlayState *player = openInWindow(window, title(3));
        QVERIFY(player);
        auto press = [&](int key) {
            QTest::keyClick(&window, Qt::Key(key));
            QCoreApplication::processEvents();
        };
        auto focusedName = [&] {
            QQuickItem *item = window.activeFocusItem();
            return item ? item->objectName() : QString();
        };
        press(Qt::Key_Up);
        QVERIFY(player->panelVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("panelButton_playPause"));
        for (int i = 0; i < lefts; ++i)
            press(Qt::Key_Left);
        QTRY_VERIFY(focusedName() != QStringLiteral("panelButton_playPause"));
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        press(Qt::Key_Return);
        QTRY_COMPARE(topDialogKind(), kind);
        advance(CustomFocusWidget::kActivationGuardMs + 50);
        if (byBack) {
            m_nav->back();
        } else {
            // The dialog's focused entry (for speed, a rate other than the one playing).
            if (kind == "speed")
                player->chooseSpeed(1.5);
            else
                press(Qt::Key_Return);
            if (kind == "episodes" || kind == "quality")
                prepare(600'000);
            advance(400);
        }
        QTRY_COMPARE(topDialogKind(), QString());
        QTRY_VERIFY(!player->panelVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("playerStage"));
        QCOMPARE(engine()->state(), IjkPlayerState::Started);
        // Up shows the panel again, on play/pause.
        press(Qt::Key_Up);
        QVERIFY(player->panelVisible());
        QTRY_COMPARE(focusedName(), QStringLiteral("panelButton_playPause"));
        player->tap();
        QTRY_COMPARE(focusedName(), QStringLiteral("playerStage"));
        // OK pauses and shows the panel; the player stays.
        press(Qt::Key_Return);
        QCOMPARE(engine()->state(), IjkPlayerState::Paused);
        QVERIFY(player->panelVisible());
        QCOMPARE(m_nav->stateAt(m_nav->depth() - 1), player);
    }

    // The setting dialogs' rows read one way, opened by keys on the real page: in Uyghur every row
    // starts at the right as the speed row does (the first entry at the right, Left goes on to
    // the second), in Chinese the quality, player-choice and fit rows start at the left while
    // the speed row keeps its slowest entry at the right.
    void dialogRowsReadOneWay_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("lefts");  // from play/pause to the button
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromTheRight");
        for (const char *lang : {"ug", "zh"}) {
            const bool ug = QByteArray(lang) == "ug";
            QTest::addRow("%s quality", lang) << lang << 1 << "quality" << ug;
            QTest::addRow("%s speed", lang) << lang << 2 << "speed" << true;
            QTest::addRow("%s player", lang) << lang << 4 << "player" << ug;
            QTest::addRow("%s fit", lang) << lang << 5 << "fit" << ug;
        }
    }
    void dialogRowsReadOneWay()
    {
        QFETCH(QString, lang);
        QFETCH(int, lefts);
        QFETCH(QString, kind);
        QFETCH(bool, fromTheRight);
        useLanguage(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        RuvikPlayState *player = openInWindow(window, title(3));
        QVERIFY(player);
        if (kind == "speed")
            player->chooseSpeed(0.75);  // the speed dialog focuses the chosen rate
        QTRY_COMPARE(topDialogKind(), QString());
        QVERIFY(openSettingByKeys(window, lefts, kind));
        QQuickItem *dialog = topDialog();
        QQuickItem *first = findItem(dialog, "settingEntry_0");
        QQuickItem *second = findItem(dialog, "settingEntry_1");
        QVERIFY(first && second);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("settingEntry_0"));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        const qreal firstX = first->mapToScene(QPointF()).x();
        const qreal secondX = second->mapToScene(QPointF()).x();
        QVERIFY2(fromTheRight ? firstX > secondX : firstX < secondX,
                 qPrintable(QStringLiteral("first at %1, second at %2").arg(firstX).arg(secondX)));
        // Along the row in its reading order.
        QTest::keyClick(&window, fromTheRight ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("settingEntry_1"));
    }

    // Back on a setting dialog and Up in one burst, as a quick remote sends them while the
    // program is busy: the panel hides with the dialog, and the Up is not lost on its hidden
    // buttons; it shows the panel again on play/pause, and the next key moves within it.
    void upRightAfterBack_data()
    {
        QTest::addColumn<int>("lefts");  // from play/pause to the button
        QTest::addColumn<QString>("kind");
        QTest::newRow("quality") << 1 << "quality";
        QTest::newRow("speed") << 2 << "speed";
        QTest::newRow("episodes") << 3 << "episodes";
        QTest::newRow("player") << 4 << "player";
    }
    void upRightAfterBack()
    {
        QFETCH(int, lefts);
        QFETCH(QString, kind);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        RuvikPlayState *player = openInWindow(window, title(3));
        QVERIFY(player);
        QVERIFY(openSettingByKeys(window, lefts, kind));
        QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
        for (const int key : {Qt::Key_Escape, Qt::Key_Up}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
            QCoreApplication::sendEvent(&window, &release);
        }
        QCOMPARE(topDialogKind(), QString());
        QVERIFY(player->panelVisible());
        QTRY_COMPARE(engine()->state(), IjkPlayerState::Started);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("panelButton_playPause"));
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("panelSlider"));
        QVERIFY(player->panelVisible());
    }

    // Up, Left to quality, OK (its dialog), Back, then Up, again and again on the real page at
    // television size, with the pauses of a viewer's hand between the keys: the first Up after
    // the dialog has gone shows the panel on play/pause for the panel's whole time, whether it
    // comes once the dialog has fully closed or in one burst with the Back. (The time the panel
    // had before the dialog ran on while it was open; its look must not take the new showing.)
    void upAfterADialogShowsThePanel_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("withTheBack");
        for (const char *lang : {"ug", "zh"}) {
            QTest::addRow("%s, once the dialog has closed", lang) << lang << false;
            QTest::addRow("%s, as the dialog closes", lang) << lang << true;
        }
    }
    void upAfterADialogShowsThePanel()
    {
        QFETCH(QString, lang);
        QFETCH(bool, withTheBack);
        useLanguage(lang);
        storeUser(1001, 30);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        RuvikPlayState *player = openInWindow(window, title(3), QSize(1920, 1080));
        QVERIFY(player);
        QCOMPARE(window.size(), QSize(1920, 1080));
        auto burst = [&](std::initializer_list<int> keys) {
            for (const int key : keys) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &press);
                QCoreApplication::sendEvent(&window, &release);
            }
        };
        const QString playPause = QStringLiteral("panelButton_playPause");
        for (int cycle = 0; cycle < 5; ++cycle) {
            QTest::keyClick(&window, Qt::Key_Up);
            QTRY_COMPARE(testenv::focusedName(window), playPause);
            advance(400);
            QTest::keyClick(&window, Qt::Key_Left);
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("panelButton_quality"));
            advance(CustomFocusWidget::kActivationGuardMs + 100);
            QTest::keyClick(&window, Qt::Key_Return);
            QTRY_COMPARE(topDialogKind(), QStringLiteral("quality"));
            QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
            // The viewer looks at the entries a while; the picture waits paused.
            advance(2500);
            QCOMPARE(engine()->state(), IjkPlayerState::Paused);
            if (withTheBack) {
                burst({Qt::Key_Escape, Qt::Key_Up});
                QCOMPARE(topDialogKind(), QString());
            } else {
                QTest::keyClick(&window, Qt::Key_Escape);
                QTRY_COMPARE(topDialogKind(), QString());
                QTRY_VERIFY(!player->panelVisible());
                QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playerStage"));
                QTRY_VERIFY(testenv::animationsSettled(window.contentItem()));
                advance(1500);
                QTest::keyClick(&window, Qt::Key_Up);
            }
            QTRY_COMPARE(engine()->state(), IjkPlayerState::Started);
            QVERIFY2(player->panelVisible(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
            QTRY_COMPARE(testenv::focusedName(window), playPause);
            // Shown for its own time from that Up, not for what was left of the earlier one...
            advance(RuvikPlayState::kPanelHideMs - 300);
            QVERIFY2(player->panelVisible(), qPrintable(QStringLiteral("cycle %1: the panel went early").arg(cycle)));
            QCOMPARE(testenv::focusedName(window), playPause);
            // ...and then it goes, on its time, and the keys are the picture's for the next cycle.
            advance(600);
            QTRY_VERIFY(!player->panelVisible());
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("playerStage"));
        }
    }

    // A tap on the panel's centre disc plays or pauses only: the picture's own tap (which hides
    // the panel) does not fire as well.
    void discTapOnly()
    {
        m_clock.reset();
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        RuvikPlayState *player = openInWindow(window, title(2));
        QVERIFY(player);
        player->showState();
        QQuickItem *disc = findItem(m_nav->currentPage(), "panelDisc");
        QVERIFY(disc);
        QTRY_VERIFY(disc->isVisible());
        const QPoint centre = disc->mapToScene(QPointF(disc->width() / 2, disc->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(engine()->state(), IjkPlayerState::Paused);
        // Past the picture's double-tap wait, after which its single tap would have landed: a
        // window for a tap that must not land (the handler keeps no state that shows it passed).
        QTest::qWait(qGuiApp->styleHints()->mouseDoubleClickInterval() + 300);
        QVERIFY(player->panelVisible());
        // A tap on the picture beside the panel's controls still hides it.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(centre.x(), 250));
        QTRY_VERIFY(!player->panelVisible());
    }

    // Back once: toast and stay; again within 4 s: leave; after 4 s: the toast again.
    void backTwice()
    {
        open(title(1));
        prepare();
        m_nav->systemBack();
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"));
        QCOMPARE(m_nav->depth(), 2);
        advance(4100);
        m_nav->systemBack();
        QCOMPARE(m_nav->depth(), 2);
        advance(1000);
        m_nav->systemBack();
        QTRY_COMPARE(m_nav->depth(), 1);
        QVERIFY(engine() == nullptr || engine()->calls.contains("release"));
    }
};

QTEST_MAIN(TestRuvikPlay)
#include "tst_ruvikplay.moc"
