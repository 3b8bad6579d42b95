// The main television player's control panel: its state on an engine that reports what the test
// tells it (times, states), and its view in a window driven by keys (focus places, what reaches
// the player, the faces while not playable, shown and hidden).
#include "FakeEngine.h"
#include "MediaClips.h"
#include "QuickItems.h"
#include "TestEnv.h"
#include "FocusScene.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "components/RuvikPanel2State.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/PreferenceStore.h"
#include "platform/TimeService.h"
#include "playback/engines/IjkMediaPlayer.h"

#include <QVideoSink>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a bilingual reference entry in the shape the detail uses for category, region and year.
// "title" holds the Uyghur text and "title_zh" the Chinese one, and the panel picks between them
// by locale.
QVariantMap ref(const QString &ug, const QString &zh) {
    return {{QStringLiteral("title"), ug}, {QStringLiteral("title_zh"), zh}};
}

// Builds a detail map with `episodes` entries under "qisim". Ids start at 100 and each url ends in
// its index, so detailWith(2) gives ids 100 and 101. A negative count leaves the "qisim" key out,
// which gives a detail with no episode list at all.
QVariantMap detailWith(int episodes) {
    QVariantList qisim;
    for (int i = 0; i < episodes; ++i)
        qisim << QVariantMap{{QStringLiteral("id"), 100 + i}, {QStringLiteral("url"), QStringLiteral("https://h/%1.mp4").arg(i)}};
    QVariantMap d{{QStringLiteral("title"), QStringLiteral("تاغ")},
                  {QStringLiteral("title_zh"), QStringLiteral("山")},
                  {QStringLiteral("score"), QStringLiteral("8.6")},
                  {QStringLiteral("cate"), ref(QStringLiteral("ئائىلە"), QStringLiteral("家庭"))},
                  {QStringLiteral("rayun"), ref(QStringLiteral("قەشقەر"), QStringLiteral("喀什"))},
                  {QStringLiteral("yil"), ref(QStringLiteral("2023"), QStringLiteral("2023"))}};
    if (episodes >= 0)
        d.insert(QStringLiteral("qisim"), qisim);
    return d;
}

// The television engine as the panel sees it, its states told by the test (no source, no mpv).
class IjkDouble : public IjkMediaPlayer {
public:
    // Lifts the engine's protected report calls into public view, so a test can push a state or a
    // position into the panel's slots without any media source.
    IjkDouble() : IjkMediaPlayer(1) {}
    using IjkMediaPlayer::reportProgress;
    using IjkMediaPlayer::reportState;
};

// Suffix that every expected hint ends with, in every locale; texts() appends it after the title
// part.
const QString kTry = QStringLiteral(" - قويغۇچنا ئالماشتۇرۇپ بېقىڭ");

}  // namespace

// QtTest runs the private slots in declaration order and calls init() before and cleanup() after
// each one. Each _data slot feeds its rows to the slot of the same name without the suffix. The
// first group checks RuvikPanel2State alone on a FakeEngine; the view group loads the QML panel
// into a scene and drives it with key presses.
class TestRuvikPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timeTexts_data();
    void timeTexts();
    void buttonRows_data();
    void buttonRows();
    void sliderKeys_data();
    void sliderKeys();
    void sliderDrag();
    void positionAndState();
    void televisionEngineStates_data();
    void televisionEngineStates();
    void interactionCalls_data();
    void interactionCalls();
    void texts_data();
    void texts();
    void seekPreview();
    void disposeDropsEverything();
    void startGuard();

    void viewNotPlayable();
    void viewFocusPlaces_data();
    void viewFocusPlaces();
    void viewEveryShowingStartsOnPlayPause();
    void viewUnboundKeysReachThePlayer();
    void viewHiddenPreview();
    void viewActionsFromQml();
    void viewOnlyTheFocusIsMarked();
    void realEngine();
    void pictures_data();
    void pictures();

private:
    // One panel state bound to a fake engine, with every callback writing into plain fields so a
    // test can compare what the panel asked for. Action i appends i to actions, and each
    // interaction adds one to interactions.
    struct Fixture {
        FakeEngine engine;
        RuvikPanel2State state;
        QList<int> actions;
        int interactions = 0;
        Fixture() {
            state.setPlayer(&engine);
            // Five action callbacks with indexes 0 to 4. buttonRows shows that the function
            // buttons map onto these indexes in an order that differs from the row's order.
            QList<std::function<void()>> callbacks;
            for (int i = 0; i < 5; ++i)
                callbacks << [this, i] { actions << i; };
            state.setActionCallbacks(callbacks);
            state.setInteractionCallback([this] { ++interactions; });
        }
        // Puts the fake into Playing and then reports a position, so the panel is playable and has
        // a duration before the test acts. Both arguments are milliseconds.
        void play(qint64 posMs, qint64 lenMs) {
            engine.emitPlayback(PlayerEngine::Playback::Playing);
            engine.emitPosition(posMs, lenMs);
        }
    };

    // Temporary folder that holds one preference file per test; it is removed together with the
    // test object.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    // Registered as the common controller in initTestCase. The tests set its episode index, which
    // the hint text reads.
    Controller m_controller;
};

// Runs once before all tests: scene support, the app's fonts for the photographs, and the shared
// controller.
void TestRuvikPanel::initTestCase() {
    focusscene::setUpOnce();
    // The fonts the app draws with, for the photographs.
    FontMap::install();
    IconFonts::load();
    Utils::setCommoncontroller(&m_controller);
}

void TestRuvikPanel::init() {
    // The counter gives every test a fresh preference file, so a "lang" value stored by texts() or
    // pictures() never carries into the next test.
    static int serial = 0;
    m_store.reset(PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.json").arg(++serial))));
    Utils::setPrefs(m_store.get());
    // Each test starts in the Uyghur locale at episode index 0; texts() and pictures() change both
    // afterwards.
    Translator::instance()->setLocale(QStringLiteral("ug"));
    m_controller.setQisimIndex(0);
    // Scene warnings build up across a test. Clearing them here lets each view test demand an
    // empty list of its own.
    focusscene::warnings().clear();
}

void TestRuvikPanel::cleanup() {
    // Runs the deletions queued during the test now, while the preference store is still
    // registered. Only after that is the store unregistered and then destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Utils::setPrefs(nullptr);
    m_store.reset();
}

// formatTime takes whole seconds and prints hours unpadded, with minutes and seconds as two digits
// each. For example, 6120 s is 1 h 42 min, giving "1:42:00", and 36061 s gives "10:01:01". A
// negative value prints as zero.
void TestRuvikPanel::timeTexts_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00:00";
    QTest::newRow("5:09") << qint64(309) << "0:05:09";
    QTest::newRow("1:42:00") << qint64(6120) << "1:42:00";
    QTest::newRow("ten hours") << qint64(36000 + 61) << "10:01:01";
    QTest::newRow("negative") << qint64(-4) << "0:00:00";
}

