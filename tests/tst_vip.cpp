// The membership purchase page against the local HTTPS server: the orders and polls it sends
// (the first plan twice), which poll may expire the shown code, the payment's steps and its
// back step on the service clock, replies of the wrong shape, the binding dialog for a
// phone-only user, and the page itself: its code box read back with zbar after each move.
#include "ApiServer.h"
#include "PageFixture.h"
#include "QrDecode.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/Controller.h"
#include "Utils/EventBus.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "GuardedOk.h"
#include "components/CustomFocusWidget.h"
#include "components/TopBarActions.h"
#include "pages/vip/VipState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "Utils/BgImageManager.h"
#include "platform/NavigatorView.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

QByteArray plansReply(int count) {
    QJsonArray plans;
    for (int i = 0; i < count; ++i) {
        plans.append(QJsonObject{{"id", 11 + i},
                                 {"title", QStringLiteral("ئاي %1").arg(i + 1)},
                                 {"title_zh", QStringLiteral("%1个月").arg(i + 1)},
                                 {"day", 30 * (i + 1)},
                                 {"money", QString::number(20 * (i + 1))}});
    }
    return QJsonDocument(QJsonObject{{"code", 200}, {"data", plans}}).toJson(QJsonDocument::Compact);
}

QByteArray orderReply(const QString &code, int orderId) {
    return QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"qrcode", code}, {"orderid", orderId}}}})
        .toJson(QJsonDocument::Compact);
}

const QVariantMap kUser{{"id", 42}, {"nickName", "Ali"}, {"phone", "13800000000"}, {"web_openid", "wx-42"}};

}  // namespace

class VipTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    void signIn(const QVariantMap &user) {
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(user)).toJson(QJsonDocument::Compact)));
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), user.value("id").toString());
        m_controller->assign(QStringLiteral("userInfo"), user);
    }

    // Replies the server gave to the program's API calls, by path ("tv/tvbuy"), as its HTTP
    // client saw them come (a hop of a call counts once it has a status).
    QHash<QString, int> m_replied;
    QMetaObject::Connection m_replyWatch;

    static QString apiPath(const QUrl &url) {
        static const QString prefix = QStringLiteral("/api.php/");
        return url.path().startsWith(prefix) ? url.path().mid(prefix.size()) : QString();
    }

    // Whether every API request the program has sent or still means to send has reached the
    // server: per path, the server has seen at least those answered plus those still
    // unanswered. A long poll the server holds counts as there; waiting for its answer would
    // cost its whole hold.
    bool requestsArrived() const {
        QSet<QString> paths;
        for (const apiserver::ReceivedRequest &request : m_server->requests())
            paths.insert(QString::fromUtf8(request.path));
        for (const QNetworkReply *reply : Utils::globalHttpClient()->findChildren<QNetworkReply *>())
            paths.insert(apiPath(reply->url()));
        paths.remove(QString());
        return std::all_of(paths.cbegin(), paths.cend(), [this](const QString &path) {
            return m_server->requestsFor(path).size() >= m_replied.value(path) + Utils::requestsUnanswered(path);
        });
    }

    // OK on the focused tile, once its guard span has passed since the test's previous OK.
    testenv::GuardedOk m_ok;
    void pressOk(QQuickWindow &window) { m_ok.press(window); }

    // A page below, so that a back step has somewhere to go; then "/vip" as its state alone.
    VipState *openOverBase() {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        return openPage<VipState>();
    }

    // Scripts plans and orders whose codes are PAY-1, PAY-2 ... (order ids 1, 2 ...).
    void scriptOrders(int plans, int orders) {
        m_server->script(QStringLiteral("member/VipList"), testenv::reply(plansReply(plans)));
        QList<apiserver::ScriptedReply> replies;
        for (int i = 1; i <= orders; ++i)
            replies << testenv::reply(orderReply(QStringLiteral("PAY-%1").arg(i), i));
        m_server->scriptSequence(QStringLiteral("tv/tvbuy"), replies);
    }

