// The home screen's state against the local HTTPS server: the requests it sends, the
// per-channel cache and its race, the channel rules and the side menu's order, the carousel's
// advance on the service clock and its empty box passed by the keys, the channel buttons, the
// rows and their column rule, the compilation preview, the user panel, Back, and replies of
// the wrong shape.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "GuardedOk.h"
#include "LoopWatch.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "components/RecordListModel.h"
#include "pages/home/HomeState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Any text that is not a JSON object gives an empty map: a parse failure gives a null document and
// a top-level array gives a list, and neither converts to a map.
QVariantMap json(const QByteArray &text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

// A channel menu entry.
QVariantMap channel(qint64 id, const QString &title, const QString &titleZh = {}) {
    // A side-menu record with the fields the server sends: id, title and title_zh, the last empty
    // unless given.
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("title_zh"), titleZh}};
}

QStringList titlesOf(const QVariantList &list) {
    QStringList titles;
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        // Title and title_zh are joined, so one helper compares entries named in either language;
        // an entry with only one of them gives just that one.
        titles << (map.value(QStringLiteral("title")).toString() + map.value(QStringLiteral("title_zh")).toString());
    }
    return titles;
}

QStringList rowKeys(const HomeState &home) {
    QStringList keys;
    // The key of each row in order, so the tests compare both which rows there are and their
    // order.
    for (const QVariant &row : home.rows())
        keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

QVariantMap rowOf(const HomeState &home, const QString &key) {
    for (const QVariant &row : home.rows()) {
        if (row.toMap().value(QStringLiteral("key")).toString() == key)
            return row.toMap();
    }
    return {};
}

int rowIndex(const HomeState &home, const QString &key) {
    const QVariantList rows = home.rows();
    for (int i = 0; i < rows.size(); ++i) {
        // Index of the first row with the key, or -1; openMore ignores an index outside the rows,
        // as frontPageRows checks with 99.
        if (rows.at(i).toMap().value(QStringLiteral("key")).toString() == key)
            return i;
    }
    return -1;
}

QString firstTitleOf(const QVariant &homeData, const char *member) {
    // Gives the id, as text, of the first entry of the named list in the given data; an empty
    // string when that list is missing or empty.
    return homeData.toMap().value(QLatin1String(member)).toList().value(0).toMap().value(QStringLiteral("id")).toString();
}

// The rows of a list model, each as the map of its record role.
QVariantList recordsOf(const RecordListModel &model) {
    QVariantList records;
    for (int i = 0; i < model.rowCount(); ++i)
        records << model.data(model.index(i, 0), RecordListModel::RecordRole);
    return records;
}

}  // namespace

// The suite takes the navigator, scripted server, controller and engine members and the helpers it
// calls from PageFixture; init and cleanup wrap each test in its setup and teardown.
class HomeTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    // The home screen as the navigator opens it.
    HomeState *openHome() { return openPage<HomeState>(); }

    // The home screen as the navigator opens it, drawn in window; null when it is not.
    HomeState *showHome(QQuickWindow &window, QQuickItem **page) {
        // Opens the home route the way the program does, so the state is the one the navigator
        // made for its page.
        if (!m_nav->push(QStringLiteral("/home")))
            return nullptr;
        // The state of the page at the bottom of the stack; qobject_cast gives null if that state
        // is not a HomeState.
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        *page = m_nav->currentPage();
        if (!home || !*page)
            return nullptr;
        (*page)->setParentItem(window.contentItem());
        // The page is put into the window before it is shown, so the first frame already holds it;
        // null is returned when the window never becomes exposed.
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? home : nullptr;
    }

    // Assigns the controller's userInfo; a null QVariant signs out, as the signed-out rows pass.
    void signIn(const QVariant &user) { m_controller->assign(QStringLiteral("userInfo"), user); }

    // Waits until window has drawn a frame from now on and nothing under root moves any more:
    // what a change set in motion has run on the UI thread, where a loop watch saw it.
    static bool drawnAndStill(QQuickWindow &window, QQuickItem *root) {
        // The spy is made before the update is asked for, so only a frame swapped from now on
        // counts; the wait gives up after 30 seconds.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        return QTest::qWaitFor([&] { return !frames.isEmpty() && testenv::animationsSettled(root); }, 30000);
    }

    // The home screen is about to be drawn in lang: any QML warning fails the test.
    void prepareToDraw(const QString &lang) {
        // From here on any message that names a .qml file fails the current test, so binding and
        // type errors in the page are caught when they are only logged.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        drawBackgrounds();
    }

    // The form factor, reading order and fonts of lang as the program sets them up at its
    // start, about to be drawn; the guard puts them back for the suite's other tests.
    [[nodiscard]] auto useForm(const QString &lang, bool television) {
        // The application font is taken before the language's theme font replaces it, so the guard
        // can put it back.
        const QFont font = QGuiApplication::font();
        // The guard is returned by value and held by the caller; [[nodiscard]] flags a call that
        // drops it, which would run the restore at once.
        auto putBack = qScopeGuard([font] {
            QGuiApplication::setFont(font);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            qunsetenv("SARVEK_FORM_FACTOR");
        });
        // The form factor is read from this environment variable, so it is set before the page is
        // drawn.
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        prepareToDraw(lang);
        // The reading direction follows the translator after useLanguage, as the program sets it
        // at its start.
        QGuiApplication::setLayoutDirection(Translator::instance()->rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        FontMap::applyThemeFont(lang);
        return putBack;
    }

    // The demo's front page again, its "swiper" an empty list, loaded by home.
    void emptyTheCarousel(HomeState *home) {
        // The first load writes the front page, channel 9999, to the cache; that stored copy is
        // the base of the new reply.
        QTRY_VERIFY_WITH_TIMEOUT(cached(9999).has_value(), 20000);
        QJsonObject front = QJsonObject::fromVariantMap(*cached(9999));
        // Only the carousel's list is emptied, so the buttons and rows stay as they were.
        front[QStringLiteral("swiper")] = QJsonArray();
        // The same envelope shape as the server's replies: code, msg and data.
        const QJsonObject envelope{{"code", 200}, {"msg", "ok"}, {"data", front}};
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(QJsonDocument(envelope).toJson()));
        home->GetHome();
        // Waits until the scripted reply was handled, so swiperCount reads the new data.
        QTRY_VERIFY_WITH_TIMEOUT(repliesHandled(), 20000);
        QCOMPARE(home->swiperCount(), 0);
    }

    std::optional<QVariantMap> cached(qint64 channel) const {
        // Each channel's copy is stored under home_cache_<channel>; a one-argument call reads it
        // and gives no value when nothing is stored.
        const auto text = Utils::local(QStringLiteral("home_cache_%1").arg(channel));
        if (!text)
            return std::nullopt;
        return json(text->toUtf8());
    }