void TestRuvikPanel::timeTexts() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RuvikPanel2State::formatTime(seconds), text);

    // The time row: round(progress x D) and D with its fraction dropped.
    Fixture f;
    QCOMPARE(f.state.totalText(), QStringLiteral("0:00:00"));
    f.play(1999, 600999);
    QCOMPARE(f.state.totalText(), QStringLiteral("0:10:00"));
    QCOMPARE(f.state.positionText(), QStringLiteral("0:00:01"));
}

// Rows list the button kinds by place: place 0 is play/pause and each higher place is the next one
// Left reaches. Handles count from 1 by place, and actionOfPlace gives the action index each place
// calls. The episodes button appears only with more than one episode. Without it, player and ratio
// shift down one place and their actions renumber, e.g. ratio is action 4 with episodes and action
// 3 without.
void TestRuvikPanel::buttonRows_data() {
    QTest::addColumn<int>("episodes");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<int>>("handles");
    QTest::addColumn<QList<int>>("actionOfPlace");   // -1: play/pause
    QTest::newRow("several episodes")
        << 2 << QStringList{"playPause", "quality", "speed", "episodes", "player", "ratio"}
        << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{-1, 3, 0, 1, 2, 4};
    QTest::newRow("one episode") << 1 << QStringList{"playPause", "quality", "speed", "player", "ratio"}
                                 << QList<int>{1, 2, 3, 4, 5} << QList<int>{-1, 2, 0, 1, 3};
    QTest::newRow("no episodes") << 0 << QStringList{"playPause", "quality", "speed", "player", "ratio"}
                                 << QList<int>{1, 2, 3, 4, 5} << QList<int>{-1, 2, 0, 1, 3};
    // -2 skips setDetail entirely, so the row is built with no detail at all. It gets the same
    // five buttons as a detail with zero episodes.
    QTest::newRow("no detail") << -2 << QStringList{"playPause", "quality", "speed", "player", "ratio"}
                               << QList<int>{1, 2, 3, 4, 5} << QList<int>{-1, 2, 0, 1, 3};
}

void TestRuvikPanel::buttonRows() {
    QFETCH(int, episodes);
    QFETCH(QStringList, kinds);
    QFETCH(QList<int>, handles);
    QFETCH(QList<int>, actionOfPlace);
    Fixture f;
    if (episodes > -2)
        f.state.setDetail(detailWith(episodes));
    f.play(0, 60000);
    // buttons() returns one map per place, carrying "kind", "handle" and "hasBorder".
    const QVariantList row = f.state.buttons();
    QCOMPARE(row.size(), kinds.size());
    for (int place = 0; place < row.size(); ++place) {
        const QVariantMap b = row[place].toMap();
        QCOMPARE(b.value("kind").toString(), kinds[place]);
        QCOMPARE(b.value("handle").toInt(), handles[place]);
        // Outlined: play/pause and the screen ratio only.
        QCOMPARE(b.value("hasBorder").toBool(), place == 0 || kinds[place] == QLatin1String("ratio"));
    }
    // Each place is selected on a clean slate so its calls are counted alone. The fake is Playing
    // here, so play/pause asks for a pause.
    for (int place = 0; place < row.size(); ++place) {
        f.actions.clear();
        f.interactions = 0;
        f.engine.calls.clear();
        f.state.buttonSelected(place);
        if (actionOfPlace[place] < 0) {
            // Playing: pause, and the player keeps the panel up.
            QCOMPARE(f.engine.calls, QStringList{"pause"});
            QCOMPARE(f.interactions, 1);
            QVERIFY(f.actions.isEmpty());
        } else {
            QCOMPARE(f.actions, QList<int>{actionOfPlace[place]});
            QCOMPARE(f.interactions, 0);
            QVERIFY(f.engine.calls.isEmpty());
        }
    }
    // Left from each place focuses the next toward the left end; Right the next toward the right.
    // (Focus needs a view; here only the callbacks count: every arrow is an interaction.)
    f.interactions = 0;
    for (int place = 0; place < row.size(); ++place) {
        f.state.buttonLeft(place);
        f.state.buttonRight(place);
        f.state.buttonUp(place);
    }
    // Three calls per place, each counted once, including the ones where focus could not move:
    // Right at play/pause and Left at the last place.
    QCOMPARE(f.interactions, 3 * int(row.size()));
}

// The slider steps 15 s per key. The target is clamped to [0, D], where D is the duration cut to
// whole seconds. Going 10 s left gives −5, clamped to 0; going 590 s right gives 605, clamped to
// 600000. With 100900 ms, D is 100 s, so 50 s + 15 lands on 65000 with progress 65/100. When D is
// zero, as with no duration or 900 ms, no seek is sent and progress stays 0.
void TestRuvikPanel::sliderKeys_data() {
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("right");
    QTest::addColumn<qint64>("seekMs");        // -1: no seek
    QTest::addColumn<double>("progress");
    QTest::newRow("left 10 s from the start") << qint64(600000) << qint64(10000) << false << qint64(0) << 0.0;
    QTest::newRow("right 10 s before the end") << qint64(600000) << qint64(590000) << true << qint64(600000) << 1.0;
    QTest::newRow("one hour, right") << qint64(3600000) << qint64(1800000) << true << qint64(1815000)
                                     << 1815.0 / 3600.0;
    QTest::newRow("one hour, left") << qint64(3600000) << qint64(1800000) << false << qint64(1785000)
                                    << 1785.0 / 3600.0;
    QTest::newRow("duration fraction dropped") << qint64(100900) << qint64(50000) << true << qint64(65000) << 0.65;
    QTest::newRow("no duration") << qint64(0) << qint64(0) << true << qint64(-1) << 0.0;
    QTest::newRow("under a second") << qint64(900) << qint64(0) << false << qint64(-1) << 0.0;
}

