// The rules every player shares, against a real preference file and the time service's manual
// clock: entitlement, the resume record, the free-time countdown and gate, the engine
// generation of delayed steps, the episode switch, and the engine contract (the fake engine).
#include "FakeEngine.h"
#include "TestEnv.h"

#include "Utils/Local.h"
#include "platform/PreferenceStore.h"
#include "pages/dplayer/DPlayerState.h"
#include "pages/play/RuvikPlayState.h"
#include "pages/short_player/ShortPlayerState.h"
#include "pages/video_play/VideoPlayState.h"
#include "pages/windows_player/WindowsPlayerState.h"
#include "pages/windows_short_player/WindowsShortPlayerState.h"
#include "platform/TimeService.h"
#include "playback/session/EntitlementGate.h"
#include "playback/session/EngineGeneration.h"
#include "playback/session/EpisodeSwitch.h"
#include "playback/rules/PlaybackRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace playback;

namespace {

// Parses the text and returns its top-level object as a map. Text that is not valid JSON, or whose
// top level is not an object, gives an empty map: a null document turns into an invalid variant,
// and toMap of that or of a list is empty. The "{}" and no-episode rows rely on this.
QVariantMap json(const char *text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

}  // namespace

// Every slot runs against a preference file that init has just emptied, so a resume record or
// stored user written by one row never reaches the next.
class TestPlaybackRules : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all slots. Every later init opens its preference file inside m_dir, so the
    // directory must exist first.
    void initTestCase()
    {
        testenv::isolateXdg();
        // The QTemporaryDir is created with the test object; a false here means no directory could
        // be made, and every later row would fail to open its store.
        QVERIFY(m_dir.isValid());
    }

    // Runs before each data row, so each row starts with a fresh store.
    void init()
    {
        // m_store is null before the first row, and deleting null does nothing.
        delete m_store;
        // The file is removed so the store opens empty. Without this, a record such as "mv1234"
        // saved by one row would still be read by a later row that expects nothing to be saved.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        m_store = PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs.json")), this);
        // From here on, the Utils helpers used by the slots work on this fresh store.
        Utils::setPrefs(m_store);
        // Cleared as well, because the resume-reading rows depend on which user counts as stored.
        Utils::resetUserinfoSnapshot();
    }

    // Numbers arrive as numbers, texts or junk; junk and absence count as 0.
    void entitlement_data()
    {
        // Each row holds the raw JSON of a title record. The three flags are what the record
        // should yield for episode 0 and for its "user".
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("trial");
        QTest::newRow("paid, guest, no trial") << QByteArray(R"({"qisim":[{"coin":1}]})") << true << false << false;
        // A coin given as the text "2" still counts as paid, and a free time given as the text "5"
        // still offers a trial.
        QTest::newRow("coin as text") << QByteArray(R"({"qisim":[{"coin":"2"}],"VideoFreeTime":"5"})") << true << false << true;
        QTest::newRow("coin 0") << QByteArray(R"({"qisim":[{"coin":0}],"user":{"end_time":0}})") << false << false << false;
        QTest::newRow("coin missing") << QByteArray(R"({"qisim":[{}],"VideoFreeTime":1})") << false << false << true;
        QTest::newRow("coin junk") << QByteArray(R"({"qisim":[{"coin":"abc"}]})") << false << false << false;
        // "1.5" is not a whole number, so it is not read as paid; it counts like junk.
        QTest::newRow("coin fraction") << QByteArray(R"({"qisim":[{"coin":"1.5"}]})") << false << false << false;
        QTest::newRow("member") << QByteArray(R"({"qisim":[{"coin":1}],"user":{"end_time":30}})") << true << true << false;
        // Spaces around the number are allowed: " 1 " makes a member.
        QTest::newRow("member as text") << QByteArray(R"({"qisim":[{"coin":1}],"user":{"end_time":" 1 "}})") << true << true << false;
        QTest::newRow("end_time junk") << QByteArray(R"({"qisim":[{"coin":1}],"user":{"end_time":"x"}})") << true << false << false;
        // A negative free time offers no trial.
        QTest::newRow("negative trial") << QByteArray(R"({"qisim":[{"coin":1}],"VideoFreeTime":-3})") << true << false << false;
        // Without "qisim" there is no episode 0, so it is not paid, but the user's end_time of 2
        // still makes a member.
        QTest::newRow("no episodes") << QByteArray(R"({"user":{"end_time":2}})") << false << true << false;
    }
    void entitlement()
    {
        QFETCH(QByteArray, detail);
        QFETCH(bool, paid);
        QFETCH(bool, member);
        QFETCH(bool, trial);
        const QVariantMap record = json(detail.constData());
        // Paid status is read from episode 0 only, through episodeAt.
        QCOMPARE(isPaidEpisode(episodeAt(record, 0)), paid);
        QCOMPARE(isMember(record.value(QStringLiteral("user"))), member);
        QCOMPARE(offersTrial(record), trial);
        // Example: "coin 0" is not paid, so it plays freely; "paid, guest, no trial" is paid and
        // not a member, so it does not.
        QCOMPARE(mayPlayFreely(record, 0), !paid || member);
        // Every player's episode list lets a choice through on the same terms.
        QCOMPARE(mayChooseEpisode(record, 0), trial || !paid || member);
    }

