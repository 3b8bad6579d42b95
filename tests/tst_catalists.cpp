// The list screens against the local HTTPS server: the collection list and page (requests,
// the count loop's order and its end at close, the star rule, failures), the favourites,
// history and short-drama lists (the three kinds, paging over replies of every shape, what a
// cell opens), the programmes screen (its request, the grid per chip, the pictogram cycle, the
// carousel keys and its advance on the test clock) and the about page.
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Lang.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/Collections.h"
#include "pages/biz/BizState.h"
#include "pages/common/CommonState.h"
#include "pages/programs/ProgramsState.h"
#include "pages/qolpan_toplam/QolpanToplamState.h"
#include "pages/qolpan_toplam_item/QolpanToplamItemState.h"
#include "platform/FocusHandle.h"
#include "platform/TimeService.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Wraps data in the code/msg/data envelope the tests reply with, as compact JSON. The code
// argument is the envelope's own code, apart from the HTTP status given to testenv::reply. For
// example, json(QJsonArray{1, 2}) gives {"code":200,"msg":"ok","data":[1,2]}, and json(full, 404)
// gives an HTTP 200 reply whose envelope says 404.
QByteArray json(const QJsonValue &data, int code = 200) {
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Builds one title record whose vid is id + 5000 and whose image is "/p/<id>.png". For example,
// title(1) has vid 5001 and image "/p/1.png", and title(2) has image "/p/2.png". commonOpens
// expects these two numbers. Without a name, the title is "t<id>".
QJsonObject title(int id, const QString &name = {}) {
    return QJsonObject{{"id", id}, {"vid", id + 5000}, {"img", QStringLiteral("/p/%1.png").arg(id)},
                       {"title", name.isEmpty() ? QStringLiteral("t%1").arg(id) : name},
                       {"title_zh", QStringLiteral("z%1").arg(id)}};
}

// Makes one record per id, in the order given. titles({}) is an empty array, which the failure
// rows use as an empty movie list.
QJsonArray titles(std::initializer_list<int> ids) {
    QJsonArray list;
    for (int id : ids)
        list.append(title(id));
    return list;
}

// Reads key from each record as a number, keeping the record order. A record without that key
// gives 0, because an invalid QVariant converts to 0. The history test passes "vid" to read the
// title rather than the record's own id.
QList<qint64> idsOf(const QVariantList &records, const char *key = "id") {
    QList<qint64> ids;
    for (const QVariant &record : records)
        ids << record.toMap().value(QLatin1String(key)).toLongLong();
    return ids;
}

}  // namespace

// m_nav, m_server, m_controller and m_pageUrl come from PageFixture. Every test starts from
// initTest and ends in cleanupTest, so the server scripts and routes of one test do not carry into
// the next.
class CatalogueListsTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    // The route's real state class on the placeholder page, opened by name with arguments.
    template <typename State>
    State *open(const QString &route, const QVariantMap &arguments = {}) {
        // Registers the route again on each call, with a factory that builds State from the push
        // arguments. A test can therefore open the same route with another state class or other
        // arguments.
        m_nav->definePage(route, PageSpec{m_pageUrl, [](const QVariantMap &a) -> QObject * { return new State(a); }});
        // A refused push yields nullptr, so the QVERIFY(state) after each open catches a route
        // that could not be opened.
        if (!m_nav->push(route, arguments))
            return nullptr;
        // The top of the stack is depth() - 1. qobject_cast returns null if the state there is not
        // a State.
        return qobject_cast<State *>(m_nav->stateAt(m_nav->depth() - 1));
    }

    // Passes a user record and a token (the id as text) to Utils::local under Userinfo and Tokens.
    // It also sets the controller's userInfo to the same id. After signIn(1001), the list requests
    // carry uid=1001, as commonKinds checks.
    void signIn(qint64 id) {
        const QString user = QStringLiteral(R"({"id":%1,"nickName":"u"})").arg(id);
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), user);
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), QString::number(id));
        m_controller->assign(QStringLiteral("userInfo"), QVariantMap{{"id", id}});
    }