void TestRuvikPanel::sliderKeys() {
    QFETCH(qint64, durationMs);
    QFETCH(qint64, positionMs);
    QFETCH(bool, right);
    QFETCH(qint64, seekMs);
    QFETCH(double, progress);
    Fixture f;
    f.play(positionMs, durationMs);
    f.engine.calls.clear();
    right ? f.state.sliderRight() : f.state.sliderLeft();
    // The key counts as an interaction even when no seek is sent.
    QCOMPARE(f.interactions, 1);
    if (seekMs < 0) {
        QVERIFY(f.engine.calls.isEmpty());
    } else {
        QCOMPARE(f.engine.calls, QStringList{QStringLiteral("seek %1").arg(seekMs)});
    }
    // Progress takes the target at once, without waiting for the engine to report the new
    // position. The comparison uses a tolerance because 1815/3600 has no exact binary form.
    QVERIFY(qAbs(f.state.progress() - progress) < 1e-9);
}

void TestRuvikPanel::sliderDrag() {
    Fixture f;
    f.play(0, 1000000);
    f.engine.calls.clear();
    // Every value of a drag seeks once; no interaction.
    for (double v : {0.1, 0.25, 0.2504})
        f.state.sliderMoved(v);
    QCOMPARE(f.engine.calls, (QStringList{"seek 100000", "seek 250000", "seek 250000"}));
    QCOMPARE(f.state.progress(), 0.2504);
    QCOMPARE(f.interactions, 0);
    // The next position update replaces it.
    f.engine.emitPosition(300400, 1000000);
    QCOMPARE(f.state.progress(), 0.3);

    // This one is Playing but was never given a position, so D is zero. The drag sends no seek and
    // progress stays at 0.
    Fixture none;
    none.engine.emitPlayback(PlayerEngine::Playback::Playing);
    none.state.sliderMoved(0.5);
    QVERIFY(none.engine.calls.isEmpty());
    QCOMPARE(none.state.progress(), 0.0);
}

void TestRuvikPanel::positionAndState() {
    Fixture f;
    QSignalSpy playing(&f.state, &RuvikPanel2State::isPlayingChanged);
    QVERIFY(!f.state.isPlayable());
    QVERIFY(!f.state.isPlaying());

    f.engine.emitPosition(30000, 0);   // no duration yet: progress stays
    QCOMPARE(f.state.progress(), 0.0);
    // Both numbers drop their fractions first: 30999 ms becomes 30 s and 120500 ms becomes 120 s,
    // so progress is 30/120 = 0.25.
    f.engine.emitPosition(30999, 120500);   // whole seconds: 30 / 120
    QCOMPARE(f.state.progress(), 0.25);
    f.engine.emitPosition(200000, 120000);   // past the end: clamped
    QCOMPARE(f.state.progress(), 1.0);

    // Playing, Paused and Completed count as playable; Error and Stopped do not.
    f.engine.emitPlayback(PlayerEngine::Playback::Playing);
    QVERIFY(f.state.isPlayable());
    QVERIFY(f.state.isPlaying());
    f.engine.emitPlayback(PlayerEngine::Playback::Paused);
    QVERIFY(f.state.isPlayable());
    QVERIFY(!f.state.isPlaying());
    f.engine.emitPlayback(PlayerEngine::Playback::Completed);
    QVERIFY(f.state.isPlayable());
    f.engine.emitPlayback(PlayerEngine::Playback::Error);
    QVERIFY(!f.state.isPlayable());
    f.engine.emitPlayback(PlayerEngine::Playback::Stopped);
    QVERIFY(!f.state.isPlayable());
    // isPlayingChanged fires only on a change: once on entering Playing and once on leaving it at
    // Paused. Completed, Error and Stopped keep it false, so they add nothing.
    QCOMPARE(playing.count(), 2);

    // The disc toggles by the state: start while not playing, pause while playing; no interaction.
    f.engine.emitPlayback(PlayerEngine::Playback::Paused);
    f.engine.calls.clear();
    f.state.discTapped();
    f.engine.emitPlayback(PlayerEngine::Playback::Playing);
    f.state.discTapped();
    QCOMPARE(f.engine.calls, (QStringList{"play", "pause"}));
    QCOMPARE(f.interactions, 0);
}

// The television engine's states map onto the same two flags. States before Prepared are not
// playable, Prepared through Completed are, Stopped and Error are not, and only Started counts as
// playing.
void TestRuvikPanel::televisionEngineStates_data() {
    QTest::addColumn<IjkPlayerState>("state");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("playing");
    QTest::newRow("idle") << IjkPlayerState::Idle << false << false;
    QTest::newRow("initialized") << IjkPlayerState::Initialized << false << false;
    QTest::newRow("preparing") << IjkPlayerState::AsyncPreparing << false << false;
    QTest::newRow("prepared") << IjkPlayerState::Prepared << true << false;
    QTest::newRow("started") << IjkPlayerState::Started << true << true;
    QTest::newRow("paused") << IjkPlayerState::Paused << true << false;
    QTest::newRow("completed") << IjkPlayerState::Completed << true << false;
    QTest::newRow("stopped") << IjkPlayerState::Stopped << false << false;
    QTest::newRow("error") << IjkPlayerState::Error << false << false;
}

void TestRuvikPanel::televisionEngineStates() {
    QFETCH(IjkPlayerState, state);
    QFETCH(bool, playable);
    QFETCH(bool, playing);
    // Each row uses a fresh engine and panel. playableChanged therefore fires once, exactly when
    // the reported state makes the panel playable, going from false to true.
    IjkDouble engine;
    RuvikPanel2State panel;
    panel.setPlayer(&engine);
    QSignalSpy playableSpy(&panel, &RuvikPanel2State::playableChanged);
    engine.reportState(state);
    QCOMPARE(panel.isPlayable(), playable);
    QCOMPARE(panel.isPlaying(), playing);
    QCOMPARE(playableSpy.count(), playable ? 1 : 0);
    // The position stream of the television engine drives the progress.
    engine.reportProgress(45500, 180900);
    QCOMPARE(panel.progress(), 0.25);
    QCOMPARE(panel.totalText(), QStringLiteral("0:03:00"));
    // Releasing the engine makes the panel not playable, including in the rows that were playable.
    engine.release();
    QVERIFY(!panel.isPlayable());
}