    // Episode lookups never read outside the list.
    void episodes_data()
    {
        // The clamped column is what clampEpisodeIndex gives. The address and quality columns come
        // from episodeAt on the unclamped index.
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("quality");
        // Two episodes: the first has one quality entry with its own url, the second has an empty
        // quality list.
        const QByteArray two = R"({"qisim":[{"id":1,"url":"https://a/1","UrlHDRlist":[{"name":"720P","url":"https://a/1-720"}]},{"id":2,"url":"https://a/2","UrlHDRlist":[]}]})";
        QTest::newRow("first, its first quality") << two << 0 << 0 << "https://a/1-720" << "720P";
        QTest::newRow("second, no qualities") << two << 1 << 1 << "https://a/2" << "";
        // The index clamps to 0, but episodeAt(2) finds nothing, so both the address and the
        // quality are empty. The lookup itself does not clamp.
        QTest::newRow("past the end") << two << 2 << 0 << "" << "";
        QTest::newRow("negative") << two << -1 << 0 << "" << "";
        QTest::newRow("no list") << QByteArray("{}") << 0 << 0 << "" << "";
        // A "qisim" that is not a list clamps any index to 0 and yields no episode.
        QTest::newRow("list of junk") << QByteArray(R"({"qisim":"x"})") << 3 << 0 << "" << "";
    }
    void episodes()
    {
        QFETCH(QByteArray, detail);
        QFETCH(int, index);
        QFETCH(int, clamped);
        QFETCH(QString, address);
        QFETCH(QString, quality);
        const QVariantMap record = json(detail.constData());
        // Each of the three lookups is checked on its own, so a row can clamp to 0 and still find
        // no episode.
        QCOMPARE(clampEpisodeIndex(record, index), clamped);
        QCOMPARE(episodeAddress(episodeAt(record, index)), address);
        QCOMPARE(firstQualityName(episodeAt(record, index)), quality);
    }

    // Length x position -> the record written under "mv" + id, or none.
    void resumeSaving_data()
    {
        // The rows pin the standard rule down. A save happens only at whole minutes (60 saves, 61
        // and 30 do not) and only while the second is below length − 30. For 91 s, 60 < 61 saves;
        // for 90 s, 60 < 60 fails. A length of 0 never saves.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("saved");
        QTest::newRow("hour, 60") << 3600 << 60 << true;
        QTest::newRow("hour, 30 is never saved") << 3600 << 30 << false;
        QTest::newRow("hour, 0") << 3600 << 0 << false;
        QTest::newRow("hour, 61") << 3600 << 61 << false;
        // 3540 = 59 minutes, and it is below 3600 − 30 = 3570, so it is saved.
        QTest::newRow("hour, 3540") << 3600 << 3540 << true;
        // 3570 is not below 3570, so nothing is written.
        QTest::newRow("hour, 3570 is within the last 30 s") << 3600 << 3570 << false;
        QTest::newRow("90 s, 60") << 90 << 60 << false;
        QTest::newRow("91 s, 60") << 91 << 60 << true;
        QTest::newRow("length unknown") << 0 << 60 << false;
    }
    void resumeSaving()
    {
        QFETCH(int, length);
        QFETCH(int, second);
        QFETCH(bool, saved);
        // The returned flag must match whether the "mv" + id key was actually written. The next
        // line reads that key back.
        QCOMPARE(saveResume(QStringLiteral("1234"), second, length), saved);
        // A single-argument local() reads the key; the optional is empty when nothing was stored.
        const std::optional<QString> stored = Utils::local(QStringLiteral("mv1234"));
        QCOMPARE(stored.has_value(), saved);
        if (saved)
            QCOMPARE(*stored, QStringLiteral("{\"pos\":%1}").arg(second));
    }

