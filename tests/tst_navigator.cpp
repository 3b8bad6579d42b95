// The page stack: the login guard, the same-name rule, routes without a page, back
// interceptors, route watchers, page life times, pages without a name, dialogs, the view's
// Back key, and the focus memory observer. Pages are small QML files on a real engine.

#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "components/FocusNavigatorObserver.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PreferenceStore.h"
#include "QuickItems.h"
#include "TestEnv.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Turns a route into the word the logs and stack checks compare against. The tests are taken in
// order, so a named route always shows its name, even if it is also a dialog. A route pushed only
// with a settings name shows that name in parentheses, so PageOptions with "/" reads "(/)". A null
// route reads "none".
QString describe(const Route *route) {
    if (!route)
        return QStringLiteral("none");
    if (route->name)
        return *route->name;
    if (route->isDialog)
        return QStringLiteral("dialog");
    if (route->settingsName)
        return QStringLiteral("(%1)").arg(*route->settingsName);
    return QStringLiteral("unnamed");
}

// Writes every change as "<tag> <operation> <route> <other route>".
class RecordingWatcher : public RouteWatcher {
public:
    // The log is borrowed, not owned. Every callback adds exactly one line to it, so two watchers
    // on one list interleave their lines in the order they are called.
    RecordingWatcher(QString tag, QStringList *log) : m_tag(std::move(tag)), m_log(log) {}
    // The second route is the one now under the new page, or "none" when the stack was empty, as
    // in "push (/) none".
    void didPush(const Route *route, const Route *previous) override { add(u"push", route, previous); }
    void didPop(const Route *route, const Route *previous) override { add(u"pop", route, previous); }
    // What the second route is depends on how the removal happened. A dialog closed from under
    // another one reports the route beneath it ("remove dialog /home"). Routes cleared by
    // clearAndPush report "none".
    void didRemove(const Route *route, const Route *previous) override { add(u"remove", route, previous); }
    // The second argument is the route that was replaced. For example, replacePage over the "/"
    // splash logs "replace unnamed (/)".
    void didReplace(const Route *route, const Route *old) override { add(u"replace", route, old); }

private:
    // describe() covers null routes, so push, pop and remove can all pass "none" through here
    // without any checks.
    void add(QStringView operation, const Route *a, const Route *b) {
        *m_log << QStringLiteral("%1 %2 %3 %4").arg(m_tag, operation, describe(a), describe(b));
    }
    QString m_tag;
    QStringList *m_log;
};

// The navigator fills routeArguments and pageState on each page. stateName reads pageState;
// pagesDieWithTheirRoute relies on that binding to raise no warning when page and state die
// together. "inner" takes the focus inside the scope, and "spare" is the free item that the focus
// memory test lends to a FocusHandle.
const char *kPageQml = R"(import QtQuick
FocusScope {
    property var routeArguments
    property QtObject pageState
    property string stateName: pageState ? pageState.objectName : ""
    Item { objectName: "inner"; focus: true }
    Item { objectName: "spare" }
}
)";

// The fixed 200 by 100 size lets viewShowsTheStack check that dialogs are centred. In a 640 by 360
// view, (640 - 200) / 2 = 220 and (360 - 100) / 2 = 130. The dialog and title properties take the
// handle and the arguments passed to showDialog.
const char *kDialogQml = R"(import QtQuick
FocusScope {
    width: 200; height: 100
    property QtObject dialog
    property string title
}
)";

// A page of three tiles in a row; every activation is written to `log`.
const char *kTilePageQml = R"(import QtQuick
import Sarvek 1.0
FocusScope {
    property var log: []
    // A tile leaves the row the way tiles leave a list: its name leaves the model.
    property var tiles: ["tile0", "tile1", "tile2"]
    Repeater {
        model: tiles
        CustomFocusWidget {
            required property int index
            required property string modelData
            objectName: modelData
            x: 20 + index * 200; y: 20; width: 150; height: 100
            onSelect: log = log.concat([objectName])
        }
    }
    CustomFocusWidget {
        objectName: "autoTile"; x: 20; y: 200; width: 150; height: 100
        autofocus: true
        onSelect: log = log.concat([objectName])
    }
}
)";

// A dialog with two buttons side by side ("<name>Yes", "<name>No"); the one named in
// autofocusOn starts with the focus. Its root is an Item or a FocusScope.
QByteArray dialogQml(const char *root) {
    // The root type is spliced between the imports and the body, so "Item" and "FocusScope" give
    // files that differ only in their root. The buttons sit at x 20 and x 180 on one row, so Left
    // and Right move between them. Up and Down have no target inside the dialog, which is why the
    // wander sequences in the focus tests must never leave it.
    return QByteArray(R"(import QtQuick
import Sarvek 1.0
)") + root + R"( {
    width: 300; height: 120
    property QtObject dialog
    property string name
    property string autofocusOn
    property var log: []
    CustomFocusWidget {
        objectName: name + "Yes"; x: 20; y: 30; width: 100; height: 60
        autofocus: autofocusOn === objectName
        onSelect: log = log.concat([objectName])
    }
    CustomFocusWidget {
        objectName: name + "No"; x: 180; y: 30; width: 100; height: 60
        autofocus: autofocusOn === objectName
        onSelect: log = log.concat([objectName])
    }
}
)";
}

// A dialog bound to a state of its own, on a scrim of its own colour.
const char *kTintedDialogQml = R"(import QtQuick
Item {
    width: 100; height: 100
    property QtObject pageState
    readonly property color barrierColor: "#B3000000"
}
)";

using testenv::findItem;
using testenv::focusedName;

}  // namespace