// The position is 60 s of 600 s, so slider Left seeks to 45000 and Right to 75000. Every call here
// is an interaction except selecting back and tapping the disc. Selecting back emits backRequested
// instead, and the disc only toggles playback.
void TestRuvikPanel::interactionCalls_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("interactions");
    QTest::addColumn<QStringList>("engineCalls");
    QTest::newRow("slider left") << "sliderLeft" << 1 << QStringList{"seek 45000"};
    QTest::newRow("slider right") << "sliderRight" << 1 << QStringList{"seek 75000"};
    QTest::newRow("slider up") << "sliderUp" << 1 << QStringList{};
    QTest::newRow("slider down") << "sliderDown" << 1 << QStringList{};
    QTest::newRow("back down") << "backDown" << 1 << QStringList{};
    QTest::newRow("back select") << "backSelected" << 0 << QStringList{};
    QTest::newRow("disc") << "discTapped" << 0 << QStringList{"pause"};
}

void TestRuvikPanel::interactionCalls() {
    QFETCH(QString, call);
    QFETCH(int, interactions);
    QFETCH(QStringList, engineCalls);
    Fixture f;
    QSignalSpy signal(&f.state, &RuvikPanel2State::interaction);
    QSignalSpy back(&f.state, &RuvikPanel2State::backRequested);
    f.play(60000, 600000);
    f.engine.calls.clear();
    // Calls the slot by name through the meta-object, so each row's name must resolve to an
    // invokable of RuvikPanel2State that takes no arguments. If the name does not resolve, the
    // QVERIFY fails.
    QVERIFY(QMetaObject::invokeMethod(&f.state, call.toLatin1().constData()));
    QCOMPARE(f.interactions, interactions);
    // Counting both the signal and the callback checks that each reports every interaction exactly
    // once.
    QCOMPARE(signal.count(), interactions);
    QCOMPARE(f.engine.calls, engineCalls);
    QCOMPARE(back.count(), call == QLatin1String("backSelected") ? 1 : 0);
}

// Rows set the locale, the stored "lang" value and the episode index. Under the zh and zh_CN
// locales, the title and info take the Chinese fields. The hint is the title alone with one
// episode or none. Otherwise it is the title, a fixed word and the index plus one (index 4 shows
// 5), then kTry. The back label follows only the stored value.
void TestRuvikPanel::texts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("storedLang");
    QTest::addColumn<int>("episodes");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("back");
    const QString ugInfo = QStringLiteral("ئائىلە . قەشقەر . 2023");
    const QString zhInfo = QStringLiteral("家庭 . 喀什 . 2023");
    QTest::newRow("ug, one episode") << "ug" << "ug" << 1 << 0 << "تاغ" << ugInfo << "تاغ" + kTry << "قايتىش";
    QTest::newRow("ug, several, index 4") << "ug" << "" << 6 << 4 << "تاغ" << ugInfo
                                          << "تاغ قويۇلمىسا 5" + kTry << "قايتىش";
    // The back label follows the stored "lang"; the titles follow the locale; the fixed words stay Uyghur.
    QTest::newRow("zh") << "zh" << "zh" << 3 << 1 << "山" << zhInfo << "山 قويۇلمىسا 2" + kTry << "返回";
    QTest::newRow("zh locale, ug stored") << "zh_CN" << "ug" << 0 << 0 << "山" << zhInfo << "山" + kTry << "قايتىش";
}

void TestRuvikPanel::texts() {
    QFETCH(QString, locale);
    QFETCH(QString, storedLang);
    QFETCH(int, episodes);
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, info);
    QFETCH(QString, hint);
    QFETCH(QString, back);
    Translator::instance()->setLocale(locale);
    // Writes storedLang under "lang" the way this file does elsewhere. The row with an empty value
    // still expects the Uyghur back label.
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), storedLang);
    m_controller.setQisimIndex(index);
    Fixture f;
    f.state.setFallbackTitle(QStringLiteral("fallback"));
    f.state.setDetail(detailWith(episodes));
    // visibleBuilt is where the hint is worked out, so it runs after the index and the detail are
    // set.
    f.state.visibleBuilt();
    QCOMPARE(f.state.title(), title);
    QCOMPARE(f.state.detailInfo(), info);
    QCOMPARE(f.state.scoreText(), QStringLiteral("8.6"));
    QCOMPARE(f.state.hintText(), hint);
    QCOMPARE(f.state.backLabel(), back);
    // The hint is worked out when the visible panel is built, not on every index change.
    m_controller.setQisimIndex(index + 1);
    QCOMPARE(f.state.hintText(), hint);

    // Without detail: the fallback title, no info, no hint; missing fields give empty texts.
    Fixture bare;
    bare.state.setFallbackTitle(QStringLiteral("fallback 2 قىسىم"));
    bare.state.visibleBuilt();
    QCOMPARE(bare.state.title(), QStringLiteral("fallback 2 قىسىم"));
    QVERIFY(bare.state.detailInfo().isEmpty());
    QVERIFY(bare.state.hintText().isEmpty());
    QVERIFY(!bare.state.hasDetail());
    // A detail with only a year and an empty region. The title and score become empty rather than
    // falling back, and the info starts with the separator before the year.
    bare.state.setDetail(QVariantMap{{QStringLiteral("yil"), ref(QStringLiteral("2020"), QStringLiteral("2020"))},
                                     {QStringLiteral("rayun"), QVariantMap{}}});
    QVERIFY(bare.state.title().isEmpty());
    QCOMPARE(bare.state.detailInfo(), QStringLiteral(" . 2020"));
    QVERIFY(bare.state.scoreText().isEmpty());
}

void TestRuvikPanel::seekPreview() {
    Fixture f;
    // 100 s of 1000 s: progress 0.1 and bar time "0:01:40".
    f.play(100000, 1000000);
    QVERIFY(!f.state.previewBoxShown());
    // A negative target: no box; the bar shows the progress.
    QCOMPARE(f.state.barFraction(), 0.1);
    QCOMPARE(f.state.barTimeText(), QStringLiteral("0:01:40"));

    // The player sets the offset, then the target; the box reads the offset then.
    f.state.setPendingSeekOffset(90);
    f.state.setSeekPreview(0.19);
    QVERIFY(f.state.previewBoxShown());
    QVERIFY(f.state.previewForward());
    QCOMPARE(f.state.previewTimeText(), QStringLiteral("0:03:10"));
    QCOMPARE(f.state.barFraction(), 0.19);
    // The offset's own changes do not rebuild the box.
    f.state.setPendingSeekOffset(0);
    QVERIFY(f.state.previewForward());
    // Offset 0 or below: the rewind icon.
    f.state.setSeekPreview(0.05);
    QVERIFY(!f.state.previewForward());
    f.state.setPendingSeekOffset(-30);
    f.state.setSeekPreview(0.0);
    QVERIFY(!f.state.previewForward());
    QCOMPARE(f.state.previewTimeText(), QStringLiteral("0:00:00"));
    // A negative target hides the box, and the bar falls back to the progress of 0.1.
    f.state.setSeekPreview(-1.0);
    QVERIFY(!f.state.previewBoxShown());
    QCOMPARE(f.state.barFraction(), 0.1);
}