private slots:
    // Qt Test calls initTestCase once before the first test function and cleanupTestCase once
    // after the last.
    void initTestCase() { initSuite(); }

    void init() {
        initTest();
        // The scaler and the form-factor variable outlive each test, so every test starts from
        // 1920x1080 and no form factor.
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        qunsetenv("SARVEK_FORM_FACTOR");
    }

    void cleanup() { cleanupTest(); }

    void cleanupTestCase() { cleanupSuite(); }

    // ---- requests --------------------------------------------------------------------

    void requests_data() {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QVariantMap>("chosen");
        QTest::addColumn<QList<QByteArray>>("bodies");

        // The rows expect one POST body per request, page=1&topactiv=<channel>, with &uid=<id>
        // only for a signed-in user; choosing a channel adds a second request after the front
        // page's, even when it is the front page again.
        const QVariantMap none;
        const QVariant signedOut;
        const QVariant signedIn = QVariantMap{{"id", 42}, {"nickName", "Ali"}};
        QTest::newRow("front page, signed out") << signedOut << none << QList<QByteArray>{"page=1&topactiv=9999"};
        QTest::newRow("front page, signed in")
            << signedIn << none << QList<QByteArray>{"page=1&topactiv=9999&uid=42"};
        QTest::newRow("film channel") << signedOut << channel(54, QStringLiteral("كىنو"), QStringLiteral("电影"))
                                      << QList<QByteArray>{"page=1&topactiv=9999", "page=1&topactiv=54"};
        QTest::newRow("film channel, signed in")
            << signedIn << channel(54, QStringLiteral("كىنو"))
            << QList<QByteArray>{"page=1&topactiv=9999&uid=42", "page=1&topactiv=54&uid=42"};
        QTest::newRow("front page again") << signedOut << channel(9999, QStringLiteral("باش بەت"))
                                          << QList<QByteArray>{"page=1&topactiv=9999", "page=1&topactiv=9999"};
    }

    void requests() {
        QFETCH(QVariant, user);
        QFETCH(QVariantMap, chosen);
        QFETCH(QList<QByteArray>, bodies);
        // The user is set before the state is made, so the first request already carries the uid.
        signIn(user);
        HomeState home;
        // An empty map means no channel is chosen, and only the constructor's front-page request
        // is sent.
        if (!chosen.isEmpty())
            home.selectChannel(chosen);
        // QTRY waits until all expected requests arrived; the comparison after it checks their
        // bodies in order.
        QTRY_COMPARE(bodiesFor(QStringLiteral("tv/gethome")).size(), bodies.size());
        QCOMPARE(bodiesFor(QStringLiteral("tv/gethome")), bodies);
        for (const auto &request : m_server->requestsFor(QStringLiteral("tv/gethome")))
            QCOMPARE(request.method, QByteArray("POST"));
        // Once every reply is handled the state no longer waits, and the page number is still 1.
        QTRY_VERIFY(!home.awaitingData());
        QCOMPARE(home.pageNumber(), 1);
    }

    // ---- cache -------------------------------------------------------------------------

    void replyIsCached_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cachedAfter");

        // The rows pin that a reply is cached when its data member is a JSON object, whatever its
        // code; a missing, null, list or text data, a reply that is a list, text that is not JSON
        // and an HTTP 500 all leave the stored copy alone.
        QTest::newRow("code 200") << QByteArray(R"({"code":200,"data":{"tawsiya":[{"id":7}]}})") << 200 << true;
        QTest::newRow("code 500 with data")
            << QByteArray(R"({"code":500,"msg":"x","data":{"tawsiya":[{"id":7}]}})") << 200 << true;
        QTest::newRow("code 404 with data") << QByteArray(R"({"code":404,"data":{"tawsiya":[{"id":7}]}})") << 200 << true;
        QTest::newRow("no data") << QByteArray(R"({"code":200,"msg":"ok"})") << 200 << false;
        QTest::newRow("null data") << QByteArray(R"({"code":200,"data":null})") << 200 << false;
        QTest::newRow("data is a list") << QByteArray(R"({"code":200,"data":[1,2]})") << 200 << false;
        QTest::newRow("data is a text") << QByteArray(R"({"code":200,"data":"x"})") << 200 << false;
        QTest::newRow("reply is a list") << QByteArray(R"([{"data":{}}])") << 200 << false;
        QTest::newRow("not json") << QByteArray("<html>") << 200 << false;
        QTest::newRow("server error") << QByteArray("oops") << 500 << false;
    }

    void replyIsCached() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, cachedAfter);
        // A stored front page with one side-menu entry, written before the state is made so its
        // constructor finds it.
        const QByteArray before = R"({"tawsiya":[{"id":1}],"qogtur":[{"id":9999,"title":"a"}]})";
        // The three-argument call stores the text under the key, as the cached() reads below show.
        Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("get"), QString::fromUtf8(before));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(reply, status));

        HomeState home;
        // The cached copy shows at once.
        QCOMPARE(home.homeData().toMap(), json(before));
        QVERIFY(!home.awaitingData());
        QVERIFY(home.contentVisible());
        QCOMPARE(home.channelList().size(), 1);

        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).size(), 1);
        // The reply's data member; an empty map for the rows whose data is missing or is not an
        // object.
        const QVariantMap fresh = json(reply).value(QStringLiteral("data")).toMap();
        if (cachedAfter) {
            // QTRY because the cache is written only when the reply is handled; the shown data
            // follows the same reply.
            QTRY_COMPARE(cached(9999).value_or(QVariantMap()), fresh);
            QCOMPARE(home.homeData().toMap(), fresh);
        } else {
            // settled waits until the server answered and the reply was handled, so the checks
            // below do not pass merely because the reply had not come yet.
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
            QCOMPARE(cached(9999).value_or(QVariantMap()), json(before));
            QCOMPARE(home.homeData().toMap(), json(before));
        }
        // A reply without "qogtur" leaves the side menu as it was.
        QCOMPARE(home.channelList().size(), 1);
        // Even a reply that is not cached ends the waiting.
        QVERIFY(!home.awaitingData());
    }

    // A start with the front page stored: the page is made with its carousel and buttons
    // already there. Making it must not make the row view's header twice over (Qt refuses that
    // and leaves its count of creations wrong until the engine goes).
    void pageMadeFromTheStoredFrontPage_data() { addLanguageRows(); }

    void pageMadeFromTheStoredFrontPage() {
        QFETCH(QString, lang);
        useLanguage(lang);
        {
            // The first state fills the cache and goes at the end of the block, before the page is
            // pushed, so the pushed state is the only one alive.
            HomeState first;
            QTRY_VERIFY(cached(9999));
        }

        // The pattern also catches Qt's message about a component's instances, so a header made
        // twice fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("component instance|\\.qml")));
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        // The pushed state starts from the stored copy, so its content and carousel are there when
        // the page is made.
        QVERIFY(home && home->contentVisible() && home->hasSwiper());
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *rowView = findItem(page, QStringLiteral("homeScroll"));
        QVERIFY(rowView);
        // It opens at its top, the carousel in sight.
        QVERIFY(rowView->property("atYBeginning").toBool());
        auto *header = qvariant_cast<QQuickItem *>(rowView->property("headerItem"));
        QVERIFY(header);
        QQuickItem *carousel = findItem(header, QStringLiteral("carousel"));
        QVERIFY(carousel && carousel->isVisible() && carousel->height() > 0);
        // The carousel's top lies at the view's own top, so nothing was scrolled when the page was
        // made.
        QCOMPARE(carousel->mapToItem(rowView, QPointF(0, 0)).y(), 0.0);
    }

    void withoutCacheTheContentWaits() {
        // With the demo catalogue off and every request answered with an empty 500, no content
        // reaches the state.
        m_server->enableDemoCatalogue(false);
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply("", 500));
        HomeState home;
        QVERIFY(home.awaitingData());
        QVERIFY(!home.contentVisible());
        // With nothing stored the data starts as an empty list, not a map.
        QCOMPARE(home.homeData().typeId(), QMetaType::QVariantList);
        QTRY_VERIFY(!home.awaitingData());
        // Still nothing to show, and nothing stored.
        QVERIFY(!home.contentVisible());
        QVERIFY(home.channelList().isEmpty());
        QVERIFY(!cached(9999));

        // Once the server answers, the next load fills the screen and the cache.
        m_server->enableDemoCatalogue(true);
        // The scripted failure is removed, so the demo catalogue answers the next request.
        m_server->clearScripts();
        home.GetHome();
        // GetHome sets the waiting state at once, before any reply.
        QVERIFY(home.awaitingData());
        QTRY_VERIFY(home.contentVisible());
        QVERIFY(!home.channelList().isEmpty());
        QVERIFY(cached(9999));
    }

    void undecodableCacheIsIgnored() {
        // Text that is not JSON is stored as the front page's copy.
        Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("get"), QStringLiteral("{not json"));
        HomeState home;
        // The test expects no waiting flag at once here, unlike the run with nothing stored, while
        // the data is still the empty list the constructor starts with.
        QVERIFY(!home.awaitingData());
        QCOMPARE(home.homeData().typeId(), QMetaType::QVariantList);
        QTRY_VERIFY(home.contentVisible());
        // The reply then replaces the undecodable copy with one that decodes.
        QVERIFY(cached(9999));
    }

    // Channel A asked, then channel B at once: A's late reply goes to A's cache only.
    void lateReplyOfAnotherChannel() {
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QStringList shown;
        // Records the first id shown at each change of the data, so any moment at which channel
        // A's reply reached the screen would be seen.
        connect(&home, &HomeState::homeDataChanged, this,
                [&] { shown << firstTitleOf(home.homeData(), "tawsiya"); });

        home.selectChannel(channel(54, QStringLiteral("كىنو")));     // A: films
        // Both channels are chosen before either reply is handled; the current channel is the last
        // one chosen.
        home.selectChannel(channel(55, QStringLiteral("تېلېۋىزىيە"))); // B: series
        QCOMPARE(home.channelId(), qint64(55));
        QVERIFY(home.awaitingData());

        // Each reply is stored under the channel it was asked for, whichever is current when it
        // comes.
        QTRY_VERIFY(cached(54) && cached(55));
        QTRY_VERIFY(!home.awaitingData());
        const QString filmsFirst = firstTitleOf(*cached(54), "tawsiya");
        const QString seriesFirst = firstTitleOf(*cached(55), "tawsiya");
        QVERIFY(filmsFirst.startsWith(QLatin1String("12")));   // films are 12xx
        QVERIFY(seriesFirst.startsWith(QLatin1String("13")));  // series are 13xx
        QCOMPARE(firstTitleOf(home.homeData(), "tawsiya"), seriesFirst);
        // The ids ever shown must not include A's first id, so A's reply never reached the screen,
        // not even for a moment.
        QVERIFY2(!shown.contains(filmsFirst), qPrintable(shown.join(QStringLiteral(","))));

        // Back on A: its cached copy shows before the reply.
        home.selectChannel(channel(54, QStringLiteral("كىنو")));
        // Choosing A again shows its stored copy at once, without waiting.
        QCOMPARE(firstTitleOf(home.homeData(), "tawsiya"), filmsFirst);
        QVERIFY(!home.awaitingData());
    }

    void replyAfterTheScreenClosedIsOnlyCached() {
        // The state is deleted while its constructor's request is still open; the reply that comes
        // later is still written to the cache.
        auto *home = new HomeState;
        QPointer<HomeState> guard(home);
        delete home;
        QTRY_VERIFY(cached(9999));
        // The guard is null, so the reply did not bring the state back.
        QVERIFY(!guard);
    }

    // ---- channels ----------------------------------------------------------------------

    void channelRules_data() {
        QTest::addColumn<QVariantMap>("chosen");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<qint64>("channelAfter");

        const QVariantMap none;
        // The rows pin the routing: a title with a short-drama word opens /shortfilms with the
        // channel as topactiv, a programme word or channel 70 opens /programs without arguments,
        // and the current channel stays 9999 when a route opens.
        QTest::newRow("short dramas (ug)") << channel(57, QStringLiteral("قىسقا تىياتىر")) << "/shortfilms"
                                           << QVariantMap{{"topactiv", 57}} << qint64(9999);
        QTest::newRow("short dramas (zh)") << channel(81, QString(), QStringLiteral("热门短剧")) << "/shortfilms"
                                           << QVariantMap{{"topactiv", 81}} << qint64(9999);
        QTest::newRow("programmes word 1") << channel(90, QStringLiteral("پىروگرامما")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("programmes word 2") << channel(91, QStringLiteral("سانئەت")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("programmes word 3") << channel(92, QStringLiteral("پروگرام")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("programmes word 4") << channel(93, QStringLiteral("پىرگېرام")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("programmes zh 节目") << channel(94, QString(), QStringLiteral("节目")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("programmes zh 综艺") << channel(95, QString(), QStringLiteral("综艺")) << "/programs" << none
                                           << qint64(9999);
        QTest::newRow("channel 70") << channel(70, QStringLiteral("x")) << "/programs" << none << qint64(9999);
        // The short-drama word is checked before channel 70's programme rule, so this channel
        // opens /shortfilms.
        QTest::newRow("short before programme") << channel(70, QStringLiteral("قىسقا")) << "/shortfilms"
                                                << QVariantMap{{"topactiv", 70}} << qint64(9999);
        // Channels that match no rule load in place and become the current channel; an id given as
        // text, "56", is read as the number 56.
        QTest::newRow("films in place") << channel(54, QStringLiteral("كىنو"), QStringLiteral("电影")) << QString()
                                        << none << qint64(54);
        QTest::newRow("series (تىياتىر) in place") << channel(55, QStringLiteral("تېلېۋىزىيە تىياتىرى")) << QString()
                                                  << none << qint64(55);
        QTest::newRow("短 alone in place") << channel(58, QString(), QStringLiteral("短片")) << QString() << none
                                          << qint64(58);
        QTest::newRow("id as text") << QVariantMap{{"id", "56"}, {"title", "كارتون"}} << QString() << none
                                    << qint64(56);
        QTest::newRow("front page") << channel(9999, QStringLiteral("باش بەت")) << QString() << none << qint64(9999);
    }

    void channelRules() {
        QFETCH(QVariantMap, chosen);
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(qint64, channelAfter);
        // Pages are built only for these two routes, so the navigator can open them.
        buildRoutes({QStringLiteral("/shortfilms"), QStringLiteral("/programs")});
        HomeState home;
        // Waits for the constructor's request, so the count below starts from one.
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).size(), 1);

        home.selectChannel(chosen);
        QCOMPARE(m_nav->currentRouteName(), route);
        if (!route.isEmpty())
            QCOMPARE(m_nav->currentRoute()->arguments, arguments);
        QCOMPARE(home.channelId(), channelAfter);
        // A channel loaded in place is asked for; the others are not.
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).size(), route.isEmpty() ? 2 : 1);
        if (route.isEmpty())
            QVERIFY(bodiesFor(QStringLiteral("tv/gethome")).last().endsWith("topactiv=" + QByteArray::number(channelAfter)));
    }

    // Routes whose screens are not built open nothing, and nothing fails.
    void unbuiltRoutesOpenNothing() {
        // Whichever screens are built by now: here none is.
        for (const RouteDefinition &route : m_nav->routeTable())
            m_nav->definePage(route.name, PageSpec{});
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        // Every way the home screen opens another screen is tried: channels that route, each
        // button, each row's "more", the current slide and sign-in.
        home.selectChannel(channel(57, QStringLiteral("قىسقا تىياتىر")));
        home.selectChannel(channel(70, QStringLiteral("پىروگرامما")));
        for (int i = 0; i < home.cateButtons().size(); ++i)
            home.selectCateButton(i);
        for (int i = 0; i < home.rows().size(); ++i)
            home.openMore(i);
        home.openCurrentSlide();
        home.signIn(QStringLiteral("wechat"));
        // Nothing was pushed, and the current channel is still the front page because both chosen
        // channels route away.
        QCOMPARE(m_nav->depth(), 0);
        QCOMPARE(home.channelId(), qint64(9999));
    }

    void sideMenuOrder_data() {
        QTest::addColumn<QVariantList>("server");
        QTest::addColumn<QStringList>("shown");

        const QVariantMap front = channel(9999, QStringLiteral("باش بەت"));
        const QVariantMap films = channel(54, QStringLiteral("كىنو"));
        const QVariantMap shorts = channel(57, QStringLiteral("قىسقا"));
        const QVariantMap series = channel(55, QStringLiteral("تىياتىر"));
        const QVariantMap series2 = channel(59, QStringLiteral("تېلېۋىزىيە"));
        const QVariantMap cartoons = channel(56, QStringLiteral("كارتون"));
        const QVariantMap cartoons2 = channel(60, QStringLiteral("كارتۇن"));
        const auto names = [](std::initializer_list<const char *> n) {
            QStringList list;
            for (const char *s : n)
                list << QString::fromUtf8(s);
            return list;
        };

        // The first short-drama entry is put right after the first cartoon entry: front, films,
        // short, series, cartoons becomes front, films, series, cartoons, short.
        QTest::newRow("short dramas go behind cartoons")
            << QVariantList{front, films, shorts, series2, cartoons}
            << names({"باش بەت", "كىنو", "تېلېۋىزىيە", "كارتون", "قىسقا"});
        QTest::newRow("already behind cartoons") << QVariantList{front, cartoons, shorts, films}
                                                 << names({"باش بەت", "كارتون", "قىسقا", "كىنو"});
        QTest::newRow("no cartoon channel") << QVariantList{front, shorts, films} << names({"باش بەت", "قىسقا", "كىنو"});
        QTest::newRow("no short-drama channel") << QVariantList{front, films, cartoons}
                                                << names({"باش بەت", "كىنو", "كارتون"});
        // The entry with this series title counts as a short-drama entry here and, standing first,
        // is the one moved behind the cartoons.
        QTest::newRow("series named تىياتىر first is the one moved")
            << QVariantList{front, series, shorts, cartoons} << names({"باش بەت", "قىسقا", "كارتون", "تىياتىر"});
        QTest::newRow("short before, cartoon at the end")
            << QVariantList{shorts, films, cartoons2} << names({"كىنو", "كارتۇن", "قىسقا"});
        // The cartoons come first, so the short-drama entry is moved up to stand right after them.
        QTest::newRow("short after, not adjacent")
            << QVariantList{cartoons, films, shorts} << names({"كارتون", "قىسقا", "كىنو"});
        QTest::newRow("chinese names") << QVariantList{channel(1, {}, "短剧"), channel(2, {}, "电影"), channel(3, {}, "动漫")}
                                       << names({"电影", "动漫", "短剧"});
        // Here the first cartoon entry is the one titled 动画, so the short-drama entry is put
        // between it and the one titled 卡通.
        QTest::newRow("动画 and 卡通 count as cartoons")
            << QVariantList{channel(1, {}, "短"), channel(2, {}, "动画"), channel(3, {}, "卡通")}
            << names({"动画", "短", "卡通"});
        // One entry that is both kinds is not moved.
        QTest::newRow("one channel both kinds") << QVariantList{films, channel(5, "قىسقا كارتون")}
                                                << names({"كىنو", "قىسقا كارتون"});
        // Entries that are not maps are dropped, not shown as empty entries.
        QTest::newRow("entries that are no record are dropped")
            << QVariantList{front, 5, QStringLiteral("x"), films} << names({"باش بەت", "كىنو"});
        QTest::newRow("empty") << QVariantList{} << QStringList{};
    }

    void sideMenuOrder() {
        QFETCH(QVariantList, server);
        QFETCH(QStringList, shown);
        // The ordering is checked first as a static function, without a state.
        QCOMPARE(titlesOf(HomeState::orderSideMenu(server)), shown);

        // The state keeps the server's order and shows the moved copy.
        const QByteArray reply = QJsonDocument::fromVariant(
            QVariantMap{{"code", 200}, {"data", QVariantMap{{"qogtur", server}}}}).toJson(QJsonDocument::Compact);
        // The same list is then sent as the side menu of a reply, so the state's own use of the
        // ordering is checked too.
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(reply));
        HomeState home;
        QTRY_VERIFY(!home.awaitingData());
        QCOMPARE(titlesOf(home.sideMenu()), shown);
        // channelList has as many entries as the ordered menu, so the dropped entries are missing
        // from it too.
        QCOMPARE(home.channelList().size(), titlesOf(HomeState::orderSideMenu(server)).size());
        // Each entry carries its name in the interface language and its number.
        for (const QVariant &entry : home.sideMenu()) {
            const QVariantMap channel = entry.toMap();
            // The caption is the title of the language the test runs in, and channelNumber is the
            // id.
            QCOMPARE(channel.value("caption").toString(), channel.value("title").toString());
            QCOMPARE(channel.value("channelNumber").toLongLong(), channel.value("id").toLongLong());
        }
    }

    // ---- carousel ----------------------------------------------------------------------

    void carouselAdvances_data() {
        QTest::addColumn<QByteArray>("swiper");
        QTest::addColumn<QList<int>>("indexes");   // after each 6 s
        QTest::addColumn<QString>("background");    // after the last tick

        // Three entries step 1, 2, 0, 1, wrapping at the end, and the background becomes the
        // picture of the entry shown last, "b"; one entry stays at 0.
        QTest::newRow("three entries") << QByteArray(R"([{"img":"a"},{"img":"b"},{"img":"c"}])")
                                       << QList<int>{1, 2, 0, 1} << "b";
        QTest::newRow("one entry") << QByteArray(R"([{"img":"only"}])") << QList<int>{0, 0} << "only";
        // An empty list, a value that is not a list or a list without maps leave the index at 0
        // and the background as it was.
        QTest::newRow("empty list") << QByteArray("[]") << QList<int>{0, 0} << "unchanged";
        QTest::newRow("not a list") << QByteArray(R"("x")") << QList<int>{0, 0} << "unchanged";
        QTest::newRow("no record entries") << QByteArray("[1,2]") << QList<int>{0} << "unchanged";
    }

    void carouselAdvances() {
        QFETCH(QByteArray, swiper);
        QFETCH(QList<int>, indexes);
        QFETCH(QString, background);
        ManualClock clock;
        // A marker value, so a row that never sets the background can be told from one that does.
        BgImageManager::instance()->updateBgImage(QStringLiteral("unchanged"));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(R"({"code":200,"data":{"swiper":)" + swiper + "}}"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        // One millisecond short of the 6000 ms period: the index is still 0.
        clock.advance(5999);
        QCOMPARE(home.swiperIndex(), 0);
        bool first = true;
        for (int expected : indexes) {
            // The first step's one millisecond completes the first period; each later step is a
            // whole period.
            clock.advance(first ? 1 : 6000);
            first = false;
            QCOMPARE(home.swiperIndex(), expected);
        }
        QCOMPARE(BgImageManager::instance()->bgImage(), background);
    }

    // The index is not reset when a shorter list arrives; what is shown stays in range.
    void carouselShrinks() {
        ManualClock clock;
        // The first reply is for the front page, the second for the channel chosen below.
        m_server->scriptSequence(QStringLiteral("tv/gethome"),
                                 {testenv::reply(R"({"data":{"swiper":[{"img":"a"},{"img":"b"},{"img":"c"},{"img":"d"}]}})"),
                                  testenv::reply(R"({"data":{"swiper":[{"img":"x"},{"img":"y"}]}})")});
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        home.showSlide(3);
        // The slide's record keeps the server's img, and the list entry shows it as picture.
        QCOMPARE(home.currentSlide().value("img").toString(), QStringLiteral("d"));
        QCOMPARE(home.swiper().at(3).toMap().value("picture").toString(), QStringLiteral("d"));
        home.selectChannel(channel(54, QStringLiteral("كىنو")));
        QTRY_COMPARE(home.swiper().size(), 2);
        // The shorter list does not reset the index, but the current slide index is -1 and the
        // slide and caption are empty, so nothing out of range is shown or opened.
        QCOMPARE(home.swiperIndex(), 3);
        QCOMPARE(home.currentSlideIndex(), -1);
        QVERIFY(home.currentSlide().isEmpty());
        QVERIFY(home.currentCaption().isEmpty());
        home.openCurrentSlide();   // nothing to open
        QCOMPARE(m_nav->depth(), 0);
        clock.advance(6000);
        QCOMPARE(home.swiperIndex(), 0);   // (3 + 1) mod 2
        // After the wrap the slide of index 0 is shown.
        QCOMPARE(home.currentSlide().value("img").toString(), QStringLiteral("x"));
    }

    void carouselKeysAndSelect() {
        buildRoutes({QStringLiteral("/detail")});
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(R"({"data":{"swiper":[{"img":"a","url":11,"Video_Name":"ئا"},{"img":"b","url":12},{"img":"c","url":13,"Video_Name":5}]}})"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QCOMPARE(home.currentCaption(), QStringLiteral("ئا"));
        home.previousSlide();
        // Previous from 0 wraps to the last entry, whose number caption is shown as the text "5",
        // and the background follows to its picture.
        QCOMPARE(home.currentCaption(), QStringLiteral("5"));
        QCOMPARE(home.swiperIndex(), 2);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("c"));
        home.nextSlide();
        // Next from the last entry wraps to 0.
        QCOMPARE(home.swiperIndex(), 0);
        home.showSlide(1);
        QCOMPARE(home.swiperIndex(), 1);
        home.showSlide(99);   // kept in range
        // 99 is clamped to the last index, 2.
        QCOMPARE(home.swiperIndex(), 2);
        home.openCurrentSlide();
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/detail"));
        // The current slide opens /detail with its url, 13, as the id.
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 13}}));
    }

    // Left and Right move the strip's highlight the way they point on the screen: in the
    // mirrored Uyghur strip the next entry stands to the left.
    void stripKeys_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("route");
        // From index 0 of three, Left in the right-to-left Uyghur strip goes to 1 and Right to 2;
        // the Chinese strip is the other way round.
        QTest::newRow("uyghur left") << "ug" << int(Qt::Key_Left) << true << 1 << QString();
        QTest::newRow("uyghur right") << "ug" << int(Qt::Key_Right) << true << 2 << QString();
        QTest::newRow("chinese left") << "zh" << int(Qt::Key_Left) << true << 2 << QString();
        QTest::newRow("chinese right") << "zh" << int(Qt::Key_Right) << true << 1 << QString();
        // Down is consumed without moving; Return and Select are consumed and open /detail for the
        // current entry.
        QTest::newRow("down") << "ug" << int(Qt::Key_Down) << true << 0 << QString();
        QTest::newRow("enter") << "ug" << int(Qt::Key_Return) << true << 0 << "/detail";
        QTest::newRow("select") << "ug" << int(Qt::Key_Select) << true << 0 << "/detail";
        // Up and other keys are not consumed, so they reach the items around the strip.
        QTest::newRow("up is not consumed") << "ug" << int(Qt::Key_Up) << false << 0 << QString();
        QTest::newRow("other keys are not consumed") << "ug" << int(Qt::Key_A) << false << 0 << QString();
    }

    void stripKeys() {
        QFETCH(QString, lang);
        QFETCH(int, key);
        QFETCH(bool, consumed);
        QFETCH(int, index);
        QFETCH(QString, route);
        useLanguage(lang);
        buildRoutes({QStringLiteral("/detail")});
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(R"({"data":{"swiper":[{"img":"a","url":11},{"img":"b","url":12},{"img":"c","url":13}]}})"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        // stripKey returns whether it handled the key.
        QCOMPARE(home.stripKey(key), consumed);
        QCOMPARE(home.swiperIndex(), index);
        QCOMPARE(m_nav->currentRouteName(), route);
    }

    // While the strip holds the focus the carousel stays on the entry chosen there; the
    // timer, keeping its period, moves it on once the focus left.
    void carouselRestsWhileTheStripIsFocused() {
        ManualClock clock;
        // The shared focus handles, the strip's the first of them, as the program makes them.
        m_controller->onInit();
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(R"({"data":{"swiper":[{"img":"a"},{"img":"b"},{"img":"c"}]}})"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QQuickWindow window;
        // A second item, so the focus can be moved off the strip without leaving the window.
        auto *strip = new QQuickItem(window.contentItem());
        auto *other = new QQuickItem(window.contentItem());
        window.show();
        window.requestActivate();
        // Only an active window gives its items active focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(home.stripFocus());
        // The strip item is attached to the strip's focus handle, and the handle asks for the
        // focus, as the page does.
        home.stripFocus()->attach(strip);
        QVERIFY(home.stripFocus()->requestFocus());
        QTRY_VERIFY(strip->hasActiveFocus());
        clock.advance(HomeState::kCarouselPeriodMs);
        clock.advance(HomeState::kCarouselPeriodMs);
        // Two whole periods passed while the strip held the focus, and the carousel did not move.
        QCOMPARE(home.swiperIndex(), 0);
        other->forceActiveFocus();
        QTRY_VERIFY(!strip->hasActiveFocus());
        clock.advance(HomeState::kCarouselPeriodMs);
        // Once the focus left, one more period alone moves it on.
        QCOMPARE(home.swiperIndex(), 1);
        // The handle is shared and outlives this window, so it is detached before the window and
        // its items go.
        home.stripFocus()->detach();
    }

    // The timer keeps running while a screen is open above the home screen, not after it left.
    void carouselFollowsTheScreen() {
        ManualClock clock;
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(R"({"data":{"swiper":[{"img":"a"},{"img":"b"}]}})"));
        HomeState *home = openHome();
        QVERIFY(home);
        QPointer<HomeState> guard(home);
        QTRY_VERIFY(home->contentVisible());
        // A second page is pushed above the home screen; the carousel still advances beneath it.
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        clock.advance(6000);
        QCOMPARE(home->swiperIndex(), 1);
        // Replaced: the state lives on for the fade, but no longer moves.
        QVERIFY(m_nav->clearAndPushPage(PageSpec{m_pageUrl, {}}));
        if (guard) {
            clock.advance(6000);
            QCOMPARE(guard->swiperIndex(), 1);
        }
    }

    // Under the software renderer a step of the carousel paints the new slide at once over the
    // last one, which stays beneath until the new picture is there; nothing fades or moves.
    void softwareCarouselStepsWithoutAFade() {
        // The graphics API is process-wide, so it is saved before the change and restored by the
        // guard when the test ends.
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        const auto restoreApi = qScopeGuard([api] { QQuickWindow::setGraphicsApi(api); });
        prepareToDraw(QStringLiteral("ug"));
        ManualClock clock;
        // A small PNG made in memory is served as both slide pictures.
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // The second picture is answered slowly, so it is still on its way when the step comes.
        apiserver::ScriptedReply slow = testenv::reply(png, 200, 1500);
        slow.contentType = "image/png";
        apiserver::ScriptedReply fast = testenv::reply(png);
        fast.contentType = "image/png";
        m_server->script(QStringLiteral("/slides/first.png"), fast);
        m_server->script(QStringLiteral("/slides/second.png"), slow);
        // The slide URLs point at the local HTTPS server, so the pictures come from the scripted
        // replies.
        const QString host = QStringLiteral("https://") + m_server->hostAndPort();
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(R"({"data":{"swiper":[{"img":")" + host.toUtf8() + R"(/slides/first.png"},{"img":")"
                                        + host.toUtf8() + R"(/slides/second.png"}]}})"));
        QQuickWindow window;
        // The guard is made after the window, so it runs before the window is destroyed and the
        // pages are closed first.
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        window.resize(1280, 720);
        // The scaler matches the window, so the page is laid out for 1280x720.
        ScreenScaler::instance()->setWindowSize(1280, 720);
        QQuickItem *page = nullptr;
        HomeState *home = showHome(window, &page);
        QVERIFY(home);
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("the scene graph chose another renderer in this process");
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("slideLayer0")), 20000);
        QQuickItem *first = findItem(page, QStringLiteral("slideLayer0"));
        QQuickItem *second = findItem(page, QStringLiteral("slideLayer1"));
        QVERIFY(second);
        // The first slide is drawn, fully opaque, and the second is still transparent.
        QTRY_VERIFY_WITH_TIMEOUT(first->property("drawn").toBool(), 20000);
        QCOMPARE(first->opacity(), 1.0);
        QCOMPARE(second->opacity(), 0.0);
        // The first slide's picture object, kept to check below that the step does not make it
        // anew.
        const QObject *firstPicture = first->property("item").value<QObject *>();
        QVERIFY(firstPicture);

        clock.advance(HomeState::kCarouselPeriodMs);
        QCOMPARE(home->swiperIndex(), 1);
        // Lets queued work run, so the page responds to the step before its layers are read.
        QCoreApplication::processEvents();
        // The new slide is in front at once; the last stays beneath while the new one comes.
        QCOMPARE(second->opacity(), 1.0);
        QVERIFY(second->z() > first->z());
        QVERIFY(!second->property("drawn").toBool());
        QCOMPARE(first->opacity(), 1.0);
        // With its picture as it was: a picture made anew would be decoded again at each step.
        QCOMPARE(first->property("item").value<QObject *>(), firstPicture);
        QTRY_VERIFY_WITH_TIMEOUT(second->property("drawn").toBool(), 20000);
        // Then the last one goes, with its picture.
        QCOMPARE(first->opacity(), 0.0);
        // Once the new picture is drawn, the last layer is transparent and no longer active.
        QVERIFY(!first->property("active").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        // The page leaves the window before the window goes.
        page->setParentItem(nullptr);
    }
    // A front page whose carousel has no entries still draws the box, but its Play and its
    // strip have nothing to offer and take no focus, by key or by pointer: Down from every
    // button of the top bar goes past the box to the item below it, and Up from there comes
    // back to the top bar. With entries the Play is reached from the top bar as before and OK
    // on it opens the entry shown.
    void emptyCarouselIsPassed_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::addColumn<bool>("entries");
        // Eight rows: with and without entries, in both languages, as television and as desktop.
        for (const bool entries : {false, true}) {
            for (const char *lang : {"ug", "zh"}) {
                for (const bool television : {true, false}) {
                    QTest::addRow("%s %s %s", entries ? "with entries" : "empty", lang, television ? "tv" : "desktop")
                        << QString::fromLatin1(lang) << television << entries;
                }
            }
        }
    }

    void emptyCarouselIsPassed() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QFETCH(bool, entries);
        // Held until the test ends, so the font, direction and form factor are put back after
        // every row.
        const auto putBack = useForm(lang, television);
        // The icon fonts must load, or the top bar's icon buttons would be drawn without glyphs.
        QVERIFY(IconFonts::load());
        buildRoutes({QStringLiteral("/detail")});

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        // Television at 1920x1080, desktop at 1280x720.
        QVERIFY(showPages(window, television ? QSize(1920, 1080) : QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(home && page);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 20000);
        if (!entries) {
            emptyTheCarousel(home);
            // A failed check inside emptyTheCarousel returns only from that helper, so this test
            // stops here on its own.
            if (QTest::currentTestFailed())
                return;
        }
        QQuickItem *carousel = findItem(page, QStringLiteral("carousel"));
        QQuickItem *play = findItem(page, QStringLiteral("playButton"));
        QQuickItem *rows = findItem(page, QStringLiteral("homeScroll"));
        QQuickItem *bar = findItem(page, QStringLiteral("appBarSlot"));
        QVERIFY(carousel && play && rows && bar);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("cateButton0")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        // Focus moves only once the page is at rest, so nothing still moving decides where Down
        // goes.
        QVERIFY(focuswalk::waitAtRest(page));
        QVERIFY(carousel->isVisible() && play->isVisible());

        // Presses a key and, once the page is at rest, gives the item holding the focus, or null
        // when it never comes to rest.
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(&window, key);
            return focuswalk::waitAtRest(page) ? focuswalk::focusedTile(window) : nullptr;
        };
        const auto nameOf = [page](const QQuickItem *item) {
            return item ? focuswalk::namesUpTo(item, page).join(QLatin1Char('/')) : QStringLiteral("nothing");
        };
        // Each focusable item of the top bar is a starting point for Down.
        const QList<QQuickItem *> buttons = FocusSystem::focusables(bar);
        QVERIFY(!buttons.isEmpty());
        QPointer<QQuickItem> toPlay;
        for (QQuickItem *button : buttons) {
            button->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(focuswalk::waitAtRest(page));
            QQuickItem *below = press(Qt::Key_Down);
            const QString move = QStringLiteral("Down from %1 to %2").arg(nameOf(button), nameOf(below));
            // The carousel lies in the row view's header, so Down must land inside the row view in
            // both cases.
            QVERIFY2(below && rows->isAncestorOf(below), qPrintable(move));
            if (entries) {
                if (below == play)
                    toPlay = button;
                continue;
            }
            QVERIFY2(!carousel->isAncestorOf(below), qPrintable(move));
            // Without entries, Down lands at or below the carousel's bottom; the half pixel allows
            // for rounding.
            QVERIFY2(focuswalk::sceneRect(below).top() >= focuswalk::sceneRect(carousel).bottom() - 0.5, qPrintable(move));
            QQuickItem *above = press(Qt::Key_Up);
            QVERIFY2(above && bar->isAncestorOf(above),
                     qPrintable(move + QStringLiteral(", Up from there to ") + nameOf(above)));
        }

        if (!entries) {
            // Nor does the pointer make the Play a place for the focus.
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                              focuswalk::sceneRect(play).center().toPoint());
            QVERIFY(focuswalk::waitAtRest(page));
            QVERIFY(focuswalk::focusedTile(window) != play);
            QCOMPARE(m_nav->depth(), 1);
            return;
        }
        QVERIFY2(toPlay, "Down from the top bar never reached the Play");
        toPlay->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focuswalk::waitAtRest(page));
        // From the button found above, Down reaches the Play again.
        QCOMPARE(press(Qt::Key_Down), play);
        // The url of the entry shown, which OK on the Play passes as the id.
        const QVariant url = home->currentSlide().value(QStringLiteral("url"));
        // GuardedOk presses OK on the window, as a user's key would.
        testenv::GuardedOk().press(window);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/detail"));
        QCOMPARE(m_nav->currentRoute()->arguments.value(QStringLiteral("id")), url);
    }

    // Over a carousel without entries, Up from every channel button goes to the top bar, to
    // its item nearest the button, whether or not one stands right above it: the side menu's
    // entries beside the content stand nearer on the screen than the bar, and are no place for
    // Up. The bar holds other items for a guest than for a signed-in user.
    void upFromEveryButtonOverAnEmptyCarousel_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("signedIn");
        const struct {
            const char *name;
            bool television;
            QSize size;
        } forms[] = {{"tv", true, {1920, 1080}}, {"desktop", false, {1280, 720}}, {"large desktop", false, {1920, 1080}}};
        for (const char *lang : {"ug", "zh"}) {
            for (const auto &form : forms) {
                for (const bool signedIn : {false, true}) {
                    QTest::addRow("%s %s %s", lang, form.name, signedIn ? "signed in" : "guest")
                        << QString::fromLatin1(lang) << form.television << form.size << signedIn;
                }
            }
        }
    }

    void upFromEveryButtonOverAnEmptyCarousel() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QFETCH(QSize, size);
        QFETCH(bool, signedIn);
        const auto putBack = useForm(lang, television);
        QVERIFY(IconFonts::load());
        // The user is set before the page is made, so the bar holds the signed-in user's items.
        if (signedIn)
            signIn(QVariantMap{{"id", 42}, {"nickName", "Ali"}});

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, size));
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(home && page);
        QCOMPARE(home->signedIn(), signedIn);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 20000);
        emptyTheCarousel(home);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *bar = findItem(page, QStringLiteral("appBarSlot"));
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("cateButton0")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        QVERIFY(focuswalk::waitAtRest(page));

        QList<QQuickItem *> barItems = FocusSystem::focusables(bar);
        // Hidden or disabled items cannot take the focus, so only the others count when the
        // nearest is sought.
        barItems.removeIf([](const QQuickItem *item) { return !item->isVisible() || !item->isEnabled(); });
        QVERIFY(!barItems.isEmpty());
        // How far aside of the button an item of the bar stands: none for one right above it.
        const auto aside = [](const QQuickItem *item, const QRectF &button) {
            const QRectF r = focuswalk::sceneRect(item);
            // The horizontal gap between the item and the button in scene coordinates, 0 when
            // their spans overlap: a button from 100 to 200 and an item from 250 to 300 give 50.
            return std::max<qreal>({0, r.left() - button.right(), button.left() - r.right()});
        };
        const auto nameOf = [page](const QQuickItem *item) {
            return item ? focuswalk::namesUpTo(item, page).join(QLatin1Char('/')) : QStringLiteral("nothing");
        };
        const int count = home->cateButtons().size();
        QVERIFY(count > 0);
        for (int i = 0; i < count; ++i) {
            // Buttons are found by their object names, cateButton0 and on, one per entry of
            // cateButtons.
            QQuickItem *button = findItem(page, QStringLiteral("cateButton%1").arg(i));
            QVERIFY(button);
            button->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(focuswalk::waitAtRest(page));
            const QRectF place = focuswalk::sceneRect(button);
            QTest::keyClick(&window, Qt::Key_Up);
            QVERIFY(focuswalk::waitAtRest(page));
            QQuickItem *above = focuswalk::focusedTile(window);
            const QString move = QStringLiteral("Up from %1 (%2) to %3")
                                     .arg(nameOf(button), home->cateButtons().at(i).toMap().value(QStringLiteral("caption")).toString(),
                                          nameOf(above));
            // Up must land in the bar, not on a side-menu entry, though those may stand nearer.
            QVERIFY2(above && bar->isAncestorOf(above), qPrintable(move));
            qreal nearest = aside(barItems.first(), place);
            for (const QQuickItem *item : barItems)
                nearest = std::min(nearest, aside(item, place));
            // The item reached is no farther aside than the nearest visible item of the bar,
            // within half a pixel.
            QVERIFY2(aside(above, place) <= nearest + 0.5, qPrintable(move + QStringLiteral(": not the nearest")));
        }
    }

    // ---- channel buttons ---------------------------------------------------------------

    void cateButtons_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");

        // Colours are compared as #AARRGGBB names, as the rows' "#ff" values show; these two are
        // what a button shows without a valid colour of its own.
        const QString standard = QStringLiteral("#38252525");
        const QString noBorder = QStringLiteral("#00ffffff");
        // Six hex digits without "#" are read as an opaque colour, and the link is parsed as
        // PagesFn parses it.
        QTest::newRow("category link")
            << QByteArray(R"({"icons":"tur","bgcolor":"C2185B","focuscolor":"FFFFFF","title":"a","pages":"category?qogtur=54&tur=3"})")
            << "#ffc2185b" << "#ffffffff" << "UKIJSlsTom" << 62 << "/category"
            << QVariantMap{{"qogtur", "54"}, {"tur", "3"}};
        // The icon key marks a short-drama button: it opens /shortfilms with the link's own
        // arguments.
        QTest::newRow("short drama by icon")
            << QByteArray(R"({"icons":"kiska","bgcolor":"EF6C00","pages":"shortfilms?topactiv=57&x=1"})")
            << "#ffef6c00" << noBorder << "UKIJSlsTom" << 62 << "/shortfilms"
            << QVariantMap{{"topactiv", "57"}, {"x", "1"}};
        // A link that names no channel: the menu's short-drama channel.
        QTest::newRow("short drama by link")
            << QByteArray(R"({"pages":"Duanju/list"}],"qogtur":[{"id":9999,"title":"a"},{"id":61,"title_zh":"短剧"})")
            << standard << noBorder << "UKIJSlsTom" << 62 << "/shortfilms" << QVariantMap{{"topactiv", 61}};
        // A title with a short-drama word opens /shortfilms too; with no short-drama channel in
        // the menu it passes the front page, 9999.
        QTest::newRow("short drama by title") << QByteArray(R"({"title":"قىسقا فىلىم","pages":"kanal"})") << standard
                                              << noBorder << "UKIJSlsTom" << 62 << "/shortfilms"
                                              << QVariantMap{{"topactiv", 9999}};
        QTest::newRow("short drama by chinese title") << QByteArray(R"({"title_zh":"短剧","pages":""})") << standard
                                                      << noBorder << "UKIJSlsTom" << 62 << "/shortfilms"
                                                      << QVariantMap{{"topactiv", 9999}};
        // The fontFamly member, spelt as the server sends it, chooses this family at size 44; a
        // link with a leading slash keeps a single one.
        QTest::newRow("Qaruvel caption") << QByteArray(R"({"fontFamly":"Qaruvel","pages":"/qolpantoplam?type=qolpan"})")
                                         << standard << noBorder << "Qaruvel" << 44 << "/qolpantoplam"
                                         << QVariantMap{{"type", "qolpan"}};
        // A colour with "#" or with digits that are not hex is ignored.
        QTest::newRow("bad colours are ignored")
            << QByteArray("{\"bgcolor\":\"#C2185B\",\"focuscolor\":\"GGGGGG\",\"pages\":\"category\"}") << standard << noBorder
            << "UKIJSlsTom" << 62 << "/category" << QVariantMap{};
        // A number, or text of five digits, is not taken as a colour.
        QTest::newRow("colour as a number") << QByteArray(R"({"bgcolor":123456,"focuscolor":"12345","pages":"category"})")
                                            << standard << noBorder << "UKIJSlsTom" << 62 << "/category" << QVariantMap{};
        // A picture ground makes the colour transparent; a lower-case focus colour is accepted.
        QTest::newRow("picture ground")
            << QByteArray("{\"bjimg\":\"https://x/p.png\",\"bgcolor\":\"00897B\",\"focuscolor\":\"ffd54f\",\"pages\":\"category\"}")
            << "transparent" << "#ffffd54f" << "UKIJSlsTom" << 62 << "/category" << QVariantMap{};
        // A link to a route with no page, or no link at all, opens nothing.
        QTest::newRow("unknown route") << QByteArray(R"({"pages":"nowhere?a=1"})") << standard << noBorder << "UKIJSlsTom"
                                       << 62 << QString() << QVariantMap{};
        QTest::newRow("no link") << QByteArray(R"({"bgcolor":"000000"})") << "#ff000000" << noBorder << "UKIJSlsTom" << 62
                                 << QString() << QVariantMap{};
    }

    void cateButtons() {
        QFETCH(QByteArray, button);
        QFETCH(QString, ground);
        QFETCH(QString, focus);
        QFETCH(QString, font);
        QFETCH(int, fontSize);
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        buildRoutes({QStringLiteral("/category"), QStringLiteral("/shortfilms"), QStringLiteral("/qolpantoplam")});
        // The button's text is put inside the cates array, so the "short drama by link" row closes
        // that array itself to add a side menu with a short-drama channel, 61.
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(R"({"data":{"cates":[)" + button + "]}}"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QCOMPARE(home.cateButtons().size(), 1);
        const QVariantMap shown = home.cateButtons().first().toMap();
        QCOMPARE(shown.value("groundColor").toString(), ground);
        QCOMPARE(shown.value("focusColor").toString(), focus);
        QCOMPARE(shown.value("fontFamily").toString(), font);
        QCOMPARE(shown.value("fontSize").toInt(), fontSize);
        // The first button carries the focus handle the page gives the first button.
        QCOMPARE(shown.value("focusNode").value<QObject *>(), home.firstButtonFocus());

        home.selectCateButton(0);
        QCOMPARE(m_nav->currentRouteName(), route);
        if (!route.isEmpty())
            QCOMPARE(m_nav->currentRoute()->arguments, arguments);
        // Indexes outside the buttons open nothing, so the stack holds at most what button 0
        // opened.
        home.selectCateButton(1);   // out of range: nothing
        home.selectCateButton(-1);
        QCOMPARE(m_nav->depth(), route.isEmpty() ? 0 : 1);
    }

    void cateButtonTexts() {
        m_server->script(QStringLiteral("tv/gethome"),
                         testenv::reply(R"({"data":{"cates":[{"icons":"toplam","title":"ئا","title_zh":"合集","fontFamly":"Qaruvel"},{"icons":"odd"},{"icons":""}]}})"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QVariantList buttons = home.cateButtons();
        QCOMPARE(buttons.at(0).toMap().value(QStringLiteral("caption")).toString(), QStringLiteral("ئا"));
        // The glyph of a known icon key comes from the table pinned in iconGlyphs.
        QCOMPARE(buttons.at(0).toMap().value("icon").toString(), QString(QChar(0xE811)));
        // An unknown key still gives a non-empty glyph through iconGlyph.
        QCOMPARE(buttons.at(1).toMap().value("icon").toString(), HomeState::iconGlyph(QStringLiteral("odd")));
        QVERIFY(!buttons.at(1).toMap().value("icon").toString().isEmpty());
        QVERIFY(!buttons.at(2).toMap().value("hasIcon").toBool());
        // Only the first button gets a focus handle.
        QVERIFY(buttons.at(1).toMap().value("focusNode").isNull());
        // Reading the getter again after the change of language gives the Chinese caption, another
        // font family and size 44.
        Translator::instance()->setLocale(QStringLiteral("zh"));
        buttons = home.cateButtons();
        QCOMPARE(buttons.at(0).toMap().value(QStringLiteral("caption")).toString(), QStringLiteral("合集"));
        QCOMPARE(buttons.at(0).toMap().value("fontFamily").toString(), QStringLiteral("Microsoft"));
        QCOMPARE(buttons.at(0).toMap().value("fontSize").toInt(), 44);
    }

    void iconGlyphs_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("glyph");
        // Each icon key the server sends is pinned to its code point in the icon font.
        QTest::newRow("kanal") << "kanal" << 0xE6AF;
        QTest::newRow("qolpan") << "qolpan" << 0xE607;
        QTest::newRow("toplam") << "toplam" << 0xE811;
        QTest::newRow("kiska") << "kiska" << 0xE648;
        QTest::newRow("tur") << "tur" << 0xE605;
    }

    void iconGlyphs() {
        QFETCH(QString, key);
        QFETCH(int, glyph);
        QCOMPARE(HomeState::iconGlyph(key), QString(QChar(glyph)));
    }

    // ---- rows --------------------------------------------------------------------------

    void frontPageRows_data() {
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // A desktop wider than 1200 shows 7 columns and one of 1200 or less shows 5; a television
        // shows 5 at 1920 wide.
        QTest::newRow("desktop 1201 wide") << "desktop" << 1201 << 7;
        QTest::newRow("desktop 1200 wide") << "desktop" << 1200 << 5;
        QTest::newRow("television 1920 wide") << "tv" << 1920 << 5;
    }

    void frontPageRows() {
        QFETCH(QString, formFactor);
        QFETCH(int, width);
        QFETCH(int, columns);
        // The form factor is read from the environment, so it is set before the state is made.
        qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        ScreenScaler::instance()->setWindowSize(width, 720);
        buildRoutes({QStringLiteral("/category"), QStringLiteral("/shortfilms"), QStringLiteral("/qolpantoplam")});
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QCOMPARE(home.columns(), columns);
        // The demo front page fills every row; the preview comes with a focused compilation.
        QCOMPARE(rowKeys(home), (QStringList{"tawsiya", "toplam", "jin_yigi", "qolpan", "kino", "kiska", "tiyatir", "kartun"}));
        // The film rows show two lines of columns: 14 items at 7 columns, 10 at 5.
        for (const char *key : {"tawsiya", "jin_yigi", "kino", "kiska", "tiyatir", "kartun"}) {
            const QVariantMap row = rowOf(home, QLatin1String(key));
            QCOMPARE(row.value("columns").toInt(), columns);
            QCOMPARE(row.value("items").toList().size(), 2 * columns);
        }
        // The compilation rows keep 7 columns and 7 items whatever the width.
        for (const char *key : {"toplam", "qolpan"}) {
            QCOMPARE(rowOf(home, QLatin1String(key)).value("columns").toInt(), 7);
            QCOMPARE(rowOf(home, QLatin1String(key)).value("items").toList().size(), 7);
        }
        QCOMPARE(rowOf(home, "kiska").value("kind").toString(), QStringLiteral("kiska"));
        QCOMPARE(rowOf(home, "tawsiya").value("title").toString(), QStringLiteral("remindianying"));
        QCOMPARE(rowOf(home, "tawsiya").value("focusNode").value<QObject *>(), home.recommendFocus());
        QCOMPARE(rowOf(home, "kartun").value("focusNode").value<QObject *>(), home.kartunFocus());
        // The recommended row has no "more" action.
        QVERIFY(!rowOf(home, "tawsiya").value("ismore").toBool());

        home.openMore(rowIndex(home, "kino"));
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/category"));
        // The films row's "more" opens /category with the films channel, 54, as a number.
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"qogtur", 54}}));
        // The short-drama row's "more" opens the menu's short-drama channel, not the front page.
        home.openMore(rowIndex(home, "kiska"));
        // The menu's short-drama channel is 57 in the demo catalogue.
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"topactiv", 57}}));
        home.openMore(rowIndex(home, "qolpan"));
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"type", "qolpan"}}));
        // The stack depth is kept, so the two calls below must open nothing.
        const int depth = m_nav->depth();
        home.openMore(rowIndex(home, "tawsiya"));   // no "more" action
        home.openMore(99);
        QCOMPARE(m_nav->depth(), depth);
    }

    void resizingChangesTheColumns() {
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        // At the 1920 wide window init sets, the films row holds 14 items, two lines of 7.
        QCOMPARE(rowOf(home, "kino").value("items").toList().size(), 14);
        QSignalSpy changed(&home, &HomeState::rowsChanged);
        // The change of width re-makes the rows at once, before any reply: 5 columns, so 10 items.
        ScreenScaler::instance()->setWindowSize(1000, 720);
        QVERIFY(changed.count() > 0);
        QCOMPARE(home.columns(), 5);
        QCOMPARE(rowOf(home, "kino").value("items").toList().size(), 10);
    }

    void channelRows_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("headings");
        // The first heading is the recommended row's title, then each section's title in the
        // interface language; the empty section and the entries that are no section add no row.
        QTest::newRow("uyghur") << "ug" << QStringList{"remindianying", "دراما", "سىرلىق"};
        QTest::newRow("chinese") << "zh" << QStringList{"remindianying", "剧情", "悬疑"};
    }

    void channelRows() {
        QFETCH(QString, lang);
        QFETCH(QStringList, headings);
        // The language is stored before the state is made, so its rows use it from the start.
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        buildRoutes({QStringLiteral("/category")});
        // The first reply is the front page with empty data; the second, for the channel, carries
        // the sections.
        m_server->scriptSequence(QStringLiteral("tv/gethome"),
                                 {testenv::reply(R"({"data":{}})"), testenv::reply(R"({"data":{
            "tawsiya":[{"id":1},{"id":2},3],
            "toplam":[{"id":5}],
            "list":[{"id":1,"title":"دراما","title_zh":"剧情","list":[{"id":1}]},
                    {"id":2,"title":"بوش","title_zh":"空","list":[]},
                    {"id":"6","title":"سىرلىق","title_zh":"悬疑","list":[{"id":2},{"id":3}]},
                    "not a section",
                    {"id":7,"list":"not a list"}]}})")});
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        home.selectChannel(channel(54, QStringLiteral("كىنو")));
        QTRY_VERIFY(!home.awaitingData());
        QStringList shown;
        for (const QVariant &row : home.rows())
            shown << row.toMap().value("title").toString();
        // Front-page members ("toplam") have no row on other channels; empty sections add nothing.
        QCOMPARE(shown, headings);
        // The entry that is not a map is dropped from the recommended row, leaving 2.
        QCOMPARE(rowOf(home, "tawsiya").value("items").toList().size(), 2);
        // Row 2 is the section with id "6": it has a "more" action but no focus handle.
        const QVariantMap section = home.rows().at(2).toMap();
        QVERIFY(section.value("ismore").toBool());
        QVERIFY(section.value("focusNode").isNull());
        home.openMore(2);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/category"));
        // Its "more" opens /category with the section's id as a number and the current channel.
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"tur", 6}, {"qogtur", 54}}));
    }

    // The view's rows change one by one: a preview coming in is one inserted row.
    void rowModelChangesRowByRow() {
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QAbstractItemModel *model = home.rowModel();
        // The tester checks every signal and read of the model as it changes, failing the test
        // through QtTest.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto keysOf = [model] {
            QStringList keys;
            // Roles are looked up by name, so the check does not rely on their numbers.
            const int role = model->roleNames().key("key");
            for (int i = 0; i < model->rowCount(); ++i)
                keys << model->data(model->index(i, 0), role).toString();
            return keys;
        };
        QCOMPARE(keysOf(), rowKeys(home));
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // The preview's reply adds one row at index 2, behind the recommended and compilation
        // rows, with no removal or reset.
        home.loadToplamPreview({{"id", 307}});
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(keysOf(), rowKeys(home));
        const int itemsRole = model->roleNames().key("items");
        // The preview row of compilation 307 holds its 3 titles.
        QCOMPARE(model->data(model->index(2, 0), itemsRole).toList().size(), 3);

        home.selectChannel(channel(54, QStringLiteral("كىنو")));
        QTRY_VERIFY(!home.awaitingData());
        QCOMPARE(keysOf(), rowKeys(home));
        // After the channel's reply the model still matches rows(), now with section rows.
        QVERIFY(keysOf().contains(QStringLiteral("section0")));
    }

    // The lists the views repeat are list models holding what the list getters give, with
    // their roles, through a load, a change of language and a change of channel.
    void listModels() {
        HomeState home;
        RecordListModel *menu = home.sideMenuModel();
        RecordListModel *slides = home.swiperModel();
        RecordListModel *buttons = home.cateButtonModel();
        // The testers are attached before the first reply, so every change it brings is checked.
        QAbstractItemModelTester menuTester(menu, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester slideTester(slides, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester buttonTester(buttons, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(home.contentVisible());
        QTRY_VERIFY(menu->count() > 0);
        QVERIFY(slides->count() > 0);
        QVERIFY(buttons->count() > 0);

        const auto check = [&] {
            QCOMPARE(recordsOf(*menu), home.sideMenu());
            QCOMPARE(recordsOf(*slides), home.swiper());
            QCOMPARE(recordsOf(*buttons), home.cateButtons());
            QCOMPARE(slides->count(), home.swiperCount());
            const struct {
                RecordListModel *model;
                QList<QByteArray> roles;
            } expected[] = {
                {menu, {"caption", "channelNumber", "picture", "record"}},
                {slides, {"picture", "record"}},
                {buttons, {"caption", "fontFamily", "groundColor", "focusNode", "record"}},
            };
            for (const auto &[model, roles] : expected) {
                const QHash<int, QByteArray> names = model->roleNames();
                for (const QByteArray &role : roles) {
                    QVERIFY2(names.values().contains(role), role.constData());
                    // Row 0 is read for each role; the models were checked to be non-empty before.
                    const QVariantMap first = model->get(0);
                    const QVariant shown = model->data(model->index(0, 0), names.key(role));
                    // The record role gives the whole map; any other role gives the field of the
                    // same name.
                    QCOMPARE(shown, role == "record" ? QVariant(first) : first.value(QString::fromLatin1(role)));
                }
            }
        };
        check();
        QCOMPARE(buttons->get(0).value("focusNode").value<QObject *>(), home.firstButtonFocus());

        // Captions follow the language: the same rows, told as one reset.
        QSignalSpy reset(menu, &QAbstractItemModel::modelReset);
        const QString before = menu->get(0).value("caption").toString();
        // The change of language re-makes the captions and tells the menu model as one reset.
        Translator::instance()->setLocale(QStringLiteral("zh"));
        QCOMPARE(reset.count(), 1);
        QVERIFY(menu->get(0).value("caption").toString() != before);
        check();
        // A reply that changes nothing leaves the models alone.
        home.GetHome();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        QCOMPARE(reset.count(), 1);

        home.selectChannel(channel(54, QStringLiteral("كىنو")));
        QTRY_VERIFY(!home.awaitingData());
        check();
    }

    void itemFocusSetsTheBackground() {
        HomeState home;
        // A focused item's picture becomes the background.
        home.itemFocused({{"img", "https://x/1.png"}}, QStringLiteral("kino"));
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://x/1.png"));
        // An empty picture keeps the last background.
        home.itemFocused({{"img", ""}}, QStringLiteral("kino"));
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://x/1.png"));
        // Items of the films row ask for no compilation preview.
        QCOMPARE(m_server->requestsFor(QStringLiteral("index/toplaminfo")).size(), 0);
    }

    // ---- compilation preview -----------------------------------------------------------

    void compilationPreview_data() {
        QTest::addColumn<int>("compilation");
        QTest::addColumn<int>("titles");
        // Compilation 307 has 3 titles; 304 has twelve, of which 7 are shown.
        QTest::newRow("three titles") << 307 << 3;
        QTest::newRow("twelve titles") << 304 << 7;
    }

    void compilationPreview() {
        QFETCH(int, compilation);
        QFETCH(int, titles);
        // Signed in, so the preview request carries the uid.
        signIn(QVariantMap{{"id", 42}});
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QVERIFY(!rowKeys(home).contains(QStringLiteral("preview")));
        const QVariantMap item{{"id", compilation}, {"image", "x"}};
        home.itemFocused(item, QStringLiteral("toplam"));
        home.itemFocused(item, QStringLiteral("toplam"));   // the same one again: no second request
        QTRY_COMPARE(rowOf(home, "preview").value("items").toList().size(), titles);
        // One request only, with the compilation's id, type toplam and the uid.
        QCOMPARE(bodiesFor(QStringLiteral("index/toplaminfo")),
                 QList<QByteArray>{"id=" + QByteArray::number(compilation) + "&type=toplam&uid=42"});
        // The preview row stands right behind the compilation row.
        QCOMPARE(rowKeys(home).indexOf(QStringLiteral("preview")), rowKeys(home).indexOf(QStringLiteral("toplam")) + 1);
        QCOMPARE(rowOf(home, "preview").value("focusNode").value<QObject *>(), home.previewFocus());
        // The preview row has no title.
        QVERIFY(rowOf(home, "preview").value("title").toString().isEmpty());
    }

    // Only the last compilation focused is shown; a failed or odd reply changes nothing.
    void compilationPreviewReplies() {
        m_server->enableDemoCatalogue(true);
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        // Two previews asked for at once; only the last one asked is shown, whichever reply comes
        // last.
        home.loadToplamPreview({{"id", 304}});
        home.loadToplamPreview({{"id", 307}});
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("index/toplaminfo")).size(), 2);
        QTRY_COMPARE(rowOf(home, "preview").value("items").toList().size(), 3);
        // Both replies handled, the earlier one whenever it came.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("index/toplaminfo")));
        QCOMPARE(rowOf(home, "preview").value("items").toList().size(), 3);

        // A code 500 even with data, a null or text movie list, data that is a list, and text that
        // is not JSON.
        const QByteArray odd[] = {R"({"code":500,"data":{"movie":[{"id":1}]}})", R"({"code":200,"data":{"movie":null}})",
                                  R"({"code":200,"data":{"movie":"x"}})", R"({"code":200,"data":[1]})", "garbage"};
        // Each call gets a new id, so each one sends a request of its own.
        int id = 900;
        for (const QByteArray &body : odd) {
            m_server->script(QStringLiteral("index/toplaminfo"), testenv::reply(body));
            const int before = m_server->requestsFor(QStringLiteral("index/toplaminfo")).size();
            home.loadToplamPreview({{"id", ++id}});
            QTRY_COMPARE(m_server->requestsFor(QStringLiteral("index/toplaminfo")).size(), before + 1);
            QVERIFY(testenv::settled(*m_server, QStringLiteral("index/toplaminfo")));
            // After each odd reply the test expects an empty preview.
            QCOMPARE(home.toplamPreview().size(), 0);
        }
    }

    // ---- user panel --------------------------------------------------------------------

    void userPanel_data() {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("idText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("membership");

        // Signed out shows "ID: " and nothing else; days left come from end_time as a number or as
        // numeric text.
        QTest::newRow("signed out") << QVariant() << false << "ID: " << "" << "";
        QTest::newRow("member for 30 days")
            << QVariant(QVariantMap{{"id", 42}, {"nickName", "Ali"}, {"avatarUrl", "https://x/a.png"}, {"end_time", 30}})
            << true << "ID: 42" << "Ali" << QStringLiteral(" ئالى ئەزلىقىڭىز 30 كۈن قالدى");
        // An end_time of 0 gives no membership text, and no nickName gives an empty name.
        QTest::newRow("no membership") << QVariant(QVariantMap{{"id", "7"}, {"end_time", 0}}) << true << "ID: 7" << ""
                                       << "";
        QTest::newRow("membership as text") << QVariant(QVariantMap{{"id", 8}, {"end_time", "12"}}) << true << "ID: 8"
                                            << "" << QStringLiteral(" ئالى ئەزلىقىڭىز 12 كۈن قالدى");
        // A nickName that is not text and an end_time that is not a number give empty texts,
        // though the user counts as signed in.
        QTest::newRow("odd fields") << QVariant(QVariantMap{{"nickName", 5}, {"end_time", "soon"}}) << true << "ID: "
                                    << "" << "";
        // A user that is not a map counts as signed out.
        QTest::newRow("not a record") << QVariant(QStringLiteral("x")) << false << "ID: " << "" << "";
    }

    void userPanel() {
        QFETCH(QVariant, user);
        QFETCH(bool, signedIn);
        QFETCH(QString, idText);
        QFETCH(QString, name);
        QFETCH(QString, membership);
        HomeState home;
        QSignalSpy changed(&home, &HomeState::userChanged);
        // The test's own signIn, which assigns the controller's userInfo, not the state's sign-in
        // route.
        this->signIn(user);
        QVERIFY(changed.count() > 0);
        QCOMPARE(home.signedIn(), signedIn);
        QCOMPARE(home.userIdText(), idText);
        QCOMPARE(home.userName(), name);
        QCOMPARE(home.membershipText(), membership);
    }

    void signInButtons_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("wechat") << "wechat";
        QTest::newRow("phone") << "phone";
    }

    void signInButtons() {
        QFETCH(QString, type);
        buildRoutes({QStringLiteral("/login")});
        HomeState home;
        // The state's signIn opens /login with the chosen type.
        home.signIn(type);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"type", type}}));
    }

    // ---- Back --------------------------------------------------------------------------

    void backAsksAndNeverPops() {
        // Any message at all fails this test, not only QML warnings.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        HomeState *home = openHome();
        QVERIFY(home);
        // The home page item, kept to show that Back never replaces it.
        QQuickItem *homePage = m_nav->pageAt(0);
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        // A screen above the home screen goes back as usual.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), 1);
        // On the home screen Back is consumed: it asks, and the home screen stays.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->pageAt(0), homePage);
        QCOMPARE(m_nav->depth(), 2);
        QVERIFY(m_nav->currentRoute()->isDialog);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("homeExitDialog"));
        // Back on the question closes it without an answer.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->pageAt(0), homePage);

        // "No" closes it too.
        QVERIFY(m_nav->systemBack());
        QQuickItem *cancel = findItem(m_nav->currentPage(), QStringLiteral("cancel"));
        QVERIFY(cancel);
        QVERIFY(QMetaObject::invokeMethod(cancel, "select"));
        QCOMPARE(m_nav->depth(), 1);

        // "Yes" asks the program to end and leaves the question open.
        QSignalSpy exit(home, &HomeState::exitRequested);
        // Back opens the question once more for "yes".
        QVERIFY(m_nav->systemBack());
        QQuickItem *confirm = findItem(m_nav->currentPage(), QStringLiteral("confirm"));
        QVERIFY(confirm);
        QVERIFY(QMetaObject::invokeMethod(confirm, "select"));
        // "Yes" asks the program to end once and leaves the question on the stack.
        QCOMPARE(exit.count(), 1);
        QCOMPARE(m_nav->depth(), 2);
    }

    // The exit question as a user meets it: Back on a focused tile opens it with its "no"
    // focused, the arrows stay on its two buttons, no key reaches the home screen beneath it,
    // and OK on "no" closes it with the focus back on the tile.
    void exitQuestionHoldsTheFocus_data() { addLanguageRows(); }

    void exitQuestionHoldsTheFocus() {
        QFETCH(QString, lang);
        // The buttons' guard against a repeated OK counts on this clock.
        ManualClock clock;
        prepareToDraw(lang);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 20000);
        // The side menu's second channel tile; its focus should come back after the question
        // closes.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("channel1")), 20000);
        QQuickItem *tile = findItem(page, QStringLiteral("channel1"));
        tile->forceActiveFocus();
        // The current channel, to show below that closing the question changes nothing.
        const qint64 channel = home->channelId();
        QSignalSpy exit(home, &HomeState::exitRequested);
        // Counts stack changes: the question's push and its close should give 2.
        QSignalSpy routes(m_nav.get(), &Navigator::stackChanged);

        // Escape is taken as Back on the home screen.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 2);
        QQuickItem *question = m_nav->currentPage();
        QCOMPARE(question->objectName(), QStringLiteral("homeExitDialog"));
        QCOMPARE(testenv::focusedName(window), QStringLiteral("cancel"));
        // "No" is focused, and its focused property agrees.
        QVERIFY(findItem(question, QStringLiteral("cancel"))->property("focused").toBool());

        // Arrows, held ones too, move only between the two buttons.
        QStringList seen;
        // Repeated and opposite arrows, so every direction is tried from both buttons.
        for (int key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right,
                        Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left}) {
            QTest::keyClick(&window, Qt::Key(key));
            const QString name = testenv::focusedName(window);
            QVERIFY2(name == QLatin1String("cancel") || name == QLatin1String("confirm"), qPrintable(name));
            if (!seen.contains(name))
                seen << name;
        }
        // The last argument marks the press as an auto-repeat, as a held key sends.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&window, &held);
        QVERIFY(question->isAncestorOf(window.activeFocusItem()));
        // Both buttons were reached, so the arrows do move between them.
        QCOMPARE(seen.size(), 2);
        // The home screen's own focus requests wait for the question to close.
        if (FocusHandle *strip = home->stripFocus()) {
            // A focus request from the home screen's strip handle does not take the focus from the
            // question.
            strip->requestFocus();
            QVERIFY(question->isAncestorOf(window.activeFocusItem()));
        }
        // Even with the tile beneath forced to the focus, the test expects the focus inside the
        // question after Select.
        tile->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Select);
        QVERIFY(question->isAncestorOf(window.activeFocusItem()));

        // OK on "no": the question closes, nothing behind it changed.
        for (int i = 0; i < 2 && testenv::focusedName(window) != QLatin1String("cancel"); ++i)
            QTest::keyClick(&window, Qt::Key_Right);
        QCOMPARE(testenv::focusedName(window), QStringLiteral("cancel"));
        // Time enough passes so the buttons' guard does not take the Return as a repeated OK.
        clock.advance(CustomFocusWidget::kActivationGuardMs);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(exit.count(), 0);
        // The focus is back on the tile, and the channel is unchanged.
        QCOMPARE(testenv::focusedName(window), QStringLiteral("channel1"));
        QCOMPARE(home->channelId(), channel);
        QCOMPARE(routes.count(), 2);
        // Pictures are let finish before the window goes.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
    }

    void exitTexts_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("uyghur") << "ug" << QStringLiteral("راسلا كىنوخانىمىزدىن چكىنىشنى جەزىملەشتۈرەمسىز ؟")
                                << QStringLiteral("ھەئە") << QStringLiteral("ياق");
        QTest::newRow("chinese") << "zh" << QStringLiteral("您真的确定要退出电影院吗？") << QStringLiteral("是")
                                 << QStringLiteral("不");
    }

    void exitTexts() {
        QFETCH(QString, lang);
        QFETCH(QString, message);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        HomeState home;
        QCOMPARE(home.exitMessage(), message);
        QCOMPARE(home.exitConfirmText(), confirm);
        QCOMPARE(home.exitCancelText(), cancel);
        // storedChinese is true only when the stored language is zh.
        QCOMPARE(home.storedChinese(), lang == QLatin1String("zh"));
    }

    // ---- the page -----------------------------------------------------------------------

    // The route's page draws the state without a QML warning, both languages.
    void pageShowsTheState_data() { addLanguageRows(); }

    void pageShowsTheState() {
        QFETCH(QString, lang);
        prepareToDraw(lang);
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QVERIFY(home);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("homePage"));
        // Drawn in a window: its views make the items of what is in sight.
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        window.resize(1920, 1080);
        page->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(home->contentVisible());
        // The last button and the last side-menu tile exist, so every entry got its item.
        QTRY_VERIFY(findItem(page, QStringLiteral("cateButton%1").arg(home->cateButtons().size() - 1)));
        QTRY_VERIFY(findItem(page, QStringLiteral("channel%1").arg(home->sideMenu().size() - 1)));
        // The rows are made as they come into view: each is shown in turn.
        QQuickItem *rowView = findItem(page, QStringLiteral("homeScroll"));
        QVERIFY(rowView);
        const QStringList keys = rowKeys(*home);
        for (int i = 0; i < keys.size(); ++i) {
            // Each row is scrolled into view and only then is its item expected.
            QVERIFY(QMetaObject::invokeMethod(rowView, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0)));
            QTRY_VERIFY2(findItem(page, QStringLiteral("row_") + keys.at(i)), qPrintable(keys.at(i)));
        }
        QVERIFY(QMetaObject::invokeMethod(rowView, "positionViewAtBeginning"));
        QVERIFY(findItem(page, QStringLiteral("signIn_wechat"))->isVisible());
        QQuickItem *sideMenu = findItem(page, QStringLiteral("sideMenu"));
        // The side menu stands at x 0 only in Chinese; in Uyghur the mirrored page puts it
        // elsewhere.
        QCOMPARE(sideMenu->x() == 0, lang == QLatin1String("zh"));

        signIn(QVariantMap{{"id", 42}, {"nickName", "Ali"}, {"end_time", 30}});
        // Signing in while the page is shown swaps its sign-in buttons for the user's id and
        // membership.
        QTRY_VERIFY(findItem(page, QStringLiteral("userId"))->isVisible());
        QCOMPARE(findItem(page, QStringLiteral("userId"))->property("text").toString(), QStringLiteral("ID: 42"));
        QVERIFY(findItem(page, QStringLiteral("membership"))->isVisible());

        // Another channel, chosen far down the front page: its sections replace the front
        // page's rows, and it opens at its top.
        QVERIFY(QMetaObject::invokeMethod(rowView, "positionViewAtEnd"));
        // The view has left its top before the channel is chosen.
        QTRY_VERIFY(!rowView->property("atYBeginning").toBool());
        home->selectChannel(channel(55, QStringLiteral("تىياتىر")));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("row_section0")), 20000);
        QTRY_VERIFY(rowView->property("atYBeginning").toBool());
        QVERIFY(findItem(page, QStringLiteral("carousel"))->isVisible());
        // The front page's films row is gone.
        QTRY_VERIFY(!findItem(page, QStringLiteral("row_kino")));
        // Nothing of this page is left on its way when the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        // The page leaves the window before the window goes.
        page->setParentItem(nullptr);
    }

    // ---- replies of any size ------------------------------------------------------------

    // 10 000 entries of every list: the page loads them, the carousel steps and a key press
    // is handled while the event loop stays free; the views make items only for what fits.
    void hugeReplyStaysResponsive() {
        ManualClock clock;
        const int n = 10000;
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(testenv::hugeHomeReply(n)));
        // The blurred image provider is registered under its id, so the page's blurred pictures
        // load.
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        window.resize(1920, 1080);
        // The loop's longest pause is a generous bound: a freeze lasts minutes.