private slots:
    void initTestCase() { initSuite(); }
    // The form factor variable is cleared before every test, so a "tv" row of commonOpens cannot
    // change the routes that later tests open.
    void init() {
        initTest();
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase() { cleanupSuite(); }

    // ---- collection list ----------------------------------------------------------------

    // The list by kind, the featured collection, then every count in list order, the first
    // collection asked for twice; the bar's key follows the kind.
    void collectionRequests_data() {
        // In each row, arguments opens the screen, listPath is the list route that is expected to
        // be asked, barTitle is the expected bar key, and type is what each info request must
        // carry.
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QString>("barTitle");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("compilations") << QVariantMap{{"type", "toplam"}} << "index/toplam" << "toplam" << QByteArray("toplam");
        QTest::newRow("stars") << QVariantMap{{"type", "qolpan"}} << "index/qolpan" << "qolpan" << QByteArray("qolpan");
        // With qolpan2, the list comes from the compilations route and the bar reads toplam, yet
        // every info request says type=qolpan.
        QTest::newRow("qolpan2 lists compilations, sent as qolpan")
            << QVariantMap{{"type", "qolpan2"}} << "index/toplam" << "toplam" << QByteArray("qolpan");
    }
    // Three collections, 11 to 13, and an info reply with two movies. The featured header
    // therefore shows 2, and each of the three tiles gets a count.
    void collectionRequests() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, listPath);
        QFETCH(QString, barTitle);
        QFETCH(QByteArray, type);
        QJsonArray list;
        for (int id : {11, 12, 13})
            list.append(QJsonObject{{"id", id}, {"image", "/c.png"}, {"title", "c"}, {"title_zh", "z"}});
        // The list itself sits one level down: the envelope's data is an object whose own "data"
        // holds the array.
        m_server->script(listPath, testenv::reply(json(QJsonObject{{"data", list}})));
        m_server->script(Collections::kInfoPath, testenv::reply(json(QJsonObject{{"title", "c"}, {"movie", titles({1, 2})}})));
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), arguments);
        QVERIFY(state);
        QCOMPARE(state->barTitle(), barTitle);
        // Waits for the count loop to finish, one count per listed collection.
        QTRY_COMPARE(state->filmCounts().size(), 3);
        const auto lists = m_server->requestsFor(listPath);
        // The list is asked for exactly once, by GET with no body. The filter travels in the path,
        // not a form.
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().method, QByteArray("GET"));
        QCOMPARE(lists.first().body, QByteArray());
        QList<QByteArray> expected;
        // Collection 11 appears twice: first as the featured collection, then as the first count.
        // That makes four info bodies for three tiles, in list order.
        for (int id : {11, 11, 12, 13})
            expected << "id=" + QByteArray::number(id) + "&type=" + type;
        QCOMPARE(bodiesFor(Collections::kInfoPath), expected);
        QVERIFY(state->hasFeatured());
        // The featured collection's two movies are formatted through Lang::tr with the argument
        // "2".
        QCOMPARE(state->header().value("countText").toString(), Lang::tr("munasiwatlikkinoliri", {"2"}));
        QCOMPARE(state->collections().size(), 3);
        // Loading ends with the list, not with the counts, which have all arrived here anyway.
        QVERIFY(!state->loading());
    }

    // The counts go strictly one after another: each is sent once the one before answered.
    void countsOneAtATime() {
        // Four collections, and every info reply is held 150 ms before it is sent.
        QJsonArray list;
        for (int id = 1; id <= 4; ++id)
            list.append(QJsonObject{{"id", id}, {"title", "c"}});
        m_server->script("index/toplam", testenv::reply(json(QJsonObject{{"data", list}})));
        m_server->script(Collections::kInfoPath, testenv::reply(json(QJsonObject{{"movie", titles({1})}}), 200, 150));
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", "toplam"}});
        // Ten seconds leaves room for five replies of 150 ms each, sent one after another.
        QTRY_COMPARE_WITH_TIMEOUT(state->filmCounts().size(), 4, 10000);
        const auto requests = m_server->requestsFor(Collections::kInfoPath);
        // The five requests are the featured collection plus the four counts.
        QCOMPARE(requests.size(), 5);
        // requests[0] and [1] are the featured collection and the first count, side by side.
        for (int i = 2; i < requests.size(); ++i)
            QVERIFY2(requests.at(i).receivedAtMs - requests.at(i - 1).receivedAtMs >= 140,
                     qPrintable(QString::number(requests.at(i).receivedAtMs - requests.at(i - 1).receivedAtMs)));
    }

    // Closing the screen ends the loop: the server sees no count after it.
    void noCountsAfterClosing() {
        // Six collections and a 300 ms hold, so the loop is still well under way when the screen
        // closes.
        QJsonArray list;
        for (int id = 1; id <= 6; ++id)
            list.append(QJsonObject{{"id", id}, {"title", "c"}});
        m_server->script("index/qolpan", testenv::reply(json(QJsonObject{{"data", list}})));
        m_server->script(Collections::kInfoPath, testenv::reply(json(QJsonObject{{"movie", titles({1})}}), 200, 300));
        // /home is pushed first so that back() has a page to return to, and the list is popped
        // rather than left as the only page.
        buildRoutes({QStringLiteral("/home")});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", "qolpan"}});
        QVERIFY(state);
        // Two requests: the featured collection and the first count, both in flight when the
        // screen closes.
        QTRY_COMPARE(m_server->requestsFor(Collections::kInfoPath).size(), 2);
        QVERIFY(m_nav->back());
        // The count on its way is answered; a loop going on would have asked for the next one
        // in that very answer, and been waited for too.
        QVERIFY(testenv::settled(*m_server, Collections::kInfoPath));
        QCOMPARE(m_server->requestsFor(Collections::kInfoPath).size(), 2);
    }

    // A count that fails or has no "movie" leaves that tile without a badge; the loop goes on.
    void countFailuresSkipOneTile() {
        // Four collections whose info replies are scripted in order: the featured collection, then
        // collections 1 to 4 in list order.
        QJsonArray list;
        for (int id = 1; id <= 4; ++id)
            list.append(QJsonObject{{"id", id}, {"title", "c"}});
        m_server->script("index/toplam", testenv::reply(json(QJsonObject{{"data", list}})));
        m_server->scriptSequence(Collections::kInfoPath,
                                 {testenv::reply(json(QJsonObject{{"title", "f"}, {"movie", titles({1})}})),   // featured
                                  testenv::reply(json(QJsonObject{{"title", "c"}})),                            // 1: no movie
                                  testenv::reply(json(QJsonObject{{"movie", titles({})}}, 500)),                // 2: code 500
                                  testenv::reply("nonsense", 502),                                              // 3: failure
                                  testenv::reply(json(QJsonObject{{"movie", titles({1, 2, 3, 4})}}))});         // 4
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", "toplam"}});
        QTRY_COMPARE(m_server->requestsFor(Collections::kInfoPath).size(), 5);
        // filmCounts is keyed by the collection id as text. Only collection 4, with four movies,
        // gets an entry. The envelope code 500 carries an empty movie list, and it still yields no
        // entry, not a zero.
        QTRY_COMPARE(state->filmCounts(), (QVariantMap{{"4", 4}}));
        QVERIFY(!state->filmCounts().contains("1"));
    }

    // An empty, missing or malformed list: no collection, no "index/toplaminfo" request.
    void listFailures_data() {
        // Each row gives the list reply's body and HTTP status. Only the transport failure row
        // uses a status other than 200.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("empty") << json(QJsonObject{{"data", QJsonArray()}}) << 200;
        QTest::newRow("not a list") << json(QJsonObject{{"data", "x"}}) << 200;
        QTest::newRow("no data") << json(QJsonObject{}) << 200;
        // Here the envelope's data is itself an array, not an object holding "data".
        QTest::newRow("data a list") << json(QJsonArray{1, 2}) << 200;
        // A well-formed list under envelope code 400 still counts as a failure.
        QTest::newRow("code 400") << json(QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}}, 400) << 200;
        QTest::newRow("transport failure") << QByteArray("x") << 503;
    }
    void listFailures() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_server->script("index/toplam", testenv::reply(body, status));
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", "toplam"}});
        // Loading is already set as the screen opens, before any reply can arrive.
        QVERIFY(state->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QCOMPARE(state->collections().size(), 0);
        // The list's answer is handled; a call is counted the moment it is made: none was.
        QCOMPARE(Utils::requestsUnanswered(Collections::kInfoPath), 0);
        // The server also saw no info request, so none was sent and then lost.
        QCOMPARE(m_server->requestsFor(Collections::kInfoPath).size(), 0);
    }

    // The expected bands go in steps of three films: 0 to 3 give one star, 4 to 6 two, 7 to 9
    // three, 10 to 12 four, and 13 and above five. A negative count falls in the first band.
    void starRule_data() {
        QTest::addColumn<qint64>("films");
        QTest::addColumn<int>("stars");
        for (auto [films, stars] : std::initializer_list<std::pair<qint64, int>>{
                 {0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}, {12, 4}, {13, 5}, {40, 5}, {-2, 1}})
            QTest::addRow("%lld films", films) << films << stars;
    }
    void starRule() {
        QFETCH(qint64, films);
        // For example, 7 films give 3 stars, and 13 films give 5.
        QTEST(QolpanToplamState::starCount(films), "stars");
        // The badge is the number followed by a fixed suffix, the same for zero and for negative
        // counts.
        QCOMPARE(QolpanToplamState::badgeText(films), QString::number(films) + QStringLiteral(" كىنو بار"));
    }

    // The demo server's collections fall in every star band.
    void demoCountsInEveryBand_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("compilations") << "toplam";
        QTest::newRow("stars") << "qolpan";
    }
    // Nothing is scripted here, so the demo server answers both the list and the counts.
    void demoCountsInEveryBand() {
        QFETCH(QString, kind);
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", kind}});
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        // At least twelve collections, enough for the counts to reach every band.
        QVERIFY(state->collections().size() >= 12);
        // Twenty seconds, because the counts arrive strictly one at a time.
        QTRY_COMPARE_WITH_TIMEOUT(state->filmCounts().size(), state->collections().size(), 20000);
        QSet<int> bands;
        for (const QVariant &count : state->filmCounts())
            bands.insert(QolpanToplamState::starCount(count.toLongLong()));
        // Every star band from one to five occurs among the demo counts.
        QCOMPARE(bands, (QSet<int>{1, 2, 3, 4, 5}));
    }

    // A tile opens the collection page with its id and the screen's own kind.
    void tileOpensCollectionPage() {
        // Only the collection page route is added, so openCollection has a place to go.
        buildRoutes({QStringLiteral("/qolpantoplamitem")});
        auto *state = open<QolpanToplamState>(QStringLiteral("/qolpantoplam"), {{"type", "qolpan"}});
        QTRY_VERIFY(state->collections().size() > 1);
        // The argument is the tile's position in collections(), not a collection id.
        state->openCollection(1);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/qolpantoplamitem"));
        // The pushed arguments carry the id from that record and the type the list screen was
        // opened with.
        QCOMPARE(m_nav->currentRoute()->arguments,
                 (QVariantMap{{"id", state->collections().at(1).toMap().value("id")}, {"type", "qolpan"}}));
        // The counts go on under the page opened over the list.
        QTRY_COMPARE_WITH_TIMEOUT(state->filmCounts().size(), state->collections().size(), 20000);
    }

    // ---- collection page ----------------------------------------------------------------

    void collectionPage_data() {
        // In each row, reply and status are what the server answers, body is the single info
        // request expected, and barTitle, shown and movies describe the page after loading.
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("barTitle");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("movies");
        const QJsonObject full{{"title", "toplam"}, {"title_zh", "z"}, {"desc", "d"}, {"movie", titles({1, 2, 3})}};
        QTest::newRow("compilation") << QVariantMap{{"id", 301}, {"type", "toplam"}} << json(full) << 200
                                     << QByteArray("id=301&type=toplam") << "toplam" << true << 3;
        // The id given as the text "7" is sent as id=7. The bar shows the reply's own title, which
        // here is "toplam".
        QTest::newRow("qolpan2 sent as qolpan") << QVariantMap{{"id", "7"}, {"type", "qolpan2"}} << json(full) << 200
                                                << QByteArray("id=7&type=qolpan") << "toplam" << true << 3;
        // A record with a title but no movie list is still shown, with zero movies.
        QTest::newRow("no movie") << QVariantMap{{"id", 1}, {"type", "qolpan"}} << json(QJsonObject{{"title", "s"}})
                                  << 200 << QByteArray("id=1&type=qolpan") << "s" << true << 0;
        // A record without a usable title is not shown, and the bar falls back to kFailedTitle.
        QTest::newRow("no title") << QVariantMap{{"id", 1}, {"type", "qolpan"}}
                                  << json(QJsonObject{{"movie", titles({1})}}) << 200 << QByteArray("id=1&type=qolpan")
                                  << QolpanToplamItemState::kFailedTitle << false << 0;
        QTest::newRow("title not text") << QVariantMap{{"id", 1}, {"type", "toplam"}}
                                        << json(QJsonObject{{"title", 5}}) << 200 << QByteArray("id=1&type=toplam")
                                        << QolpanToplamItemState::kFailedTitle << false << 0;
        QTest::newRow("data not a record") << QVariantMap{{"id", 1}, {"type", "toplam"}} << json(QJsonArray{1}) << 200
                                           << QByteArray("id=1&type=toplam") << QolpanToplamItemState::kFailedTitle
                                           << false << 0;
        // An envelope error or a transport failure leaves the bar empty rather than showing
        // kFailedTitle.
        QTest::newRow("code 404") << QVariantMap{{"id", 1}, {"type", "toplam"}} << json(full, 404) << 200
                                  << QByteArray("id=1&type=toplam") << "" << false << 0;
        QTest::newRow("transport failure") << QVariantMap{{"id", 1}, {"type", "toplam"}} << QByteArray("x") << 500
                                           << QByteArray("id=1&type=toplam") << "" << false << 0;
    }
    // Each row scripts one info reply, opens the page, and waits for the load to end.
    void collectionPage() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        m_server->script(Collections::kInfoPath, testenv::reply(reply, status));
        auto *state = open<QolpanToplamItemState>(QStringLiteral("/qolpantoplamitem"), arguments);
        QVERIFY(state->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QFETCH(QByteArray, body);
        // Exactly one info request is made, with the row's body.
        QCOMPARE(bodiesFor(Collections::kInfoPath), QList<QByteArray>{body});
        QTEST(state->barTitle(), "barTitle");
        QTEST(state->hasCollection(), "shown");
        // The size is cast so that it matches the int column.
        QTEST(int(state->movies().size()), "movies");
    }

    // In Chinese the header takes the Chinese fields; the bar keeps "title".
    void collectionHeaderLanguage() {
        // The reply has both Uyghur and Chinese fields, with two movies for the count text.
        m_server->script(Collections::kInfoPath,
                         testenv::reply(json(QJsonObject{{"title", "ئات"}, {"title_zh", "名字"}, {"desc", "ab"},
                                                         {"desc_zh", "说明"}, {"movie", titles({1, 2})}})));
        // The locale is switched before the page opens, so the first build of the header already
        // uses Chinese.
        Translator::instance()->setLocale(QStringLiteral("zh"));
        auto *state = open<QolpanToplamItemState>(QStringLiteral("/qolpantoplamitem"), {{"id", 1}, {"type", "toplam"}});
        QTRY_VERIFY(state->hasCollection());
        QCOMPARE(state->barTitle(), QStringLiteral("ئات"));
        QCOMPARE(state->header().value("name").toString(), QStringLiteral("名字"));
        // The Chinese description comes back with a zero-width space (U+200B) inserted between its
        // two characters.
        QCOMPARE(state->header().value("description").toString(), QStringLiteral("说\u200B明"));
        QCOMPARE(state->header().value("countText").toString(), QStringLiteral("相关 2 个电影"));
        // Switching back to Uyghur changes the header's name at once, with no new request.
        Translator::instance()->setLocale(QStringLiteral("ug"));
        QCOMPARE(state->header().value("name").toString(), QStringLiteral("ئات"));
        // The description starts collapsed, and toggleExpanded opens it.
        QVERIFY(!state->expanded());
        state->toggleExpanded();
        QVERIFY(state->expanded());
    }

    // ---- favourites, history, short dramas ---------------------------------------------

    void commonKinds_data() {
        // In each row, type selects the list, lang is what is stored before opening (nothing when
        // empty), path is the route expected to be asked, and title is the screen's title.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("favourites ug") << "saklanma" << "ug" << "member/GetUserLike" << QStringLiteral("ساقلىغانلىرىم");
        QTest::newRow("favourites zh") << "saklanma" << "zh" << "member/GetUserLike" << QStringLiteral("收藏记录");
        // With no language stored, the short-drama title is the Uyghur one.
        QTest::newRow("short dramas ug") << "duanju" << "" << "tv/gethome" << QStringLiteral("قىسقا تىياتىرلار");
        QTest::newRow("short dramas zh") << "duanju" << "zh" << "tv/gethome" << QStringLiteral("短剧");
        QTest::newRow("history ug") << "korgan" << "ug" << "member/GetUserView" << QStringLiteral("كۆرگەنلىرىم");
        QTest::newRow("history zh") << "korgan" << "zh" << "member/GetUserView" << QStringLiteral("观看记录");
        // An unknown kind falls back to the history route and the Uyghur history title, even with
        // "en" stored.
        QTest::newRow("other kind") << "x" << "en" << "member/GetUserView" << QStringLiteral("كۆرگەنلىرىم");
    }
    void commonKinds() {
        QFETCH(QString, type);
        QFETCH(QString, lang);
        QFETCH(QString, path);
        if (!lang.isEmpty())
            Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        signIn(1001);
        auto *state = open<CommonState>(QStringLiteral("/common"), {{"type", type}});
        QVERIFY(state);
        QTEST(state->title(), "title");
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        const auto requests = m_server->requestsFor(path);
        QCOMPARE(requests.size(), 1);
        // These lists are asked for by POST with a form body, unlike the collection list's GET.
        QCOMPARE(requests.first().method, QByteArray("POST"));
        // The page alone, and the signed-in user added by the request function.
        QCOMPARE(requests.first().body, QByteArray("page=1&uid=1001"));
        // The demo's lists: favourites and history of the signed-in user, the latest short dramas.
        QVERIFY(!state->entries().isEmpty());
        // pageNumber is the next page to ask for, so it is 2 once page 1 has arrived.
        QCOMPARE(state->pageNumber(), 2);
        // Short-drama cells use an aspect of 0.65, and the other kinds use 0.68.
        QCOMPARE(state->cellAspect(), type == QLatin1String("duanju") ? 0.65 : 0.68);
        // The tester checks the model's structure as it is built and reports a broken model as a
        // test failure.
        QAbstractItemModelTester tester(state->entryModel());
    }

    // The demo's history is empty without a user; its favourites page on.
    void demoUserLists() {
        // /home is pushed first, so back() from the history leaves a page under it.
        buildRoutes({QStringLiteral("/home")});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *history = open<CommonState>(QStringLiteral("/common"), {{"type", "korgan"}});
        QTRY_VERIFY_WITH_TIMEOUT(!history->loading(), 10000);
        QCOMPARE(history->entries().size(), 0);
        // The page advances past 1 even though the reply held nothing.
        QCOMPARE(history->pageNumber(), 2);
        // A guest is told why the list is empty, in the interface language.
        QCOMPARE(history->emptyNotice(), QStringLiteral("كۆرگەنلىرىڭىزنى كۆرۈش ئۈچۈن ئاۋۋال كىرىڭ"));
        Translator::instance()->setLocale(QStringLiteral("zh"));
        QCOMPARE(history->emptyNotice(), QStringLiteral("登录后可查看观看记录"));
        Translator::instance()->setLocale(QStringLiteral("ug"));
        // Signed in, an empty history is simply empty.
        QSignalSpy noticeChanged(history, &CommonState::emptyNoticeChanged);
        // Signing in re-evaluates the notice and emits its change signal without reopening the
        // list.
        signIn(7);
        QVERIFY(noticeChanged.count() > 0);
        QCOMPARE(history->emptyNotice(), QString());
        // userInfo is cleared, so the favourites below are asked for as a guest, and their bodies
        // carry no uid.
        m_controller->assign(QStringLiteral("userInfo"), QVariant());
        QVERIFY(m_nav->back());
        auto *favourites = open<CommonState>(QStringLiteral("/common"), {{"type", "saklanma"}});
        QTRY_VERIFY_WITH_TIMEOUT(!favourites->loading(), 10000);
        const qsizetype first = favourites->entries().size();
        // The demo's first favourites page holds 15 entries.
        QCOMPARE(first, 15);
        // 1000 of 1050 is within 100 px of the end, so the next page is asked for.
        favourites->scrolled(1000, 1050);
        QTRY_VERIFY_WITH_TIMEOUT(favourites->pageNumber() == 3 && !favourites->loading(), 10000);
        QVERIFY(favourites->entries().size() > first);
        QCOMPARE(favourites->emptyNotice(), QString());
        // Two bodies, page=1 and page=2, both without uid, since no user is set.
        QCOMPARE(bodiesFor("member/GetUserLike"), (QList<QByteArray>{"page=1", "page=2"}));
    }

    // The demo's history of a signed-in user starts with what was watched last; its records
    // carry their own "id" and the title as "vid".
    void demoHistoryNewestFirst() {
        // Two views are recorded for user 4242. Each waits for its callback, so 1203 is recorded
        // before 1301.
        signIn(4242);
        for (int vid : {1203, 1301}) {
            bool done = false;
            Utils::Krequest(this, QStringLiteral("member/UserView"), Utils::FormBody{{"vid", vid}},
                            [&done](const QVariant &) { done = true; });
            QTRY_VERIFY(done);
        }
        auto *history = open<CommonState>(QStringLiteral("/common"), {{"type", "korgan"}});
        QTRY_VERIFY_WITH_TIMEOUT(!history->loading(), 10000);
        QCOMPARE(history->entries().size(), 15);
        // The newest view, 1301, comes first, then 1203.
        QCOMPARE(idsOf(history->entries(), "vid").mid(0, 2), (QList<qint64>{1301, 1203}));
        // The first record's own id differs from its title's vid.
        QVERIFY(history->entries().first().toMap().value("id").toLongLong() != 1301);
    }

    // Paging: reply (titles, empty, failure, wrong shape) at page 1 and page 2 → the page asked
    // for next, the entries; there is no end of the list.
    void paging_data() {
        // In each row, type is the list, page2 and status2 are the second reply, entries are the
        // ids expected after it, and nextPage is the page then due.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("page2");
        QTest::addColumn<int>("status2");
        QTest::addColumn<QList<qint64>>("entries");
        QTest::addColumn<int>("nextPage");
        const auto favourites = [](const QJsonArray &list) { return json(list); };
        // Short dramas arrive as an object whose "kiska" field holds the list, while the other
        // kinds arrive as a bare array.
        const auto dramas = [](const QJsonArray &list) { return json(QJsonObject{{"kiska", list}}); };
        QTest::newRow("titles") << "saklanma" << favourites(titles({3, 4})) << 200 << QList<qint64>{1, 2, 3, 4} << 3;
        // An empty page still advances the page number, to 3, with nothing added.
        QTest::newRow("empty") << "saklanma" << favourites(QJsonArray()) << 200 << QList<qint64>{1, 2} << 3;
        // A failed page leaves the number at 2, so the same page is asked again.
        QTest::newRow("failure") << "saklanma" << QByteArray("x") << 500 << QList<qint64>{1, 2} << 2;
        QTest::newRow("wrong shape") << "saklanma" << json(QJsonObject{{"a", 1}}) << 200 << QList<qint64>{1, 2} << 2;
        QTest::newRow("null data") << "korgan" << json(QJsonValue()) << 200 << QList<qint64>{1, 2} << 2;
        QTest::newRow("no data") << "korgan" << QByteArray(R"({"code":200})") << 200 << QList<qint64>{1, 2} << 2;
        // A list under envelope code 500 is still appended, and the page advances.
        QTest::newRow("code 500 with a list") << "korgan" << json(titles({9}), 500) << 200 << QList<qint64>{1, 2, 9} << 3;
        QTest::newRow("short dramas") << "duanju" << dramas(titles({5})) << 200 << QList<qint64>{1, 2, 5} << 3;
        QTest::newRow("short dramas, kiska missing") << "duanju" << json(QJsonObject{}) << 200 << QList<qint64>{1, 2} << 2;
        // A bare array is the wrong shape for short dramas, so nothing is added and page 2 stays
        // due.
        QTest::newRow("short dramas, data a list") << "duanju" << favourites(titles({5})) << 200 << QList<qint64>{1, 2} << 2;
    }
    void paging() {
        QFETCH(QString, type);
        QFETCH(QByteArray, page2);
        QFETCH(int, status2);
        QFETCH(QList<qint64>, entries);
        QFETCH(int, nextPage);
        const QString path = CommonState::pathFor(type);
        // Page 1 always brings ids 1 and 2, in the shape the kind expects.
        const QByteArray page1 = type == QLatin1String("duanju") ? json(QJsonObject{{"kiska", titles({1, 2})}})
                                                                 : json(titles({1, 2}));
        // Page 1, page 2 as the row says, and page 2 again with one title.
        const QByteArray again = type == QLatin1String("duanju") ? json(QJsonObject{{"kiska", titles({7})}}) : json(titles({7}));
        // Three replies in order: page 1, the row's page 2, then one more page holding id 7.
        m_server->scriptSequence(path, {testenv::reply(page1), testenv::reply(page2, status2), testenv::reply(again)});
        auto *state = open<CommonState>(QStringLiteral("/common"), {{"type", type}});
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QCOMPARE(idsOf(state->entries()), (QList<qint64>{1, 2}));
        QCOMPARE(state->pageNumber(), 2);

        // Far from the end nothing is asked for; at 100 px from it the next page is.
        state->scrolled(100, 1000);
        QVERIFY(!state->loading());
        state->scrolled(900, 1000);
        // 900 of 1000 is within 100 px of the end, so the load starts at once.
        QVERIFY(state->loading());
        // A scroll during the load sends nothing.
        state->scrolled(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QCOMPARE(idsOf(state->entries()), entries);
        QCOMPARE(state->pageNumber(), nextPage);

        // The next scroll to the end asks for the page after the last one that came, or again
        // for the one that failed.
        state->scrolled(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        // After a success, the third body is page=3. After a failure, it is page=2 again.
        QList<QByteArray> pages{"page=1", "page=2", "page=" + QByteArray::number(nextPage)};
        QCOMPARE(bodiesFor(path), pages);
        // The extra reply's id 7 ends up last in either case.
        QCOMPARE(idsOf(state->entries()).last(), 7);
    }

    // Page 1 replaces whatever is shown; a reply after the screen closed is dropped.
    void lateReplyDropped() {
        // The favourites reply is held 400 ms, so the screen can close while it is still on its
        // way.
        m_server->script("member/GetUserLike", testenv::reply(json(titles({1})), 200, 400));
        buildRoutes({QStringLiteral("/home")});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        // A QPointer, because the state may be destroyed when its page is popped.
        QPointer<CommonState> state = open<CommonState>(QStringLiteral("/common"), {{"type", "saklanma"}});
        QVERIFY(state->loading());
        QVERIFY(m_nav->back());
        QTRY_COMPARE(m_server->requestsFor("member/GetUserLike").size(), 1);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("member/GetUserLike")));
        // Either the state is gone, or the late reply added nothing to it.
        QVERIFY(!state || state->entries().isEmpty());
    }

    // Favourites and history open the detail page with "vid", short dramas the player with "id"
    // (the desktop's or the television's); focus makes the poster the page background.
    void commonOpens_data() {
        // In each row, type is the list, formFactor is the environment value (none when empty),
        // route is the page opened, and id is its "id" argument.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("route");
        QTest::addColumn<qint64>("id");
        // 5001 is the vid that title(1) gives, which favourites and history pass as "id".
        QTest::newRow("favourites") << "saklanma" << "" << "/detail" << qint64(5001);
        QTest::newRow("history, tv") << "korgan" << "tv" << "/detail" << qint64(5001);
        // Short dramas pass the record's own id, 1.
        QTest::newRow("short drama, desktop") << "duanju" << "" << "/windowsshortplayer" << qint64(1);
        QTest::newRow("short drama, tv") << "duanju" << "tv" << "/shortplayer" << qint64(1);
    }
    void commonOpens() {
        QFETCH(QString, type);
        QFETCH(QString, formFactor);
        QFETCH(QString, route);
        QFETCH(qint64, id);
        if (!formFactor.isEmpty())
            qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        const QJsonArray list = titles({1, 2});
        m_server->script(CommonState::pathFor(type),
                         testenv::reply(type == QLatin1String("duanju") ? json(QJsonObject{{"kiska", list}}) : json(list)));
        buildRoutes({QStringLiteral("/detail"), QStringLiteral("/shortplayer"), QStringLiteral("/windowsshortplayer")});
        auto *state = open<CommonState>(QStringLiteral("/common"), {{"type", type}});
        QTRY_COMPARE(state->entries().size(), 2);
        // Focusing the second entry sets the background to that entry's image, "/p/2.png".
        state->focusEntry(1);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("/p/2.png"));
        // Opening entry 0 then uses the first record's vid or id.
        state->openEntry(0);
        QCOMPARE(m_nav->currentRouteName(), route);
        QCOMPARE(m_nav->currentRoute()->arguments.value("id").toLongLong(), id);
    }

    // ---- programmes ---------------------------------------------------------------------

    // Channel 70; the grid of each chip: the cards and every category's titles for the first,
    // repeats kept; a category's own titles; nothing for a category without "list".
    void programsGridPerChip() {
        // Two cards, plus three categories: "a" with titles 3 and 1, "b" with an empty list, and
        // "c" with no list at all.
        const QJsonObject home{{"tawsiya", titles({1, 2})},
                               {"list", QJsonArray{QJsonObject{{"title", "a"}, {"title_zh", "A"}, {"list", titles({3, 1})}},
                                                   QJsonObject{{"title", "b"}, {"title_zh", "B"}, {"list", QJsonArray()}},
                                                   QJsonObject{{"title", "c"}, {"title_zh", "C"}}}}};
        // The envelope code is 500, and the screen still uses the data.
        m_server->script("tv/gethome", testenv::reply(json(home, 500)));
        buildRoutes({QStringLiteral("/detail")});
        auto *state = open<ProgramsState>(QStringLiteral("/programs"));
        QVERIFY(state->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        // The home request is page 1 of channel topactiv=70.
        QCOMPARE(bodiesFor("tv/gethome"), QList<QByteArray>{"page=1&topactiv=70"});
        // Four chips: an "all" chip first, then the three categories, including the two without
        // titles.
        QCOMPARE(state->chipModel()->count(), 4);
        QCOMPARE(state->categoryFocusNodes().size(), 4);
        // The "all" grid shows the cards, then each category's titles in order. Title 1 appears
        // twice because repeats are kept.
        QCOMPARE(idsOf(state->contentList()), (QList<qint64>{1, 2, 3, 1}));
        QCOMPARE(state->sectionTitle("ug"), QStringLiteral("بارلىق"));
        QCOMPARE(state->sectionTitle("zh"), QStringLiteral("全部"));
        // Focusing chip 1 selects category "a", and its title becomes the section title.
        state->chipFocused(1);
        QCOMPARE(idsOf(state->contentList()), (QList<qint64>{3, 1}));
        QCOMPARE(state->sectionTitle("zh"), QStringLiteral("A"));
        // Both an empty list and a missing list leave the grid empty.
        state->selectCategory(2);
        QCOMPARE(idsOf(state->contentList()), QList<qint64>{});
        state->selectCategory(3);
        QCOMPARE(idsOf(state->contentList()), QList<qint64>{});
        // Selecting the chip already selected changes nothing; past the chips the grid stays.
        QSignalSpy selected(state, &ProgramsState::selectedIndexChanged);
        state->selectCategory(3);
        QCOMPARE(selected.count(), 0);
        state->selectCategory(1);
        // An index past the chips leaves the grid on category "a"'s titles, while the Uyghur
        // section title reads empty.
        state->selectCategory(9);
        QCOMPARE(idsOf(state->contentList()), (QList<qint64>{3, 1}));
        QCOMPARE(state->sectionTitle("ug"), QString());
        // The grid item's own id, 3, is passed to the page opened.
        state->openContent(0);
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 3}}));
    }

    // Thirteen categories: fourteen chips and handles; the pictograms cycle by twelve.
    void programsPictogramCycle() {
        // Thirteen categories, each holding the single title i + 1.
        QJsonArray sections;
        for (int i = 0; i < 13; ++i)
            sections.append(QJsonObject{{"title", QString::number(i)}, {"list", titles({i + 1})}});
        m_server->script("tv/gethome", testenv::reply(json(QJsonObject{{"list", sections}})));
        auto *state = open<ProgramsState>(QStringLiteral("/programs"));
        QTRY_COMPARE_WITH_TIMEOUT(state->chipModel()->count(), 14, 10000);
        QCOMPARE(state->categoryFocusNodes().size(), 14);
        for (int i = 0; i < 14; ++i)
            QCOMPARE(state->chipModel()->get(i).value("pictogram").toInt(), i % 12);
        // Chip 0 is the "all" chip, with a fixed name in each language.
        QCOMPARE(state->chipModel()->get(0).value("nameUg").toString(), QStringLiteral("بارلىق"));
        QCOMPARE(state->chipModel()->get(0).value("nameZh").toString(), QStringLiteral("全部"));
        // Without cards the carousel stays empty, the grid shows every category's titles.
        QCOMPARE(state->cardModel()->count(), 0);
        QCOMPARE(state->contentList().size(), 13);
    }

    // The carousel's keys: Left and Right step and wrap, Down goes to the chips (consumed also
    // without any), OK opens the current card, other keys are not taken.
    void carouselKeys_data() {
        // In each row, cards is the carousel size, start is the current card, key is pressed,
        // handled is the return value, index is the card after the key, and opened is the route
        // expected (none when empty).
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("opened");
        QTest::newRow("right") << 3 << 0 << int(Qt::Key_Right) << true << 1 << "";
        // With three cards, Right from index 2 wraps to 0, and Left from 0 wraps to 2.
        QTest::newRow("right from the last") << 3 << 2 << int(Qt::Key_Right) << true << 0 << "";
        QTest::newRow("left") << 3 << 2 << int(Qt::Key_Left) << true << 1 << "";
        QTest::newRow("left from the first") << 3 << 0 << int(Qt::Key_Left) << true << 2 << "";
        QTest::newRow("down") << 3 << 1 << int(Qt::Key_Down) << true << 1 << "";
        // Return and Select both open the current card.
        QTest::newRow("ok") << 3 << 1 << int(Qt::Key_Return) << true << 1 << "/detail";
        QTest::newRow("select") << 3 << 2 << int(Qt::Key_Select) << true << 2 << "/detail";
        QTest::newRow("up") << 3 << 1 << int(Qt::Key_Up) << false << 1 << "";
        QTest::newRow("back") << 3 << 1 << int(Qt::Key_Escape) << false << 1 << "";
        // With no cards, Right and OK are still consumed, and nothing moves or opens.
        QTest::newRow("right, no cards") << 0 << 0 << int(Qt::Key_Right) << true << 0 << "";
        QTest::newRow("ok, no cards") << 0 << 0 << int(Qt::Key_Return) << true << 0 << "";
    }
    void carouselKeys() {
        QFETCH(int, cards);
        QFETCH(int, start);
        QFETCH(int, key);
        QJsonArray list;
        for (int i = 1; i <= cards; ++i)
            list.append(title(i));
        // Cards only, with an empty category list.
        m_server->script("tv/gethome", testenv::reply(json(QJsonObject{{"tawsiya", list}, {"list", QJsonArray()}})));
        buildRoutes({QStringLiteral("/detail")});
        auto *state = open<ProgramsState>(QStringLiteral("/programs"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        // Without categories there is not even the "all" chip, yet one focus handle remains.
        QCOMPARE(state->chipModel()->count(), 0);
        QCOMPARE(state->categoryFocusNodes().size(), 1);
        state->setCurrentSwiperIndex(start);
        QCOMPARE(state->currentSwiperIndex(), start);
        QTEST(state->carouselKey(key), "handled");
        QTEST(state->currentSwiperIndex(), "index");
        QFETCH(QString, opened);
        if (opened.isEmpty()) {
            QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/programs"));
        } else {
            QCOMPARE(m_nav->currentRouteName(), opened);
            // Card i was built from title(i + 1), so the card at start carries id start + 1.
            QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", start + 1}}));
        }
        if (key == Qt::Key_Right || key == Qt::Key_Left)
            QCOMPARE(state->swiperMoveMs(), cards ? ProgramsState::kKeyMoveMs : 0);
    }

    // The 4 s advance on the test clock: a step of 500 ms, wrapping at the end; it ends with
    // the screen.
    void programsAdvance() {
        // The state's advance timer runs on this clock, so nothing moves until the test advances
        // it.
        ManualClock clock;
        m_server->script("tv/gethome", testenv::reply(json(QJsonObject{{"tawsiya", titles({1, 2, 3})}})));
        buildRoutes({QStringLiteral("/home")});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QPointer<ProgramsState> state = open<ProgramsState>(QStringLiteral("/programs"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        // One millisecond short of the period, the first card is still shown.
        clock.advance(ProgramsState::kAdvancePeriodMs - 1);
        QCOMPARE(state->currentSwiperIndex(), 0);
        clock.advance(1);
        QCOMPARE(state->currentSwiperIndex(), 1);
        QCOMPARE(state->swiperMoveMs(), ProgramsState::kAdvanceMs);
        // A key neither pauses nor restarts the rhythm.
        clock.advance(2000);
        state->swiperNext();
        QCOMPARE(state->currentSwiperIndex(), 2);
        clock.advance(2000);
        QCOMPARE(state->currentSwiperIndex(), 0);
        QVERIFY(m_nav->back());
        // After back(), the state is either destroyed or reports itself closed.
        QVERIFY(!state || !state->isOpen());
        clock.advance(3 * ProgramsState::kAdvancePeriodMs);
        // Three full periods later, the carousel has not moved.
        QVERIFY(!state || state->currentSwiperIndex() == 0);
    }

    // A reply of the wrong shape: nothing shown, the loading ends.
    void programsWrongShape_data() {
        // In each row, body is the home reply, and cards and chips are the counts expected after
        // loading.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("chips");
        // A non-list "tawsiya" leaves both models empty, although "list" holds one category.
        QTest::newRow("cards not a list") << json(QJsonObject{{"tawsiya", "x"}, {"list", QJsonArray{QJsonObject{}}}}) << 0 << 0;
        // A non-list "list" keeps the card but gives no chips, and the grid is empty.
        QTest::newRow("list not a list") << json(QJsonObject{{"tawsiya", titles({1})}, {"list", 3}}) << 1 << 0;
        QTest::newRow("data a list") << json(QJsonArray{1}) << 0 << 0;
        QTest::newRow("failure") << QByteArray("x") << 0 << 0;
    }
    void programsWrongShape() {
        QFETCH(QByteArray, body);
        m_server->script("tv/gethome", testenv::reply(body));
        auto *state = open<ProgramsState>(QStringLiteral("/programs"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QTEST(state->cardModel()->count(), "cards");
        QTEST(state->chipModel()->count(), "chips");
        QCOMPARE(state->contentList().size(), 0);
    }

    // The demo channel 70: cards, sections with shared titles.
    void demoProgrammes() {
        // The demo server answers channel 70 unscripted.
        auto *state = open<ProgramsState>(QStringLiteral("/programs"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QVERIFY(state->cardModel()->count() >= 4);
        QVERIFY(state->chipModel()->count() >= 4);
        const QList<qint64> all = idsOf(state->contentList());
        // Some title appears in more than one section, so the "all" grid holds repeats.
        QVERIFY(all.size() > QSet<qint64>(all.begin(), all.end()).size());
    }

    // ---- about ------------------------------------------------------------------------

    void about_data() {
        // In each row, arguments opens the page, lang is stored first (nothing when empty),
        // withSettings decides whether SettingInfo is set, and title, aboutForm and text are the
        // expected results.
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("aboutForm");
        QTest::addColumn<QString>("text");
        const QVariantMap biz{{"type", "biz"}};
        const QVariantMap help{{"type", "yardam"}};
        // The about text is read from SettingInfo: biz_zh in Chinese, biz in Uyghur.
        QTest::newRow("about zh") << biz << "zh" << true << "关于我们" << true << "ZH";
        QTest::newRow("about ug") << biz << "ug" << true << QStringLiteral("بىز ھەققىدە") << true << "UG";
        // With no language stored, the Uyghur title and text are used.
        QTest::newRow("about, nothing stored") << biz << "" << true << QStringLiteral("بىز ھەققىدە") << true << "UG";
        // Without settings the about form is still shown, but its text is empty.
        QTest::newRow("about, no settings") << biz << "zh" << false << "关于我们" << true << "";
        QTest::newRow("help zh") << help << "zh" << true << "帮助" << false << "";
        QTest::newRow("help ug") << help << "ug" << true << QStringLiteral("ياردەم مەركىزى") << false << "";
        // An unknown type keeps the about title in the stored language, but not the about form.
        QTest::newRow("other type") << QVariantMap{{"type", "x"}} << "zh" << true << "关于我们" << false << "";
        // With no arguments at all, the page is not the about form.
        QTest::newRow("no arguments") << QVariantMap{} << "ug" << true << QStringLiteral("بىز ھەققىدە") << false << "";
    }
    void about() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, lang);
        QFETCH(bool, withSettings);
        if (!lang.isEmpty())
            Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        // SettingInfo is either set to the two texts or cleared, so no earlier value carries into
        // the row.
        m_controller->assign(QStringLiteral("SettingInfo"),
                             withSettings ? QVariant(QVariantMap{{"biz", "UG"}, {"biz_zh", "ZH"}}) : QVariant());
        auto *state = open<BizState>(QStringLiteral("/biz"), arguments);
        QTEST(state->title(), "title");
        QTEST(state->aboutForm(), "aboutForm");
        QTEST(state->aboutText(), "text");
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(CatalogueListsTest)
#include "tst_catalists.moc"