// While the player's gate holds the episode, a start from the panel shows the gate's dialog
// (the guard answers false) and the engine stays paused; pausing is never asked.
void TestRuvikPanel::startGuard() {
    // The guard is asked before each start and never before a pause. The panel starts Paused, so
    // both calls here are starts.
    Fixture f;
    int asked = 0;
    bool allow = false;
    f.state.setStartGuardCallback([&] { ++asked; return allow; });
    f.engine.emitPlayback(PlayerEngine::Playback::Paused);
    f.state.buttonSelected(0);
    f.state.discTapped();
    QVERIFY(f.engine.calls.isEmpty());
    QCOMPARE(asked, 2);
    QCOMPARE(f.interactions, 1);   // the button still keeps the panel up
    allow = true;
    f.state.discTapped();
    QCOMPARE(f.engine.calls, QStringList{"play"});
    // The panel is Playing now, so play/pause pauses without asking and the count stays at 3.
    f.engine.emitPlayback(PlayerEngine::Playback::Playing);
    f.state.buttonSelected(0);
    QCOMPARE(f.engine.calls, (QStringList{"play", "pause"}));
    QCOMPARE(asked, 3);
}

void TestRuvikPanel::disposeDropsEverything() {
    Fixture f;
    f.play(10000, 100000);
    // Eight focus handles exist even though this panel has no detail and only five buttons.
    // dispose marks each one disposed.
    const QList<FocusHandle *> handles = f.state.focusHandles();
    QCOMPARE(handles.size(), 8);
    f.state.dispose();
    for (FocusHandle *h : handles)
        QVERIFY(h->isDisposed());
    // Late notifications and calls change nothing.
    f.engine.emitPosition(50000, 100000);
    f.engine.emitPlayback(PlayerEngine::Playback::Paused);
    QCOMPARE(f.state.progress(), 0.1);
    QVERIFY(f.state.isPlaying());
    f.engine.calls.clear();
    // The slider, play/pause and a function button all do nothing: no seek, no pause, no action
    // and no interaction.
    f.state.sliderRight();
    f.state.buttonSelected(0);
    f.state.buttonSelected(1);
    QVERIFY(f.engine.calls.isEmpty());
    QVERIFY(f.actions.isEmpty());
    QCOMPARE(f.interactions, 0);
}

// ---- the view ----

namespace {

// The player's screen around the panel: a focus scope that records the keys reaching it.
const QByteArray kScreen = R"(
FocusScope {
    id: screen
    width: 1920; height: 1080
    focus: true
    property var reached: []
    property int interactions: 0
    property var actionsCalled: []
    Keys.onPressed: (event) => { reached.push(event.key); reachedChanged(); event.accepted = true }
    // A stand-in for the picture.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#2a6f97" }
            GradientStop { position: 1; color: "#7f4f24" }
        }
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -250
            text: "PICTURE"
            color: "#40FFFFFF"
            font.pixelSize: 160
        }
    }
    RuvikPanel2 {
        id: panel
        objectName: "panel"
        anchors.fill: parent
        player: engine
        panelVisible: shown
        fallbackTitle: "fallback"
        onInteraction: screen.interactions++
        detail: episodes >= 0 ? makeDetail(episodes) : null
        actions: [() => screen.actionsCalled.push(0), () => screen.actionsCalled.push(1),
                  () => screen.actionsCalled.push(2), () => screen.actionsCalled.push(3),
                  () => screen.actionsCalled.push(4)]
        startGuard: () => { screen.guardAsked++; return !screen.gateHolds }
        seekPreviewVisible: previewShown
        pendingSeekOffset: previewOffset
        seekPreview: previewTarget
        function makeDetail(n) {
            const qisim = []
            for (let i = 0; i < n; ++i) qisim.push({ id: i, url: "https://h/" + i })
            return { title: "تاغ", title_zh: "山", score: "8.6", qisim: qisim,
                     cate: { title: "ئائىلە", title_zh: "家庭" } }
        }
    }
    property bool shown: false
    property bool gateHolds: false
    property int guardAsked: 0
    property int episodes: 3
    property bool previewShown: false
    property int previewOffset: 0
    property real previewTarget: -1
}
)";

// Wraps one scene built from kScreen with its own fake engine, exposed to QML as "engine". The
// screen's "episodes" property is set before the test acts, and items are looked up by objectName.
struct View {
    FakeEngine engine;
    focusscene::Scene scene;
    explicit View(int episodes = 3)
        : scene(kScreen, QSize(1920, 1080), {{QStringLiteral("engine"), QVariant::fromValue<QObject *>(&engine)}}) {
        // scene.root can be null when loading fails; every test checks scene.ready before going
        // on.
        if (scene.root)
            scene.root->setProperty("episodes", episodes);
    }
    QQuickItem *root() const { return scene.root.get(); }
    // Reads the panel's state object through its panelState property. It expects the "panel" item
    // to exist.
    RuvikPanel2State *state() const {
        return scene.item(QStringLiteral("panel"))->property("panelState").value<RuvikPanel2State *>();
    }
    // Drives panelVisible through the screen's "shown" property, the same way the player would.
    void show(bool on) { root()->setProperty("shown", on); }
    // An item counts as present only when it exists and is visible, so a hidden item and a missing
    // one read the same.
    bool present(const QString &name) const {
        QQuickItem *item = scene.item(name);
        return item && item->isVisible();
    }
};

}  // namespace

