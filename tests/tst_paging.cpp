// Paged lists tell their views only the rows that changed: a next page is inserted rows, a new
// search changes the rows it differs in, and the tiles already drawn stay the same delegates
// (a reset would make the view destroy and re-create every one of them on the UI thread).
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/LoadingService.h"
#include "Utils/Request.h"
#include "components/RecordListModel.h"
#include "pages/category/CategorysState.h"
#include "pages/search/SearchState.h"
#include "platform/ScreenScaler.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using apiserver::ScriptedReply;

namespace {

// Builds one map per id with that id and the caption "t<id>", e.g. {1, 2} gives {id 1, "t1"} and
// {id 2, "t2"}; the model tests compare these lists whole.
QVariantList records(const QList<int> &ids) {
    QVariantList list;
    for (const int id : ids)
        list.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("caption"), QStringLiteral("t%1").arg(id)}});
    return list;
}

// Makes n title objects with consecutive ids starting at first, e.g. titles(20, 21) holds ids 21
// to 40, with "t"- and "z"-prefixed texts built from the id.
QJsonArray titles(int n, int first) {
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"id", first + i}, {"img", ""}, {"title", QStringLiteral("t%1").arg(first + i)},
                                {"title_zh", QStringLiteral("z%1").arg(first + i)}});
    return list;
}

// Wraps data in the reply shape the requests read, code 200 and msg "ok", as compact JSON.
QByteArray envelope(const QJsonValue &data) {
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// The reply to the filter-list request that CategorysState makes besides its page request; the
// tests script it so that request also gets an answer.
const QByteArray kFilterLists = R"({"code":200,"msg":"ok",
    "qogtur":[{"id":54,"title":"كىنو","title_zh":"电影"}],"tur":[],"rayun":[],"yil":[],"vip":[]})";

// What a model told its views, as "inserted a-b", "removed a-b", "changed a-b", "reset".
class ModelLog : public QObject {
public:
    // Events in the order the signals came, only from after construction; row moves and layout
    // changes are not recorded.
    QStringList events;
    explicit ModelLog(QAbstractItemModel *model) {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int a, int b) { events << QStringLiteral("inserted %1-%2").arg(a).arg(b); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int a, int b) { events << QStringLiteral("removed %1-%2").arg(a).arg(b); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            events << QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row());
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { events << QStringLiteral("reset"); });
    }
};

// A grid over a model, as the catalogue and search screens draw their results.
const char *kGridQml = R"(import QtQuick
GridView {
    width: 1000; height: 2000; cellWidth: 100; cellHeight: 100
    model: results
    delegate: Item { width: 100; height: 100 }
}
)";

// Calls GridView's itemAtIndex by name; it gives null while no delegate exists for that index, and
// item stays null if the call fails.
QQuickItem *tileAt(QQuickItem *grid, int index) {
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

}  // namespace

// Each slot uses the fixture's scripted server and QML engine, with init and cleanup restoring
// shared state between tests.
class PagingTest : public QObject, private PageFixture {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;

    // A grid drawing model in a shown window, or null.
    std::unique_ptr<QQuickItem> gridOver(RecordListModel *model) {
        // The context property must be set before the component is created, because the grid's
        // model binding reads "results" when it is built; a later test's call replaces the
        // previous model under the same name.
        m_engine->rootContext()->setContextProperty(QStringLiteral("results"), model);
        QQmlComponent component(m_engine.get());
        component.setData(kGridQml, QUrl());
        std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem *>(component.create()));
        // A failed create returns the null grid without making a window, so the caller's QVERIFY
        // fails rather than dereferencing it.
        if (!grid)
            return grid;
        // The window is a member so it outlives this call and stays shown through the test;
        // cleanup drops it before the fixture tears down.
        m_window = std::make_unique<QQuickWindow>();
        // The window's 1000 by 2000 size matches the grid: 100-pixel cells give 10 columns by 20
        // rows, room for 200 tiles, so all 40 tiles of two pages can exist at once.
        m_window->resize(1000, 2000);
        grid->setParentItem(m_window->contentItem());
        m_window->show();
        return grid;
    }

