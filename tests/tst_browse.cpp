// The category filter, search and the short-drama catalogue against the local HTTPS server:
// the requests each sends (route arguments and keys to path and exact body), paging over both
// paged screens (titles, empty, failure, wrong shape), late replies (a chip changed during a
// load, "a" answered after "ab", a reply after the screen closed), the short-drama cards,
// grid, stacked layout, stored copy per channel and advance on the test clock, and every page
// drawn in both languages and both form factors without a QML warning.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/LoadingService.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "pages/category/CategorysState.h"
#include "pages/search/SearchState.h"
#include "pages/short_films/ShortFilmsState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusHandle.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QTest>

#include <cmath>

using apiserver::ScriptedReply;

Q_DECLARE_METATYPE(apiserver::ScriptedReply)

namespace {

// n titles with ids from first, as a JSON array.
QJsonArray titles(int n, int first = 1) {
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"id", first + i}, {"img", ""}, {"title", QStringLiteral("t%1").arg(first + i)},
                                {"title_zh", QStringLiteral("z%1").arg(first + i)}});
    return list;
}

QByteArray envelope(const QJsonValue &data, int code = 200) {
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// What one page request is answered with.
enum class Answer { Titles, Empty, Failure, WrongShape };

ScriptedReply categoryPage(Answer answer, int first) {
    switch (answer) {
    case Answer::Titles: return testenv::reply(envelope(titles(20, first)));
    case Answer::Empty: return testenv::reply(envelope(QJsonArray()));
    case Answer::Failure: return testenv::reply("{}", 500);
    case Answer::WrongShape: return testenv::reply(envelope(QJsonObject{{"list", titles(3, first)}}));
    }
    return {};
}

ScriptedReply searchPage(Answer answer, int first) {
    switch (answer) {
    case Answer::Titles: return testenv::reply(envelope(QJsonObject{{"list", titles(20, first)}}));
    case Answer::Empty: return testenv::reply(envelope(QJsonObject{{"list", QJsonArray()}}));
    case Answer::Failure: return testenv::reply("{}", 500);
    case Answer::WrongShape: return testenv::reply(envelope(titles(3, first)));
    }
    return {};
}

const QByteArray kFilterLists = R"({"code":200,"msg":"ok",
    "qogtur":[{"id":54,"title":"كىنو","title_zh":"电影"},{"id":55,"title":"تىياتىر","title_zh":"电视剧"}],
    "tur":[{"id":3,"title":"كومېدىيە","title_zh":"喜剧"}],
    "rayun":[{"id":1,"title":"قەشقەر","title_zh":"喀什"}],
    "yil":[{"id":2025,"title":"2025","title_zh":"2025"}],
    "vip":[{"id":1,"title":"ھەقسىز","title_zh":"免费"}]})";

QStringList ids(const RecordListModel *model) {
    QStringList list;
    for (int i = 0; i < model->count(); ++i)
        list << model->get(i).value(QStringLiteral("id")).toString();
    return list;
}