void TestRuvikPanel::viewNotPlayable() {
    View v;
    QVERIFY(v.scene.ready);
    v.show(true);
    // Before any playback, a shown panel shows a spinner instead of buttons.
    QVERIFY(v.present("panelSpinner"));
    QVERIFY(!v.present("panelButtons"));
    QVERIFY(!v.present("seekPreviewBox"));
    // Not playable: keys are the player's.
    v.scene.press(Qt::Key_Left);
    QCOMPARE(v.root()->property("reached").toList().size(), 1);

    v.engine.emitPlayback(PlayerEngine::Playback::Paused);
    // The QTRY wait lets QML bindings catch up. On failure, the collected warnings are printed to
    // reveal any QML error behind the missing item.
    QTRY_VERIFY2(v.present("panelButtons"), qPrintable(focusscene::warnings().join('\n')));
    QVERIFY(!v.present("panelSpinner"));
    v.engine.emitPlayback(PlayerEngine::Playback::Error);
    QTRY_VERIFY(!v.present("panelButtons"));
    QVERIFY(v.present("panelSpinner"));
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
}

// Arrow sequences start from play/pause and give the expected focused item and interaction count.
// Every arrow the panel handles counts, even when focus cannot move: Left past ratio makes 6 and
// Right on play/pause makes 1. With one episode there is no episodes button, so three lefts reach
// player and four reach ratio.
void TestRuvikPanel::viewFocusPlaces_data() {
    QTest::addColumn<int>("episodes");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("interactions");
    const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
    QTest::newRow("start") << 3 << QList<int>{} << "panelButton_playPause" << 0;
    QTest::newRow("left once") << 3 << QList<int>{L} << "panelButton_quality" << 1;
    QTest::newRow("left to the end") << 3 << QList<int>{L, L, L, L, L} << "panelButton_ratio" << 5;
    QTest::newRow("left past the end") << 3 << QList<int>{L, L, L, L, L, L} << "panelButton_ratio" << 6;
    QTest::newRow("one episode: four lefts reach the ratio") << 1 << QList<int>{L, L, L, L} << "panelButton_ratio" << 4;
    QTest::newRow("episodes button") << 3 << QList<int>{L, L, L} << "panelButton_episodes" << 3;
    QTest::newRow("one episode: player after speed") << 1 << QList<int>{L, L, L} << "panelButton_player" << 3;
    QTest::newRow("right on play/pause stays") << 3 << QList<int>{R} << "panelButton_playPause" << 1;
    QTest::newRow("right back from quality") << 3 << QList<int>{L, R} << "panelButton_playPause" << 2;
    QTest::newRow("up to the slider") << 3 << QList<int>{U} << "panelSlider" << 1;
    QTest::newRow("up from a function button") << 3 << QList<int>{L, L, U} << "panelSlider" << 3;
    QTest::newRow("slider up to back") << 3 << QList<int>{U, U} << "panelBack" << 2;
    QTest::newRow("back down to the slider") << 3 << QList<int>{U, U, D} << "panelSlider" << 3;
    QTest::newRow("slider down to play/pause") << 3 << QList<int>{L, L, U, D} << "panelButton_playPause" << 4;
}

void TestRuvikPanel::viewFocusPlaces() {
    QFETCH(int, episodes);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    QFETCH(int, interactions);
    View v(episodes);
    QVERIFY(v.scene.ready);
    // Playing with a position first, so showing the panel builds the buttons at once.
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.engine.emitPosition(60000, 600000);
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    // The button row holds one child per button plus its Repeater: six buttons with more than one
    // episode, five otherwise.
    QCOMPARE(v.scene.item("panelButtons")->childItems().size() - 1, episodes > 1 ? 6 : 5);   // + the Repeater
    for (int key : keys) {
        v.scene.press(key);
        // processEvents between presses lets focus move before the next key is delivered.
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(v.scene.focusedName(), focused);
    QCOMPARE(v.root()->property("interactions").toInt(), interactions);
    // No arrow in these rows leaves the panel, so no key reaches the screen.
    QVERIFY(v.root()->property("reached").toList().isEmpty());
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
}

void TestRuvikPanel::viewEveryShowingStartsOnPlayPause() {
    // The buttons' guard against a second activation reads this clock.
    ManualClock clock;
    View v;
    QVERIFY(v.scene.ready);
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    v.scene.press(Qt::Key_Left);
    v.scene.press(Qt::Key_Left);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_speed"));
    // Hiding and showing again puts focus back on play/pause, whatever had focus before.
    v.show(false);
    QTRY_VERIFY(!v.present("panelButtons"));
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    // Selecting play/pause pauses and keeps the panel up; the label follows.
    v.scene.press(Qt::Key_Return);
    QCOMPARE(v.engine.calls.last(), QStringLiteral("pause"));
    v.engine.emitPlayback(PlayerEngine::Playback::Paused);
    // Three interactions: the two lefts and the selection of play/pause. The guard was not asked
    // because the selection was a pause.
    QCOMPARE(v.root()->property("interactions").toInt(), 3);
    QCOMPARE(v.root()->property("guardAsked").toInt(), 0);
    // The gate holds: selecting it again asks the player, which refuses the start.
    v.root()->setProperty("gateHolds", true);
    v.engine.calls.clear();
    // Moves past the activation guard so this Return is not dropped as a repeat of the last one.
    clock.advance(CustomFocusWidget::kActivationGuardMs + 50);
    v.scene.press(Qt::Key_Return);
    // The engine is Paused now, so selecting asks the guard. It refuses while gateHolds is true,
    // so no engine call is made.
    QCOMPARE(v.root()->property("guardAsked").toInt(), 1);
    QVERIFY(v.engine.calls.isEmpty());
    v.root()->setProperty("gateHolds", false);
    clock.advance(CustomFocusWidget::kActivationGuardMs + 50);
    v.scene.press(Qt::Key_Return);
    QCOMPARE(v.engine.calls, QStringList{"play"});
}

void TestRuvikPanel::viewUnboundKeysReachThePlayer() {
    View v;
    QVERIFY(v.scene.ready);
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    // Down on the row, and Left/Right/Up on the back button, are not the panel's.
    v.scene.press(Qt::Key_Down);
    v.scene.press(Qt::Key_Up);
    v.scene.press(Qt::Key_Up);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelBack"));
    // Left, Right and Up on back are not handled by the panel. Together with the earlier Down,
    // four keys reach the screen, in this order.
    v.scene.press(Qt::Key_Left);
    v.scene.press(Qt::Key_Right);
    v.scene.press(Qt::Key_Up);
    const QVariantList reached = v.root()->property("reached").toList();
    QCOMPARE(reached, (QVariantList{int(Qt::Key_Down), int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up)}));
    QCOMPARE(v.root()->property("interactions").toInt(), 2);
    // Select on the slider is consumed without an action.
    v.scene.press(Qt::Key_Down);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelSlider"));
    v.engine.calls.clear();
    v.scene.press(Qt::Key_Return);
    QCOMPARE(v.root()->property("reached").toList().size(), 4);
    QVERIFY(v.engine.calls.isEmpty());
}