private slots:
    void initTestCase() { initSuite(); }
    void init() {
        initTest();
        // These singletons outlive a test, so the window size and any loading overlay are reset
        // before each one.
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        LoadingService::instance()->hide();
    }
    void cleanup() {
        m_window.reset();
        cleanupTest();
        // The search tests set this before they build SearchState; unsetting it keeps the form
        // factor from leaking into the next test.
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanupTestCase() { cleanupSuite(); }

    void modelTellsOnlyChanges_data() {
        QTest::addColumn<bool>("replace");   // replaceRecords, else setRecords
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QStringList>("events");
        // Rows that both methods must treat alike are added twice, prefixed "set:" or "replace:".
        for (const bool replace : {false, true}) {
            const auto row = [&](const char *name) { return &QTest::addRow("%s: %s", replace ? "replace" : "set", name); };
            *row("same list") << replace << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << QStringList{};
            *row("next page") << replace << QList<int>{1, 2} << QList<int>{1, 2, 3, 4} << QStringList{"inserted 2-3"};
            *row("first page") << replace << QList<int>{} << QList<int>{1, 2} << QStringList{"reset"};
            // Nothing to keep; the view goes back to its start.
            *row("cleared") << replace << QList<int>{1, 2} << QList<int>{} << QStringList{"reset"};
        }
        // Another list: the view starts over.
        QTest::newRow("set: other list") << false << QList<int>{1, 2, 3} << QList<int>{1, 5, 3} << QStringList{"reset"};
        // setRecords resets even when the new list is a prefix of the old one, unlike
        // replaceRecords below.
        QTest::newRow("set: shorter") << false << QList<int>{1, 2, 3} << QList<int>{1, 2} << QStringList{"reset"};
        // The same list told anew: only what differs.
        QTest::newRow("replace: one changed") << true << QList<int>{1, 2, 3} << QList<int>{1, 5, 3}
                                              << QStringList{"changed 1-1"};
        // Row 1 differs (2 becomes 7) and rows 2 and 3 are gone, so one change and one removal are
        // expected.
        QTest::newRow("replace: shorter") << true << QList<int>{1, 2, 3, 4} << QList<int>{1, 7}
                                          << QStringList{"changed 1-1", "removed 2-3"};
        // Expected as row 0 changing from 1 to 8 and 9 inserted at row 1, leaving the kept 2 to
        // shift down to row 2 with no event of its own.
        QTest::newRow("replace: longer") << true << QList<int>{1, 2} << QList<int>{8, 9, 2}
                                         << QStringList{"changed 0-0", "inserted 1-1"};
        // Dropping 3 from the middle is expected as a single removal of row 2, not as changes to
        // the rows after it.
        QTest::newRow("replace: one removed inside") << true << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 4}
                                                     << QStringList{"removed 2-2"};
    }

    void modelTellsOnlyChanges() {
        QFETCH(bool, replace);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(QStringList, events);
        RecordListModel model({"id", "caption"});
        // The tester fails the test through QtTest if the model's signals and row counts ever
        // disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(records(before));
        QSignalSpy counted(&model, &RecordListModel::countChanged);
        // The spy and the log are made after the first setRecords, so only the second call's
        // signals are checked.
        ModelLog log(&model);
        if (replace)
            model.replaceRecords(records(after));
        else
            model.setRecords(records(after));
        QCOMPARE(log.events, events);
        QCOMPARE(model.records(), records(after));
        // countChanged comes once when the size differs and not at all otherwise, e.g. none for
        // "replace: one changed".
        QCOMPARE(counted.size(), before.size() == after.size() ? 0 : 1);
        // The test expects the role one past RecordRole to give each row's "id", the first field
        // passed to the constructor.
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(model.data(model.index(i), RecordListModel::RecordRole + 1).toInt(), after.at(i));
    }

    void appendTellsInsertedRows() {
        RecordListModel model({"id"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(records({1, 2}));
        ModelLog log(&model);
        model.appendRecords(records({3, 4, 5}));
        // An empty append must send nothing, so the log holds only the insert of rows 2 to 4.
        model.appendRecords({});
        QCOMPARE(log.events, QStringList{"inserted 2-4"});
        QCOMPARE(model.records(), records({1, 2, 3, 4, 5}));
    }

    // The catalogue's and the search's next page: inserted rows, the drawn tiles kept.
    void nextPageKeepsTiles_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("category") << "category";
        QTest::newRow("search") << "search";
    }

    void nextPageKeepsTiles() {
        QFETCH(QString, screen);
        const bool category = screen == QLatin1String("category");
        const QString path = category ? QStringLiteral("tv/KinoCate") : QStringLiteral("Index/sereachInfo");
        // The category reply carries the title array directly as data, the search reply wraps it
        // in an object under "list".
        const auto page = [&](int first) {
            return testenv::reply(envelope(category ? QJsonValue(titles(20, first))
                                                    : QJsonValue(QJsonObject{{"list", titles(20, first)}})));
        };
        // The first request gets ids 1 to 20, the second ids 21 to 40.
        m_server->scriptSequence(path, {page(1), page(21)});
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
            // The search state loads only after a key press, while the category state starts
            // loading when it is built.
            search->pressKey(8);
            results = search->results();
        }
        QAbstractItemModelTester tester(results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        std::unique_ptr<QQuickItem> grid = gridOver(results);
        QVERIFY(grid);
        QTRY_COMPARE_WITH_TIMEOUT(results->count(), 20, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tileAt(grid.get(), 0), 30000);
        // QPointer goes null if a tile is destroyed, which is how a reset that recreated delegates
        // would show.
        const QPointer<QQuickItem> first = tileAt(grid.get(), 0);
        const QPointer<QQuickItem> last = tileAt(grid.get(), 19);
        QVERIFY(last);

        ModelLog log(results);
        // These calls are expected to ask for the next page; the test then waits for 40 rows.
        if (category)
            filter->scrolled(901, 1000);
        else
            search->scrolled(1000, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(results->count(), 40, 30000);
        QCOMPARE(log.events, QStringList{"inserted 20-39"});
        QCOMPARE(results->get(20).value("id").toInt(), 21);
        // Let the view make and drop what it would; the tiles drawn before are the same items.
        QTRY_VERIFY_WITH_TIMEOUT(tileAt(grid.get(), 39), 30000);
        // Destroyed delegates go through deferred delete, so these events are flushed before the
        // QPointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
        QVERIFY(last);
        QCOMPARE(tileAt(grid.get(), 0), first.data());
        QCOMPARE(tileAt(grid.get(), 19), last.data());
    }

    // Refresh while a next page is on its way: that page is not taken for the new first page.
    void refreshDuringNextPage() {
        const QString path = QStringLiteral("tv/KinoCate");
        // The second reply is held back so that it is still pending when refresh runs; the third
        // answers the refresh with ids 1 to 20 again.
        m_server->scriptSequence(path, {testenv::reply(envelope(titles(20, 1))),
                                        testenv::reply(envelope(titles(20, 21)), 200, 1500),
                                        testenv::reply(envelope(titles(20, 1)))});
        m_server->script(QStringLiteral("tv/KinoCateList"), testenv::reply(kFilterLists));
        CategorysState state;
        QTRY_COMPARE_WITH_TIMEOUT(state.results()->count(), 20, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!state.loading(), 30000);
        state.scrolled(901, 1000);
        QVERIFY(state.loading());
        state.refresh();
        // Three requests mean the refresh went out after the pending next page; only then is the
        // final state checked.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(path).size(), 3, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!state.loading(), 30000);
        // Page 1 with 20 rows starting at id 1 shows that the late ids 21 to 40 were neither
        // appended nor taken as the new first page.
        QCOMPARE(state.pageNumber(), 1);
        QCOMPARE(state.results()->count(), 20);
        QCOMPARE(state.results()->get(0).value("id").toInt(), 1);
    }

    // A long page (parsed on a pool thread above 256 KB) reads back as a short one does, and a
    // long reply that is no JSON fails as a short one does.
    void longReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("titles");   // -1: a failure
        QTest::newRow("short page") << envelope(titles(10, 1)) << 10;
        QTest::newRow("long page") << envelope(titles(6000, 1)) << 6000;
        // 300 KB of 'x' passes the 256 KB mark, so the failure of a non-JSON reply is checked on
        // the long path too.
        QTest::newRow("long, not JSON") << QByteArray(300 * 1024, 'x') << -1;
        QTest::newRow("short, not JSON") << QByteArray(30, 'x') << -1;
    }

    void longReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, titles);
        // A long row must really exceed 256 KB, or it would not test the pool-thread path; 6000
        // titles are well over.
        if (titles > 100)
            QVERIFY(body.size() > 256 * 1024);
        m_server->script(QStringLiteral("tv/KinoCate"), testenv::reply(body));
        QVariant answer;
        bool answered = false;
        QObject context;
        Utils::Krequest(&context, QStringLiteral("tv/KinoCate"), Utils::FormBody{{QStringLiteral("page"), 1}},
                        [&](const QVariant &reply) {
                            answer = reply;
                            answered = true;
                        });
        // The longer timeout allows for parsing 6000 titles.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
        if (titles < 0) {
            // A reply that is not JSON is expected to come back as code 500 with a non-empty
            // message.
            QCOMPARE(Utils::replyCode(answer), 500);
            QVERIFY(!Utils::replyMsg(answer).isEmpty());
            return;
        }
        QCOMPARE(Utils::replyCode(answer), 200);
        const QVariantList list = Utils::replyData(answer).toList();
        QCOMPARE(list.size(), titles);
        // Checking the last title, e.g. "t6000", shows the whole list survived parsing.
        QCOMPARE(list.last().toMap().value("title").toString(), QStringLiteral("t%1").arg(titles));
    }

    // A new search text: the rows that differ change in place, no reset.
    void newSearchChangesRows() {
        qputenv("SARVEK_FORM_FACTOR", "tv");
        const QString path = QStringLiteral("Index/sereachInfo");
        // The second answer keeps ids 1 to 10 and then has ids 100 to 104, 15 rows in all.
        QJsonArray second = titles(10, 1);
        for (const QJsonValue &title : titles(5, 100))
            second.append(title);
        m_server->scriptSequence(path, {testenv::reply(envelope(QJsonObject{{"list", titles(20, 1)}})),
                                        testenv::reply(envelope(QJsonObject{{"list", second}}))});
        SearchState search;
        RecordListModel *results = search.results();
        QAbstractItemModelTester tester(results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        std::unique_ptr<QQuickItem> grid = gridOver(results);
        QVERIFY(grid);
        search.pressKey(8);
        QTRY_COMPARE_WITH_TIMEOUT(results->count(), 20, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tileAt(grid.get(), 0), 30000);
        const QPointer<QQuickItem> first = tileAt(grid.get(), 0);

        ModelLog log(results);
        search.pressKey(9);
        QTRY_COMPARE_WITH_TIMEOUT(results->count(), 15, 30000);
        // Against ids 1 to 20, rows 10 to 14 change (11 to 15 become 100 to 104) and rows 15 to 19
        // go away.
        QCOMPARE(log.events, (QStringList{"changed 10-14", "removed 15-19"}));
        QCOMPARE(results->get(10).value("id").toInt(), 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
        // Tile 0 kept the same row, so its delegate must be the same item as before the new
        // search.
        QCOMPARE(tileAt(grid.get(), 0), first.data());
    }
};

QTEST_MAIN(PagingTest)
#include "tst_paging.moc"