QJsonObject movie(int id, const QJsonObject &extra = {}) {
    QJsonObject item{{"id", id}, {"img", ""}, {"title", QStringLiteral("t%1").arg(id)}, {"title_zh", QStringLiteral("z%1").arg(id)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

QVariantMap record(const QByteArray &json) { return QJsonDocument::fromJson(json).toVariant().toMap(); }

}  // namespace

class BrowseTest : public QObject, private PageFixture {
    Q_OBJECT

    // Waits until count requests for path came and the program handed every reply to path to
    // its handlers; false when more came. A handler that asks again is counted as it asks, so
    // once nothing is left unanswered no request that a reply set off is still to come.
    bool requestsSettle(const QString &path, int count) {
        if (!QTest::qWaitFor([&] { return m_server->requestsFor(path).size() >= count && Utils::requestsUnanswered(path) == 0; },
                             60000))
            return false;
        return m_server->requestsFor(path).size() == count;
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() {
        initTest();
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        qunsetenv("SARVEK_FORM_FACTOR");
        LoadingService::instance()->hide();
    }
    void cleanup() {
        cleanupTest();
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanupTestCase() { cleanupSuite(); }

    // ---- category: requests ----------------------------------------------------------

    void categoryRequests_data() {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shortDrama");
        const QByteArray all = "page=1&qogid=0&turid=0&rayunid=0&yil_id=0&vip=0";
        QTest::newRow("no arguments") << QVariantMap() << all << false;
        QTest::newRow("qogtur as text") << QVariantMap{{"qogtur", "54"}}
                                        << QByteArray("page=1&qogid=54&turid=0&rayunid=0&yil_id=0&vip=0") << false;
        QTest::newRow("channel button link") << QVariantMap{{"qogtur", "54"}, {"tur", "3"}}
                                             << QByteArray("page=1&qogid=54&turid=3&rayunid=0&yil_id=0&vip=0") << false;
        QTest::newRow("short dramas") << QVariantMap{{"qogtur", 55}, {"tur", 3}, {"isKiska", true}}
                                      << QByteArray("page=1&qogid=55&turid=3&rayunid=0&yil_id=0&vip=0") << true;
        QTest::newRow("isKiska as text") << QVariantMap{{"isKiska", "true"}} << all << false;
        QTest::newRow("year not a number") << QVariantMap{{"yil", "abc"}, {"vip", "1"}}
                                           << QByteArray("page=1&qogid=0&turid=0&rayunid=0&yil_id=0&vip=1") << false;
        QTest::newRow("id no chip carries") << QVariantMap{{"rayun", 99}, {"other", 5}}
                                            << QByteArray("page=1&qogid=0&turid=0&rayunid=99&yil_id=0&vip=0") << false;
        QTest::newRow("fraction") << QVariantMap{{"tur", 2.5}} << all << false;
    }

    void categoryRequests() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QByteArray, body);
        QFETCH(bool, shortDrama);
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        CategorysState state(arguments);
        // The view reports a scroll position whenever the rows change its layout: that must not
        // ask for titles before the route's ids are in.
        connect(&state, &CategorysState::filterRowsChanged, &state, [&state] { state.scrolled(0, 0); });
        QCOMPARE(state.shortDrama(), shortDrama);
        QCOMPARE(state.aspectRatio(), shortDrama ? 0.65 : 0.68);
        QVERIFY(requestsSettle(QStringLiteral("tv/KinoCate"), 1));
        const auto lists = m_server->requestsFor(QStringLiteral("tv/KinoCateList"));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().method, QByteArray("GET"));
        QCOMPARE(lists.first().body, QByteArray());
        // The titles are asked for only after the lists came.
        QVERIFY(lists.first().receivedAtMs <= m_server->requestsFor(QStringLiteral("tv/KinoCate")).first().receivedAtMs);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/KinoCate")).first().method, QByteArray("POST"));
        QCOMPARE(bodiesFor(QStringLiteral("tv/KinoCate")), QList<QByteArray>{body});

        // Five rows in their order, each led by "All".
        QStringList types;
        for (const QVariant &row : state.filterRows()) {
            types << row.toMap().value("type").toString();
            const QVariantMap first = row.toMap().value("items").toList().first().toMap();
            QCOMPARE(first.value("id").toInt(), 0);
            QCOMPARE(first.value("title").toString(), QStringLiteral("بارلىق"));
            QCOMPARE(first.value("title_zh").toString(), QStringLiteral("全部"));
            QCOMPARE(first.value("label").toString(), QStringLiteral("بارلىق"));
        }
        QCOMPARE(types, (QStringList{"qogtur", "tur", "rayun", "yil", "vip"}));
    }

    // Without a code-200 list no titles are asked for, and the rows stay empty.
    void categoryWithoutListsAsksNothing_data() {
        QTest::addColumn<ScriptedReply>("lists");
        QTest::newRow("code 400") << testenv::reply(R"({"code":400,"msg":"no","qogtur":[]})");
        QTest::newRow("status 500") << testenv::reply("{}", 500);
        QTest::newRow("no code") << testenv::reply(R"({"qogtur":[]})");
    }
    void categoryWithoutListsAsksNothing() {
        QFETCH(ScriptedReply, lists);
        m_server->script(QStringLiteral("tv/KinoCateList"), lists);
        CategorysState state;
        // A failed GET is tried once more after 1 s: the call is answered after its second try.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/KinoCateList")));
        QVERIFY(state.filterRows().isEmpty());
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/KinoCate")).isEmpty());
        // A call is counted the moment it is made: none was.
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/KinoCate")), 0);
        state.scrolled(1000, 1000);
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/KinoCate")), 0);
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/KinoCate")).isEmpty());
    }

    void categoryRowOmitted() {
        m_server->script(QStringLiteral("tv/KinoCateList"),
                         testenv::reply(R"({"code":200,"qogtur":[],"tur":[],"rayun":null,"yil":[],"vip":[]})"));
        CategorysState state;
        QTRY_COMPARE(state.filterRows().size(), 4);
        QStringList types;
        for (const QVariant &row : state.filterRows())
            types << row.toMap().value("type").toString();
        QCOMPARE(types, (QStringList{"qogtur", "tur", "yil", "vip"}));
        // "All" is the chosen chip of every row when the route chose nothing.
        for (const QString &type : types)
            QVERIFY(state.isSelected(type, 0));
    }

    void categoryChipSelection() {
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        m_server->script(QStringLiteral("tv/KinoCate"), categoryPage(Answer::Titles, 1));
        CategorysState state(QVariantMap{{"qogtur", 54}});
        QTRY_COMPARE(state.results()->count(), 20);
        state.scrolled(900, 1000);
        QVERIFY(requestsSettle(QStringLiteral("tv/KinoCate"), 2));
        QCOMPARE(state.pageNumber(), 2);
        state.selectChip(QStringLiteral("tur"), QVariantMap{{"id", 3}});
        // The grid empties at once; page 1 with the other facets kept.
        QCOMPARE(state.results()->count(), 0);
        QCOMPARE(state.pageNumber(), 1);
        QVERIFY(state.isSelected(QStringLiteral("tur"), 3));
        QVERIFY(!state.isSelected(QStringLiteral("tur"), 0));
        QVERIFY(requestsSettle(QStringLiteral("tv/KinoCate"), 3));
        QCOMPARE(bodiesFor(QStringLiteral("tv/KinoCate")).last(), QByteArray("page=1&qogid=54&turid=3&rayunid=0&yil_id=0&vip=0"));
    }

    void categoryOpensTiles_data() {
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<bool>("shortDrama");
        QTest::addColumn<QString>("route");
        QTest::newRow("desktop, films") << "" << false << "/detail";
        QTest::newRow("desktop, short dramas") << "" << true << "/windowsshortplayer";
        QTest::newRow("tv, films") << "tv" << false << "/detail";
        QTest::newRow("tv, short dramas") << "tv" << true << "/shortplayer";
    }
    void categoryOpensTiles() {
        QFETCH(QString, formFactor);
        QFETCH(bool, shortDrama);
        QFETCH(QString, route);
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        buildRoutes({"/detail", "/windowsshortplayer", "/shortplayer"});
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        m_server->script(QStringLiteral("tv/KinoCate"), categoryPage(Answer::Titles, 7));
        CategorysState state(shortDrama ? QVariantMap{{"isKiska", true}} : QVariantMap());
        QTRY_COMPARE(state.results()->count(), 20);
        state.openTile(2);
        QCOMPARE(m_nav->currentRouteName(), route);
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 9}}));
        state.openTile(99);   // past the end: nothing
        QCOMPARE(m_nav->depth(), 1);
    }

    // ---- paging over the category filter and search ------------------------------------

    void paging_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<int>>("answers");          // Answer per request, in order
        QTest::addColumn<QList<int>>("pagesAsked");       // the page of each request
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("more");                   // category: pages left
        for (const QString screen : {"category", "search"}) {
            const auto row = [&](const char *name) { return &QTest::addRow("%s: %s", qPrintable(screen), name); };
            const int T = int(Answer::Titles), E = int(Answer::Empty), F = int(Answer::Failure), W = int(Answer::WrongShape);
            *row("titles, titles") << screen << QList<int>{T, T, T} << QList<int>{1, 2, 3} << 60 << true;
            *row("titles, empty") << screen << QList<int>{T, E} << QList<int>{1, 2} << 20 << false;
            // The failed page is asked for again at the next end.
            *row("titles, failure, titles") << screen << QList<int>{T, F, T} << QList<int>{1, 2, 2} << 40 << true;
            *row("titles, wrong shape, titles") << screen << QList<int>{T, W, T} << QList<int>{1, 2, 2} << 40 << true;
            *row("empty first page") << screen << QList<int>{E} << QList<int>{1} << 0 << false;
            *row("failed first page") << screen << QList<int>{F} << QList<int>{1} << 0 << true;
        }
    }

    void paging() {
        QFETCH(QString, screen);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, pagesAsked);
        QFETCH(int, shown);
        QFETCH(bool, more);
        const bool category = screen == QLatin1String("category");
        const QString path = category ? QStringLiteral("tv/KinoCate") : QStringLiteral("Index/sereachInfo");
        QList<ScriptedReply> replies;
        for (int i = 0; i < answers.size(); ++i) {
            const Answer answer = Answer(answers.at(i));
            replies << (category ? categoryPage(answer, 1 + 20 * i) : searchPage(answer, 1 + 20 * i));
        }
        m_server->scriptSequence(path, replies);
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));

        std::unique_ptr<CategorysState> filter;
        std::unique_ptr<SearchState> search;
        RecordListModel *results = nullptr;
        if (category) {
            filter = std::make_unique<CategorysState>();
            results = filter->results();
        } else {
            qputenv("SARVEK_FORM_FACTOR", "tv");
            search = std::make_unique<SearchState>();
            search->pressKey(8);
            results = search->results();
        }
        QVERIFY(requestsSettle(path, 1));
        for (int i = 1; i < answers.size(); ++i) {
            // The end of the grid: the category filter 100 px before it, search at it exactly.
            if (category) {
                filter->scrolled(901, 1000);
            } else {
                search->scrolled(999, 1000);   // near is not the end
                // A call is counted the moment it is made: none was.
                QCOMPARE(Utils::requestsUnanswered(path), 0);
                QCOMPARE(m_server->requestsFor(path).size(), i);
                search->scrolled(1000, 1000);
            }
            QVERIFY2(requestsSettle(path, i + 1), qPrintable(QString::number(i)));
        }
        QList<int> pages;
        for (const QByteArray &body : bodiesFor(path))
            pages << QRegularExpression(QStringLiteral("page=(\\d+)")).match(QString::fromUtf8(body)).captured(1).toInt();
        QCOMPARE(pages, pagesAsked);
        QCOMPARE(results->count(), shown);
        if (category)
            QCOMPARE(filter->hasMore(), more);
        // Titles keep their order across pages.
        for (int i = 1; i < shown; ++i)
            QVERIFY(results->get(i).value("id").toInt() > results->get(i - 1).value("id").toInt());
    }

    // On the page, the end reached once asks for the next page alone: a step of the scroll
    // that lands after that page arrived but before the grid laid it out judges the end on
    // the grown grid, so nothing more is asked for while the user stays where they are. The
    // end reached again asks for the page after it.
    void categoryNextPageAfterLayout_data() { addLanguageRows(); }
    void categoryNextPageAfterLayout() {
        QFETCH(QString, lang);
        useLanguage(lang);
        const QString path = QStringLiteral("tv/KinoCate");
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        m_server->scriptSequence(path, {categoryPage(Answer::Titles, 1), categoryPage(Answer::Titles, 21),
                                        categoryPage(Answer::Titles, 41)});
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/category"), QVariantMap{{"qogtur", "54"}}));
        auto *state = qobject_cast<CategorysState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = findItem(page, QStringLiteral("resultGrid"))) && findItem(page, QStringLiteral("result0")),
                                 20000);
        QVERIFY(requestsSettle(path, 1));
        bool stepped = false;
        QObject listening;
        connect(state, &CategorysState::loadingChanged, &listening, [&] {
            if (stepped || state->loading() || state->results()->count() <= 20)
                return;
            stepped = true;
            grid->setProperty("contentY", grid->property("contentY").toReal() + 1);
        });
        QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtEnd"));
        QVERIFY(requestsSettle(path, 2));
        QVERIFY(stepped);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty() && testenv::animationsSettled(page), 30000);
        QCOMPARE(m_server->requestsFor(path).size(), 2);
        QCOMPARE(state->results()->count(), 40);
        QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtEnd"));
        QVERIFY(requestsSettle(path, 3));
        QCOMPARE(state->results()->count(), 60);
    }

    // A scroll to the end while a page is on its way sends nothing more.
    void scrollDuringLoadSendsNothing_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("category") << "category";
        QTest::newRow("search") << "search";
    }
    void scrollDuringLoadSendsNothing() {
        QFETCH(QString, screen);
        const bool category = screen == QLatin1String("category");
        const QString path = category ? QStringLiteral("tv/KinoCate") : QStringLiteral("Index/sereachInfo");
        ScriptedReply slow = category ? categoryPage(Answer::Titles, 21) : searchPage(Answer::Titles, 21);
        slow.delayMs = 600;
        m_server->scriptSequence(path, {category ? categoryPage(Answer::Titles, 1) : searchPage(Answer::Titles, 1), slow});
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        std::unique_ptr<CategorysState> filter;
        std::unique_ptr<SearchState> search;
        if (category) {
            filter = std::make_unique<CategorysState>();
        } else {
            search = std::make_unique<SearchState>();
            search->fieldChanged(QStringLiteral("a"));
        }
        QVERIFY(requestsSettle(path, 1));
        const auto scroll = [&] { category ? filter->scrolled(1000, 1000) : search->scrolled(1000, 1000); };
        scroll();
        QTRY_COMPARE(m_server->requestsFor(path).size(), 2);
        scroll();
        scroll();
        // Once the slow page is handled, nothing more was asked for on its way or after it.
        QVERIFY(requestsSettle(path, 2));
        QCOMPARE(m_server->requestsFor(path).size(), 2);
        QCOMPARE((category ? filter->results() : search->results())->count(), 40);
    }

    // ---- late replies -------------------------------------------------------------------

    // A chip chosen while a page is on its way: that reply is dropped, page 1 of the new
    // choice follows it, and only its titles show.
    void chipDuringLoad() {
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        ScriptedReply slow = categoryPage(Answer::Titles, 1);
        slow.delayMs = 700;
        m_server->scriptSequence(QStringLiteral("tv/KinoCate"), {slow, categoryPage(Answer::Titles, 101)});
        CategorysState state;
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/KinoCate")).size(), 1);
        QVERIFY(state.loading());
        state.selectChip(QStringLiteral("qogtur"), QVariantMap{{"id", 55}});
        // One request at a time: the chip made no call of its own (a call is counted the
        // moment it is made).
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/KinoCate")), 1);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/KinoCate")).size(), 1);
        QVERIFY(requestsSettle(QStringLiteral("tv/KinoCate"), 2));
        QTRY_VERIFY(!state.loading());
        QCOMPARE(bodiesFor(QStringLiteral("tv/KinoCate")).last(), QByteArray("page=1&qogid=55&turid=0&rayunid=0&yil_id=0&vip=0"));
        QCOMPARE(state.results()->count(), 20);
        QCOMPARE(state.results()->get(0).value("id").toInt(), 101);
    }

    // "a" answered after "ab": the grid shows the results for "ab".
    void searchLateReplyDropped() {
        ScriptedReply slow = searchPage(Answer::Titles, 1);
        slow.delayMs = 700;
        m_server->scriptSequence(QStringLiteral("Index/sereachInfo"), {slow, searchPage(Answer::Titles, 501)});
        SearchState state;
        state.fieldChanged(QStringLiteral("a"));
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("Index/sereachInfo")).size(), 1);
        state.fieldChanged(QStringLiteral("ab"));
        QTRY_COMPARE(state.results()->count(), 20);
        QCOMPARE(state.results()->get(0).value("id").toInt(), 501);
        // The late reply to "a" handled too.
        QVERIFY(requestsSettle(QStringLiteral("Index/sereachInfo"), 2));
        QCOMPARE(state.results()->get(0).value("id").toInt(), 501);
        QCOMPARE(bodiesFor(QStringLiteral("Index/sereachInfo")),
                 (QList<QByteArray>{"value=a&page=1", "value=ab&page=1"}));
        // Emptying the text drops what is still on its way.
        ScriptedReply late = searchPage(Answer::Titles, 1);
        late.delayMs = 400;
        m_server->script(QStringLiteral("Index/sereachInfo"), late);
        state.fieldChanged(QStringLiteral("abc"));
        state.fieldChanged(QString());
        QCOMPARE(state.results()->count(), 0);
        // The reply to "abc" handled.
        QVERIFY(requestsSettle(QStringLiteral("Index/sereachInfo"), 3));
        QCOMPARE(state.results()->count(), 0);
        QVERIFY(!state.loading());
    }

    // Replies that come after the screen closed change nothing of it.
    void repliesAfterClose_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("category") << "category";
        QTest::newRow("search") << "search";
        QTest::newRow("short films") << "short films";
    }
    void repliesAfterClose() {
        QFETCH(QString, screen);
        ScriptedReply slow;
        QString path;
        PageState *state = nullptr;
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        if (screen == QLatin1String("category")) {
            path = QStringLiteral("tv/KinoCate");
            slow = categoryPage(Answer::Titles, 1);
        } else if (screen == QLatin1String("search")) {
            path = QStringLiteral("Index/sereachInfo");
            slow = searchPage(Answer::Titles, 1);
        } else {
            path = QStringLiteral("tv/gethome");
            slow = testenv::reply(envelope(QJsonObject{{"tawsiya", titles(3)}}));
        }
        slow.delayMs = 500;
        m_server->script(path, slow);
        QPointer<PageState> alive;
        if (screen == QLatin1String("category")) {
            auto *s = openPage<CategorysState>();
            alive = s;
            state = s;
        } else if (screen == QLatin1String("search")) {
            auto *s = openPage<SearchState>();
            s->fieldChanged(QStringLiteral("a"));
            alive = s;
            state = s;
        } else {
            auto *s = openPage<ShortFilmsState>();
            alive = s;
            state = s;
        }
        QVERIFY(state);
        QTRY_COMPARE(m_server->requestsFor(path).size(), 1);
        QVERIFY(m_nav->back() || m_nav->depth() == 1);
        m_nav->closeAll();
        QVERIFY(testenv::settled(*m_server, path));
        if (alive) {
            QVERIFY(!alive->isOpen());
            if (auto *c = qobject_cast<CategorysState *>(alive.data()))
                QCOMPARE(c->results()->count(), 0);
            if (auto *s = qobject_cast<SearchState *>(alive.data()))
                QCOMPARE(s->results()->count(), 0);
            if (auto *f = qobject_cast<ShortFilmsState *>(alive.data()))
                QVERIFY(!f->hasData());
        }
        // The short-drama copy is still refreshed.
        if (screen == QLatin1String("short films"))
            QVERIFY(Utils::local(QStringLiteral("short_films_cache_0")).has_value());
    }

    // ---- search: keys ---------------------------------------------------------------------

    void searchKeys_data() {
        QTest::addColumn<QStringList>("presses");   // key index, "space", "back", "clear"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QByteArray>>("bodies");
        const QByteArray ya = "%D8%A6%D8%A7";   // ئا
        const QByteArray a = "%D8%A7";          // ا
        const QByteArray b = "%D8%A8";          // ب
        QTest::newRow("vowel on empty text") << QStringList{"0"} << QStringLiteral("ئا")
                                             << QList<QByteArray>{"value=" + ya + "&page=1"};
        QTest::newRow("vowel twice") << QStringList{"0", "0"} << QStringLiteral("ئاا")
                                     << QList<QByteArray>{"value=" + ya + "&page=1", "value=" + ya + a + "&page=1"};
        QTest::newRow("backspace, then the pair") << QStringList{"0", "0", "back", "back"} << QString()
                                                  << QList<QByteArray>{"value=" + ya + "&page=1", "value=" + ya + a + "&page=1",
                                                                       "value=" + ya + "&page=1"};
        QTest::newRow("after a space no hamza") << QStringList{"8", "space", "0"} << QStringLiteral("ب ا")
                                                << QList<QByteArray>{"value=" + b + "&page=1", "value=" + b + "+&page=1",
                                                                     "value=" + b + "+" + a + "&page=1"};
        QTest::newRow("digits as text") << QStringList{"33", "34"} << QStringLiteral("12")
                                        << QList<QByteArray>{"value=1&page=1", "value=12&page=1"};
        QTest::newRow("clear sends nothing") << QStringList{"32", "clear"} << QString()
                                             << QList<QByteArray>{"value=0&page=1"};
        QTest::newRow("backspace on empty") << QStringList{"back"} << QString() << QList<QByteArray>{};
        QTest::newRow("last consonant and digit") << QStringList{"31", "41"} << QStringLiteral("ي9")
                                                  << QList<QByteArray>{"value=%D9%8A&page=1", "value=%D9%8A9&page=1"};
    }

    void searchKeys() {
        QFETCH(QStringList, presses);
        QFETCH(QString, text);
        QFETCH(QList<QByteArray>, bodies);
        qputenv("SARVEK_FORM_FACTOR", "tv");
        SearchState state;
        QVERIFY(state.television());
        QCOMPARE(state.columns(), 4);
        for (const QString &press : presses) {
            if (press == QLatin1String("space"))
                state.pressSpace();
            else if (press == QLatin1String("back"))
                state.pressBackspace();
            else if (press == QLatin1String("clear"))
                state.pressClear();
            else
                state.pressKey(press.toInt());
        }
        QCOMPARE(state.text(), text);
        if (!bodies.isEmpty())
            QVERIFY(requestsSettle(QStringLiteral("Index/sereachInfo"), int(bodies.size())));
        else   // a call is counted the moment it is made: none was
            QCOMPARE(Utils::requestsUnanswered(QStringLiteral("Index/sereachInfo")), 0);
        QCOMPARE(bodiesFor(QStringLiteral("Index/sereachInfo")), bodies);
        for (const auto &request : m_server->requestsFor(QStringLiteral("Index/sereachInfo")))
            QCOMPARE(request.method, QByteArray("POST"));
        if (text.isEmpty())
            QCOMPARE(state.results()->count(), 0);
        QCOMPARE(state.pageNumber(), 1);
    }

    void searchKeyboardLayout() {
        qputenv("SARVEK_FORM_FACTOR", "tv");
        SearchState state;
        const QVariantList keys = state.keys();
        QCOMPARE(keys.size(), 42);
        QCOMPARE(keys.at(0).toMap().value("label").toString(), QStringLiteral("ئا"));
        QCOMPARE(keys.at(7).toMap().value("label").toString(), QStringLiteral("ئۈ"));
        QCOMPARE(keys.at(8).toMap().value("label").toString(), QStringLiteral("ب"));
        QCOMPARE(keys.at(31).toMap().value("label").toString(), QStringLiteral("ي"));
        QCOMPARE(keys.at(32).toMap().value("label").toString(), QStringLiteral("0"));
        QCOMPARE(keys.at(41).toMap().value("label").toString(), QStringLiteral("9"));
        QCOMPARE(state.hint(), QStringLiteral("فىلىم نامى ياكى باش ھەرىپنى كىرگۈزۈڭ"));
        QCOMPARE(state.spaceLabel(), QStringLiteral("بوشلۇق"));
        QCOMPARE(state.clearLabel(), QStringLiteral("تازلاش"));
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("zh"));
        QCOMPARE(state.spaceLabel(), QStringLiteral("空格"));
        QCOMPARE(state.clearLabel(), QStringLiteral("清理"));
        // Backspace takes a hamza pair as one, anything else one character.
        QCOMPARE(SearchState::backspaced(QStringLiteral("ئۈ")), QString());
        QCOMPARE(SearchState::backspaced(QStringLiteral("بئ")), QStringLiteral("ب"));
        QCOMPARE(SearchState::backspaced(QStringLiteral("a😀")), QStringLiteral("a"));
    }

    // Desktop: the field's text is sent as typed (Latin, Chinese); Enter focuses the first
    // result only when there is one; the clear button empties everything.
    void searchDesktopField() {
        SearchState state;
        QVERIFY(!state.television());
        QCOMPARE(state.columns(), 6);
        state.submit();   // nothing to focus
        state.fieldChanged(QStringLiteral("tianshan 雄"));
        QVERIFY(requestsSettle(QStringLiteral("Index/sereachInfo"), 1));
        QCOMPARE(bodiesFor(QStringLiteral("Index/sereachInfo")).first(),
                 QByteArray("value=tianshan+%E9%9B%84&page=1"));
        QSignalSpy cleared(&state, &SearchState::fieldCleared);
        state.clearField();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(state.text(), QString());
        QCOMPARE(state.results()->count(), 0);
        // A call is counted the moment it is made: none was.
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("Index/sereachInfo")), 0);
        QCOMPARE(m_server->requestsFor(QStringLiteral("Index/sereachInfo")).size(), 1);
    }

    // The demo catalogue finds titles by Uyghur, Chinese, Latin, pinyin and initials.
    void searchDemoCatalogue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("firstId");
        QTest::newRow("uyghur") << QStringLiteral("بۈركۈت") << 1201;
        QTest::newRow("chinese") << QStringLiteral("天山") << 1201;
        QTest::newRow("latin") << QStringLiteral("Tengritagh") << 1201;
        QTest::newRow("pinyin") << QStringLiteral("tianshanxiong") << 1201;
        QTest::newRow("initials") << QStringLiteral("تب") << 1201;
        QTest::newRow("hamza word") << QStringLiteral("ئالتۇن ئا") << 1205;
    }
    void searchDemoCatalogue() {
        QFETCH(QString, value);
        QFETCH(int, firstId);
        SearchState state;
        state.fieldChanged(value);
        QTRY_VERIFY(state.results()->count() > 0);
        QCOMPARE(state.results()->get(0).value("id").toInt(), firstId);
    }

    // The demo catalogue's film channel fills more than three pages; a region matches nothing.
    void categoryDemoCatalogue() {
        CategorysState state(QVariantMap{{"qogtur", 54}});
        QTRY_COMPARE(state.results()->count(), 20);
        for (int page = 2; page <= 4; ++page) {
            state.scrolled(1000, 1000);
            QTRY_COMPARE(state.pageNumber(), page);
        }
        QVERIFY(state.results()->count() > 60);
        state.selectChip(QStringLiteral("rayun"), QVariantMap{{"id", 5}});
        QTRY_VERIFY(!state.loading());
        QTRY_COMPARE(state.pageNumber(), 1);
        QCOMPARE(state.results()->count(), 0);
        QVERIFY(!state.hasMore());
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("مۇناسىۋەتلىك مەزمۇن يوق"));
    }

    // ---- short dramas -----------------------------------------------------------------------

    void shortFilmsRequests_data() {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("channel 57") << QVariantMap{{"topactiv", 57}} << QByteArray("page=1&topactiv=57");
        QTest::newRow("second channel as text") << QVariantMap{{"topactiv", "58"}} << QByteArray("page=1&topactiv=58");
        QTest::newRow("no channel") << QVariantMap() << QByteArray("page=1&topactiv=0");
    }
    void shortFilmsRequests() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QByteArray, body);
        ShortFilmsState state(arguments);
        QVERIFY(requestsSettle(QStringLiteral("tv/gethome"), 1));
        QCOMPARE(bodiesFor(QStringLiteral("tv/gethome")), QList<QByteArray>{body});
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).first().method, QByteArray("POST"));
        QTRY_VERIFY(!state.loading());
    }

    void shortFilmsCards_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QStringList>("cards");
        QJsonArray a12 = titles(12, 100), a15 = titles(15, 200);
        const auto sections = QJsonArray{QJsonObject{{"id", 1}, {"list", a12}}, QJsonObject{{"id", 2}, {"list", a15}}};
        QStringList twenty, sectioned;
        for (int i = 0; i < 20; ++i)
            twenty << QString::number(1 + i);
        for (int i = 0; i < 12; ++i)
            sectioned << QString::number(100 + i);
        for (int i = 0; i < 8; ++i)
            sectioned << QString::number(200 + i);
        QTest::newRow("25 recommended") << QJsonDocument(QJsonObject{{"tawsiya", titles(25)}}).toJson() << twenty;
        QTest::newRow("sections 12 and 15") << QJsonDocument(QJsonObject{{"tawsiya", QJsonArray()}, {"list", sections}}).toJson()
                                            << sectioned;
        QTest::newRow("no lists") << QByteArray("{}") << QStringList();
        QTest::newRow("wrong shapes") << QByteArray(R"({"tawsiya":{"a":1},"list":"x"})") << QStringList();
    }
    void shortFilmsCards() {
        QFETCH(QByteArray, home);
        QFETCH(QStringList, cards);
        QStringList got;
        for (const QVariant &card : ShortFilmsState::cardList(record(home)))
            got << card.toMap().value("id").toString();
        QCOMPARE(got, cards);
    }

    void shortFilmsGrid() {
        const QVariantMap home = record(QJsonDocument(QJsonObject{
            {"tawsiya", QJsonArray{movie(1), movie(2)}},
            {"list", QJsonArray{QJsonObject{{"id", 7}, {"list", QJsonArray{movie(2), movie(3)}}},
                                QJsonObject{{"id", 8}},
                                QJsonObject{{"id", 9}, {"list", QJsonArray{movie(4)}}}}}}).toJson());
        const auto idsOf = [](const QVariantList &list) {
            QStringList out;
            for (const QVariant &v : list)
                out << v.toMap().value("id").toString();
            return out;
        };
        // "All": recommended then every section, repeats kept.
        QCOMPARE(idsOf(ShortFilmsState::gridList(home, 0)), (QStringList{"1", "2", "2", "3", "4"}));
        QCOMPARE(idsOf(ShortFilmsState::gridList(home, 7)), (QStringList{"2", "3"}));
        QCOMPARE(idsOf(ShortFilmsState::gridList(home, 8)), QStringList());
        QCOMPARE(idsOf(ShortFilmsState::gridList(home, 99)), QStringList());
    }

    void shortFilmsLayout_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("left");   // in card widths from the area's centre
        QTest::newRow("current") << 10 << true << 1.0 << 1.0 << -0.5;
        QTest::newRow("6") << 6 << true << 0.6 << 0.4 << -0.3 - 2.4;
        QTest::newRow("14") << 14 << true << 0.6 << 0.4 << -0.3 + 2.4;
        QTest::newRow("7") << 7 << true << 0.7 << 0.55 << -0.35 - 1.8;
        QTest::newRow("11") << 11 << true << 0.9 << 0.85 << -0.45 + 0.6;
        QTest::newRow("5 not drawn") << 5 << false << 0.5 << 0.3 << -0.25 - 3.0;
        QTest::newRow("15 not drawn") << 15 << false << 0.5 << 0.3 << -0.25 + 3.0;
    }
    void shortFilmsLayout() {
        QFETCH(int, index);
        QFETCH(bool, drawn);
        QFETCH(qreal, scale);
        QFETCH(qreal, opacity);
        QFETCH(qreal, left);
        const qreal X = 1800, W = 400, H = 480;
        const QVariantMap place = ShortFilmsState::cardLayout(index, 10, X, W, H);
        QCOMPARE(place.value("visible").toBool(), drawn);
        QVERIFY(std::abs(place.value("scale").toReal() - scale) < 1e-9);
        QVERIFY(std::abs(place.value("opacity").toReal() - opacity) < 1e-9);
        QVERIFY(std::abs(place.value("x").toReal() - (X / 2 + left * W)) < 1e-6);
        QVERIFY(std::abs(place.value("width").toReal() - W * scale) < 1e-6);
        QVERIFY(std::abs(place.value("y").toReal() - (H - H * scale) / 2) < 1e-6);
        // The current card on top; nearer cards above farther ones; at equal distance the
        // higher index above the lower.
        const int z = place.value("z").toInt();
        QVERIFY(ShortFilmsState::cardLayout(10, 10, X, W, H).value("z").toInt() > z || index == 10);
        if (index != 10) {
            const int mirror = 20 - index;
            const int other = ShortFilmsState::cardLayout(mirror, 10, X, W, H).value("z").toInt();
            QCOMPARE(z > other, index > mirror);
        }
        // Colour pairs by index modulo 10.
        QCOMPARE(ShortFilmsState::colourPair(index), ShortFilmsState::colourPair(index + 10));
    }

    void shortFilmsColours() {
        QCOMPARE(ShortFilmsState::colourPair(0).at(0).value<QColor>(), QColor::fromRgba(0xFF1A0530));
        QCOMPARE(ShortFilmsState::colourPair(0).at(1).value<QColor>(), QColor::fromRgba(0xFF6B2FA0));
        QCOMPARE(ShortFilmsState::colourPair(9).at(1).value<QColor>(), QColor::fromRgba(0xFF7C3AED));
        QCOMPARE(ShortFilmsState::colourPair(15).at(0).value<QColor>(), QColor::fromRgba(0xFF7C2D12));
    }

    // The advance on the test clock: 0 … 19, 0; one card stays; nothing after the close.
    void shortFilmsAdvance_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("25 titles") << 25 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 1};
        QTest::newRow("two") << 2 << QList<int>{1, 0, 1};
        QTest::newRow("one") << 1 << QList<int>{0, 0};
        QTest::newRow("none") << 0 << QList<int>{0};
    }
    void shortFilmsAdvance() {
        QFETCH(int, count);
        QFETCH(QList<int>, steps);
        ManualClock clock;
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(envelope(QJsonObject{{"tawsiya", titles(count)}})));
        auto *state = openPage<ShortFilmsState>();
        QVERIFY(state);
        QTRY_VERIFY(state->hasData());
        QCOMPARE(state->cards()->count(), std::min(count, 20));
        for (int expected : steps) {
            clock.advance(ShortFilmsState::kAdvanceMs - 1);
            clock.advance(1);
            QCOMPARE(state->currentCard(), expected);
        }
        QPointer<ShortFilmsState> alive(state);
        const int before = state->currentCard();
        m_nav->closeAll();
        clock.advance(4 * ShortFilmsState::kAdvanceMs);
        if (alive)
            QCOMPARE(alive->currentCard(), before);
    }

    // On the page, the card stack rests while the user is on it: while it holds the focus,
    // while the pointer is over it, and while the title opened from it plays; the card
    // clicked is the one in front, and Back finds it there still. The timer, keeping its
    // period, moves the stack on once the user left.
    void shortFilmsStackRestsWhileUsed_data() { addLanguageRows(); }
    void shortFilmsStackRestsWhileUsed() {
        QFETCH(QString, lang);
        useLanguage(lang);
        buildRoutes({"/windowsshortplayer", "/shortplayer"});
        ManualClock clock;
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(envelope(QJsonObject{{"tawsiya", titles(6)}})));
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/shortfilms"), QVariantMap{{"topactiv", 57}}));
        auto *state = qobject_cast<ShortFilmsState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *carousel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((carousel = findItem(page, QStringLiteral("carousel"))) && carousel->isVisible(), 20000);
        const auto step = [&] { clock.advance(ShortFilmsState::kAdvanceMs); };
        // Left alone, the stack steps on.
        step();
        QCOMPARE(state->currentCard(), 1);
        // Focused: the card in front stays.
        QVERIFY(state->carouselFocus()->requestFocus());
        QTRY_VERIFY(carousel->hasActiveFocus());
        step();
        step();
        QCOMPARE(state->currentCard(), 1);
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY(!carousel->hasActiveFocus());
        step();
        QCOMPARE(state->currentCard(), 2);
        // Pointed at: it stays, and the click opens the card in front.
        QVERIFY(focuswalk::waitAtRest(page));
        const QPoint centre = carousel->mapToScene(QPointF(carousel->width() / 2, carousel->height() / 2)).toPoint();
        QTest::mouseMove(&window, centre);
        QTRY_VERIFY(carousel->property("hovered").toBool());
        step();
        step();
        QCOMPARE(state->currentCard(), 2);
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/windowsshortplayer"));
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 3}}));
        // While that title plays the stack waits; Back finds the same card in front.
        QTest::mouseMove(&window, QPoint(2, 2));
        step();
        step();
        QCOMPARE(state->currentCard(), 2);
        QVERIFY(m_nav->systemBack());
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/shortfilms"));
        QCOMPARE(state->currentCard(), 2);
        // The user leaves it: the next step moves it on.
        QTest::mouseMove(&window, QPoint(3, 3));
        QTRY_VERIFY(!carousel->property("hovered").toBool());
        if (carousel->hasActiveFocus()) {
            QTest::keyClick(&window, Qt::Key_Down);
            QTRY_VERIFY(!carousel->hasActiveFocus());
        }
        step();
        QCOMPARE(state->currentCard(), 3);
    }

    void shortFilmsKeysAndOpening_data() {
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("route");
        QTest::newRow("desktop") << "" << "/windowsshortplayer";
        QTest::newRow("tv") << "tv" << "/shortplayer";
    }
    void shortFilmsKeysAndOpening() {
        QFETCH(QString, formFactor);
        QFETCH(QString, route);
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        buildRoutes({"/windowsshortplayer", "/shortplayer"});
        ManualClock clock;
        const QJsonArray cards{movie(1, {{"url", 901}}), movie(2), movie(3, {{"url", 903}})};
        m_server->scriptSequence(QStringLiteral("tv/gethome"),
                                 {testenv::reply(envelope(QJsonObject{{"tawsiya", cards}, {"list", QJsonArray{QJsonObject{{"id", 4}, {"list", QJsonArray{movie(40)}}}}}})),
                                  testenv::reply(envelope(QJsonObject{{"tawsiya", QJsonArray{movie(5)}}}))});
        ShortFilmsState state;
        QTRY_VERIFY(state.hasData());
        state.previousCard();   // bounded at 0
        QCOMPARE(state.currentCard(), 0);
        state.openCurrentCard();
        QCOMPARE(m_nav->currentRouteName(), route);
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 901}}));
        m_nav->closeAll();
        state.nextCard();
        state.openCurrentCard();   // no "url": its id
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 2}}));
        m_nav->closeAll();
        state.nextCard();
        state.nextCard();   // bounded at the last card
        QCOMPARE(state.currentCard(), 2);
        state.openGridItem(0);   // grid cells always open their id
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 1}}));
        m_nav->closeAll();
        // A category is chosen locally: nothing is asked for, the cards stay.
        state.chooseCategory(4);
        QCOMPARE(ids(state.gridItems()), QStringList{"40"});
        QCOMPARE(state.cards()->count(), 3);
        // A shorter list arrives with the current card past its end: OK opens nothing until
        // the next step wraps to 0.
        state.loadData();
        QTRY_COMPARE(state.cards()->count(), 1);
        QCOMPARE(state.currentCard(), 2);
        QCOMPARE(state.selectedCategory(), 4);
        const int depth = m_nav->depth();
        state.openCurrentCard();
        QCOMPARE(m_nav->depth(), depth);
        state.previousCard();   // back inside the list
        QCOMPARE(state.currentCard(), 0);
    }

    // Channel A's titles are stored under its own key; channel B failing shows B's empty
    // body, never A's titles.
    void shortFilmsStoredCopyPerChannel() {
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(envelope(QJsonObject{{"tawsiya", titles(3, 70)}})));
        {
            ShortFilmsState a(QVariantMap{{"topactiv", 57}});
            QTRY_VERIFY(!a.loading());
            QCOMPARE(ids(a.cards()), (QStringList{"70", "71", "72"}));
        }
        QVERIFY(Utils::local(QStringLiteral("short_films_cache_57")).has_value());
        QVERIFY(!Utils::local(QStringLiteral("short_films_cache_0")).has_value());

        m_server->script(QStringLiteral("tv/gethome"), testenv::reply("{}", 500));
        ShortFilmsState b(QVariantMap{{"topactiv", 58}});
        QVERIFY(!b.hasData());
        QTRY_VERIFY(!b.loading());
        QVERIFY(!b.hasData());
        QCOMPARE(b.cards()->count(), 0);
        QVERIFY(!Utils::local(QStringLiteral("short_films_cache_58")).has_value());

        // A's stored copy shows at once when A opens again, and stays when its request fails.
        ShortFilmsState again(QVariantMap{{"topactiv", 57}});
        QVERIFY(again.hasData());
        QCOMPARE(ids(again.cards()), (QStringList{"70", "71", "72"}));
        QTRY_VERIFY(!again.loading());
        QCOMPARE(ids(again.cards()), (QStringList{"70", "71", "72"}));
    }

    // A "data" of the wrong shape is not stored and changes nothing; a damaged copy is skipped.
    void shortFilmsWrongShapes() {
        Utils::local(QStringLiteral("short_films_cache_57"), QStringLiteral("get"), QStringLiteral("{not json"));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(envelope(QJsonArray{1, 2})));
        ShortFilmsState state(QVariantMap{{"topactiv", 57}});
        QVERIFY(!state.hasData());
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.hasData());
        QCOMPARE(*Utils::local(QStringLiteral("short_films_cache_57")), QStringLiteral("{not json"));
    }

    // The demo catalogue's two short-drama channels list different titles.
    void shortFilmsDemoChannels() {
        ShortFilmsState first(QVariantMap{{"topactiv", 57}});
        ShortFilmsState second(QVariantMap{{"topactiv", 58}});
        QTRY_VERIFY(first.hasData() && second.hasData());
        QCOMPARE(second.cards()->count(), 20);
        const QStringList a = ids(first.gridItems());
        for (const QString &id : ids(second.gridItems()))
            QVERIFY2(!a.contains(id), qPrintable(id));
        QVERIFY(second.categories().size() > 2);
        QCOMPARE(second.categories().first().toMap().value("label").toString(), QStringLiteral("بارلىقى"));
    }

    // ---- the pages drawn ------------------------------------------------------------------

    void pagesDraw_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("ready");   // an item that shows once the page has its data
        for (const char *lang : {"ug", "zh"}) {
            for (const char *form : {"", "tv"}) {
                const QString suffix = QStringLiteral(" %1 %2").arg(QLatin1String(lang), *form ? "tv" : "desktop");
                QTest::newRow(qPrintable("category" + suffix))
                    << "/category" << QVariantMap{{"qogtur", "54"}} << lang << form << "result0";
                QTest::newRow(qPrintable("category short" + suffix))
                    << "/category" << QVariantMap{{"qogtur", 57}, {"isKiska", true}} << lang << form << "result0";
                QTest::newRow(qPrintable("search" + suffix)) << "/search" << QVariantMap() << lang << form
                                                             << (*form ? "key41" : "searchField");
                QTest::newRow(qPrintable("short films" + suffix))
                    << "/shortfilms" << QVariantMap{{"topactiv", 57}} << lang << form << "cell0";
            }
        }
    }

    void pagesDraw() {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, lang);
        QFETCH(QString, formFactor);
        QFETCH(QString, ready);
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        BgImageManager::instance()->updateBgImage(QString());
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        QVERIFY(m_nav->push(route, arguments));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(page);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        window.resize(1920, 1080);
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1920, 1080));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, ready), 10000);
        if (route == QLatin1String("/search")) {
            auto *search = qobject_cast<SearchState *>(m_nav->stateAt(m_nav->depth() - 1));
            search->fieldChanged(QStringLiteral("tengri"));
            QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("result0")), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        // For a person to look at: SARVEK_SHOTS=<folder> keeps a picture of every page.
        if (const QString folder = qEnvironmentVariable("SARVEK_SHOTS"); !folder.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(testenv::animationsSettled(window.contentItem()), 30000);
            window.grabWindow().save(QStringLiteral("%1/%2.png").arg(folder, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        }
        page->setParentItem(nullptr);
    }
};

int main(int argc, char *argv[])
{
    // The pages are drawn as the program draws them where the display offers no direct
    // rendering, as here: in software. An OpenGL context for the offscreen windows could not
    // always be made on a busy machine, and Qt aborts the whole suite when it cannot. Chosen
    // before the application exists: Qt Quick settles its render loop once, and the fixture
    // touches Qt Quick before the first case.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // The back end is settled with the first window, made here on this thread before any page.
    // The picture reader's thread settles it too when a page's first picture arrives, and a
    // first window made while that thread was half way through got Qt's OpenGL render loop.
    { QQuickWindow settled; }
    QTEST_SET_MAIN_SOURCE_PATH
    BrowseTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browse.moc"