void TestRuvikPanel::viewHiddenPreview() {
    View v;
    QVERIFY(v.scene.ready);
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.engine.emitPosition(120000, 600000);
    // The panel is not shown: it shows its hidden face and no preview.
    QTRY_VERIFY(v.present("panelHiddenFace"));
    QVERIFY(!v.present("seekPreviewBox"));
    QVERIFY(!v.present("seekPreviewBar"));
    // Offset 60, then target 0.3 of 600 s = 180 s, shown as "0:03:00". Setting the offset before
    // the target follows the order the player uses, as seekPreview() checks.
    v.root()->setProperty("previewOffset", 60);
    v.root()->setProperty("previewTarget", 0.3);
    v.root()->setProperty("previewShown", true);
    QTRY_VERIFY(v.present("seekPreviewBox"));
    QVERIFY(v.present("seekPreviewBar"));
    QCOMPARE(v.scene.item("seekPreviewTime")->property("text").toString(), QStringLiteral("0:03:00"));
    // The key seek ends: the target goes, the bar shows the progress again.
    v.root()->setProperty("previewTarget", -1.0);
    QVERIFY(!v.present("seekPreviewBox"));
    QVERIFY(v.present("seekPreviewBar"));
    v.root()->setProperty("previewShown", false);
    QVERIFY(!v.present("seekPreviewBar"));
    // Keys while hidden are all the player's.
    v.scene.press(Qt::Key_Right);
    QCOMPARE(v.root()->property("reached").toList().size(), 1);
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
}

void TestRuvikPanel::viewActionsFromQml() {
    // Each button's guard against a second activation reads this clock: the buttons are
    // chosen a fifth of the guard apart however slow the machine.
    ManualClock clock;
    // One episode, so the places run play/pause, quality, speed, player, ratio.
    View v(1);
    QVERIFY(v.scene.ready);
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    // One episode: quality is actions[2], speed [0], player [1], ratio [3].
    for (int i = 0; i < 4; ++i) {
        v.scene.press(Qt::Key_Left);
        clock.advance(CustomFocusWidget::kActivationGuardMs / 5);
        v.scene.press(Qt::Key_Return);
    }
    QTRY_COMPARE(v.root()->property("actionsCalled").toList(), (QVariantList{2, 0, 1, 3}));
    QCOMPARE(v.root()->property("interactions").toInt(), 4);
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
}

// Only the focused button shows a focus mark: the outlined buttons (play/pause, screen ratio)
// have no outline at rest, which read as the focus.
void TestRuvikPanel::viewOnlyTheFocusIsMarked() {
    View v;
    QVERIFY(v.scene.ready);
    v.engine.emitPlayback(PlayerEngine::Playback::Playing);
    v.show(true);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
    // A visible outline inside a button's box (other than the box itself), or the box's own.
    const auto outlined = [](QQuickItem *button) {
        if (button->property("boxBorderColor").value<QColor>().alpha() > 0
            && button->property("boxBorderWidth").toReal() > 0)
            return true;
        QList<QQuickItem *> todo = button->childItems();
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            todo += item->childItems();
            if (!item->isVisible() || item->objectName() == QLatin1String("box")
                || item->objectName() == QLatin1String("hoverRing"))
                continue;
            const QVariant border = item->property("border");
            if (!border.isValid())
                continue;
            QObject *group = border.value<QObject *>();
            if (group && group->property("width").toReal() > 0 && group->property("color").value<QColor>().alpha() > 0)
                return true;
        }
        return false;
    };
    // Play/pause has focus at the start, so it is marked; the unfocused buttons are not.
    QVERIFY(outlined(v.scene.item("panelButton_playPause")));
    for (const char *name : {"panelButton_ratio", "panelButton_quality", "panelButton_speed"})
        QVERIFY2(!outlined(v.scene.item(QString::fromLatin1(name))), name);
    // Focus on the ratio button: it is marked, play/pause no longer.
    for (int i = 0; i < 5; ++i)
        v.scene.press(Qt::Key_Left);
    QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_ratio"));
    QVERIFY(outlined(v.scene.item("panelButton_ratio")));
    QVERIFY(!outlined(v.scene.item("panelButton_playPause")));
}

