// The title detail page's state against the local HTTPS server: the bodies of "Movie/index",
// "member/UserView" and "show/UserLike", the user a load stores, the favourite toggle, the
// access rule at its three call sites with the routes it opens, the television routing by
// "bofag", overlapping loads, "okvip" over two stacked detail pages, the focus handles, the
// episode models, the texts the page shows and replies of the wrong shape.
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/Controller.h"
#include "Utils/EventBus.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "pages/detail/DetailState.h"
#include "pages/detail/TvDetailState.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Paths the local server is scripted for and records requests on: the title load, the view record
// and the favourite toggle.
const QString kMovie = QStringLiteral("Movie/index");
const QString kView = QStringLiteral("member/UserView");
const QString kLike = QStringLiteral("show/UserLike");

// Wraps data in the reply shape the pages read, {"code", "msg", "data"}, as compact JSON. Rows
// pass a code such as 500 to send a failing code inside an HTTP 200 reply.
QByteArray envelope(const QJsonValue &data, int code = 200) {
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Episodes with ids 9001.. and the given coins.
QJsonArray episodes(const QList<QJsonValue> &coins) {
    // For example episodes({0, 1}) gives [{id 9001, url ".../0.mp4", coin 0}, {id 9002, url
    // ".../1.mp4", coin 1}]. An undefined coin leaves the "coin" key out altogether.
    QJsonArray list;
    for (int i = 0; i < coins.size(); ++i) {
        QJsonObject episode{{"id", 9001 + i}, {"url", QStringLiteral("https://example.invalid/%1.mp4").arg(i)}};
        if (!coins.at(i).isUndefined())
            episode.insert("coin", coins.at(i));
        list.append(episode);
    }
    return list;
}

// n free episodes, each with coin 0.
QJsonArray plainEpisodes(int n) {
    QList<QJsonValue> coins;
    for (int i = 0; i < n; ++i)
        coins << 0;
    return episodes(coins);
}

// Goes through Utils::toInt, so an id sent as a number or as text compares as the same int.
int idOf(const QVariantMap &record) { return int(Utils::toInt(record.value(QStringLiteral("id")))); }

// title(77) gives id 77, a "title" and a "title_zh" that both end in 77, an empty img and, by
// default, two free episodes under "qisim".
QJsonObject title(int id, const QJsonArray &qisim = plainEpisodes(2)) {
    return QJsonObject{{"id", id}, {"title", QStringLiteral("ئات %1").arg(id)}, {"title_zh", QStringLiteral("片 %1").arg(id)},
                       {"img", ""}, {"qisim", qisim}};
}

// A null nick (QString()) leaves "nickName" out, and end_time is written only when given. So
// user(8, 30, QString()) is {"id": 8, "end_time": 30}.
QJsonObject user(int id, const QJsonValue &endTime = QJsonValue::Undefined, const QString &nick = QStringLiteral("ئەلى")) {
    QJsonObject u{{"id", id}};
    if (!nick.isNull())
        u.insert("nickName", nick);
    if (!endTime.isUndefined())
        u.insert("end_time", endTime);
    return u;
}

// A desktop state that counts the preview's after-step and shows its episode dialog from a
// page of the test.
class ProbeDetail : public DetailState {
public:
    using DetailState::DetailState;
    // reinits counts calls of the after-step. dialogUrl chooses the component the episode dialog
    // loads, so a test page can stand in for it.
    int reinits = 0;
    QUrl dialogUrl;

protected:
    void reinitPreview() override { ++reinits; }
    QUrl episodeDialogComponent() const override { return dialogUrl; }
};

// The television state, counting its after-steps the same way.
class ProbeTvDetail : public TvDetailState {
public:
    using TvDetailState::TvDetailState;
    int reinits = 0;

protected:
    void reinitPreview() override { ++reinits; }
};

}  // namespace

// m_server, m_nav, m_controller and m_pageUrl come from PageFixture, which set-up and clean-up
// prepare for every test through its initSuite, initTest, cleanupTest and cleanupSuite.
class DetailTest : public QObject, private PageFixture {
    Q_OBJECT

    // Routes opened by test pages: the name and its arguments.
    QList<QPair<QString, QVariantMap>> m_opened;

    // The request bodies in the order the server recorded them.
    QList<QByteArray> bodiesFor(const QString &path) const {
        QList<QByteArray> bodies;
        for (const auto &request : m_server->requestsFor(path))
            bodies << request.body;
        return bodies;
    }

    // Pages for the player routes, "/vip" and "/login" that record their arguments.
    void buildRecordingRoutes() {
        // Each route becomes a page whose factory logs its own name, captured by value, and its
        // arguments, then returns a plain QObject. Tests can then check which route opened and
        // with what.
        for (const QString name : {"/windowsplayer", "/vip", "/login", "/shortplayer", "/ruvikplayer", "/videoplay"}) {
            m_nav->definePage(name, PageSpec{m_pageUrl, [this, name](const QVariantMap &arguments) -> QObject * {
                                                 m_opened.append({name, arguments});
                                                 return new QObject;
                                             }});
        }
    }