private slots:
    void initTestCase() {
        initSuite();
        QVERIFY(IconFonts::load());
    }

    void init() {
        initTest();
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        qunsetenv("SARVEK_FORM_FACTOR");
        LoadingService::instance()->hide();
        Utils::setBindWechatDialogOpener({});
        m_ok.reset();
        m_replied.clear();
        m_replyWatch = connect(Utils::globalHttpClient(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            const QString path = apiPath(reply->url());
            if (!path.isEmpty() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                ++m_replied[path];
        });
    }

    void cleanup() {
        Utils::setBindWechatDialogOpener({});
        // Requests a test left on their way arrive before the next test counts requests.
        QTRY_VERIFY(requestsArrived());
        disconnect(m_replyWatch);
        cleanupTest();
    }

    void cleanupTestCase() { cleanupSuite(); }

    // ---- orders and polls ------------------------------------------------------------

    // Opening orders the first plan once for the list and once for its tile's focus; every
    // later focus gain orders again, and every order is polled once.
    void ordersAndPolls() {
        signIn(kUser);
        scriptOrders(3, 4);
        // Polls that stay open a while, then report "not paid".
        m_server->script(QStringLiteral("tv/getpaystate"),
                         testenv::reply(R"({"code":201,"msg":"not yet"})", 200, 3000));
        VipState *vip = openOverBase();
        QVERIFY(vip);
        QVERIFY(vip->isLoading());
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        QVERIFY(!vip->isLoading());
        QCOMPARE(vip->plans().size(), 3);
        QCOMPARE(vip->planModel()->count(), 3);
        // The first tile takes the focus, then the focus moves down one and back.
        vip->planFocused(0);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-2"));
        vip->planFocused(1);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-3"));
        vip->planFocused(0);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-4"));
        QCOMPARE(bodiesFor(QStringLiteral("member/VipList")), QList<QByteArray>{"device=web&uid=42"});
        QCOMPARE(bodiesFor(QStringLiteral("tv/tvbuy")),
                 (QList<QByteArray>{"vid=11&uid=42", "vid=11&uid=42", "vid=12&uid=42", "vid=11&uid=42"}));
        QTRY_COMPARE(bodiesFor(QStringLiteral("tv/getpaystate")).size(), 4);
        QCOMPARE(bodiesFor(QStringLiteral("tv/getpaystate")),
                 (QList<QByteArray>{"orderid=1&uid=42", "orderid=2&uid=42", "orderid=3&uid=42", "orderid=4&uid=42"}));
        // A focus gain outside the list orders nothing.
        vip->planFocused(3);
        vip->planFocused(-1);
        // An order is counted as it starts; every earlier one has been answered.
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/tvbuy")), 0);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/tvbuy")).size(), 4);
    }

    // Only the poll of the order whose code is shown expires it; an older order's failure
    // leaves the shown code and shows no error.
    void onlyTheShownOrderExpires() {
        signIn(kUser);
        scriptOrders(2, 2);
        m_server->scriptSequence(QStringLiteral("tv/getpaystate"),
                                 {testenv::reply(R"({"code":201,"msg":"old order"})", 200, 1200),
                                  testenv::reply(R"({"code":201,"msg":"shown order"})", 200, 2500)});
        QSignalSpy toasts(LoadingService::instance(), &LoadingService::toastChanged);
        VipState *vip = openOverBase();
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        vip->planFocused(1);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-2"));
        // The first poll ends without payment: nothing changes.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 2, 5000);
        QTRY_COMPARE(Utils::requestsUnanswered(QStringLiteral("tv/getpaystate")), 1);
        QCOMPARE(vip->qrText(), QStringLiteral("PAY-2"));
        QCOMPARE(toasts.count(), 0);
        // The shown order's poll ends without payment: expired, with its message.
        QTRY_COMPARE_WITH_TIMEOUT(vip->qrText(), QString(), 5000);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("shown order"));
        QCOMPARE(LoadingService::instance()->duration(), VipState::kErrorToastMs);
        // Nothing is polled again by itself: the expiry's handler has run and started nothing.
        QCoreApplication::processEvents();
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/getpaystate")), 0);
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/tvbuy")), 0);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 2);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/tvbuy")).size(), 2);
    }

    // What a poll's reply does to the shown code.
    void pollReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("toast");
        QTest::newRow("paid") << QByteArray(R"({"code":200,"msg":"ok"})") << 200 << true << QStringLiteral("支付成功");
        QTest::newRow("code as text") << QByteArray(R"({"code":"200"})") << 200 << false << QString();
        QTest::newRow("not paid") << QByteArray(R"({"code":400,"msg":"未支付"})") << 200 << false << QStringLiteral("未支付");
        QTest::newRow("time-out text") << QByteArray(R"({"code":700,"msg":"سىكانىرلاپ كىرمەپسىز"})") << 200 << false
                                       << QStringLiteral("سىكانىرلاپ كىرمەپسىز");
        QTest::newRow("a list") << QByteArray("[]") << 200 << false << QString();
        QTest::newRow("no JSON") << QByteArray("<html>") << 200 << false << QStringLiteral("*");
        QTest::newRow("server error") << QByteArray(R"({"msg":"boom"})") << 503 << false << QStringLiteral("*");
    }

    void pollReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, paid);
        QFETCH(QString, toast);
        signIn(kUser);
        scriptOrders(1, 1);
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(body, status));
        m_server->script(QStringLiteral("tv/userUpdate"), testenv::reply(R"({"code":500})"));
        int okvip = 0;
        QObject owner;
        EventBus::listen(QStringLiteral("okvip"), &owner, [&okvip](const QVariant &) { ++okvip; });
        QSignalSpy toasts(LoadingService::instance(), &LoadingService::toastChanged);
        VipState *vip = openOverBase();
        QTRY_VERIFY(!m_server->requestsFor(QStringLiteral("tv/getpaystate")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(toasts.count() > 0, 5000);
        if (toast == QLatin1String("*"))
            QVERIFY(!LoadingService::instance()->message().isEmpty());
        else
            QCOMPARE(LoadingService::instance()->message(), toast);
        QCOMPARE(okvip, paid ? 1 : 0);
        QCOMPARE(vip->qrText(), paid ? QStringLiteral("PAY-1") : QString());
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 1);
    }

    // A payment: the toast, one "okvip", the user refreshed into all three places, and one step
    // back 5 s later, only while "/vip" is still the top page.
    void payment_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("depthAfter");
        QTest::newRow("stays on top") << "nothing" << 1;
        QTest::newRow("a page opened over it") << "push" << 3;
        QTest::newRow("left with Back") << "back" << 1;
        QTest::newRow("left before the payment") << "leaveFirst" << 1;
    }

    void payment() {
        QFETCH(QString, meanwhile);
        QFETCH(int, depthAfter);
        ManualClock clock;
        signIn(kUser);
        scriptOrders(1, 1);
        const bool leaveFirst = meanwhile == QLatin1String("leaveFirst");
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":200})", 200, leaveFirst ? 1500 : 0));
        m_server->script(QStringLiteral("tv/userUpdate"),
                         testenv::reply(R"({"code":200,"data":{"id":42,"nickName":"Ali","end_time":30,"phone":"13800000000","web_openid":"wx-42"}})"));
        int okvip = 0;
        QObject owner;
        EventBus::listen(QStringLiteral("okvip"), &owner, [&okvip](const QVariant &) { ++okvip; });
        VipState *vip = openOverBase();
        QCOMPARE(m_nav->depth(), 2);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        if (leaveFirst)
            QVERIFY(m_nav->back());
        QTRY_COMPARE_WITH_TIMEOUT(okvip, 1, 5000);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("支付成功"));
        QTRY_VERIFY(Utils::local(QStringLiteral("Userinfo")).value_or(QString()).contains(QStringLiteral("\"end_time\":30")));
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(m_controller->get(QStringLiteral("userInfo")).toMap().value("end_time").toInt(), 30);
        QCOMPARE(bodiesFor(QStringLiteral("tv/userUpdate")), QList<QByteArray>{"uid=42&device=web"});

        if (meanwhile == QLatin1String("push"))
            m_nav->pushPage(PageSpec{m_pageUrl, {}});
        else if (meanwhile == QLatin1String("back"))
            QVERIFY(m_nav->back());
        const int depthBefore = m_nav->depth();
        clock.advance(VipState::kBackDelayMs - 1);
        QCOMPARE(m_nav->depth(), depthBefore);
        clock.advance(1);
        QCOMPARE(m_nav->depth(), depthAfter);
        clock.advance(VipState::kBackDelayMs * 2);
        QCOMPARE(m_nav->depth(), depthAfter);
        QCOMPARE(okvip, 1);
    }

    // Without a stored user the payment still shows, announces and goes back, but refreshes nobody.
    void paymentWithoutUser() {
        ManualClock clock;
        scriptOrders(1, 1);
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":200})"));
        QSignalSpy toasts(LoadingService::instance(), &LoadingService::toastChanged);
        VipState *vip = openOverBase();
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        QTRY_VERIFY(toasts.count() > 0);
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("支付成功"));
        clock.advance(VipState::kBackDelayMs);
        QCOMPARE(m_nav->depth(), 1);
        // The payment's handler has run: a refresh would have been counted as it started.
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/userUpdate")), 0);
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/userUpdate")).isEmpty());
    }

    // ---- replies of the wrong shape ----------------------------------------------------

    void planReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("plans");
        QTest::newRow("data null") << QByteArray(R"({"code":200,"data":null})") << 0;
        QTest::newRow("data a map") << QByteArray(R"({"code":200,"data":{}})") << 0;
        QTest::newRow("data a text") << QByteArray(R"({"code":200,"data":"x"})") << 0;
        QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"e"})") << 0;
        QTest::newRow("top-level list") << QByteArray(R"([{"id":1}])") << 0;
        QTest::newRow("no JSON") << QByteArray("oops") << 0;
        QTest::newRow("mixed list") << QByteArray(R"({"data":[1,"a",null,{"id":"5","money":9}]})") << 1;
        QTest::newRow("fields of any type") << QByteArray(R"({"data":[{"id":5,"title":[1],"money":null,"day":"x"}]})") << 1;
    }

    void planReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, plans);
        signIn(kUser);
        m_server->script(QStringLiteral("member/VipList"), testenv::reply(body));
        m_server->script(QStringLiteral("tv/tvbuy"), testenv::reply(orderReply(QStringLiteral("PAY-1"), 1)));
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":201})", 200, 2000));
        VipState *vip = openOverBase();
        QTRY_VERIFY(!vip->isLoading());
        QCOMPARE(vip->plans().size(), plans);
        if (plans == 0) {
            QCOMPARE(vip->qrText(), QString());
            // The plans' handler has run: an order would have been counted as it started.
            QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/tvbuy")), 0);
            QVERIFY(m_server->requestsFor(QStringLiteral("tv/tvbuy")).isEmpty());
        } else {
            QCOMPARE(vip->qrText(), QStringLiteral("PAY-1"));
            QCOMPARE(bodiesFor(QStringLiteral("tv/tvbuy")), QList<QByteArray>{"vid=5&uid=42"});
            QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 1);
            const QVariantMap shown = vip->planModel()->get(0);
            QVERIFY(shown.value("price").toString().startsWith(QStringLiteral("￥")));
            QCOMPARE(shown.value("days").toInt(), 0);
        }
    }

    // An order without a code keeps what the box showed and polls nothing.
    void orderReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("data null") << QByteArray(R"({"code":200,"data":null})");
        QTest::newRow("no qrcode") << QByteArray(R"({"code":200,"data":{"orderid":3}})");
        QTest::newRow("empty qrcode") << QByteArray(R"({"code":200,"data":{"qrcode":"","orderid":3}})");
        QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"no"})");
        QTest::newRow("a list") << QByteArray("[1]");
    }

    void orderReplies() {
        QFETCH(QByteArray, body);
        signIn(kUser);
        m_server->script(QStringLiteral("member/VipList"), testenv::reply(plansReply(2)));
        m_server->scriptSequence(QStringLiteral("tv/tvbuy"), {testenv::reply(orderReply(QStringLiteral("PAY-1"), 1)),
                                                               testenv::reply(body)});
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":201})", 200, 3000));
        VipState *vip = openOverBase();
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 1);
        vip->planFocused(1);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/tvbuy")));
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/tvbuy")).size(), 2);
        QCOMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        QVERIFY(!vip->isLoading());
        // The second order's handler started no poll: only the first one's is on its way or
        // has been answered.
        QVERIFY(Utils::requestsUnanswered(QStringLiteral("tv/getpaystate")) <= 1);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 1);
    }

    // ---- the binding dialog ------------------------------------------------------------

    void bindingDialog_data() {
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<int>("opened");
        QTest::newRow("phone only") << QVariantMap{{"id", 7}, {"phone", "13800000000"}, {"web_openid", "13800000000"}} << 1;
        QTest::newRow("bound") << kUser << 0;
        QTest::newRow("no phone") << QVariantMap{{"id", 7}, {"web_openid", "wx"}} << 0;
    }

    void bindingDialog() {
        QFETCH(QVariantMap, user);
        QFETCH(int, opened);
        signIn(user);
        int calls = 0;
        Utils::setBindWechatDialogOpener([&calls](Navigator &) { ++calls; return true; });
        scriptOrders(1, 1);
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":201})", 200, 2000));
        VipState *vip = openOverBase();
        // The plans load behind the dialog.
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-1"));
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/getpaystate")).size(), 1);
        QCOMPARE(calls, opened);
        // The dialog opens from a zero-delay timer set at the page's start, long run by the time
        // the order came back; nothing queued since opens it again.
        QCoreApplication::processEvents();
        QCOMPARE(calls, opened);
    }

    // ---- the page ------------------------------------------------------------------------

    // The page with a code and with the expired cover, in both languages and form factors,
    // drawn without a QML warning; with SARVEK_SHOT_DIR set the pictures are kept there
    // (vip_<lang>_<form>.png and vip_expired_<lang>_<form>.png) to be looked at.
    // A player's membership offer on the television: OK on its membership button closes the
    // dialog and opens "/vip" in the same turn (the second player) or once the dialog has gone
    // (the others). The membership page takes its own first focus, its first plan, however
    // late the plans come: the focus lost with the dialog's button is not handed to what
    // stands nearest to it on the new page (its top bar's search button).
    void firstPlanAfterAPlayersDialog_data() {
        QTest::addColumn<bool>("sameTurn");
        QTest::addColumn<QString>("lang");
        for (const char *lang : {"zh", "ug"}) {
            QTest::addRow("opened as the dialog closes, %s", lang) << true << QString::fromLatin1(lang);
            QTest::addRow("opened after the dialog closed, %s", lang) << false << QString::fromLatin1(lang);
        }
    }

    void firstPlanAfterAPlayersDialog() {
        QFETCH(bool, sameTurn);
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        qputenv("SARVEK_FORM_FACTOR", "tv");
        const auto formBack = qScopeGuard([] { qunsetenv("SARVEK_FORM_FACTOR"); });
        useLanguage(lang);
        signIn(kUser);
        // The plans come late: the page stands without them for a while.
        m_server->script(QStringLiteral("member/VipList"), testenv::reply(plansReply(3), 200, 1500));
        m_server->scriptSequence(QStringLiteral("tv/tvbuy"), {testenv::reply(orderReply(QStringLiteral("PAY-1"), 1)),
                                                              testenv::reply(orderReply(QStringLiteral("PAY-2"), 2))});
        m_server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":201})", 200, 4000));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1920, 1080)));
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        DialogHandle *offer = m_nav->showDialog(
            PageSpec{QUrl(QStringLiteral("qrc:/Sarvek/pages/video_play/VideoPlayDialog.qml")), {}}, true,
            {{QStringLiteral("kind"), QStringLiteral("vip")}});
        QVERIFY(offer);
        connect(offer, &DialogHandle::closed, this, [this, sameTurn](const QVariant &result) {
            QCOMPARE(result.toMap().value(QStringLiteral("choice")).toString(), QStringLiteral("vip"));
            if (sameTurn)
                m_nav->pushRoute(QStringLiteral("/vip"));
            else
                QMetaObject::invokeMethod(this, [this] { m_nav->pushRoute(QStringLiteral("/vip")); }, Qt::QueuedConnection);
        });
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("dialogButton_vip"));
        pressOk(window);
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
        auto *vip = qobject_cast<VipState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(vip);
        QTRY_COMPARE_WITH_TIMEOUT(vip->plans().size(), 3, 20000);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("plan0"));
        // OK there orders the plan shown, not a search.
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/vip"));
    }

    void pageInEveryForm_data() { addLanguageAndFormRows(); }

    void pageInEveryForm() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        const auto formBack = qScopeGuard([] { qunsetenv("SARVEK_FORM_FACTOR"); });
        useLanguage(lang);
        signIn(kUser);
        m_server->script(QStringLiteral("member/VipList"), testenv::reply(plansReply(4)));
        m_server->scriptSequence(QStringLiteral("tv/tvbuy"),
                                 {testenv::reply(orderReply(QStringLiteral("weixin://wxpay/bizpayurl?pr=demo1"), 1)),
                                  testenv::reply(orderReply(QStringLiteral("weixin://wxpay/bizpayurl?pr=demo2"), 2))});
        m_server->scriptSequence(QStringLiteral("tv/getpaystate"),
                                 {testenv::reply(R"({"code":201})", 200, 4000),
                                  testenv::reply(R"({"code":201,"msg":"x"})", 200, 1500)});
        drawBackgrounds();
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1920, 1080)));
        QVERIFY(m_nav->push(QStringLiteral("/vip")));
        auto *vip = qobject_cast<VipState *>(m_nav->stateAt(0));
        QTRY_COMPARE(vip->qrText(), QStringLiteral("weixin://wxpay/bizpayurl?pr=demo2"));
        QTRY_VERIFY(testenv::animationsSettled(m_nav->currentPage()) && picturesSettled(m_nav->currentPage()));
        const QString dir = qEnvironmentVariable("SARVEK_SHOT_DIR");
        const QString form = television ? QStringLiteral("tv") : QStringLiteral("desktop");
        if (!dir.isEmpty())
            window.grabWindow().save(QStringLiteral("%1/vip_%2_%3.png").arg(dir, lang, form));
        QTRY_COMPARE_WITH_TIMEOUT(vip->qrText(), QString(), 5000);
        QTRY_VERIFY(testenv::animationsSettled(m_nav->currentPage()));
        if (!dir.isEmpty())
            window.grabWindow().save(QStringLiteral("%1/vip_expired_%2_%3.png").arg(dir, lang, form));
    }

    // The route's page draws the state without a QML warning; the first plan is ordered twice
    // (list and focus); each move down orders the plan reached; the code box reads back (zbar)
    // as the latest code, and shows the expired cover once the shown order's poll fails.
    void pageShowsTheCode_data() { addLanguageRows(); }

    void pageShowsTheCode() {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        signIn(kUser);
        scriptOrders(3, 5);
        m_server->scriptSequence(QStringLiteral("tv/getpaystate"),
                                 {testenv::reply(R"({"code":201})", 200, 4000), testenv::reply(R"({"code":201})", 200, 4000),
                                  testenv::reply(R"({"code":201})", 200, 4000),
                                  testenv::reply(R"({"code":201,"msg":"expired"})", 200, 300)});
        drawBackgrounds();
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/vip")));
        auto *vip = qobject_cast<VipState *>(m_nav->stateAt(0));
        QVERIFY(vip);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("vipPage"));
        QVERIFY(findItem(page, QStringLiteral("vipLoading"))->isVisible());
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/tvbuy")).size(), 2);
        QCOMPARE(bodiesFor(QStringLiteral("tv/tvbuy")), (QList<QByteArray>{"vid=11&uid=42", "vid=11&uid=42"}));
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-2"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("plan0"));
        QQuickItem *box = findItem(page, QStringLiteral("codeBox"));
        QVERIFY(box && box->isVisible());
        const auto codeShown = [&] {
            const QImage shot = window.grabWindow();
            const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
            const qreal dpr = shot.devicePixelRatio();
            const QRect pixels(QPointF(area.topLeft() * dpr).toPoint(), QSizeF(area.size() * dpr).toSize());
            static int serial = 0;
            if (qEnvironmentVariableIsSet("SARVEK_DEBUG_SHOT"))
                shot.save(qEnvironmentVariable("SARVEK_DEBUG_SHOT") + QString::number(++serial) + ".png");
            return testenv::decodeQr(shot.copy(pixels));
        };
        QCOMPARE(codeShown(), QStringList{QStringLiteral("PAY-2")});
        QVERIFY(!findItem(page, QStringLiteral("codeExpired"))->isVisible());

        // Down to the second plan: a new order and its code.
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("plan1"));
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-3"));
        QCOMPARE(bodiesFor(QStringLiteral("tv/tvbuy")).last(), QByteArray("vid=12&uid=42"));
        QTRY_COMPARE(codeShown(), QStringList{QStringLiteral("PAY-3")});
        QVERIFY(findItem(findItem(page, QStringLiteral("plan1")), QStringLiteral("planValidity"))->isVisible());
        // OK orders nothing: an order would have been counted as it started.
        pressOk(window);
        QCoreApplication::processEvents();
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/tvbuy")), 0);
        QCOMPARE(m_server->requestsFor(QStringLiteral("tv/tvbuy")).size(), 3);

        // Down again: the fourth poll fails quickly and the cover comes.
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(vip->qrText(), QStringLiteral("PAY-4"));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("codeExpired"))->isVisible(), 5000);
        QCOMPARE(vip->qrText(), QString());
        QVERIFY(codeShown().isEmpty());
        const QString expired = vip->expiredText();
        QCOMPARE(expired.contains(QStringLiteral("二维码已过期")), lang == QLatin1String("zh"));
    }
};

QTEST_MAIN(VipTest)
#include "tst_vip.moc"