    // The policy values: every player's rule is one of these, and all write one format.
    void resumePolicies_data()
    {
        // The rows give the long-title rule. A title counts as long only above 600 s. A long title
        // then saves only after the first 300 s and before length − 300. Whole minutes are not
        // needed: 330 and 3270 both save.
        QTest::addColumn<QString>("policy");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("saved");
        QTest::newRow("standard, hour, 60") << "standard" << 3600 << 60 << true;
        QTest::newRow("standard, hour, 3540") << "standard" << 3600 << 3540 << true;
        QTest::newRow("long titles, hour, 60 is inside the 5 min head") << "longTitles" << 3600 << 60 << false;
        QTest::newRow("long titles, hour, 330") << "longTitles" << 3600 << 330 << true;
        QTest::newRow("long titles, hour, 3300 is inside the 5 min tail") << "longTitles" << 3600 << 3300 << false;
        QTest::newRow("long titles, hour, 3270") << "longTitles" << 3600 << 3270 << true;
        // 600 s is not long, so the standard rule applies and 60 is saved.
        QTest::newRow("long titles, 10 min is not long, 60") << "longTitles" << 600 << 60 << true;
        // 601 s is long, so 60 falls inside the 300 s head and is not saved.
        QTest::newRow("long titles, 601 s, 60") << "longTitles" << 601 << 60 << false;
        // The "never" policy refuses even a position the standard rule would save.
        QTest::newRow("never") << "never" << 3600 << 60 << false;
    }
    void resumePolicies()
    {
        QFETCH(QString, policy);
        QFETCH(int, length);
        QFETCH(int, second);
        QFETCH(bool, saved);
        // Any policy text other than the two named ones selects never().
        const ResumePolicy rule = policy == "standard"     ? ResumePolicy::standard()
                                  : policy == "longTitles" ? ResumePolicy::longTitles()
                                                           : ResumePolicy::never();
        QCOMPARE(rule.shouldSave(second, length), saved);
        // Saving through a policy writes the same {"pos":n} text as the standard save; the check
        // below compares that text exactly.
        QCOMPARE(saveResume(QStringLiteral("77"), second, length, rule), saved);
        QCOMPARE(Utils::local(QStringLiteral("mv77")).value_or(QString()),
                 saved ? QStringLiteral("{\"pos\":%1}").arg(second) : QString());
        // The free shouldSaveResume must agree with the standard policy for every row.
        QCOMPARE(shouldSaveResume(second, length), ResumePolicy::standard().shouldSave(second, length));
    }

    // A start position inside the margins is used; within the tail margin the media starts at 0.
    void usableStart_data()
    {
        // Each row gives the start the player asked for and the start the policy lets it use.
        QTest::addColumn<bool>("longTitles");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("used");
        QTest::newRow("60 of 120") << false << 120 << 60 << 60;
        // 117 is past 120 − 30 = 90, inside the tail, so the media starts at 0.
        QTest::newRow("117 of 120: the last 30 s") << false << 120 << 117 << 0;
        // With the length unknown, no tail can be worked out, so the asked start is kept.
        QTest::newRow("length unknown") << false << 0 << 117 << 117;
        QTest::newRow("none") << false << 120 << 0 << 0;
        QTest::newRow("long title, 3000 of 3600") << true << 3600 << 3000 << 3000;
        // The long-title tail is 300 s: 3400 is past 3600 − 300 = 3300, so the start is 0. 3000 in
        // the row above is kept.
        QTest::newRow("long title, 3400 of 3600") << true << 3600 << 3400 << 0;
    }
    void usableStart()
    {
        QFETCH(bool, longTitles);
        QFETCH(int, length);
        QFETCH(int, start);
        QFETCH(int, used);
        const ResumePolicy rule = longTitles ? ResumePolicy::longTitles() : ResumePolicy::standard();
        // usableStart returns qint64, and QCOMPARE needs both sides of the same type, hence the
        // cast.
        QCOMPARE(rule.usableStart(start, length), qint64(used));
    }