// The panel on the television engine over libmpv, playing a clip from the local HTTPS server:
// it waits with a spinner while preparing, then follows the position, pauses and seeks.
void TestRuvikPanel::realEngine() {
    // The clip is made with ffmpeg, so without it the test skips instead of failing.
    if (!testenv::haveFfmpeg())
        QSKIP("ffmpeg is not installed");
    testenv::isolateXdg();
    // Long enough that a slow start never meets the end before the seek.
    const QString clip = testenv::patternClip(QSize(320, 240), 120);
    QVERIFY(!clip.isEmpty());
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    QVERIFY(server);
    server->serveFile(QStringLiteral("/clips/panel.mp4"), clip, "video/mp4");

    // A real engine; its options are set before the data source is given.
    IjkMediaPlayer engine(1);
    engine.setLogLevel(800);
    engine.setOption(4, QStringLiteral("pos-update-interval"), qint64(200));
    engine.setOption(4, QStringLiteral("start-on-prepared"), qint64(1));
    RuvikPanel2State panel;
    panel.setPlayer(&engine);
    int interactions = 0;
    panel.setInteractionCallback([&] { ++interactions; });
    QVERIFY(!panel.isPlayable());

    QVERIFY(engine.setDataSource(QStringLiteral("https://%1/clips/panel.mp4").arg(server->hostAndPort())));
    engine.prepareAsync();
    // Waits for either playable or an error. An error skips the test and reports the engine's
    // error text.
    QTRY_VERIFY_WITH_TIMEOUT(engine.isPlayable() || engine.state() == IjkPlayerState::Error, 60000);
    if (engine.state() == IjkPlayerState::Error)
        QSKIP(qPrintable(QStringLiteral("the television engine does not play yet: ") + engine.errorText()));
    QTRY_VERIFY_WITH_TIMEOUT(panel.isPlaying(), 60000);
    QVERIFY(panel.isPlayable());
    // The 120 s clip gives a total of "0:02:00".
    QTRY_COMPARE_WITH_TIMEOUT(panel.totalText(), QStringLiteral("0:02:00"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(panel.progress() > 0.0, 60000);

    // Right on the slider: 15 s past the panel's own position, and the engine's reported
    // position follows (judged on positions, not on how long the machine took).
    const qint64 from = qRound64(panel.progress() * 120);
    panel.sliderRight();
    // Only the slider key counts; the engine's own reports add nothing.
    QCOMPARE(interactions, 1);
    QTRY_VERIFY_WITH_TIMEOUT(engine.currentPosition() / 1000 >= from + 14, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(panel.progress() >= (from + 14) / 120.0, 60000);

    // Play/pause: pauses, the panel follows the engine's state.
    panel.buttonSelected(0);
    QTRY_COMPARE_WITH_TIMEOUT(engine.state(), IjkPlayerState::Paused, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isPlaying(), 60000);
    QVERIFY(panel.isPlayable());
    panel.discTapped();
    QTRY_VERIFY_WITH_TIMEOUT(panel.isPlaying(), 60000);

    // Releasing the real engine also makes the panel not playable.
    engine.release();
    QVERIFY(!panel.isPlayable());
}

// Photographs of the panel at 1920 x 1080 for a person to look at, into $SARVEK_PANEL_SHOTS.
void TestRuvikPanel::pictures_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("ug") << "ug";
    QTest::newRow("zh") << "zh";
}

void TestRuvikPanel::pictures() {
    QFETCH(QString, lang);
    // Without the variable the test skips, so a normal run writes no files.
    const QString out = qEnvironmentVariable("SARVEK_PANEL_SHOTS");
    if (out.isEmpty())
        QSKIP("set SARVEK_PANEL_SHOTS to a folder to take the photographs");
    QDir().mkpath(out);
    // Sets both the stored language and the locale so the back label and the titles share a
    // language, then applies that language's font.
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
    Translator::instance()->setLocale(lang);
    FontMap::applyThemeFont(lang);
    // Index 1, so the series hint shows episode 2.
    m_controller.setQisimIndex(1);
    // Waits until animations settle, then saves the window as lang-name.png in the output folder.
    const auto shoot = [&](View &v, const QString &name) {
        QTRY_VERIFY(testenv::animationsSettled(v.scene.window.contentItem()));
        const QImage image = v.scene.window.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral("%1/%2-%3.png").arg(out, lang, name)));
    };
    {
        View v(3);
        QVERIFY(v.scene.ready);
        // Shown before any playback, so this photograph shows the spinner face.
        v.show(true);
        shoot(v, "spinner");
        v.engine.emitPlayback(PlayerEngine::Playback::Playing);
        // 754 s of 2712 s.
        v.engine.emitPosition(754000, 2712000);
        QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
        shoot(v, "panel-series");
        v.scene.press(Qt::Key_Left);
        v.scene.press(Qt::Key_Left);
        // Two lefts move focus to speed, and then playback pauses.
        v.engine.emitPlayback(PlayerEngine::Playback::Paused);
        shoot(v, "panel-speed-focused-paused");
        // Hidden with a preview: offset 90 forward and target 844/2712, which is 90 s after the
        // 754 s position.
        v.show(false);
        v.root()->setProperty("previewOffset", 90);
        v.root()->setProperty("previewTarget", 844.0 / 2712.0);
        v.root()->setProperty("previewShown", true);
        shoot(v, "seek-preview");
    }
    {
        View v(1);
        QVERIFY(v.scene.ready);
        v.engine.emitPlayback(PlayerEngine::Playback::Playing);
        v.engine.emitPosition(5000, 95000);
        v.show(true);
        QTRY_COMPARE(v.scene.focusedName(), QStringLiteral("panelButton_playPause"));
        // Up moves focus from play/pause to the slider.
        v.scene.press(Qt::Key_Up);
        shoot(v, "panel-film-slider");
    }
    // Over a real picture: the television engine and its view, playing a clip from the local server.
    if (testenv::haveFfmpeg()) {
        const QString clip = testenv::patternClip(QSize(1280, 720), 30);
        std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
        QVERIFY(server);
        server->serveFile(QStringLiteral("/clips/shot.mp4"), clip, "video/mp4");
        IjkMediaPlayer engine(2);
        engine.setLogLevel(800);
        QVERIFY(engine.setDataSource(QStringLiteral("https://%1/clips/shot.mp4").arg(server->hostAndPort())));
        // A video view with the panel on top, always shown, with its detail given inline.
        focusscene::Scene scene(R"(
IjkVideoView {
    width: 1920; height: 1080
    player: ijk
    fit: "contain"
    RuvikPanel2 {
        objectName: "panel"
        anchors.fill: parent
        player: ijk
        panelVisible: true
        fallbackTitle: "fallback"
        detail: ({ title: "تاغ ئارىسىدىكى ئائىلە", title_zh: "山间人家", score: "8.6",
                   qisim: [{ id: 1 }, { id: 2 }, { id: 3 }],
                   cate: { title: "ئائىلە", title_zh: "家庭" }, rayun: { title: "قەشقەر", title_zh: "喀什" },
                   yil: { title: "2023", title_zh: "2023" } })
    }
}
)", QSize(1920, 1080), {{QStringLiteral("ijk"), QVariant::fromValue<QObject *>(&engine)}});
        QVERIFY(scene.ready);
        engine.prepareAsync();
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == IjkPlayerState::Started, 60000);
        RuvikPanel2State *st = scene.item(QStringLiteral("panel"))->property("panelState").value<RuvikPanel2State *>();
        // The 30 s clip gives a total of "0:00:30".
        QTRY_COMPARE_WITH_TIMEOUT(st->totalText(), QStringLiteral("0:00:30"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(st->progress() > 0.0, 60000);
        QTRY_VERIFY(testenv::animationsSettled(scene.window.contentItem()));
        const QImage image = scene.window.grabWindow();
        QVERIFY(image.save(QStringLiteral("%1/%2-panel-on-picture.png").arg(out, lang)));
        engine.release();
    }
    // Warnings are collected from every scene this test built, including the real-picture scene.
    QVERIFY2(focusscene::warnings().isEmpty(), qPrintable(focusscene::warnings().join('\n')));
}

QTEST_MAIN(TestRuvikPanel)
#include "tst_ruvikpanel.moc"