#if defined(__SANITIZE_ADDRESS__)
        const qint64 bound = 20000;
#else
        // The bound is larger under the address sanitizer, which slows all work.
        const qint64 bound = 5000;
#endif
        // The watch starts before the page is made, so the whole load is measured.
        LoopWatch watch;
        QQuickItem *page = nullptr;
        HomeState *home = showHome(window, &page);
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 30000);
        QCOMPARE(home->swiperCount(), n);
        QCOMPARE(home->cateButtonModel()->count(), n);
        QCOMPARE(home->sideMenuModel()->count(), n);
        QVERIFY(drawnAndStill(window, page));
        // The longest pause of the event loop during the load stays under the bound.
        QVERIFY2(watch.longestGapMs() < bound, qPrintable(QString::number(watch.longestGapMs())));

        // Only what fits is made.
        QVERIFY(findItem(page, QStringLiteral("cateButton0")));
        // Fewer than 50 of the 10 000 buttons and channels are made.
        QVERIFY(countItems(page, QStringLiteral("cateButton")) < 50);
        QVERIFY(findItem(page, QStringLiteral("channel0")));
        QVERIFY(countItems(page, QStringLiteral("channel")) < 50);
        // The films rows show two lines of columns; the "more" rows one line.
        QCOMPARE(rowOf(*home, "tawsiya").value("items").toList().size(), 2 * HomeState::kWideColumns);

        // The carousel's step and a key press on the strip.
        LoopWatch stepWatch;
        // One period steps the carousel of 10 000 entries to index 1.
        clock.advance(HomeState::kCarouselPeriodMs);
        QCOMPARE(home->swiperIndex(), 1);
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QQuickItem *strip = findItem(page, QStringLiteral("thumbnailStrip"));
        QVERIFY(strip);
        strip->forceActiveFocus();
        QTRY_VERIFY(strip->hasActiveFocus());
        QTest::keyClick(&window, Qt::Key_Right);
        // Right moves the highlight right: the next entry, or the previous one in the mirrored
        // Uyghur strip.
        QCOMPARE(home->swiperIndex(), Translator::instance()->rightToLeft() ? 0 : 2);
        QVERIFY(drawnAndStill(window, page));
        QVERIFY2(stepWatch.longestGapMs() < bound, qPrintable(QString::number(stepWatch.longestGapMs())));

        // A channel of n sections: n rows, of which only those in view are made.
        LoopWatch channelWatch;
        home->selectChannel(channel(54, QStringLiteral("كىنو")));
        // The sections' rows and the recommended films' row.
        QTRY_COMPARE_WITH_TIMEOUT(home->rowModel()->rowCount(), n + 1, 30000);
        QTRY_VERIFY(findItem(page, QStringLiteral("row_section0")));
        QVERIFY(countItems(page, QStringLiteral("row_section")) < 50);
        QVERIFY(drawnAndStill(window, page));
        QVERIFY2(channelWatch.longestGapMs() < bound, qPrintable(QString::number(channelWatch.longestGapMs())));
        page->setParentItem(nullptr);
    }

    // A 2 MB title in a row: the tile lays out only what it can show, so the page comes
    // without a freeze of the UI thread.
    void hugeTitleIsCutBeforeLayout_data() { addLanguageRows(); }

    void hugeTitleIsCutBeforeLayout() {
        QFETCH(QString, lang);
        prepareToDraw(lang);
        // Two mebibytes of one repeated letter, Arabic-script for Uyghur and a CJK character for
        // Chinese.
        const QString huge(2 * 1024 * 1024, lang == QLatin1String("ug") ? QChar(0x0626) : QChar(0x4E2D));
        QJsonArray films;
        for (int i = 0; i < 14; ++i) {
            // Fourteen films, the first with the huge title and the rest short ones.
            const QString title = i == 0 ? huge : QStringLiteral("f%1").arg(i);
            films.append(QJsonObject{{"id", i + 1}, {"img", ""}, {"title", title}, {"title_zh", title}});
        }
        const QByteArray body = QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"tawsiya", films}}}})
                                    .toJson(QJsonDocument::Compact);
        // The reply is too big to be cached, and the state says so in an info message the test
        // expects.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("not cached")));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(body));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LoopWatch watch;
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        page->setParentItem(window.contentItem());
        QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 30000);
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = findItem(page, QStringLiteral("row_tawsiya"))), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(row, QStringLiteral("caption")), 30000);
        // Every caption of the row holds at most what a tile can show, the huge one included.
        qsizetype longest = 0;
        // Walks every item below the row and keeps the length of the longest caption text.
        const std::function<void(QQuickItem *)> measure = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("caption"))
                longest = std::max(longest, item->property("text").toString().size());
            for (QQuickItem *child : item->childItems())
                measure(child);
        };
        measure(row);
        QVERIFY(longest > 100);
        // Captions were cut to between 100 and 200 characters, the huge one included.
        QVERIFY2(longest <= 200, qPrintable(QString::number(longest)));
        QVERIFY(drawnAndStill(window, page));
        // A generous bound: the uncut text kept the UI thread busy for seconds in one go
        // (bench_home measures); its own work, so that waiting for a busy machine's cores counts
        // for nothing.
        QVERIFY2(watch.longestBusyMs() < 2000, qPrintable(QString::number(watch.longestBusyMs())));
        page->setParentItem(nullptr);
    }

    // A reply whose JSON text passes the bound is shown but not cached, and an older copy of
    // that channel stays as it was; one below it is cached as always.
    void oversizedReplyNotCached_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("kept");
        QTest::newRow("small") << 10 << true;
        QTest::newRow("above the bound") << 10000 << false;
    }

    void oversizedReplyNotCached() {
        QFETCH(int, entries);
        QFETCH(bool, kept);
        const QByteArray body = testenv::hugeHomeReply(entries);
        // Ten entries give a body below the bound and 10 000 one above it.
        QCOMPARE(body.size() > HomeState::kMaxCachedReply, !kept);
        // An older stored copy with an empty carousel, to tell whether the reply replaced it.
        Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("get"), QStringLiteral(R"({"swiper":[]})"));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(body));
        if (!kept)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("not cached")));
        HomeState home;
        // The reply is shown either way: all its entries are in the carousel.
        QTRY_COMPARE_WITH_TIMEOUT(home.swiperCount(), entries, 30000);
        QVERIFY(!home.awaitingData());
        // Above the bound the older copy is still there, unchanged.
        QVERIFY(cached(9999).has_value());
        // Below the bound the stored copy holds the new entries; above it, the older copy's none.
        QCOMPARE(cached(9999)->value("swiper").toList().size(), kept ? entries : 0);
        if (!kept)
            QCOMPARE(Utils::local(QStringLiteral("home_cache_9999")), std::optional<QString>(R"({"swiper":[]})"));
    }

    // With nothing cached, a first load that fails or brings no record shows the no-network
    // view instead of a spinner for ever; its Refresh loads again. A cached copy is shown
    // instead of the view.
    void failedFirstLoadOffersRefresh_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cachedCopy");
        // Each failing reply, with nothing stored, should end in the no-network view; the last row
        // has a stored copy and shows it instead.
        QTest::newRow("server error") << QByteArray(R"({"code":500})") << 500 << false;
        QTest::newRow("not json") << QByteArray("garbage") << 200 << false;
        QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[1]})") << 200 << false;
        QTest::newRow("no data") << QByteArray(R"({"code":200})") << 200 << false;
        QTest::newRow("cached copy") << QByteArray(R"({"code":500})") << 500 << true;
    }

    void failedFirstLoadOffersRefresh() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, cachedCopy);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (cachedCopy)
            Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("get"), QStringLiteral(R"({"swiper":[]})"));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(body, status));
        // The blurred image provider is registered, so the page's pictures load without warnings.
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        QTRY_VERIFY(!home->awaitingData());
        QCOMPARE(home->loadFailed(), !cachedCopy);
        // The page's noNetwork property follows the state's failed load.
        QCOMPARE(page->property("noNetwork").toBool(), !cachedCopy);
        if (cachedCopy) {
            QVERIFY(home->contentVisible());
            return;
        }
        // No spinner is left running beside the view.
        QVERIFY(!findItem(page, QStringLiteral("menuLoading"))->isVisible());
        QQuickItem *refresh = nullptr;
        QTRY_VERIFY((refresh = findItem(page, QStringLiteral("refreshButton"))));
        QVERIFY(refresh->isVisible());

        // Refresh with the server back: the content comes and the view goes.
        m_server->clearScripts();
        QVERIFY(QMetaObject::invokeMethod(refresh, "select"));
        QTRY_VERIFY(home->contentVisible());
        QVERIFY(!home->loadFailed());
        QVERIFY(!page->property("noNetwork").toBool());
        QVERIFY(cached(9999).has_value());
        // The side menu is made again after the Refresh.
        QTRY_VERIFY(findItem(page, QStringLiteral("channel0")));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
    }

    // ---- replies of the wrong shape ----------------------------------------------------

    void oddRecordsShowNothingOdd() {
        // Every member has the wrong shape: numbers, maps and text where lists are read, and lists
        // holding non-maps.
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(R"({"data":{
            "qogtur":5, "swiper":{"a":1}, "cates":"x", "tawsiya":[null, 1, "x", {"id":3}],
            "toplam":{"id":1}, "jin_yigi":[], "qolpan":null, "kino":"films", "kiska":[[1]], "list":7}})"));
        HomeState home;
        QTRY_VERIFY(home.contentVisible());
        QVERIFY(home.channelList().isEmpty());
        QVERIFY(home.swiper().isEmpty());
        QVERIFY(!home.hasSwiper());
        QVERIFY(home.currentSlide().isEmpty());
        QVERIFY(home.cateButtons().isEmpty());
        QCOMPARE(rowKeys(home), QStringList{"tawsiya"});
        // Only the one map of the recommended list becomes an item; the other members give no row.
        QCOMPARE(rowOf(home, "tawsiya").value("items").toList(), (QVariantList{QVariantMap{{"id", 3}}}));
        // Moving, choosing and previewing with empty lists do nothing and leave the index at 0.
        home.nextSlide();
        home.previousSlide();
        home.showSlide(2);
        home.selectCateButton(0);
        home.loadToplamPreview({});
        QCOMPARE(home.swiperIndex(), 0);
    }
};

QTEST_MAIN(HomeTest)
#include "tst_home.moc"