    // The stored position comes back to members of the stored user only.
    void resumeReading_data()
    {
        // The user text stored under "Userinfo" before reading. A null string stores nothing. The
        // expected 120 is the position the slot saves.
        QTest::addColumn<QString>("userinfo");   // null: none stored
        QTest::addColumn<int>("expected");
        QTest::newRow("member") << R"({"id":7,"end_time":3})" << 120;
        // An end_time given as text counts just like a number.
        QTest::newRow("member as text") << R"({"id":7,"end_time":"3"})" << 120;
        QTest::newRow("not a member") << R"({"id":7,"end_time":0})" << 0;
        QTest::newRow("guest") << QString() << 0;
        // Text that does not parse as a user reads like a guest: the position comes back as 0.
        QTest::newRow("damaged user") << "{id:" << 0;
    }
    // With the title record: a member by its "user" or by the user stored now reads his
    // position too (the television players); a non-member by both still starts at 0.
    void resumeReadingWithRecord_data()
    {
        // Here the user is stored only after the first read. recordUser is the "user" map put into
        // the title record, and is empty when the record has none.
        QTest::addColumn<QString>("userinfo");   // stored after start-up
        QTest::addColumn<QVariantMap>("recordUser");
        QTest::addColumn<int>("expected");
        QTest::newRow("record member") << QString() << QVariantMap{{"id", 7}, {"end_time", 3}} << 120;
        // The record carries no user, but a member stored since start-up still gets the position
        // back.
        QTest::newRow("stored member since") << R"({"id":7,"end_time":3})" << QVariantMap{} << 120;
        QTest::newRow("neither") << R"({"id":7,"end_time":0})" << QVariantMap{{"id", 7}, {"end_time", 0}} << 0;
        QTest::newRow("guest") << QString() << QVariantMap{} << 0;
    }
    // Every row saves 120 of 3600 under id 55 and then reads it first without and then with a
    // title record.
    void resumeReadingWithRecord()
    {
        QFETCH(QString, userinfo);
        QFETCH(QVariantMap, recordUser);
        QFETCH(int, expected);
        // Cleared again inside the slot, so no user known before this row affects the first read.
        Utils::resetUserinfoSnapshot();
        // 120 is a whole minute and far from the tail (3600 − 30), so the save must succeed.
        QVERIFY(saveResume(55, 120, 3600));
        // No user is stored yet and no record is given, so even the member rows read 0 here.
        QCOMPARE(resumePosition(55), 0);
        if (!userinfo.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), userinfo);
        // The record's "user" is the only way a member can be known in the "record member" row.
        const QVariantMap detail{{"id", 1}, {"user", recordUser}};
        QCOMPARE(resumePosition(55, detail), expected);
        // Id 56 was never saved, so it reads 0 even for a member.
        QCOMPARE(resumePosition(56, detail), 0);
    }
    void resumeReading()
    {
        QFETCH(QString, userinfo);
        QFETCH(int, expected);
        // Unlike the record variant, the user is stored before the position is saved and read.
        if (!userinfo.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), userinfo);
        QVERIFY(saveResume(55, 120, 3600));
        // Only a stored member gets the 120 back; a non-member, a guest or an unreadable user gets
        // 0.
        QCOMPARE(resumePosition(55), expected);
        QCOMPARE(resumePosition(56), 0);
    }

    // (paid, member, free minutes, second) -> countdown and gate.
    void freeTime_data()
    {
        // For a paid episode and a non-member, the rows give left = minutes × 60 − second while
        // that is positive, and −1 otherwise. For example, 5 min at 270 s leaves 300 − 270 = 30.
        // The gate shuts once second reaches minutes × 60. A free episode or a member never shuts
        // it and shows no countdown.
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("member");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("gate");
        QTest::newRow("start of 5 min") << true << false << 5 << 0 << 300 << false;
        QTest::newRow("30 s left") << true << false << 5 << 270 << 30 << false;
        QTest::newRow("1 s left") << true << false << 5 << 299 << 1 << false;
        QTest::newRow("used up") << true << false << 5 << 300 << -1 << true;
        QTest::newRow("started beyond") << true << false << 5 << 900 << -1 << true;
        // Zero free minutes shut the gate at once for a paid non-member.
        QTest::newRow("no free time") << true << false << 0 << 0 << -1 << true;
        QTest::newRow("free episode") << false << false << 5 << 900 << -1 << false;
        QTest::newRow("member") << true << true << 5 << 900 << -1 << false;
        QTest::newRow("member, no free time") << true << true << 0 << 0 << -1 << false;
    }
    void freeTime()
    {
        QFETCH(bool, paid);
        QFETCH(bool, member);
        QFETCH(int, minutes);
        QFETCH(int, second);
        QFETCH(int, left);
        QFETCH(bool, gate);
        QCOMPARE(freeTimeLeft(paid, member, minutes, second), left);
        // The used-up check takes milliseconds. second × 1000 + 999 stays within the same second:
        // at 299 s it is 299999 ms, still under 300000, so not yet used up.
        QCOMPARE(freeTimeUsedUp(paid, member, minutes, qint64(second) * 1000 + 999), gate);
        // A fresh gate, checked at the exact millisecond of the row's second.
        FreeTimeGate g;
        QCOMPARE(g.check(paid, member, minutes, qint64(second) * 1000), gate);
        // Once shut, it does not fire again until the next open resets it.
        if (gate)
            QVERIFY(!g.check(paid, member, minutes, qint64(second) * 1000 + 60000));
        // isBlocked reports the state the first check left, which is the row's gate value.
        QCOMPARE(g.isBlocked(), gate);
        // reset opens the gate again, so the same check shuts it again.
        g.reset();
        QCOMPARE(g.check(paid, member, minutes, qint64(second) * 1000), gate);

        // The same terms read from a title's record, as every player reads them.
        const QVariantMap detail{
            {QStringLiteral("VideoFreeTime"), minutes},
            {QStringLiteral("user"), QVariantMap{{QStringLiteral("end_time"), member ? 30 : 0}}},
            {QStringLiteral("qisim"), QVariantList{QVariantMap{{QStringLiteral("coin"), paid ? 1 : 0}}}}};
        // The same terms are read from episode 0 of a record built from the row's flags. end_time
        // 30 makes a member and coin 1 makes a paid episode.
        const FreeTerms terms = FreeTerms::of(detail, 0);
        QCOMPARE(terms.leftAt(second), left);
        FreeTimeGate stopsAtOnce;
        // With the third argument true, the gate behaves like the plain check above.
        QCOMPARE(stopsAtOnce.check(terms, qint64(second) * 1000, true), gate);
        // A player that refuses a paid episode without free time before it opens never stops it.
        FreeTimeGate refusesBefore;
        // With false, a paid non-member with 0 free minutes is never stopped by the gate. The "no
        // free time" row expects false here, although it shuts the gate above.
        QCOMPARE(refusesBefore.check(terms, qint64(second) * 1000, false), gate && minutes > 0);
        // A player whose free minutes do not count stops a paid episode of a non-member at once.
        FreeTimeGate noFreeMinutes;
        // Terms read with free minutes not counted stop any paid episode of a non-member at 0 ms.
        // "start of 5 min", for example, is stopped at once.
        QCOMPARE(noFreeMinutes.check(FreeTerms::of(detail, 0, false), 0, true), paid && !member);
    }

    // (second, refreshed every) -> the countdown is refreshed.
    void countdownDue_data()
    {
        // The rows give: due when second is a multiple of every, with 0 treated like 1. 12 mod 5 =
        // 2 is not due; 0 and 10 are due.
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("every");
        QTest::addColumn<bool>("due");
        QTest::newRow("every second") << 7 << 1 << true;
        QTest::newRow("unset") << 7 << 0 << true;
        QTest::newRow("5 s, on") << 10 << 5 << true;
        QTest::newRow("5 s, between") << 12 << 5 << false;
        QTest::newRow("5 s, start") << 0 << 5 << true;
    }
    void countdownDue()
    {
        QFETCH(int, second);
        QFETCH(int, every);
        QFETCH(bool, due);
        // The qualification is needed: inside this class, the name countdownDue finds the slot
        // first, which takes no arguments.
        QCOMPARE(playback::countdownDue(second, every), due);
    }

    void countdownText()
    {
        // Minutes and seconds are each two digits: 65 s gives 01:05, and 3599 gives 59:59.
        QCOMPARE(formatCountdown(300), QStringLiteral("05:00"));
        QCOMPARE(formatCountdown(65), QStringLiteral("01:05"));
        QCOMPARE(formatCountdown(5), QStringLiteral("00:05"));
        QCOMPARE(formatCountdown(3599), QStringLiteral("59:59"));
        // Urgent covers 30 s and less. −1, which means no countdown, is not urgent.
        QVERIFY(countdownUrgent(30));
        QVERIFY(!countdownUrgent(31));
        QVERIFY(!countdownUrgent(-1));
    }

    // A delayed step lands only on the engine that scheduled it, and never after its screen.
    // (new engine at ms, screen closed at ms; -1 = never) -> the 800 ms start seek ran.
    void generation_data()
    {
        // Times are clock milliseconds in 100 ms steps; −1 means the event never happens in the
        // row.
        QTest::addColumn<int>("newEngineAt");
        QTest::addColumn<int>("closedAt");
        QTest::addColumn<bool>("ran");
        QTest::newRow("nothing in between") << -1 << -1 << true;
        QTest::newRow("next episode inside 800 ms") << 500 << -1 << false;
        // The step already ran at 800 ms, so a new engine at 900 no longer affects it.
        QTest::newRow("next episode after it") << 900 << -1 << true;
        QTest::newRow("screen closed first") << -1 << 400 << false;
    }
    void generation()
    {
        QFETCH(int, newEngineAt);
        QFETCH(int, closedAt);
        QFETCH(bool, ran);
        // The slot expects the delayed step to fire off this clock, which is advanced by hand, so
        // no real time passes.
        ManualClock clock;
        // The screen is allocated by hand so the loop can delete it at closedAt. It is set to null
        // so the delete after the loop does nothing in that case.
        auto *screen = new QObject;
        EngineGeneration generation;
        // The step scheduled next belongs to the generation this call starts. Any later advance
        // makes that step stale.
        generation.advance();
        bool seeked = false;
        generation.later(screen, 800, [&] { seeked = true; });
        // The loop runs past 800 ms, so a step that is still valid has its chance to run.
        for (int ms = 100; ms <= 1200; ms += 100) {
            clock.advance(100);
            // An advance at 500 ms, before the step is due, must keep it from running.
            if (ms == newEngineAt)
                generation.advance();
            if (ms == closedAt) {
                // Deleting the screen at 400 ms must drop its pending step.
                delete screen;
                screen = nullptr;
            }
        }
        QCOMPARE(seeked, ran);
        delete screen;
    }

    // What follows the membership page, per player: the long-form players check again (an
    // entitled viewer goes on, anyone else gets the dialog again); the short-drama players and
    // the alternative player go on for a member only and otherwise stay stopped.
    void afterMembership_data()
    {
        // The rule is passed as an int and cast back to AfterMembership in the slot. The three
        // outcome columns are what afterMembership should return.
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("entitled");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("clearGate");
        QTest::addColumn<bool>("dialogAgain");
        // Each player state's own constant, paired with its name for the row titles.
        const struct {
            const char *player;
            AfterMembership rule;
        } players[] = {
            {"ruvikplayer", RuvikPlayState::kAfterMembership},
            {"videoplay", VideoPlayState::kAfterMembership},
            {"shortplayer", ShortPlayerState::kAfterMembership},
            {"dplayer", DPlayerState::kAfterMembership},
            {"windowsplayer", WindowsPlayerState::kAfterMembership},
            {"windowsshortplayer", WindowsShortPlayerState::kAfterMembership},
        };
        // What each player must use: the long-form players check again, and the short-drama
        // players and dplayer resume for a member only.
        const QHash<QByteArray, AfterMembership> expected{
            {"ruvikplayer", AfterMembership::CheckAgain},
            {"videoplay", AfterMembership::CheckAgain},
            {"shortplayer", AfterMembership::ResumeMember},
            {"dplayer", AfterMembership::ResumeMember},
            {"windowsplayer", AfterMembership::CheckAgain},
            {"windowsshortplayer", AfterMembership::ResumeMember},
        };
        for (const auto &p : players) {
            // Checked while the rows are built, so a player whose constant changes fails before
            // any row runs.
            QCOMPARE(int(p.rule), int(expected.value(p.player)));
            // Only a rule that checks again shows the dialog a second time to a viewer who is not
            // entitled.
            const bool again = p.rule == AfterMembership::CheckAgain;
            // An entitled viewer resumes and the gate is cleared, whatever the rule.
            QTest::addRow("%s, entitled", p.player) << int(p.rule) << true << true << true << false;
            QTest::addRow("%s, not entitled", p.player) << int(p.rule) << false << false << false << again;
        }
    }
    void afterMembership()
    {
        QFETCH(int, rule);
        QFETCH(bool, entitled);
        QFETCH(bool, resume);
        QFETCH(bool, clearGate);
        QFETCH(bool, dialogAgain);
        // The outcome depends only on the rule and on whether the viewer is entitled now.
        const MembershipOutcome outcome = EntitlementGate::afterMembership(AfterMembership(rule), entitled);
        QCOMPARE(outcome.resume, resume);
        QCOMPARE(outcome.clearGate, clearGate);
        QCOMPARE(outcome.dialogAgain, dialogAgain);
    }

    // The user a "Movie/index" record brings: (its "user" as JSON, which) -> stored.
    void storeRecordUser_data()
    {
        // The user JSON of a record, which kind of storing is asked for, and whether it must be
        // stored.
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("stored");
        const struct {
            // real: the id is non-zero, as a number or as text. named: the user is also real and
            // has a non-empty nickName.
            const char *name;
            QByteArray user;
            bool real;
            bool named;
        } rows[] = {
            {"named user", R"({"id": 7, "nickName": "Ali"})", true, true},
            {"id as text", R"({"id": "7", "nickName": "Ali"})", true, true},
            {"no nickname", R"({"id": 7})", true, false},
            {"empty nickname", R"({"id": 7, "nickName": ""})", true, false},
            {"guest id 0", R"({"id": 0, "nickName": "Ali"})", false, false},
            {"no id", R"({"nickName": "Ali"})", false, false},
            {"not a record", R"("someone")", false, false},
            {"absent", "null", false, false},
        };
        for (const auto &row : rows) {
            // Each user row is tried for both kinds. RealUser needs only a real id.
            QTest::addRow("reload, %s", row.name) << row.user << int(StoredUser::RealUser) << row.real;
            // Named needs a real id and a nickname, so "no nickname" is stored by the first kind
            // but not this one.
            QTest::addRow("short title, %s", row.name) << row.user << int(StoredUser::Named) << row.named;
        }
    }
    void storeRecordUser()
    {
        QFETCH(QByteArray, user);
        QFETCH(int, which);
        QFETCH(bool, stored);
        // The title's own id is 3, so the "user" entry is the only user data in the record.
        QVariantMap record{{QStringLiteral("id"), 3}};
        // QJsonDocument takes only an object or an array at the top level, so the text is wrapped
        // in an array and its first element taken. This lets a bare string or null parse.
        const QVariant parsed = QJsonDocument::fromJson("[" + user + "]").array().at(0).toVariant();
        // "null" parses to a null value, so the "absent" row leaves the record with no "user" key
        // at all.
        if (parsed.isValid() && !parsed.isNull())
            record.insert(QStringLiteral("user"), parsed);
        QCOMPARE(EntitlementGate::storeRecordUser(record, StoredUser(which)), stored);
        const std::optional<QString> kept = Utils::local(QStringLiteral("Userinfo"));
        // Storing means non-empty text under "Userinfo"; a refused user leaves nothing there.
        QCOMPARE(kept.has_value() && !kept->isEmpty(), stored);
        if (stored)
            QCOMPARE(QJsonDocument::fromJson(kept->toUtf8()).toVariant(), parsed);
    }

    // The quality switch's two steps (1500 ms, then 500 ms) and then next episode inside 2 s:
    // no old seek lands on the new engine.
    void qualityThenNext_data()
    {
        // The seek is due at 1500 ms and the start step 500 ms after it, at 2000 ms. nextAt is
        // when a new engine takes over; −1 means never.
        QTest::addColumn<int>("nextAt");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("next at 1 s") << 1000 << QStringList();
        // The seek ran at 1500, but the start step due at 2000 belongs to the old engine and is
        // dropped.
        QTest::newRow("next at 1.7 s") << 1700 << QStringList{"seek"};
        QTest::newRow("no next") << -1 << QStringList{"seek", "started"};
    }
    void qualityThenNext()
    {
        QFETCH(int, nextAt);
        QFETCH(QStringList, steps);
        ManualClock clock;
        QObject screen;
        EngineGeneration generation;
        // The number of the engine the quality switch belongs to. The chained step is tied to it.
        const quint64 engine = generation.advance();
        QStringList ran;
        generation.later(&screen, 1500, [&] {
            ran << QStringLiteral("seek");
            // The chained step is scheduled against the engine kept above, not against whatever is
            // current at 1500 ms. A new engine before 2000 ms therefore cancels it.
            EngineGeneration::later(generation, engine, &screen, 500, [&] { ran << QStringLiteral("started"); });
        });
        // The loop runs to 2500 ms, so both steps are due even when no new engine comes.
        for (int ms = 100; ms <= 2500; ms += 100) {
            clock.advance(100);
            if (ms == nextAt)
                generation.advance();
        }
        QCOMPARE(ran, steps);
    }

    // The index moves once the new engine has started; a failed engine keeps the old one.
    void episodeSwitch()
    {
        // Every index the switch commits, in order.
        QList<int> commits;
        // The switch starts with episode 0 committed.
        EpisodeSwitch episodes(0, [&](int index) { commits << index; });
        EngineGeneration generation;
        const quint64 first = generation.advance();
        // Only the base moves at begin; the committed index waits until this engine reports that
        // it started.
        episodes.begin(1, first);
        QCOMPARE(episodes.committedIndex(), 0);
        QCOMPARE(episodes.baseIndex(), 1);
        // Next pressed again before the first switch started counts from episode 1.
        const quint64 second = generation.advance();
        // The base is 1, so the second press asks for episode 2, not 1.
        episodes.begin(episodes.baseIndex() + 1, second);
        // The first engine's report is stale once the second generation has begun.
        QVERIFY(!episodes.started(first));   // an old engine's report changes nothing
        QCOMPARE(episodes.committedIndex(), 0);
        QVERIFY(episodes.started(second));
        // The second engine's start commits its index, and the callback runs once with 2.
        QCOMPARE(episodes.committedIndex(), 2);
        QCOMPARE(commits, QList<int>{2});
        // A repeated start report for the same engine is refused.
        QVERIFY(!episodes.started(second));   // once only

        const quint64 third = generation.advance();
        episodes.begin(3, third);
        // A failure commits nothing: the committed index stays 2 and the base falls back to it.
        QVERIFY(episodes.failed(third));
        QCOMPARE(episodes.committedIndex(), 2);
        QCOMPARE(episodes.baseIndex(), 2);
        QCOMPARE(commits, QList<int>{2});
        // reset commits its index through the same callback, so 0 follows the 2.
        episodes.reset(0);
        QCOMPARE(commits, (QList<int>{2, 0}));
    }

    // What every engine promises its pages, shown on the fake engine the page tests use.
    void engineContract()
    {
        // The number passed to the fake engine is an id only. What the fake records is checked
        // through its calls list.
        FakeEngine engine(9);
        QSignalSpy positions(&engine, &PlayerEngine::positionChanged);
        QSignalSpy playback(&engine, &PlayerEngine::playbackChanged);
        QSignalSpy sizes(&engine, &PlayerEngine::videoSizeChanged);
        // An address that is not a network one is refused. Error is reported through the signal,
        // which the next line waits for.
        QVERIFY(!engine.open(QStringLiteral("file:///etc/passwd")));
        QTRY_COMPARE(playback.size(), 1);
        QCOMPARE(playback.first().first().value<PlayerEngine::Playback>(), PlayerEngine::Playback::Error);
        QVERIFY(engine.open(QStringLiteral("https://example.invalid/a.mp4")));
        // A zero width is ignored, and a second report of the same size is not repeated, so
        // exactly one size signal comes.
        engine.emitVideoSize(0, 10);
        engine.emitVideoSize(640, 360);
        engine.emitVideoSize(640, 360);
        QCOMPARE(sizes.size(), 1);
        engine.emitPosition(1000, 0);
        // A position with length 0 leaves the length at 0.
        QCOMPARE(engine.length(), 0);
        engine.emitPlayback(PlayerEngine::Playback::Playing);
        QVERIFY(engine.isPlaying());
        engine.release();
        // A second release is not recorded again; calls holds "release" once.
        engine.release();
        // Everything after release must be ignored. The counts below are those from before it: one
        // position, Error then Playing, and one size.
        engine.emitPosition(2000, 5000);
        engine.emitPlayback(PlayerEngine::Playback::Completed);
        engine.emitVideoSize(1280, 720);
        engine.seek(10);
        QCOMPARE(positions.size(), 1);
        QCOMPARE(playback.size(), 2);
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(engine.calls.count(QStringLiteral("release")), 1);
        // The seek after release never reaches the engine's call list.
        QVERIFY(!engine.calls.contains(QStringLiteral("seek 10")));
    }

private:
    // One directory for the whole run; it holds only the preference file that init recreates.
    QTemporaryDir m_dir;
    // Parented to the test object, but deleted and replaced by init before each row. It is null
    // until the first row.
    PreferenceStore *m_store = nullptr;
};

// QTEST_MAIN supplies main(). The moc include after it is needed because this Q_OBJECT class is
// declared in the .cpp file.
QTEST_MAIN(TestPlaybackRules)
#include "tst_playbackrules.moc"