    // Signs the user in by setting the controller's userInfo and writing the same user as compact
    // JSON under the local "Userinfo" key, so both places agree.
    void signIn(int id = 5, const QJsonValue &endTime = QJsonValue::Undefined) {
        const QJsonObject u = user(id, endTime);
        m_controller->assign(QStringLiteral("userInfo"), u.toVariantMap());
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument(u).toJson(QJsonDocument::Compact)));
    }

    template <class State = ProbeDetail>
    State *openLoaded(const QJsonObject &record, const QVariant &id = 77) {
        // The reply is scripted before the page is pushed, so the first load already gets it.
        m_server->script(kMovie, testenv::reply(envelope(record)));
        State *state = openTitle<State>(id);
        // Returns nullptr when the push failed or loading did not end within 60 seconds, so the
        // caller's QVERIFY fails.
        if (!state || !QTest::qWaitFor([&] { return !state->isLoading(); }, 60000))
            return nullptr;
        return state;
    }

    template <class State = ProbeDetail>
    State *openTitle(const QVariant &id) {
        // The page factory builds State from TitleArgs::make(id). The top state is then cast with
        // dynamic_cast, which gives nullptr if the top of the stack is some other type.
        const bool opened = m_nav->pushPage(PageSpec{m_pageUrl, [id](const QVariantMap &) -> QObject * {
            return new State(TitleArgs::make(id));
        }});
        return opened ? dynamic_cast<State *>(m_nav->stateAt(m_nav->depth() - 1)) : nullptr;
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() {
        initTest();
        m_opened.clear();
        // Each test starts at episode index 0 and with SARVEK_FORM_FACTOR unset, whatever the
        // previous test left.
        m_controller->setQisimIndex(0);
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase() { cleanupSuite(); }

    // ---- requests ---------------------------------------------------------------------------

    void movieIndexBody_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("body");
        // Signed in, the load body gains "&uid=5"; "device=web" is sent either way.
        QTest::newRow("signed in") << true << QByteArray("vid=77&device=web&uid=5");
        QTest::newRow("signed out") << false << QByteArray("vid=77&device=web");
    }
    void movieIndexBody() {
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, body);
        if (signedIn)
            signIn(5);
        QVERIFY(openLoaded(title(77)));
        const auto requests = m_server->requestsFor(kMovie);
        // One load per opened page, sent as a POST with the form body.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().body, body);
    }

    void viewRecordBody_data() {
        QTest::addColumn<QJsonValue>("qisim");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("body");
        // "%5B" and "%5D" are the percent-encoded brackets, so head is data[vid]=77&data[qisim]=1.
        // Only a first episode that is a record with an id adds data[mid], here 9001. Only a
        // signed-in user adds both data[uid] and a top-level uid.
        const QByteArray head = "data%5Bvid%5D=77&data%5Bqisim%5D=1";
        QTest::newRow("episodes, signed in")
            << QJsonValue(plainEpisodes(3)) << true << head + "&data%5Bmid%5D=9001&data%5Buid%5D=5&uid=5";
        QTest::newRow("episodes, signed out") << QJsonValue(plainEpisodes(3)) << false << head + "&data%5Bmid%5D=9001";
        QTest::newRow("no episodes, signed in") << QJsonValue(QJsonArray()) << true << head + "&data%5Buid%5D=5&uid=5";
        QTest::newRow("qisim missing, signed out") << QJsonValue(QJsonValue::Undefined) << false << head;
        QTest::newRow("qisim not a list") << QJsonValue("x") << false << head;
        QTest::newRow("first episode without id") << QJsonValue(QJsonArray{QJsonObject{{"coin", 1}}}) << false << head;
        QTest::newRow("first episode no record") << QJsonValue(QJsonArray{7, QJsonObject{{"id", 3}}}) << false << head;
    }
    void viewRecordBody() {
        QFETCH(QJsonValue, qisim);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, body);
        if (signedIn)
            signIn(5);
        QJsonObject record = title(77);
        // The default two episodes are removed first, so each row controls "qisim" alone,
        // including leaving it out.
        record.remove("qisim");
        if (!qisim.isUndefined())
            record.insert("qisim", qisim);
        QVERIFY(openLoaded(record));
        // Exactly one view record is sent per load, whatever the shape of "qisim".
        QCOMPARE(bodiesFor(kView), QList<QByteArray>{body});
    }

    // The spinner lasts until the view record has been answered too.
    void spinnerWaitsForViewRecord() {
        // The view record's reply is delayed by 600 ms, which leaves a window where the title has
        // arrived but loading is not over.
        m_server->script(kView, testenv::reply(envelope(QJsonValue::Null), 200, 600));
        m_server->script(kMovie, testenv::reply(envelope(title(77))));
        auto *state = openTitle<ProbeDetail>(77);
        QVERIFY(state);
        QVERIFY(state->isLoading());
        // The detail is already set while isLoading is still true.
        QTRY_VERIFY(state->hasDetail());
        QVERIFY(state->isLoading());
        QTRY_VERIFY(!state->isLoading());
        // After the load the controller's "qisim" is back at 0.
        QCOMPARE(m_controller->get(QStringLiteral("qisim")), QVariant(0));
    }

    void storedUser_data() {
        QTest::addColumn<QJsonValue>("user");
        QTest::addColumn<bool>("stored");
        // Only a user with an id above 0, given as a number or as text, and with a nickName is
        // stored.
        QTest::newRow("id above 0") << QJsonValue(user(8, 30)) << true;
        QTest::newRow("id as text") << QJsonValue(QJsonObject{{"id", "8"}, {"nickName", "x"}}) << true;
        QTest::newRow("id 0") << QJsonValue(user(0, 30)) << false;
        QTest::newRow("no nickName") << QJsonValue(user(8, 30, QString())) << false;
        QTest::newRow("not a record") << QJsonValue("x") << false;
        QTest::newRow("no user") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void storedUser() {
        QFETCH(QJsonValue, user);
        QFETCH(bool, stored);
        // A token is set beforehand, so the last check shows that storing a user leaves "Tokens"
        // as it was.
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), QStringLiteral("41"));
        QJsonObject record = title(77);
        if (!user.isUndefined())
            record.insert("user", user);
        QVERIFY(openLoaded(record));
        if (stored) {
            QCOMPARE(m_controller->get(QStringLiteral("userInfo")), user.toObject().toVariantMap());
            // The stored "Userinfo" text parses back to the very record the reply carried.
            QCOMPARE(QJsonDocument::fromJson(Utils::local(QStringLiteral("Userinfo")).value_or(QString()).toUtf8()).object(),
                     user.toObject());
        } else {
            QVERIFY(m_controller->get(QStringLiteral("userInfo")).isNull());
            QVERIFY(!Utils::local(QStringLiteral("Userinfo")));
        }
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("41")));
    }

    void favouriteFromVideolike_data() {
        QTest::addColumn<QJsonValue>("videolike");
        QTest::addColumn<bool>("favourite");
        // Only 2, as a number or as text, clears the favourite. An absent key and any other value
        // count as favourite.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("\"2\"") << QJsonValue("2") << false;
        QTest::newRow("other") << QJsonValue("abc") << true;
    }
    void favouriteFromVideolike() {
        QFETCH(QJsonValue, videolike);
        QFETCH(bool, favourite);
        QJsonObject record = title(77);
        if (!videolike.isUndefined())
            record.insert("videolike", videolike);
        auto *state = openLoaded(record);
        QVERIFY(state);
        QCOMPARE(state->isFavorite(), favourite);
    }

    void favouriteToggle_data() {
        QTest::addColumn<int>("videolike");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("after");
        // mid is sent as 0 here. The status is the opposite of videolike: 1 sends 2 (remove) and 2
        // sends 1 (add).
        const QByteArray head = "data%5Bvid%5D=77&data%5Bmid%5D=0&data%5Buid%5D=5&data%5Bqisim%5D=1&data%5Bstatus%5D=";
        // The state flips only on code 200; 500 and 401 leave it as it was.
        QTest::newRow("remove, 200 flips") << 1 << 200 << head + "2&uid=5" << false;
        QTest::newRow("add, 200 flips") << 2 << 200 << head + "1&uid=5" << true;
        QTest::newRow("remove, 500 stays") << 1 << 500 << head + "2&uid=5" << true;
        QTest::newRow("add, 401 stays") << 2 << 401 << head + "1&uid=5" << false;
    }
    void favouriteToggle() {
        QFETCH(int, videolike);
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(bool, after);
        signIn(5);
        QJsonObject record = title(77);
        record.insert("videolike", videolike);
        auto *state = openLoaded(record);
        QVERIFY(state);
        m_server->script(kLike, testenv::reply(envelope(QJsonValue::Null, code)));
        QSignalSpy changed(state, &DetailState::isFavoriteChanged);
        state->toggleFavorite();
        // Waits until every scripted kLike reply has been sent and handled.
        QVERIFY(testenv::settled(*m_server, kLike));
        QCOMPARE(bodiesFor(kLike), QList<QByteArray>{body});
        QCOMPARE(state->isFavorite(), after);
        // A signal is expected only when the state changed. The starting favourite is videolike !=
        // 2, so "remove, 500 stays" compares true == true (no signal) and "remove, 200 flips"
        // compares false == true (one signal).
        QCOMPARE(changed.size(), after == (videolike != 2) ? 0 : 1);
    }

    // Signed out the button sends nothing; a second press before the reply sends the same
    // status, and two replies of 200 flip twice.
    void favouriteSignedOutAndTwice() {
        auto *state = openLoaded(title(77));
        QVERIFY(state);
        const bool before = state->isFavorite();
        // Signed out, the toggle neither sends a request nor changes the state.
        state->toggleFavorite();
        // A request is counted as it starts.
        QCOMPARE(Utils::requestsUnanswered(kLike), 0);
        QVERIFY(m_server->requestsFor(kLike).isEmpty());
        QCOMPARE(state->isFavorite(), before);

        signIn(5);
        // The 400 ms delay lets the second press start before the first reply arrives.
        m_server->script(kLike, testenv::reply(envelope(QJsonValue::Null), 200, 400));
        state->toggleFavorite();
        state->toggleFavorite();
        QTRY_COMPARE(m_server->requestsFor(kLike).size(), 2);
        const auto bodies = bodiesFor(kLike);
        // Both presses send the same status because the state has not flipped yet. title(77) has
        // no videolike, so it starts as favourite and status 2 (remove) is sent.
        QCOMPARE(bodies.at(0), bodies.at(1));
        QVERIFY(bodies.at(0).contains("data%5Bstatus%5D=2"));
        QVERIFY(testenv::settled(*m_server, kLike));
        // Two replies of 200 flip twice, which ends where it began.
        QCOMPARE(state->isFavorite(), before);
    }

    // Against the demo catalogue: the favourite goes to the server and comes back with the
    // next load.
    void favouriteRoundTripOnDemo() {
        signIn(4);
        // No reply is scripted, so the server answers title 1205 from its own demo data for user
        // 4.
        auto *state = openTitle<ProbeDetail>(1205);
        QVERIFY(state);
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(state->hasDetail());
        QVERIFY(!state->isFavorite());
        state->toggleFavorite();
        QTRY_VERIFY(state->isFavorite());
        // A second load asks the server again, and the favourite it returns must still be set.
        state->loadDetailData();
        QTRY_COMPARE(m_server->requestsFor(kMovie).size(), 2);
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(state->isFavorite());
    }

    // ---- access rule and routing -------------------------------------------------------------

    void entitlement_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QJsonValue>("coin");
        QTest::addColumn<QJsonValue>("freeTime");
        QTest::addColumn<QJsonValue>("recordUser");   // the record's "user"; undefined: none
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("route");
        struct Row {
            const char *name;
            QJsonValue coin;
            QJsonValue freeTime;
            QJsonValue recordUser;
            bool signedIn;
            const char *route;
        };
        const QJsonValue none(QJsonValue::Undefined);
        // Rows in short: coin "2.5" and a missing coin are free while "2" is paid. VideoFreeTime 5
        // opens the player; -1 and "0" do not. end_time 30, as number or text, opens the player; 0
        // or "0" do not. Signed out, a paid episode routes to "/login".
        const QList<Row> rows{
            {"paid, no trial, no end_time", 1, 0, user(5), true, "/vip"},
            {"coin \"2\"", "2", 0, user(5, "0"), true, "/vip"},
            {"coin \"2.5\" is free", "2.5", 0, user(5, 0), true, "/windowsplayer"},
            {"coin missing is free", none, 0, user(5), true, "/windowsplayer"},
            {"trial 5", 1, 5, user(5), true, "/windowsplayer"},
            {"trial -1", 1, -1, user(5), true, "/vip"},
            {"trial \"0\"", 1, "0", user(5), true, "/vip"},
            {"member 30", 1, 0, user(5, 30), true, "/windowsplayer"},
            {"member \"30\"", 1, 0, user(5, "30"), true, "/windowsplayer"},
            {"no record user", 1, 0, none, true, "/vip"},
            {"signed out, paid", 1, 0, none, false, "/login"},
            {"signed out, free", 0, 0, none, false, "/windowsplayer"},
            {"signed out, trial", 1, 5, none, false, "/windowsplayer"},
        };
        // Every row runs at each of the three call sites, 13 x 3 = 39 rows in all.
        for (const char *site : {"play", "grid", "dialog"}) {
            for (const Row &row : rows) {
                QTest::addRow("%s: %s", site, row.name)
                    << QString::fromLatin1(site) << row.coin << row.freeTime << row.recordUser << row.signedIn
                    << QString::fromLatin1(row.route);
            }
        }
    }
    void entitlement() {
        QFETCH(QString, site);
        QFETCH(QJsonValue, coin);
        QFETCH(QJsonValue, freeTime);
        QFETCH(QJsonValue, recordUser);
        QFETCH(bool, signedIn);
        QFETCH(QString, route);
        buildRecordingRoutes();
        if (signedIn)
            signIn(5);
        // The episode under test is the third; the others are paid, so testing the wrong one
        // shows.
        QJsonObject record = title(77, episodes({1, 1, coin, 1}));
        // VideoFreeTime is written in every row, and the rows set it to 0 when testing something
        // else.
        record.insert("VideoFreeTime", freeTime);
        if (!recordUser.isUndefined())
            record.insert("user", recordUser);
        auto *state = openLoaded(record);
        QVERIFY(state);
        // Storing the record's user must not change who is signed in for the guard.
        if (!signedIn)
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("remove"));
        // The load resets the index, so each site starts from 0.
        m_controller->setQisimIndex(0);

        // A dialog of the test stands in for the episode dialog.
        state->dialogUrl = m_pageUrl;
        QSignalSpy opened(state, &DetailState::routeOpened);
        if (site == QLatin1String("play")) {
            // The current index is 2 while focus last passed index 1 (paid). Only testing the
            // current episode gives the row's route.
            m_controller->setQisimIndex(2);
            state->episodeFocused(1);   // passed over on the way to the play button
            state->play();
        } else if (site == QLatin1String("grid")) {
            // The grid plays by index directly.
            state->playEpisode(2);
        } else {
            // The episode dialog opens on m_pageUrl. Choosing an episode in it must close it
            // exactly once before routing.
            QPointer<DialogHandle> dialog = state->showEpisodeDialog();
            QVERIFY(dialog);
            QSignalSpy dialogClosed(dialog.data(), &DialogHandle::closed);
            state->playFromDialog(2);
            QCOMPARE(dialogClosed.size(), 1);
        }
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().first, route);
        const QVariantMap expectedArguments =
            route.endsWith(QLatin1String("player")) ? PlayArgs::make(state->detail(), 0) : QVariantMap();
        QCOMPARE(m_opened.first().second, expectedArguments);
        // Every site leaves episode 2 as the current one, even when it routed to "/vip" or
        // "/login".
        QCOMPARE(m_controller->qisimIndex(), 2);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), route);
        QCOMPARE(m_nav->currentRouteName(), route);

        // Closing the opened page runs the after-step once; the tile keeps the current mark.
        QCOMPARE(state->reinits, 0);
        QVERIFY(m_nav->back());
        // Going back from the opened page runs the after-step exactly once.
        QCOMPARE(state->reinits, 1);
        QCOMPARE(m_controller->qisimIndex(), 2);
    }

    // The play action tests the episode it plays, the one marked current (not the tile the
    // focus last passed over): a current index outside a shorter list tests (and makes current)
    // the first episode; an empty or missing list tests coin 0.
    void playTestsWhatItPlays_data() {
        QTest::addColumn<QJsonValue>("qisim");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("current");
        // In "marked outside, first free", index 5 lies outside the two episodes, so the first one
        // (coin 0) is tested and made current: the route is "/windowsplayer" and current is 0.
        // With episodes({1, 0}) the same index tests a paid first episode and routes to "/vip".
        QTest::newRow("marked inside") << QJsonValue(episodes({0, 1})) << 1 << "/vip" << 1;
        QTest::newRow("marked free, focus passed a paid one") << QJsonValue(episodes({0, 1})) << 0 << "/windowsplayer" << 0;
        QTest::newRow("marked outside, first free") << QJsonValue(episodes({0, 1})) << 5 << "/windowsplayer" << 0;
        QTest::newRow("marked outside, first paid") << QJsonValue(episodes({1, 0})) << 5 << "/vip" << 0;
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << 3 << "/windowsplayer" << 0;
        QTest::newRow("missing list") << QJsonValue(QJsonValue::Undefined) << 0 << "/windowsplayer" << 0;
    }
    void playTestsWhatItPlays() {
        QFETCH(QJsonValue, qisim);
        QFETCH(int, marked);
        QFETCH(QString, route);
        QFETCH(int, current);
        buildRecordingRoutes();
        signIn(5);
        QJsonObject record = title(77);
        record.remove("qisim");
        if (!qisim.isUndefined())
            record.insert("qisim", qisim);
        // The record's user has end_time 0, so a paid episode routes to "/vip" and not to the
        // player.
        record.insert("user", user(5, 0));
        auto *state = openLoaded(record);
        QVERIFY(state);
        // Focus passes over the tile that is not marked, so testing the focused tile would give
        // the other route.
        state->episodeFocused(marked == 1 ? 0 : 1);
        m_controller->setQisimIndex(marked);
        state->play();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().first, route);
        QCOMPARE(m_controller->qisimIndex(), current);
    }

    // The rule on the demo catalogue's titles, for its member and non-member accounts.
    void ruleOnDemoCatalogue_data() {
        QTest::addColumn<int>("titleId");
        // 1001 and 1002 are the demo member and non-member accounts the row names refer to.
        QTest::addColumn<int>("uid");   // 0: signed out
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("route");
        QTest::newRow("paid series, non-member") << 1311 << 1002 << 2 << "/vip";
        QTest::newRow("paid series, member") << 1311 << 1001 << 2 << "/windowsplayer";
        QTest::newRow("paid series, free episode") << 1311 << 1002 << 1 << "/windowsplayer";
        QTest::newRow("paid series with free minutes") << 1302 << 1002 << 5 << "/windowsplayer";
        QTest::newRow("free series") << 1301 << 1002 << 5 << "/windowsplayer";
        QTest::newRow("paid film, signed out") << 1209 << 0 << 0 << "/login";
    }
    void ruleOnDemoCatalogue() {
        QFETCH(int, titleId);
        QFETCH(int, uid);
        QFETCH(int, episode);
        QFETCH(QString, route);
        buildRecordingRoutes();
        if (uid)
            signIn(uid);
        auto *state = openTitle<ProbeDetail>(titleId);
        QVERIFY(state);
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(state->hasDetail());
        // The view record named the title and its first episode.
        QVERIFY(bodiesFor(kView).value(0).startsWith(QStringLiteral("data%5Bvid%5D=%1&data%5Bqisim%5D=1&data%5Bmid%5D=%2")
                                                         .arg(titleId).arg(titleId * 1000 + 1).toLatin1()));
        state->playEpisode(episode);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().first, route);
    }

    // A route that opens nothing runs no after-step; opening again works.
    void pushThatOpensNothing() {
        signIn(5);
        auto *state = openLoaded(title(77));
        QVERIFY(state);
        // An empty PageSpec makes the push to the player open nothing.
        m_nav->definePage(QStringLiteral("/windowsplayer"), PageSpec{});
        QSignalSpy opened(state, &DetailState::routeOpened);
        state->playEpisode(1);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(m_nav->depth(), 1);
        // The current index is already set to the chosen episode even though nothing opened.
        QCOMPARE(m_controller->qisimIndex(), 1);
        // Whatever the attempt queued has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(state->reinits, 0);
    }

    void tvRouting_data() {
        QTest::addColumn<QString>("bofag");   // null: none stored
        QTest::addColumn<QString>("route");
        // Only a stored "2" selects "/videoplay". "1", "0", an unknown value and no value all give
        // "/ruvikplayer".
        QTest::newRow("1") << "1" << "/ruvikplayer";
        QTest::newRow("2") << "2" << "/videoplay";
        QTest::newRow("0") << "0" << "/ruvikplayer";
        QTest::newRow("absent") << QString() << "/ruvikplayer";
        QTest::newRow("other") << "x" << "/ruvikplayer";
    }
    void tvRouting() {
        QFETCH(QString, bofag);
        QFETCH(QString, route);
        buildRecordingRoutes();
        if (!bofag.isNull())
            Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), bofag);
        // openLoaded's default id 77 still applies, now with the television state.
        auto *state = openLoaded<ProbeTvDetail>(title(77, plainEpisodes(3)));
        QVERIFY(state);
        QVERIFY(state->isTelevisionVariant());
        // The grid and the play button each open the route once. The grid call passes
        // PlayArgs::make(detail), the play call passes PlayArgs::make(detail, 0).
        state->playEpisode(1);
        QVERIFY(m_nav->back());
        m_controller->setQisimIndex(2);   // the player moved on to the next episode
        state->play();
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.at(0).first, route);
        QCOMPARE(m_opened.at(0).second, PlayArgs::make(state->detail()));
        QCOMPARE(m_opened.at(1).first, route);
        QCOMPARE(m_opened.at(1).second, PlayArgs::make(state->detail(), 0));
        // The play button plays the current episode 2 and leaves it current.
        QCOMPARE(m_controller->qisimIndex(), 2);
        QVERIFY(m_nav->back());
        // Each of the two closed player pages ran the after-step once.
        QCOMPARE(state->reinits, 2);
    }

    void tvRouteByShape_data() {
        QTest::addColumn<QString>("bofag");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("route");
        // A portrait size picks "/shortplayer" over any bofag. Under "0" or none the ratio
        // decides: 1440 / 1080 = 1.33 and 1340 / 1000 = 1.34 give "/videoplay", 1920 / 1080 = 1.78
        // gives "/ruvikplayer". A zero width gives "/ruvikplayer".
        QTest::newRow("portrait beats bofag 1") << "1" << 1080.0 << 1920.0 << "/shortplayer";
        QTest::newRow("portrait beats bofag 2") << "2" << 1080.0 << 1920.0 << "/shortplayer";
        QTest::newRow("landscape, auto") << "0" << 1920.0 << 1080.0 << "/ruvikplayer";
        QTest::newRow("4:3, auto") << "0" << 1440.0 << 1080.0 << "/videoplay";
        QTest::newRow("exactly 1.34") << QString() << 1340.0 << 1000.0 << "/videoplay";
        QTest::newRow("landscape, bofag 2") << "2" << 1920.0 << 1080.0 << "/videoplay";
        QTest::newRow("no size") << QString() << 0.0 << 0.0 << "/ruvikplayer";
        QTest::newRow("height only") << QString() << 0.0 << 500.0 << "/ruvikplayer";
    }
    void tvRouteByShape() {
        QFETCH(QString, bofag);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, route);
        const std::optional<QString> stored = bofag.isNull() ? std::nullopt : std::optional<QString>(bofag);
        // routeFor is static and takes the stored bofag as an optional, nullopt meaning none
        // stored.
        QCOMPARE(TvDetailState::routeFor(stored, width, height), route);
    }

    // The membership button opens "/vip", or "/login" for a signed-out user.
    void membershipButton() {
        buildRecordingRoutes();
        auto *state = openLoaded(title(77));
        QVERIFY(state);
        state->openVip();
        // openVip routes to "/login" while signed out.
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        QVERIFY(m_nav->back());
        signIn(5);
        state->openVip();
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        // "/vip" opens with no arguments.
        QCOMPARE(m_opened.last().second, QVariantMap());
    }

    // ---- reloads -----------------------------------------------------------------------------

    // A reload that starts while a load is in flight wins, whichever reply comes first.
    void overlappingLoadsLatestWins_data() {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        // The first row makes the first load's reply arrive after the second's; the second row
        // makes it arrive before.
        QTest::newRow("earlier reply late") << 700 << 0;
        QTest::newRow("earlier reply first") << 0 << 500;
    }
    void overlappingLoadsLatestWins() {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        QJsonObject first = title(101);
        first.insert("user", user(11));
        QJsonObject second = title(202);
        second.insert("user", user(22));
        // The view record is slow, so the second load also overtakes a first one waiting there.
        m_server->script(kView, testenv::reply(envelope(QJsonValue::Null), 200, 400));
        // The first kMovie request gets the first reply (title 101) and the second request gets
        // the second (title 202).
        m_server->scriptSequence(kMovie, {testenv::reply(envelope(first), 200, firstDelay),
                                          testenv::reply(envelope(second), 200, secondDelay)});
        auto *state = openTitle<ProbeDetail>(101);
        QVERIFY(state);
        // The reload starts only once the first load has reached the server, so the two loads
        // really overlap.
        QTRY_COMPARE(m_server->requestsFor(kMovie).size(), 1);
        QSignalSpy loading(state, &DetailState::isLoadingChanged);
        state->reloadWithNewMovie(202);
        // The arguments switch to the new title at once, before any reply.
        QCOMPARE(state->arguments(), TitleArgs::make(202));
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 5000);
        // The losing load's reply has come and been handled too, and any view record it sent.
        QVERIFY(testenv::settled(*m_server, kMovie));
        QVERIFY(testenv::settled(*m_server, kView));
        // The detail, the last view record and the stored user all come from 202, never from the
        // overtaken load of 101.
        QCOMPARE(idOf(state->detail()), 202);
        QVERIFY(!state->isLoading());
        // Only the winning load's view record and user count.
        const auto views = bodiesFor(kView);
        QVERIFY(!views.isEmpty());
        QVERIFY(views.last().startsWith("data%5Bvid%5D=202"));
        QCOMPARE(idOf(m_controller->get(QStringLiteral("userInfo")).toMap()), 22);
        QCOMPARE(loading.size(), 1);   // false once, at the end of the winning load
    }

    // A failed reload keeps the title shown; a reply that is no record gives the not-found body.
    void badReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Failing replies are a code 500 envelope, data that is null, a list, a text or an empty
        // object, a body that is not JSON, HTTP 502 and a top-level list.
        QTest::newRow("code 500") << envelope(title(5), 500) << 200;
        QTest::newRow("data null") << envelope(QJsonValue::Null) << 200;
        QTest::newRow("data a list") << envelope(QJsonArray{1, 2}) << 200;
        QTest::newRow("data a text") << envelope("x") << 200;
        QTest::newRow("data empty") << envelope(QJsonObject()) << 200;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200;
        QTest::newRow("HTTP 502") << QByteArray("{}") << 502;
        QTest::newRow("list body") << QByteArray("[1,2]") << 200;
    }
    void badReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server->script(kMovie, testenv::reply(body, status));
        auto *state = openTitle<ProbeDetail>(77);
        QVERIFY(state);
        QTRY_VERIFY(!state->isLoading());
        // No detail is set and no view record is sent.
        QVERIFY(!state->hasDetail());
        QVERIFY(m_server->requestsFor(kView).isEmpty());
        // Without a detail, play, playEpisode and toggleFavorite do nothing and do not fail, and
        // the dialog is not opened.
        state->play();
        state->playEpisode(0);
        state->toggleFavorite();
        QVERIFY(!state->showEpisodeDialog());

        // A good load, then the bad reply again: the title stays.
        m_server->script(kMovie, testenv::reply(envelope(title(77))));
        state->loadDetailData();
        QTRY_VERIFY(state->hasDetail());
        QTRY_VERIFY(!state->isLoading());
        m_server->script(kMovie, testenv::reply(body, status));
        state->loadDetailData();
        // The reload shows the spinner again, but when it fails the title 77 from the good load
        // stays.
        QVERIFY(state->isLoading());
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(idOf(state->detail()), 77);
    }

    // Fields of the wrong shape show empty, never fail.
    void oddFields() {
        // Every field has the wrong type: a list as title, a "qisim" of a number, a text and a
        // record without id, texts where lists or records belong, an empty record and a list as
        // user.
        QJsonObject record{{"id", 77}, {"title", QJsonArray{1}}, {"qisim", QJsonArray{1, "x", QJsonObject{{"coin", 1}}}},
                           {"munasiwatlik", "none"}, {"cate", "text"}, {"rayun", QJsonObject{{"title", 3}}},
                           {"toluk_qisim", QJsonObject{}}, {"user", QJsonArray{}}};
        buildRecordingRoutes();
        auto *state = openLoaded(record);
        QVERIFY(state);
        QVERIFY(state->hasDetail());
        // All three "qisim" entries count as episodes, records or not.
        QCOMPARE(state->episodeCount(), 3);
        QCOMPARE(state->episodeGridModel()->count(), 3);
        QCOMPARE(state->relatedCount(), 0);
        // The number 3 in "rayun"'s title still shows, wrapped in the Unicode isolate marks U+2068
        // and U+2069.
        QCOMPARE(state->infoText(), QStringLiteral("/\u20683\u2069"));
        m_controller->setQisimIndex(2);
        state->play();
        // Episode 2 is the record with coin 1 and nobody is signed in, so play routes to "/login".
        QCOMPARE(m_opened.last().first, QStringLiteral("/login"));
        QVERIFY(m_nav->back());
        state->playEpisode(1);   // not a record: coin 0
        QCOMPARE(m_opened.last().first, QStringLiteral("/windowsplayer"));
    }

    // A load that answers after its page closed still stores the user it brings and still sends
    // its view record (the title was seen); nothing else happens.
    void loadAfterClose() {
        QJsonObject record = title(77);
        record.insert("user", user(9, 30));
        // The 400 ms delay gives time to close the page before the reply comes.
        m_server->script(kMovie, testenv::reply(envelope(record), 200, 400));
        QPointer<ProbeDetail> state = openTitle<ProbeDetail>(77);
        QVERIFY(state);
        QTRY_COMPARE(m_server->requestsFor(kMovie).size(), 1);
        m_nav->closeAll();
        // Sends the pending deferred deletes, so the closed page's state is really destroyed and
        // the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!state);
        // The late reply still stores user 9, both in the controller and under the local
        // "Userinfo" key.
        QTRY_COMPARE(idOf(m_controller->get(QStringLiteral("userInfo")).toMap()), 9);
        QVERIFY(Utils::local(QStringLiteral("Userinfo")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(kView).size(), 1, 20000);
        // The view record still names title 77.
        QVERIFY(m_server->requestsFor(kView).first().body.contains("data%5Bvid%5D=77"));
        // Every handler has run (the user came from the view record's reply): a second record
        // would be in flight, or answered and so on the server.
        QVERIFY(testenv::settled(*m_server, kMovie));
        QVERIFY(testenv::settled(*m_server, kView));
        QCOMPARE(m_server->requestsFor(kView).size(), 1);
    }

    // No "id": nothing is asked and the spinner stays.
    void noId() {
        const bool opened = m_nav->pushPage(
            PageSpec{m_pageUrl, [](const QVariantMap &) -> QObject * { return new DetailState(QVariantMap{}); }});
        QVERIFY(opened);
        auto *state = qobject_cast<DetailState *>(m_nav->stateAt(0));
        QVERIFY(state);
        // A load is counted as it starts.
        QCoreApplication::processEvents();
        QCOMPARE(Utils::requestsUnanswered(kMovie), 0);
        QVERIFY(m_server->requestsFor(kMovie).isEmpty());
        QVERIFY(state->isLoading());
        // Even "okvip" starts no load for a page without an id.
        EventBus::emitEvent(QStringLiteral("okvip"));
        QCoreApplication::processEvents();
        QCOMPARE(Utils::requestsUnanswered(kMovie), 0);
        QVERIFY(m_server->requestsFor(kMovie).isEmpty());
    }

    // A related tile reloads the page in place: arguments, store key, scroll, spinner, new title;
    // the stack is unchanged.
    void relatedReload() {
        QJsonObject record = title(77);
        // One related tile, id 88, which the reload below reads back from the related model.
        record.insert("munasiwatlik", QJsonArray{QJsonObject{{"id", 88}, {"img", "https://example.invalid/88.png"}}});
        auto *state = openLoaded(record);
        QVERIFY(state);
        QCOMPARE(state->relatedCount(), 1);
        // The 300 ms delay leaves room to check the state between the reload and its reply.
        m_server->script(kMovie, testenv::reply(envelope(title(88)), 200, 300));
        // Set to 4 so the reset to 0 after the reload shows.
        m_controller->set(QStringLiteral("qisim"), 4);
        QSignalSpy scroll(state, &DetailState::scrollToTopRequested);
        state->reloadWithNewMovie(state->relatedModel()->get(0).value("id"));
        // The reload asks the page to scroll to the top once.
        QCOMPARE(scroll.size(), 1);
        QVERIFY(state->isLoading());
        QCOMPARE(idOf(state->detail()), 77);   // kept until the reply
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(idOf(state->detail()), 88);
        // The new title starts at episode 0 in the controller's "qisim".
        QCOMPARE(m_controller->get(QStringLiteral("qisim")), QVariant(0));
        QCOMPARE(m_nav->depth(), 1);
        // The new load's body names vid 88, and the page count on the stack stays 1.
        QVERIFY(m_server->requestsFor(kMovie).last().body.startsWith("vid=88&"));
    }

    // "okvip" reloads every open detail page; the one bus entry goes with the last page.
    void okvipReloadsStackedPages() {
        // One scripted reply serves both loads. Each page still asks with its own id, as the
        // sorted bodies show.
        m_server->script(kMovie, testenv::reply(envelope(title(77))));
        auto *lower = openTitle<ProbeDetail>(77);
        auto *upper = openTitle<ProbeDetail>(78);
        QVERIFY(lower && upper);
        QTRY_VERIFY(!lower->isLoading() && !upper->isLoading());
        QCOMPARE(m_server->requestsFor(kMovie).size(), 2);
        // Only the requests caused by "okvip" are counted from here on.
        m_server->clearRequests();

        EventBus::emitEvent(QStringLiteral("okvip"));
        // Both pages start loading during the emit itself.
        QVERIFY(lower->isLoading());
        QVERIFY(upper->isLoading());
        QTRY_VERIFY(!lower->isLoading() && !upper->isLoading());
        QStringList vids;
        for (const auto &request : m_server->requestsFor(kMovie))
            vids << QString::fromLatin1(request.body);
        // Sorted because the order of the two reloads is not checked.
        vids.sort();
        QCOMPARE(vids, (QStringList{"vid=77&device=web", "vid=78&device=web"}));
        QTRY_COMPARE(m_server->requestsFor(kView).size(), 2);

        // The upper page goes: the lower one still reloads.
        QVERIFY(m_nav->back());
        // While a detail page is open the "okvip" listener stays registered.
        QVERIFY(EventBus::hasListener(QStringLiteral("okvip")));
        m_server->clearRequests();
        EventBus::emitEvent(QStringLiteral("okvip"));
        QTRY_VERIFY(!lower->isLoading());
        QCOMPARE(m_server->requestsFor(kMovie).size(), 1);

        // The last one goes: nobody listens.
        m_nav->closeAll();
        // Closing the last page removes the listener.
        QVERIFY(!EventBus::hasListener(QStringLiteral("okvip")));
    }

    // ---- focus handles and models ------------------------------------------------------------

    void focusNodes() {
        auto *state = openLoaded(title(77));
        QVERIFY(state);
        // The same index always gives the same handle, and the handle is also held in focusNodes()
        // under that index.
        FocusHandle *five = state->getFocusNode(5);
        QVERIFY(five);
        QCOMPARE(state->focusNodes()[5], five);
        QCOMPARE(state->getFocusNode(5), five);
        QVERIFY(state->getFocusNode(6) != five);
        // The more tile's handle is the one stored under kMoreTile.
        QCOMPARE(state->moreFocusNode(), state->getFocusNode(DetailState::kMoreTile));
        QVERIFY(state->playFocusNode() != state->relatedFocusNode());
        // Reloads keep them.
        state->loadDetailData();
        QTRY_VERIFY(!state->isLoading());
        // A reload keeps the handle it created before.
        QCOMPARE(state->getFocusNode(5), five);
        // Closing the page disposes them.
        QPointer<FocusHandle> kept(five);
        m_nav->closeAll();
        // After the close the handle is either deleted or marked disposed.
        QVERIFY(!kept || kept->isDisposed());
    }

    // Down from the action buttons, Up from the first related row and Down from the top bar.
    void focusMoves_data() {
        QTest::addColumn<int>("episodes");
        QTest::addColumn<bool>("relatedTile");   // a related tile holds its handle
        QTest::addColumn<QString>("below");      // focused after Down on an action button
        QTest::addColumn<QString>("above");      // focused after Up on a related tile
        // With two episodes, Down and Up both reach the first cell. With one episode or none, and
        // a related tile, Down goes to the related tile and Up returns to play. Without a related
        // tile, focus stays on play.
        QTest::newRow("two episodes") << 2 << true << "cell0" << "cell0";
        QTest::newRow("one episode") << 1 << true << "related0" << "play";
        QTest::newRow("one episode, no related title") << 1 << false << "play" << "play";
        QTest::newRow("no episodes") << 0 << true << "related0" << "play";
    }
    void focusMoves() {
        QFETCH(int, episodes);
        QFETCH(bool, relatedTile);
        QFETCH(QString, below);
        QFETCH(QString, above);
        auto *state = openLoaded(title(77, plainEpisodes(episodes)));
        QVERIFY(state);
        // The page must close before the window goes. The guard is declared after the window, so
        // it is destroyed first.
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        // Builds a 50x50 tab-focusable item under the window's content item and attaches it to the
        // given handle.
        const auto item = [&](const QString &name, FocusHandle *handle) {
            auto *box = new QQuickItem(window.contentItem());
            box->setObjectName(name);
            box->setSize(QSizeF(50, 50));
            box->setFlag(QQuickItem::ItemIsFocusScope, false);
            box->setActiveFocusOnTab(true);
            handle->attach(box);
            return box;
        };
        QQuickItem *play = item(QStringLiteral("play"), state->playFocusNode());
        QQuickItem *cell = item(QStringLiteral("cell0"), state->getFocusNode(0));
        if (relatedTile)
            item(QStringLiteral("related0"), state->relatedFocusNode());
        window.resize(300, 300);
        window.show();
        window.requestActivate();
        // activeFocusItem is only meaningful once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto focused = [&window] {
            return window.activeFocusItem() ? window.activeFocusItem()->objectName() : QString();
        };

        play->forceActiveFocus();
        // focusBelowActions reports whether focus left the play button.
        QCOMPARE(state->focusBelowActions(), below != QLatin1String("play"));
        QCOMPARE(focused(), below);
        play->forceActiveFocus();
        QVERIFY(state->focusAboveRelated());
        QCOMPARE(focused(), above);

        cell->forceActiveFocus();
        // The move is deferred: focus is still on the cell right after the call and reaches play
        // once events are processed.
        state->focusPlayLater();
        QCOMPARE(focused(), QStringLiteral("cell0"));   // not before the key is handled
        QTRY_COMPARE(focused(), QStringLiteral("play"));
    }

    void episodeFocus() {
        auto *state = openLoaded(title(77, plainEpisodes(12)));
        QVERIFY(state);
        // Before any episode is focused the value is 0.
        QCOMPARE(state->focusedEpisode(), 0);
        state->episodeFocused(3);
        QCOMPARE(state->focusedEpisode(), 3);
        // The more tile does not call episodeFocused; a reload keeps the value.
        state->loadDetailData();
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(state->focusedEpisode(), 3);
    }

    void episodeModels_data() {
        QTest::addColumn<int>("episodes");
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("section");
        // The grid holds at most 10 cells; with 11 or more the tenth becomes the more tile, so 300
        // episodes still give 10 cells. A single episode hides the episode section.
        QTest::newRow("1") << 1 << 1 << false << false;
        QTest::newRow("2") << 2 << 2 << false << true;
        QTest::newRow("10") << 10 << 10 << false << true;
        QTest::newRow("11") << 11 << 10 << true << true;
        QTest::newRow("300") << 300 << 10 << true << true;
    }
    void episodeModels() {
        QFETCH(int, episodes);
        QFETCH(int, cells);
        QFETCH(bool, more);
        QFETCH(bool, section);
        QList<QJsonValue> coins;
        for (int i = 0; i < episodes; ++i)
            coins << (i % 3 == 2 ? QJsonValue(1) : QJsonValue(0));
        auto *state = openLoaded(title(77, ::episodes(coins)));
        QVERIFY(state);
        EpisodeListModel *grid = state->episodeGridModel();
        EpisodeListModel *all = state->allEpisodesModel();
        // The testers check each model's consistency and report problems as QtTest failures.
        QAbstractItemModelTester gridTester(grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester allTester(all, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(state->showEpisodeSection(), section);
        QCOMPARE(grid->count(), cells);
        QCOMPARE(all->count(), episodes);
        const auto at = [](EpisodeListModel *m, int row, int role) { return m->data(m->index(row), role); };
        const int last = cells - 1;
        QCOMPARE(at(grid, last, EpisodeListModel::IsMoreRole).toBool(), more);
        // The more tile carries index -1; a normal last cell carries its own index.
        QCOMPARE(at(grid, last, EpisodeListModel::IndexRole).toInt(), more ? -1 : last);
        QCOMPARE(at(grid, last, EpisodeListModel::LabelRole).toString(),
                 more ? QStringLiteral("تىخىمۇ كۆپ") : QStringLiteral("%1-قىسىم").arg(cells));
        QCOMPARE(at(grid, 0, EpisodeListModel::LabelRole).toString(), QStringLiteral("1-قىسىم"));
        QCOMPARE(at(all, episodes - 1, EpisodeListModel::LabelRole).toString(), QStringLiteral("%1-قىسىم").arg(episodes));
        // Only the first 9 cells are checked, because cell 9 may be the more tile. Cell 2 must be
        // paid and cell 3 must not.
        for (int i = 0; i < std::min(episodes, 9); ++i)
            QCOMPARE(at(grid, i, EpisodeListModel::PaidRole).toBool(), i % 3 == 2);
        QCOMPARE(at(all, episodes - 1, EpisodeListModel::PaidRole).toBool(), (episodes - 1) % 3 == 2);
        // A row one past the end gives an invalid value.
        QVERIFY(!at(grid, cells, EpisodeListModel::LabelRole).isValid());
        if (section)
            QCOMPARE(state->episodeCountText(), QStringLiteral("جەمئى قىسىمى 0 قىسىم ، يىڭىلانغىنى %1 قىسىم").arg(episodes));
    }

    // ---- texts -------------------------------------------------------------------------------

    void texts_data() {
        QTest::addColumn<bool>("television");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("play");
        QTest::addColumn<QString>("title");
        // In these rows the play label follows the stored "lang" (ug when none is stored) and the
        // variant, while the title follows the Translator locale. So "desktop ug, lang zh" pairs a
        // zh label with the ug title.
        QTest::newRow("desktop ug") << false << "ug" << "ug" << "قويۇش" << "ئات 77";
        QTest::newRow("desktop ug, lang zh") << false << "ug" << "zh" << "播放" << "ئات 77";
        QTest::newRow("desktop zh, lang none") << false << "zh_CN" << QString() << "قويۇش" << "片 77";
        QTest::newRow("television ug") << true << "ug" << "ug" << "چوڭ ئېكران" << "ئات 77";
        QTest::newRow("television zh") << true << "zh_CN" << "zh" << "全屏播放" << "片 77";
    }
    void texts() {
        QFETCH(bool, television);
        QFETCH(QString, locale);
        QFETCH(QString, lang);
        QFETCH(QString, play);
        QFETCH(QString, title);
        // The Translator locale is set before the page is opened.
        Translator::instance()->setLocale(locale);
        if (!lang.isNull())
            Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        // Notes are blank ("   " and ""). The three related tiles carry different price and count
        // fields, or none at all.
        QJsonObject record = ::title(77, plainEpisodes(5));
        record.insert("rayun", QJsonObject{{"title", "قەشقەر"}, {"title_zh", "喀什"}});
        record.insert("yil", QJsonObject{{"title", "2024"}, {"title_zh", "2024"}});
        record.insert("notes", "   ");
        record.insert("notes_zh", "");
        record.insert("munasiwatlik",
                      QJsonArray{QJsonObject{{"id", 1}, {"title", "a"}, {"title_zh", "b"}, {"pul", "10"}, {"qisim_count", 24}},
                                 QJsonObject{{"id", 2}, {"pul", "0.5"}, {"total", "8"}}, QJsonObject{{"id", 3}}});
        // The row chooses the variant. Both are handled through the DetailState interface.
        DetailState *state = television ? static_cast<DetailState *>(openLoaded<ProbeTvDetail>(record))
                                        : static_cast<DetailState *>(openLoaded<ProbeDetail>(record));
        QVERIFY(state);
        const bool ug = locale == QLatin1String("ug");
        QCOMPARE(state->playLabel(), play);
        QCOMPARE(state->titleText(), title);
        // Without "cate" the row starts with "/".
        QCOMPARE(state->infoText(), ug ? QStringLiteral("/\u2068قەشقەر\u2069/\u20682024\u2069")
                                       : QStringLiteral("/\u2068喀什\u2069/\u20682024\u2069"));
        // The first info part is a separator, which explains the leading "/".
        QCOMPARE(state->infoParts().first().toMap().value("separator").toBool(), true);
        // The record has no view count and shows "0".
        QCOMPARE(state->viewCountText(), QStringLiteral("0"));
        QVERIFY(state->notesText().startsWith(QStringLiteral("ئەپ دىتالىمىزنى")));
        // The desktop notes carry a passage the television notes leave out.
        QCOMPARE(state->notesText().contains(QStringLiteral("24 سائەت")), !television);
        // Blank notes make the dialog show its fallback text.
        QCOMPARE(state->dialogNotesText(), QStringLiteral("چۈشەندۈرۈش يوق"));
        QCOMPARE(state->dialogCategoryText(), ug ? QStringLiteral("\u2068قەشقەر\u2069") : QStringLiteral("\u2068喀什\u2069"));
        QCOMPARE(state->showRelatedSection(), true);
        RecordListModel *related = state->relatedModel();
        QCOMPARE(related->count(), 3);
        QCOMPARE(related->get(0).value("caption").toString(), ug ? QStringLiteral("a") : QStringLiteral("b"));
        // pul "10" marks a tile as vip while "0.5" does not.
        QCOMPARE(related->get(0).value("vip").toBool(), true);
        QCOMPARE(related->get(1).value("vip").toBool(), false);
        // The count comes from qisim_count (24) or total ("8"); a tile with neither shows an empty
        // count.
        QCOMPARE(related->get(0).value("countText").toString(), ug ? QStringLiteral("24 قىسىم") : QStringLiteral("24 集全"));
        QCOMPARE(related->get(1).value("countText").toString(), ug ? QStringLiteral("8 قىسىم") : QStringLiteral("8 集全"));
        QCOMPARE(related->get(2).value("countText").toString(), QString());
        // The record has no videolike, so it counts as favourite and the saved label shows.
        QCOMPARE(state->favoriteLabel(), ug ? QStringLiteral("ساقلىۋىلىندى") : QStringLiteral("已收藏"));
    }

    // No related title: no heading over an empty grid, in either variant.
    void relatedSectionByVariant() {
        auto *desktop = openLoaded<ProbeDetail>(title(77));
        QVERIFY(desktop);
        // Neither variant shows the related heading when there is no related title.
        QVERIFY(!desktop->showRelatedSection());
        auto *television = openLoaded<ProbeTvDetail>(title(78));
        QVERIFY(television);
        QVERIFY(!television->showRelatedSection());
    }

    // A newly opened title starts at its first episode, whatever the title seen before left
    // as current; so does a title reloaded in place from a related tile.
    void newTitleStartsAtFirstEpisode() {
        // Index 6 is left current before the page opens; the load must reset it to 0.
        m_controller->setQisimIndex(6);
        auto *state = openLoaded<ProbeDetail>(title(77, plainEpisodes(9)));
        QVERIFY(state);
        QCOMPARE(m_controller->qisimIndex(), 0);
        m_controller->setQisimIndex(4);
        m_server->script(kMovie, testenv::reply(envelope(title(78, plainEpisodes(9)))));
        state->reloadWithNewMovie(78);
        // The reload in place resets the index at once, and it is still 0 after the reply.
        QCOMPARE(m_controller->qisimIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 20000);
        QCOMPARE(m_controller->qisimIndex(), 0);
    }
};

// Runs the detail tests, creating the application object the pages and windows need.
QTEST_MAIN(DetailTest)
#include "tst_detail.moc"