// init() builds a fresh preference file, engine and navigator for each test function. cleanup()
// takes them down again, so no stack, watcher, interceptor or stored user carries over between
// tests or between rows of one data table.
class NavigatorTest : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run. It holds the QML files written by writeQml and one
    // preference file per test.
    QTemporaryDir m_dir;
    // m_pageUrl and m_dialogUrl are written once in initTestCase and shared by every test.
    QUrl m_pageUrl;
    QUrl m_dialogUrl;
    // The store is installed as the global preferences in init() and uninstalled in cleanup()
    // before it is destroyed, so nothing reads a dangling store.
    std::unique_ptr<PreferenceStore> m_store;
    // The engine is created before the navigator that is built on it, and it is reset only after
    // that navigator in cleanup().
    std::unique_ptr<QQmlEngine> m_engine;
    // The navigator is reset first in cleanup(), so its pages and states go while the engine that
    // created them still exists.
    std::unique_ptr<Navigator> m_nav;
    // Every state object made, with the arguments it was made from.
    QList<QPointer<QObject>> m_states;
    // This list runs in parallel with m_states, with one entry per call of the testPage() factory.
    // Its size therefore counts the states actually built; a refused or redirected push adds none.
    QList<QVariantMap> m_stateArguments;

    // Opening WriteOnly truncates the file, so tests that write TilePage.qml again reuse one path
    // with the same content. The QFile closes, and so flushes, when the function returns. The
    // returned URL is empty only when the open failed, which initTestCase checks.
    QUrl writeQml(const QString &name, const char *source) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(source);
        return QUrl::fromLocalFile(file.fileName());
    }

    // Each call of the factory makes a new parentless QObject and records it together with the
    // arguments it was built from. What happens to it afterwards is up to the navigator;
    // pagesDieWithTheirRoute checks that it dies with its route.
    PageSpec testPage() {
        return PageSpec{m_pageUrl, [this](const QVariantMap &arguments) -> QObject * {
                            auto *state = new QObject;
                            m_states.append(state);
                            m_stateArguments.append(arguments);
                            return state;
                        }};
    }

    // The full table, with test pages for the routes a test opens.
    void useTable(const QStringList &built) {
        // The real names and guards, with only the listed routes built.
        QList<RouteDefinition> table = Routes::routes();
        // Every route loses its page spec, so only the names in `built` can open. This makes the
        // "has no page yet" path reachable for the rest, such as /dplayer or an unbuilt /login.
        for (RouteDefinition &route : table) {
            route.page = {};
            // An existing television variant is set to an empty spec rather than removed. The
            // route keeps its two variants, but neither of them can be built.
            if (route.televisionPage)
                route.televisionPage = PageSpec{};
        }
        // The test pages are defined after the table is set, so the built names get testPage() and
        // every other route stays without a page.
        m_nav->setRoutes(table);
        for (const QString &name : built)
            m_nav->definePage(name, testPage());
    }

    QStringList stackNames() const {
        // The names run from the bottom up: index 0 is the root, so a typical result reads
        // {"/home", "/search"}.
        QStringList names;
        for (int i = 0; i < m_nav->depth(); ++i)
            names << describe(m_nav->routeAt(i));
        return names;
    }

    // The navigator's pages in window, a view filling it and holding the keys; null when the
    // window never became active.
    NavigatorView *showNavigator(QQuickWindow &window, QSize size) {
        // The view is created as a child of the window's content item, so it lives and dies with
        // the window. It takes the focus before it is shown, so key clicks sent to the window
        // reach it.
        auto *view = new NavigatorView(window.contentItem());
        view->setSize(size);
        view->setFocus(true);
        view->setNavigator(m_nav.get());
        window.resize(size);
        window.show();
        window.requestActivate();
        // Key clicks need an active window, so the helper waits for activation rather than only
        // exposure.
        return QTest::qWaitForWindowActive(&window) ? view : nullptr;
    }

    // Objects deleted with deleteLater die only when DeferredDelete events are delivered. With a
    // null receiver this delivers them for every object. Tests call it before checking that
    // QPointers have gone null.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // Runs once before all tests. It writes the two shared QML files; an empty URL means a write
    // failed, and no test can run without them.
    void initTestCase() {
        testenv::isolateXdg();
        m_pageUrl = writeQml(QStringLiteral("TestPage.qml"), kPageQml);
        m_dialogUrl = writeQml(QStringLiteral("TestDialog.qml"), kDialogQml);
        QVERIFY(!m_pageUrl.isEmpty() && !m_dialogUrl.isEmpty());
    }

    void init() {
        // A new file name for each test means a Userinfo stored by one loginGuard row never
        // reaches the next row.
        static int serial = 0;
        m_store.reset(PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.json").arg(++serial))));
        Utils::setPrefs(m_store.get());
        m_engine = std::make_unique<QQmlEngine>();
        // The navigator builds its pages on this engine.
        m_nav = std::make_unique<Navigator>(m_engine.get());
        m_states.clear();
        m_stateArguments.clear();
    }

    void cleanup() {
        // The teardown order matters: the navigator and its pages first, then the engine, then any
        // pending deferred deletions. After that the global preferences are unset before the store
        // is destroyed. The form factor variable is reset so that platformVariant's setting cannot
        // choose the variant in later tests.
        m_nav.reset();
        m_engine.reset();
        flushDeletes();
        Utils::setPrefs(nullptr);
        m_store.reset();
        qunsetenv("SARVEK_FORM_FACTOR");
    }

    // Pins the real table: every route name in order, the two routes with a guard, and the two
    // with a television variant. A route added, renamed or reordered shows up here first. Names
    // are compared exactly as written.
    void routeTable() {
        const QStringList expected{
            "/home",          "/login",     "/langguage", "/category",      "/common",       "/qolpantoplam",
            "/qolpantoplamitem", "/biz",    "/search",    "/kanal",         "/detail",       "/ruvikplayer",
            "/videoplay",     "/windowsplayer", "/dplayer", "/shortplayer", "/windowsshortplayer",
            "/shortfilms",    "/programs",  "/vip",       "/member"};
        QStringList names;
        QStringList guarded;
        QStringList twoVariants;
        for (const RouteDefinition &route : Routes::routes()) {
            names << route.name;
            if (route.guard)
                guarded << route.name;
            if (route.televisionPage)
                twoVariants << route.name;
        }
        QCOMPARE(names, expected);
        QCOMPARE(guarded, (QStringList{"/vip", "/member"}));
        QCOMPARE(twoVariants, (QStringList{"/kanal", "/detail"}));
    }

    // The form factor "tv" must select the television spec; "desktop" selects the normal page.
    void platformVariant_data() {
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("expectedPage");
        QTest::newRow("desktop") << "desktop" << "desktop";
        QTest::newRow("television") << "tv" << "television";
    }
    // Both variants load the same QML and differ only in the objectName of the state they build.
    // stateAt(0) therefore tells which spec the navigator used.
    void platformVariant() {
        QFETCH(QString, formFactor);
        QFETCH(QString, expectedPage);
        QList<RouteDefinition> table = Routes::routes();
        for (RouteDefinition &route : table) {
            if (route.name == QLatin1String("/detail")) {
                route.page = PageSpec{m_pageUrl, [](const QVariantMap &) -> QObject * {
                                          auto *state = new QObject;
                                          state->setObjectName(QStringLiteral("desktop"));
                                          return state;
                                      }};
                route.televisionPage = PageSpec{m_pageUrl, [](const QVariantMap &) -> QObject * {
                                                    auto *state = new QObject;
                                                    state->setObjectName(QStringLiteral("television"));
                                                    return state;
                                                }};
            }
        }
        m_nav->setRoutes(table);
        // The choice follows the setting of the moment the route opens.
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        QVERIFY(m_nav->push(QStringLiteral("/detail"), TitleArgs::make(7)));
        QCOMPARE(m_nav->stateAt(0)->objectName(), expectedPage);
    }

    // A null QString stores no Userinfo at all, while "" stores empty text; both must send the
    // user to /login. Judging by the rows, only a JSON object whose id is a positive number, or
    // numeric text like "5", counts as signed in. An id of 0, -5, "abc" or a missing id does not.
    void loginGuard_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("userinfo");   // the stored "Userinfo"; null: none stored
        QTest::addColumn<QString>("opened");
        const QString user5 = QStringLiteral(R"({"id":5})");
        QTest::newRow("vip, guest") << "/vip" << QString() << "/login";
        QTest::newRow("member, guest") << "/member" << QString() << "/login";
        QTest::newRow("vip, signed in") << "/vip" << user5 << "/vip";
        QTest::newRow("member, signed in") << "/member" << user5 << "/member";
        QTest::newRow("search, guest") << "/search" << QString() << "/search";
        QTest::newRow("id as text") << "/vip" << R"({"id":"5","nickName":"a"})" << "/vip";
        // What the start-up counts as nobody signed in, the guard does too.
        QTest::newRow("damaged") << "/vip" << R"({"id":5,)" << "/login";
        QTest::newRow("not a record") << "/member" << "[5]" << "/login";
        QTest::newRow("null") << "/vip" << "null" << "/login";
        QTest::newRow("empty text") << "/vip" << "" << "/login";
        QTest::newRow("no id") << "/member" << R"({"nickName":"a"})" << "/login";
        QTest::newRow("id 0") << "/vip" << R"({"id":0,"nickName":"a"})" << "/login";
        QTest::newRow("negative id") << "/vip" << R"({"id":-5})" << "/login";
        QTest::newRow("id not a number") << "/member" << R"({"id":"abc"})" << "/login";
    }
    // Each row pushes /home, then the row's route with one argument, and checks where it landed.
    // It also checks what that page and its state received.
    void loginGuard() {
        QFETCH(QString, route);
        QFETCH(QString, userinfo);
        QFETCH(QString, opened);
        // /login has to be built here. Otherwise a redirected push would fail with "Route /login
        // has no page yet", as routeWithoutPage shows.
        useTable({"/home", "/vip", "/member", "/login", "/search"});
        if (!userinfo.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), userinfo);
        // /home goes first, so the page under test is at index 1 and its state is the second one
        // the factory builds.
        QVERIFY(m_nav->push(QStringLiteral("/home")));

        const QVariantMap arguments{{QStringLiteral("from"), QStringLiteral("test")}};
        QVERIFY(m_nav->push(route, arguments));
        QCOMPARE(m_nav->currentRouteName(), opened);
        // The page the guard opened instead sees no arguments; the page and its state read the
        // same map, the state once.
        const QVariantMap expected = opened == route ? arguments : QVariantMap();
        QCOMPARE(m_nav->currentRoute()->arguments, expected);
        QCOMPARE(m_nav->currentPage()->property("routeArguments").toMap(), expected);
        // Only two states exist, home and the page that opened. When the guard redirects, the
        // factory of the guarded route never runs, so no state is built and then dropped.
        QCOMPARE(m_stateArguments.size(), 2);
        QCOMPARE(m_stateArguments.last(), expected);
        // The state at index 1 belongs to the page just opened and is bound to its pageState
        // property.
        QCOMPARE(m_nav->currentPage()->property("pageState").value<QObject *>(), m_nav->stateAt(1));
    }

    // The guard checks the stored user at each push, not once. After the user signs in and /login
    // is popped, the same push opens /vip, and /login stays off the stack.
    void guestSignsInThenOpensVip() {
        useTable({"/home", "/vip", "/login"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/vip")));
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), QStringLiteral(R"({"id":5})"));
        QVERIFY(m_nav->back());
        QVERIFY(m_nav->push(QStringLiteral("/vip")));
        QCOMPARE(stackNames(), (QStringList{"/home", "/vip"}));
    }

    // Rows where the expected stack equals the starting one {"/home", "/search"} are the refused
    // calls. clearAndPush is exempt from the rule, because it rebuilds the stack down to a single
    // /search.
    void sameNameRule_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("push the current name") << "push" << "/search" << QStringList{"/home", "/search"};
        QTest::newRow("replace with the current name") << "replace" << "/search" << QStringList{"/home", "/search"};
        QTest::newRow("push another name") << "push" << "/home" << QStringList{"/home", "/search", "/home"};
        QTest::newRow("replace with another name") << "replace" << "/home" << QStringList{"/home", "/home"};
        QTest::newRow("clear and open the current name")
            << "clearAndPush" << "/search" << QStringList{"/search"};
    }
    // push or replace with the name of the current route must return false and change nothing. No
    // watcher is called, and the very same page object stays current. Another name opens even if
    // it already appears lower in the stack.
    void sameNameRule() {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QStringList, stack);
        useTable({"/home", "/search"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QPointer<QQuickItem> searchPage = m_nav->currentPage();
        QStringList log;
        RecordingWatcher watcher(QStringLiteral("w"), &log);
        m_nav->addWatcher(&watcher);

        bool opened = false;
        // The operation is called by name, so push, replace and clearAndPush must all be invokable
        // with (QString, QVariantMap) and return bool. The return value of invokeMethod itself is
        // not checked; a row with a wrong method name would simply leave opened false.
        QMetaObject::invokeMethod(m_nav.get(), operation.toLatin1().constData(), Q_RETURN_ARG(bool, opened),
                                  Q_ARG(QString, route), Q_ARG(QVariantMap, QVariantMap()));
        // The expected stack doubles as the expected outcome: an unchanged stack means the call
        // was refused.
        const bool ignored = stack == QStringList{"/home", "/search"};
        QCOMPARE(opened, !ignored);
        QCOMPARE(stackNames(), stack);
        QCOMPARE(log.isEmpty(), ignored);
        if (ignored)
            QCOMPARE(m_nav->currentPage(), searchPage.data());
    }

    // The third row shows the guard running before the page lookup. As a guest, /vip redirects to
    // /login, which is not built, so the warning names /login and not /vip.
    void routeWithoutPage_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("line");
        QTest::newRow("not in the table") << "/nowhere" << "No route /nowhere; nothing opened";
        QTest::newRow("page not built yet") << "/dplayer" << "Route /dplayer has no page yet; nothing opened";
        QTest::newRow("guard target not built yet") << "/vip" << "Route /login has no page yet; nothing opened";
    }
    // Every operation must refuse the route with exactly one warning and leave both the stack and
    // the watchers untouched.
    void routeWithoutPage() {
        QFETCH(QString, route);
        QFETCH(QString, line);
        useTable({"/home", "/vip"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QStringList log;
        RecordingWatcher watcher(QStringLiteral("w"), &log);
        m_nav->addWatcher(&watcher);

        for (const char *operation : {"push", "replace", "clearAndPush"}) {
            // The expected line is matched exactly and consumed. failOnWarning then turns any
            // other warning in this test into a failure, so a second or differently worded message
            // is caught.
            QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
            // opened starts true, so a call that never sets it cannot pass the check below by
            // accident.
            bool opened = true;
            QMetaObject::invokeMethod(m_nav.get(), operation, Q_RETURN_ARG(bool, opened), Q_ARG(QString, route),
                                      Q_ARG(QVariantMap, QVariantMap()));
            QVERIFY(!opened);
        }
        QCOMPARE(stackNames(), QStringList{"/home"});
        QVERIFY(log.isEmpty());
        // Only /home's state was ever built; no page factory ran for the refused routes.
        QCOMPARE(m_states.size(), 1);
    }

    // Interceptors are asked newest first, and the first one to return true stops both the asking
    // and the pop. With {true, false}, index 1 passes, index 0 consumes, and the depth stays 2.
    void backInterceptors_data() {
        QTest::addColumn<QList<bool>>("answers");  // in the order the interceptors were added
        QTest::addColumn<QList<int>>("asked");     // indexes, in the order they were asked
        QTest::addColumn<bool>("popped");
        QTest::newRow("none") << QList<bool>{} << QList<int>{} << true;
        QTest::newRow("one passes") << QList<bool>{false} << QList<int>{0} << true;
        QTest::newRow("one consumes") << QList<bool>{true} << QList<int>{0} << false;
        QTest::newRow("last added consumes first") << QList<bool>{true, true} << QList<int>{1} << false;
        QTest::newRow("later passes, earlier consumes") << QList<bool>{true, false} << QList<int>{1, 0} << false;
        QTest::newRow("all pass") << QList<bool>{false, false, false} << QList<int>{2, 1, 0} << true;
    }
    void backInterceptors() {
        QFETCH(QList<bool>, answers);
        QFETCH(QList<int>, asked);
        QFETCH(bool, popped);
        useTable({"/home", "/search"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QList<int> calls;
        for (int i = 0; i < answers.size(); ++i)
            m_nav->addBackInterceptor([&calls, i, answer = answers[i]] {
                calls << i;
                return answer;
            });
        // systemBack returns true in every row, whether an interceptor consumed the key or a page
        // was popped. The depth tells the two apart.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(calls, asked);
        QCOMPARE(m_nav->depth(), popped ? 1 : 2);
    }

    // An interceptor given an owner stops being asked once the owner is destroyed. One removed by
    // the id that addBackInterceptor returned is never asked. Both lambdas always return true,
    // because the incremented count is above 0.
    void backInterceptorLifetime() {
        useTable({"/home", "/search"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        auto owner = std::make_unique<QObject>();
        int ownedCalls = 0;
        int removedCalls = 0;
        m_nav->addBackInterceptor([&] { return ++ownedCalls > 0; }, owner.get());
        const int removed = m_nav->addBackInterceptor([&] { return ++removedCalls > 0; });
        m_nav->removeBackInterceptor(removed);
        // The owned interceptor consumes this Back press, so the depth stays 2 and ownedCalls
        // becomes 1.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), 2);
        owner.reset();
        // Now that the owner is gone, nothing consumes the press and the stack pops to 1.
        // ownedCalls stays 1.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(ownedCalls, 1);
        QCOMPARE(removedCalls, 0);
        // At the root, Back does nothing.
        QVERIFY(!m_nav->systemBack());
        QVERIFY(!m_nav->back());
        QCOMPARE(m_nav->depth(), 1);
    }

    // Watchers are called in the order they were added, so each change appears as a "1" line
    // followed by a "2" line. The mix of named, unnamed, settings-named and dialog routes covers
    // every branch of describe().
    void routeWatchersInOrder() {
        useTable({"/home", "/search", "/detail", "/login"});
        QStringList log;
        RecordingWatcher first(QStringLiteral("1"), &log);
        RecordingWatcher second(QStringLiteral("2"), &log);
        m_nav->addWatcher(&first);
        m_nav->addWatcher(&second);

        // The "/" settings name without a route name is logged as "(/)". The replacePage without
        // options that follows is logged as "unnamed".
        QVERIFY(m_nav->pushPage(testPage(), PageOptions{QStringLiteral("/"), -1}));
        QVERIFY(m_nav->replacePage(testPage()));
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QVERIFY(m_nav->push(QStringLiteral("/detail"), TitleArgs::make(3)));
        QVERIFY(m_nav->back());
        QVERIFY(m_nav->replace(QStringLiteral("/login")));
        // A dialog counts as a route on the stack: watchers see it pushed, and back() pops it.
        DialogHandle *dialog = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, true);
        QVERIFY(dialog);
        QVERIFY(m_nav->back());
        // clearAndPush reports its push first and then removes the older routes from the top down,
        // each with "none" as the other route.
        QVERIFY(m_nav->clearAndPush(QStringLiteral("/home")));
        QCOMPARE(log, (QStringList{
                          "1 push (/) none",          "2 push (/) none",
                          "1 replace unnamed (/)",    "2 replace unnamed (/)",
                          "1 push /search unnamed",   "2 push /search unnamed",
                          "1 push /detail /search",   "2 push /detail /search",
                          "1 pop /detail /search",    "2 pop /detail /search",
                          "1 replace /login /search", "2 replace /login /search",
                          "1 push dialog /login",     "2 push dialog /login",
                          "1 pop dialog /login",      "2 pop dialog /login",
                          "1 push /home /login",      "2 push /home /login",
                          "1 remove /login none",     "2 remove /login none",
                          "1 remove unnamed none",    "2 remove unnamed none",
                      }));
        QCOMPARE(stackNames(), QStringList{"/home"});
    }

    // A dialog closed while another one lies over it is removed rather than popped. Its reason
    // arrives through closed, and watchers log "remove". The handles are deleted later, which is
    // why the deferred deletions are flushed before the final check.
    void dialogs() {
        useTable({"/home"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QStringList log;
        RecordingWatcher watcher(QStringLiteral("w"), &log);
        m_nav->addWatcher(&watcher);

        QPointer<DialogHandle> lower = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, false,
                                                         {{QStringLiteral("title"), QStringLiteral("a")}});
        QPointer<DialogHandle> upper = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, true);
        QVERIFY(lower && upper);
        QCOMPARE(lower->item()->property("title").toString(), QStringLiteral("a"));
        // The handle itself is passed into the dialog's "dialog" property, so the QML can close
        // itself through it.
        QCOMPARE(upper->item()->property("dialog").value<QObject *>(), upper.data());
        QSignalSpy lowerClosed(lower.data(), &DialogHandle::closed);
        QSignalSpy upperClosed(upper.data(), &DialogHandle::closed);

        // Closing a dialog under another one removes it; the one on top is popped.
        lower->close(QStringLiteral("done"));
        QCOMPARE(lowerClosed.count(), 1);
        QCOMPARE(lowerClosed.at(0).at(0), QVariant(QStringLiteral("done")));
        // With the upper dialog now on top, the system Back closes it through a pop.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(upperClosed.count(), 1);
        QCOMPARE(log, (QStringList{"w push dialog /home", "w push dialog dialog", "w remove dialog /home",
                                   "w pop dialog /home"}));
        QCOMPARE(stackNames(), QStringList{"/home"});
        flushDeletes();
        QVERIFY(!lower && !upper);
    }

    // The three ways a page can leave the stack. clearAndPush also takes /home away; the other two
    // keep it.
    void pagesDieWithTheirRoute_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("back") << "back";
        QTest::newRow("replace") << "replace";
        QTest::newRow("clear and open") << "clearAndPush";
    }
    // The page is disabled at once when it leaves, so it takes no input while it goes. Its item
    // and its state are deleted later, together. failOnWarning catches any binding, such as
    // stateName, that would complain while the state disappears.
    void pagesDieWithTheirRoute() {
        QFETCH(QString, operation);
        useTable({"/home", "/search", "/login"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QPointer<QQuickItem> homePage = m_nav->pageAt(0);
        QPointer<QQuickItem> searchPage = m_nav->pageAt(1);
        QPointer<QObject> homeState = m_nav->stateAt(0);
        QPointer<QObject> searchState = m_nav->stateAt(1);
        QVERIFY(searchPage && searchState);
        // The page's bindings to its state go quietly with them.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        if (operation == QLatin1String("back"))
            QVERIFY(m_nav->back());
        else if (operation == QLatin1String("replace"))
            QVERIFY(m_nav->replace(QStringLiteral("/login")));
        else
            QVERIFY(m_nav->clearAndPush(QStringLiteral("/login")));
        // Disabling happens synchronously; deletion does not, so the next check waits for it with
        // QTRY.
        QVERIFY(!searchPage->isEnabled());
        QTRY_VERIFY(!searchPage && !searchState);
        const bool homeStays = operation != QLatin1String("clearAndPush");
        QCOMPARE(!homePage.isNull(), homeStays);
        QCOMPARE(!homeState.isNull(), homeStays);
    }

    // Pages pushed without a name get an empty argument map and are never refused by the same-name
    // rule. Such a page can even carry a guarded route's page past the guard. The six log lines
    // are three pushes, the two removals by clearAndPushPage, and the replace.
    void unnamedPages() {
        useTable({"/home", "/vip"});
        QStringList log;
        RecordingWatcher watcher(QStringLiteral("w"), &log);
        m_nav->addWatcher(&watcher);

        QVERIFY(m_nav->pushPage(testPage()));
        QVERIFY(m_nav->pushPage(testPage()));  // no name, so no same-name rule
        QVERIFY(m_nav->clearAndPushPage(testPage()));
        QCOMPARE(stackNames(), QStringList{"unnamed"});
        QCOMPARE(m_nav->currentRouteName(), QString());
        QCOMPARE(m_nav->currentPage()->property("routeArguments").toMap(), QVariantMap());
        // The list holds three empty maps, one for each state built by the three page pushes
        // above.
        QCOMPARE(m_stateArguments, QList<QVariantMap>(3));
        // The table's page opened without its name passes no guard.
        QVERIFY(m_nav->replacePage(m_nav->pageFor(QStringLiteral("/vip")), PageOptions{std::nullopt, 1000}));
        QCOMPARE(stackNames(), QStringList{"unnamed"});
        QCOMPARE(log.size(), 6);

        // pageFor an unbuilt route yields a spec that pushPage refuses with a warning, leaving the
        // depth at 1.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not built yet; nothing opened")));
        QVERIFY(!m_nav->pushPage(m_nav->pageFor(QStringLiteral("/dplayer"))));
        QCOMPARE(m_nav->depth(), 1);
    }

    // QML reaches the same Navigator object through the module's Navigator name. A JS object
    // passed to push arrives as the route's QVariantMap; here it must equal what
    // TitleArgs::make(4) builds. showDialog from QML takes a URL and returns a DialogHandle.
    void qmlFacingApi() {
        useTable({"/home", "/search"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QQmlComponent component(m_engine.get());
        component.setData(R"(import QtQuick
import Sarvek
QtObject {
    property var navigator: Navigator
    function open(name) { return Navigator.push(name, {"id": 4}) }
    function ask(url) { return Navigator.showDialog(url, false, {"title": "t"}) }
}
)",
                          QUrl());
        std::unique_ptr<QObject> caller(component.create());
        QVERIFY2(caller, qPrintable(component.errorString()));
        QCOMPARE(caller->property("navigator").value<QObject *>(), m_nav.get());

        QVariant opened;
        QMetaObject::invokeMethod(caller.get(), "open", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, QStringLiteral("/search")));
        QVERIFY(opened.toBool());
        QCOMPARE(m_nav->currentRoute()->arguments, TitleArgs::make(4));

        QVariant handle;
        QMetaObject::invokeMethod(caller.get(), "ask", Q_RETURN_ARG(QVariant, handle), Q_ARG(QVariant, m_dialogUrl));
        auto *dialog = qobject_cast<DialogHandle *>(handle.value<QObject *>());
        QVERIFY(dialog);
        QCOMPARE(dialog->item()->property("title").toString(), QStringLiteral("t"));
        // The dialog adds a level to the stack: /home, /search, and the dialog.
        QCOMPARE(m_nav->depth(), 3);
        // close must be invokable without a reason for QML to call it this way.
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        QCOMPARE(stackNames(), (QStringList{"/home", "/search"}));
    }

    // A pushed page is sized to the view and takes the active focus. The page below it stays alive
    // but is hidden once the new one has faded in. Escape, Back and Backspace all go back through
    // the interceptors, and an overlay sits outside that order.
    void viewShowsTheStack() {
        useTable({"/home", "/search"});
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(640, 360));
        QVERIFY(view);

        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QPointer<QQuickItem> home = m_nav->currentPage();
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QPointer<QQuickItem> search = m_nav->currentPage();
        QCOMPARE(search->size(), QSizeF(640, 360));
        QVERIFY(search->hasActiveFocus());
        // The page below stays alive; it is hidden once the new page has faded in.
        QTRY_COMPARE(search->opacity(), 1.0);
        QTRY_VERIFY(!home->isVisible());
        QVERIFY(home);

        // A modal dialog sits over the visible page; Back closes it.
        QPointer<DialogHandle> dialog = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, true);
        // The dialog is centred: (640 - 200) / 2 = 220 and (360 - 100) / 2 = 130.
        QCOMPARE(dialog->item()->position(), QPointF(220, 130));
        QVERIFY(search->isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        // After Escape the handle may already be gone or only closed, so either state passes.
        QVERIFY(!dialog || !dialog->isOpen());
        QCOMPARE(m_nav->depth(), 2);

        // The Back key asks the interceptors, then goes back; at the root it does nothing.
        bool consume = true;
        m_nav->addBackInterceptor([&consume] { return consume; });
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 2);
        consume = false;
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 1);
        // Going back shows the page below again and returns the focus to it.
        QVERIFY(home->isVisible());
        QVERIFY(home->hasActiveFocus());
        // At the root, Key_Back leaves the stack as it is.
        QTest::keyClick(&window, Qt::Key_Back);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        // Backspace goes back just like Escape, from /search down to /home.
        QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(m_nav->depth(), 1);

        // An overlay lies above everything, outside the Back order.
        QPointer<QQuickItem> overlay = m_nav->showOverlay(m_dialogUrl);
        QVERIFY(overlay);
        // The overlay is a direct child of the view, above the pages and filling the view.
        QCOMPARE(overlay->parentItem(), view);
        QVERIFY(overlay->z() > home->z());
        QCOMPARE(overlay->size(), QSizeF(640, 360));
        // back() returns false: the overlay is not a route to pop, and the stack is at its root.
        QVERIFY(!m_nav->back());
        m_nav->removeOverlay(overlay);
        flushDeletes();
        QVERIFY(!overlay);
    }

    // ---- dialogs hold the focus -------------------------------------------------------------

    void dialogsHoldTheFocus_data() {
        // Both root types must trap the focus. A plain Item is not a FocusScope, so the navigator
        // has to keep the focus inside it by other means.
        QTest::addColumn<QByteArray>("root");
        QTest::newRow("item root") << QByteArray("Item");
        QTest::newRow("focus scope root") << QByteArray("FocusScope");
    }

    // A dialog over the page and a dialog over that one: each takes the focus when it opens
    // (its autofocus tile, else its first one), arrows stay in the top one, no key reaches
    // what lies beneath, and Back gives the focus back to where it was.
    void dialogsHoldTheFocus() {
        // The trace of the focus: autoTile starts with it. Up moves to tile0, directly above at x
        // 20, and Right moves to tile1. The lower dialog opens on lowerNo. The wander moves Left
        // to lowerYes, bumps against the edges, then goes Right to lowerNo and Left again, ending
        // on lowerYes. The upper dialog names no autofocus and opens on its first button,
        // upperYes.
        QFETCH(QByteArray, root);
        const QUrl tilePage = writeQml(QStringLiteral("TilePage.qml"), kTilePageQml);
        // Each root type gets its own file name, so the two rows never share a cached component.
        const QUrl dialogUrl = writeQml(QStringLiteral("Dialog%1.qml").arg(QString::fromLatin1(root)), dialogQml(root));
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(800, 450));
        QVERIFY(view);
        m_nav->definePage(QStringLiteral("/home"), PageSpec{tilePage, {}});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(focusedName(window), QStringLiteral("autoTile"));
        QTest::keyClick(&window, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_Right);
        QCOMPARE(focusedName(window), QStringLiteral("tile1"));

        QPointer<DialogHandle> lower = m_nav->showDialog(
            PageSpec{dialogUrl, {}}, false, {{"name", "lower"}, {"autofocusOn", "lowerNo"}});
        QVERIFY(lower);
        QCOMPARE(focusedName(window), QStringLiteral("lowerNo"));
        const QList<int> wander{Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right,
                                Qt::Key_Down, Qt::Key_Up, Qt::Key_Left};
        for (int key : wander) {
            QTest::keyClick(&window, Qt::Key(key));
            QVERIFY2(focusedName(window).startsWith(QLatin1String("lower")), qPrintable(focusedName(window)));
        }
        QCOMPARE(focusedName(window), QStringLiteral("lowerYes"));

        QPointer<DialogHandle> upper = m_nav->showDialog(PageSpec{dialogUrl, {}}, true, {{"name", "upper"}});
        QVERIFY(upper);
        QCOMPARE(focusedName(window), QStringLiteral("upperYes"));
        for (int key : wander) {
            QTest::keyClick(&window, Qt::Key(key));
            QVERIFY2(focusedName(window).startsWith(QLatin1String("upper")), qPrintable(focusedName(window)));
        }
        QTest::keyClick(&window, Qt::Key_Select);
        QCOMPARE(upper->item()->property("log").toStringList(), QStringList{"upperYes"});
        // Return and Enter follow Select. Neither the lower dialog's log nor the page's log may
        // change, which proves no activation reached the layers below.
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::keyClick(&window, Qt::Key_Enter);
        QCOMPARE(lower->item()->property("log").toStringList(), QStringList());
        QCOMPARE(page->property("log").toStringList(), QStringList());

        // Back closes the top dialog; the focus is back on the lower one's button that had it.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!upper || !upper->isOpen());
        // Closing the top dialog returns the focus to the button that held it when that dialog
        // opened, not to the lower dialog's autofocus button.
        QCOMPARE(focusedName(window), QStringLiteral("lowerYes"));
        QTest::keyClick(&window, Qt::Key_Right);
        QCOMPARE(focusedName(window), QStringLiteral("lowerNo"));
        QTest::keyClick(&window, Qt::Key_Select);
        QCOMPARE(lower->item()->property("log").toStringList(), QStringList{"lowerNo"});
        lower->close();
        // Closing the last dialog gives the focus back to tile1, the tile that held it before any
        // dialog opened.
        QCOMPARE(focusedName(window), QStringLiteral("tile1"));
        QCOMPARE(page->property("log").toStringList(), QStringList());
        QCOMPARE(m_nav->depth(), 1);
    }

    // An overlay one can act in holds the focus like a dialog; one that only shows something
    // leaves the keys to the page.
    void overlaysHoldTheFocus() {
        // The m_dialogUrl overlay has no focusable tile, so Right still moves on the page. The
        // button overlay takes the focus on its first button, overYes, because it names no
        // autofocus. Removing it brings back tile1.
        const QUrl tilePage = writeQml(QStringLiteral("TilePage.qml"), kTilePageQml);
        const QUrl buttons = writeQml(QStringLiteral("OverlayButtons.qml"), dialogQml("Item"));
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(800, 450));
        QVERIFY(view);
        m_nav->definePage(QStringLiteral("/home"), PageSpec{tilePage, {}});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QTest::keyClick(&window, Qt::Key_Up);
        QCOMPARE(focusedName(window), QStringLiteral("tile0"));

        QPointer<QQuickItem> toast = m_nav->showOverlay(m_dialogUrl);
        QTest::keyClick(&window, Qt::Key_Right);
        QCOMPARE(focusedName(window), QStringLiteral("tile1"));

        QPointer<QQuickItem> overlay = m_nav->showOverlay(buttons, {{"name", "over"}});
        QCOMPARE(focusedName(window), QStringLiteral("overYes"));
        for (int key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up}) {
            QTest::keyClick(&window, Qt::Key(key));
            QVERIFY2(focusedName(window).startsWith(QLatin1String("over")), qPrintable(focusedName(window)));
        }
        // Return activates the overlay's button. The page's log stays empty, so the key never
        // reached the page.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(m_nav->currentPage()->property("log").toStringList(), QStringList());
        m_nav->removeOverlay(overlay);
        QCOMPARE(focusedName(window), QStringLiteral("tile1"));
        m_nav->removeOverlay(toast);
    }

    // A page whose earlier focus holder is gone gives the focus to the tile nearest its place.
    void autofocusWhenTheHolderIsGone() {
        // Both routes load the same TilePage.qml but get separate instances. When the remembered
        // holder is gone, the focus goes to whatever now stands in its place, not to autoTile.
        const QUrl tilePage = writeQml(QStringLiteral("TilePage.qml"), kTilePageQml);
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(800, 450));
        QVERIFY(view);
        m_nav->definePage(QStringLiteral("/home"), PageSpec{tilePage, {}});
        m_nav->definePage(QStringLiteral("/search"), PageSpec{tilePage, {}});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QQuickItem *home = m_nav->currentPage();
        QTest::keyClick(&window, Qt::Key_Up);
        QCOMPARE(focusedName(window), QStringLiteral("tile0"));
        // A page opened over another one starts at its own autofocus tile.
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        QCOMPARE(focusedName(window), QStringLiteral("autoTile"));
        QVERIFY(m_nav->currentPage()->isAncestorOf(window.activeFocusItem()));
        // Back: the tile that had the focus has it again.
        QVERIFY(m_nav->back());
        QCOMPARE(focusedName(window), QStringLiteral("tile0"));
        // Again, and meanwhile the tile goes.
        QVERIFY(m_nav->push(QStringLiteral("/search")));
        // Deleting a delegate behind its Repeater's back would leave the Repeater's record of
        // it behind; the row drops it instead.
        QPointer<QQuickItem> holder = findItem(home, QStringLiteral("tile0"));
        // The model drops tile0, so tile1 takes index 0. Its x becomes 20 + 0 * 200 = 20, exactly
        // where tile0 stood, and that is where the focus lands after back.
        home->setProperty("tiles", QStringList{QStringLiteral("tile1"), QStringLiteral("tile2")});
        // The delegate goes through the Repeater, so the test waits for its pointer to clear
        // instead of deleting it directly.
        QTRY_VERIFY(!holder);
        QVERIFY(m_nav->back());
        QVERIFY(home->isAncestorOf(window.activeFocusItem()));
        // The focus goes to what now stands where the lost tile stood, not back to the start.
        QCOMPARE(focusedName(window), QStringLiteral("tile1"));
    }

    // The application's order at the end: the view goes, the pages with it, then the engine
    // that the navigator belongs to.
    void pagesGoBeforeTheEngine() {
        // The engine is the parent of the navigator, so deleting the engine must take the
        // navigator with it. The connection makes destroying the window call closeAll, which
        // empties the stack.
        auto *engine = new QQmlEngine;
        auto *navigator = new Navigator(engine, engine);
        navigator->definePage(QStringLiteral("/home"), PageSpec{writeQml(QStringLiteral("TilePage.qml"), kTilePageQml), {}});
        navigator->definePage(QStringLiteral("/search"), PageSpec{m_pageUrl, {}});
        auto *window = new QQuickWindow;
        auto *view = new NavigatorView(window->contentItem());
        view->setNavigator(navigator);
        QObject::connect(window, &QObject::destroyed, navigator, &Navigator::closeAll);
        window->resize(400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(navigator->push(QStringLiteral("/home")));
        QVERIFY(navigator->push(QStringLiteral("/search")));
        QPointer<QQuickItem> home = navigator->pageAt(0);
        QPointer<QQuickItem> leaving = navigator->pageAt(1);
        // Right after replacePage, the old /search page is still reachable through `leaving`. The
        // check below shows that deleting the window takes it too.
        QVERIFY(navigator->replacePage(PageSpec{m_pageUrl, {}}, PageOptions{std::nullopt, 10000}));
        QPointer<DialogHandle> dialog =
            navigator->showDialog(PageSpec{writeQml(QStringLiteral("DialogItem.qml"), dialogQml("Item")), {}}, false);
        QPointer<QQuickItem> dialogItem = dialog->item();
        QVERIFY(home && leaving && dialogItem);

        delete window;
        // No flushDeletes happens before this check. The pages, the replaced page and the dialog
        // item must already be gone when delete returns, before the engine is deleted.
        QVERIFY(!home && !leaving && !dialogItem);
        QCOMPARE(navigator->depth(), 0);
        QPointer<Navigator> gone = navigator;
        delete engine;
        QVERIFY(!gone);
    }

    // ---- focus memory ----------------------------------------------------------------------

    void focusObserverRecordsTheRouteLeft() {
        // Routes::install connects the observer to the navigator. The route being left is
        // remembered as having had the focus. The new route's handle starts unattached and without
        // focus.
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(320, 180));
        QVERIFY(view);
        FocusNavigatorObserver *observer = Routes::install(*m_nav);
        m_nav->definePage(QStringLiteral("/home"), testPage());
        m_nav->definePage(QStringLiteral("/detail"), testPage());

        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->currentPage()->hasActiveFocus());
        QVERIFY(m_nav->push(QStringLiteral("/detail"), TitleArgs::make(1)));
        QCOMPARE(observer->currentRoute(), QStringLiteral("/detail"));
        QCOMPARE(observer->hadFocus(QStringLiteral("/home")), true);
        FocusHandle *detailHandle = observer->handle(QStringLiteral("/detail"));
        QVERIFY(detailHandle && !detailHandle->isAttached());
        QCOMPARE(observer->hadFocus(QStringLiteral("/detail")), false);

        // A screen that lends an item to the handle gets the focus there after the next frame.
        auto *spare = m_nav->currentPage()->findChild<QQuickItem *>(QStringLiteral("spare"));
        // Attaching a handle does not move the focus at once; the next check shows it arrives only
        // after a later frame, which QTRY waits for.
        detailHandle->attach(spare);
        QVERIFY(!spare->hasActiveFocus());
        QTRY_VERIFY(spare->hasActiveFocus());
        QCOMPARE(observer->hadFocus(QStringLiteral("/detail")), true);
    }

    void focusObserverReleasesOnBack() {
        // Popping a route makes the observer forget it: no handle, no focus flag. The handle is
        // disposed and deleted later, while the handle for /home stays.
        useTable({"/home", "/detail"});
        FocusNavigatorObserver *observer = Routes::install(*m_nav);
        m_nav->definePage(QStringLiteral("/home"), testPage());
        m_nav->definePage(QStringLiteral("/detail"), testPage());
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QVERIFY(m_nav->push(QStringLiteral("/detail")));
        QPointer<FocusHandle> detailHandle = observer->handle(QStringLiteral("/detail"));
        QVERIFY(m_nav->back());
        QCOMPARE(observer->currentRoute(), QStringLiteral("/home"));
        QVERIFY(!observer->handle(QStringLiteral("/detail")));
        QVERIFY(!observer->hadFocus(QStringLiteral("/detail")));
        QVERIFY(!detailHandle || detailHandle->isDisposed());
        flushDeletes();
        QVERIFY(!detailHandle);
        QVERIFY(observer->handle(QStringLiteral("/home")));
    }

    void focusObserverUnnamedRoutesShareAnEntry() {
        // Every route without a name shares the "unknown_route" entry. The "/" page's handle is
        // dropped when the page is replaced. Each new unnamed push puts a fresh handle into the
        // shared entry, and that handle starts without focus.
        useTable({"/home"});
        FocusNavigatorObserver *observer = Routes::install(*m_nav);
        const QString unknown = QStringLiteral("unknown_route");
        // The splash is the first page under "/", and hands over to a page without a name.
        QVERIFY(m_nav->pushPage(testPage(), PageOptions{QStringLiteral("/"), -1}));
        QCOMPARE(observer->currentRoute(), QStringLiteral("/"));
        QVERIFY(m_nav->replacePage(testPage(), PageOptions{std::nullopt, 1000}));
        QCOMPARE(observer->currentRoute(), unknown);
        QVERIFY(!observer->handle(QStringLiteral("/")));
        QPointer<FocusHandle> first = observer->handle(unknown);
        QVERIFY(first);

        QVERIFY(m_nav->pushPage(testPage()));
        QCOMPARE(observer->currentRoute(), unknown);
        QVERIFY(observer->handle(unknown));
        QVERIFY(observer->handle(unknown) != first.data());
        QCOMPARE(observer->hadFocus(unknown), false);
    }

    // ---- the push handle --------------------------------------------------------------------

    // The handle of a page pushed by name reports once, whichever way the page leaves; a push
    // that opens nothing gives no handle, so no after-step can run.
    void pushHandle_data() {
        // A null userinfo stores nothing. An empty "opened" value marks the rows where pushRoute
        // must return no handle: a route defined with an empty spec, an unknown name, and the
        // route already current, which the same-name rule refuses.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("userinfo");
        QTest::addColumn<QString>("opened");   // empty: nothing opens
        QTest::addColumn<QString>("leave");    // back, replace, clear, dialog-back
        QTest::newRow("back") << "/search" << QString() << "/search" << "back";
        QTest::newRow("replaced") << "/search" << QString() << "/search" << "replace";
        QTest::newRow("cleared") << "/search" << QString() << "/search" << "clear";
        QTest::newRow("guest to vip: the login page") << "/vip" << QString() << "/login" << "back";
        QTest::newRow("member to vip") << "/vip" << R"({"id":5})" << "/vip" << "back";
        QTest::newRow("route without a page") << "/unbuilt" << QString() << QString() << "back";
        QTest::newRow("unknown route") << "/nowhere" << QString() << QString() << "back";
        QTest::newRow("the current route") << "/home" << QString() << QString() << "back";
    }
    void pushHandle() {
        // The handle describes the page that actually opened. For a guest asking for /vip that is
        // /login, together with its item and state. A dialog opened over the page and closed again
        // is not the page leaving. Each way of leaving emits closed exactly once, and the handle
        // is deleted afterwards.
        QFETCH(QString, route);
        QFETCH(QString, userinfo);
        QFETCH(QString, opened);
        QFETCH(QString, leave);
        // /member is built so the "replace" rows have something to open. As a guest, that replace
        // is redirected to /login, which is built too.
        useTable({"/home", "/search", "/vip", "/login", "/member"});
        m_nav->definePage(QStringLiteral("/unbuilt"), PageSpec{});
        if (!userinfo.isNull())
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), userinfo);
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        const QVariantMap arguments{{QStringLiteral("id"), 3}};
        QPointer<PageHandle> handle = m_nav->pushRoute(route, arguments);
        if (opened.isEmpty()) {
            QVERIFY(!handle);
            QCOMPARE(m_nav->depth(), 1);
            return;
        }
        QVERIFY(handle);
        QCOMPARE(handle->routeName(), opened);
        QCOMPARE(m_nav->currentRouteName(), opened);
        QCOMPARE(handle->item(), m_nav->currentPage());
        QCOMPARE(handle->state(), m_nav->stateAt(1));
        QVERIFY(handle->isOpen());
        QSignalSpy closed(handle.data(), &PageHandle::closed);

        // A dialog over it is not the page leaving.
        QPointer<DialogHandle> dialog = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, false);
        QVERIFY(dialog);
        QVERIFY(m_nav->back());
        QCOMPARE(closed.size(), 0);

        if (leave == QLatin1String("back"))
            QVERIFY(m_nav->back());
        else if (leave == QLatin1String("replace"))
            QVERIFY(m_nav->replace(QStringLiteral("/member")));
        else
            QVERIFY(m_nav->clearAndPush(QStringLiteral("/home")));
        // closed fires exactly once, whichever way the page left.
        QCOMPARE(closed.size(), 1);
        QVERIFY(!handle || !handle->isOpen());
        flushDeletes();
        QVERIFY(!handle);
    }

    // Tearing the stack down does not report the pages as closed (nothing may run then).
    void pushHandleOnTearDown() {
        // closeAll closes the handle without emitting closed. The handle still reports itself not
        // open and is deleted later.
        useTable({"/home", "/search"});
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QPointer<PageHandle> handle = m_nav->pushRoute(QStringLiteral("/search"));
        QVERIFY(handle);
        QSignalSpy closed(handle.data(), &PageHandle::closed);
        m_nav->closeAll();
        QCOMPARE(closed.size(), 0);
        QVERIFY(!handle || !handle->isOpen());
        flushDeletes();
        QVERIFY(!handle);
    }

    // A dialog shown with a pageState keeps it; one whose root declares "barrierColor" lies on
    // a scrim of that colour, others on the default one.
    void dialogStateAndScrimColour() {
        // The scrim is found among the view's children by its tapped() signal, and its colour is
        // read from its color property. After back, the plain dialog must end up on the default
        // NavigatorView::kScrimColor. QTRY allows for the tinted scrim lingering for a while,
        // since the list must hold exactly one colour.
        useTable({"/home"});
        const QUrl tinted = writeQml(QStringLiteral("TintedDialog.qml"), kTintedDialogQml);
        QQuickWindow window;
        auto *view = showNavigator(window, QSize(640, 360));
        QVERIFY(view);
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QObject owner;
        QPointer<DialogHandle> dialog =
            m_nav->showDialog(PageSpec{tinted, {}}, false, {{QStringLiteral("pageState"), QVariant::fromValue(&owner)}});
        QVERIFY(dialog);
        QCOMPARE(dialog->item()->property("pageState").value<QObject *>(), &owner);
        const auto scrimColours = [view] {
            QList<QColor> colours;
            for (QQuickItem *child : view->childItems()) {
                if (child->metaObject()->indexOfSignal("tapped()") >= 0)
                    colours << child->property("color").value<QColor>();
            }
            return colours;
        };
        QCOMPARE(scrimColours(), QList<QColor>{QColor(QStringLiteral("#B3000000"))});
        QVERIFY(m_nav->back());
        QPointer<DialogHandle> plain = m_nav->showDialog(PageSpec{m_dialogUrl, {}}, false);
        QVERIFY(plain);
        QTRY_COMPARE(scrimColours(), QList<QColor>{QColor(QString::fromLatin1(NavigatorView::kScrimColor))});
        // This empties the stack while the window, the view and the state object `owner` still
        // exist, before they go out of scope at the end of the test.
        m_nav->closeAll();
    }
};

// QTEST_MAIN supplies main() and runs each private slot as a test, with init() and cleanup()
// around it and the _data slots supplying the rows.
QTEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
