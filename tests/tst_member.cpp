// The member centre against the local HTTPS server: the card as a table of users, the user
// refresh and what it stores, the history and its routes, sign-out, each tile's action, the
// player choice and its focus, and the page itself with its next-turn focus moves.
#include "ApiServer.h"
#include "PageFixture.h"
#include "QrDecode.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "GuardedOk.h"
#include "components/CustomFocusWidget.h"
#include "components/RecordListModel.h"
#include "pages/member/MemberState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/IconFonts.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/NetworkPicture.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

QString jsonText(const QVariantMap &map) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QByteArray historyReply(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject entry{{"id", 900 + i}, {"img", ""}, {"title", QStringLiteral("فىلىم %1").arg(i)},
                          {"title_zh", QStringLiteral("电影%1").arg(i)}};
        // Every other entry names its title in "vid".
        if (i % 2 == 0)
            entry.insert("vid", 100 + i);
        list.append(entry);
    }
    return QJsonDocument(QJsonObject{{"code", 200}, {"data", list}}).toJson(QJsonDocument::Compact);
}

const QVariantMap kUser{{"id", 42}, {"nickName", "Ali"}, {"avatarUrl", ""}, {"end_time", 12}};

}  // namespace

class MemberTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    void signIn(const QVariantMap &user) {
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), jsonText(user));
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), user.value("id").toString());
        m_controller->assign(QStringLiteral("userInfo"), user);
    }

    // Placeholder pages for the routes the centre opens that other parts build.
    void buildRoutes() {
        for (const QString &name : {QStringLiteral("/detail"), QStringLiteral("/common"), QStringLiteral("/biz"),
                                    QStringLiteral("/home"), QStringLiteral("/langguage"), QStringLiteral("/vip")})
            m_nav->definePage(name, PageSpec{m_pageUrl, {}});
    }

    // The centre over a base page, as its state alone.
    MemberState *openCentre() {
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        return openPage<MemberState>();
    }

    // OK on the focused tile, once its guard span has passed since the test's previous OK.
    testenv::GuardedOk m_ok;
    void pressOk(QQuickWindow &window) { m_ok.press(window); }

    // A window with the navigator's view (1280 x 720 unless given), drawing page backgrounds.
    void showWindow(QQuickWindow &window, QSize size = QSize(1280, 720)) {
        drawBackgrounds();
        QVERIFY(showPages(window, size));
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
        // The refresh answers nothing useful unless a test says otherwise.
        m_server->script(QStringLiteral("tv/userUpdate"), testenv::reply(R"({"code":500})"));
        m_server->script(QStringLiteral("member/GetUserView"), testenv::reply(historyReply(0)));
        m_ok.reset();
    }

    void cleanup() {
        qunsetenv("SARVEK_FORM_FACTOR");
        // Requests a test left on their way arrive before the next test counts requests: a
        // call answered has reached the server.
        QTRY_VERIFY(repliesHandled());
        cleanupTest();
    }

    void cleanupTestCase() { cleanupSuite(); }

    // ---- the card ----------------------------------------------------------------------

    void card_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("membership");
        const QString ordinary = QStringLiteral("ئادەتتىكى ئەزا");
        QTest::newRow("no user") << "ug" << QVariant() << "" << "" << "UID : 0" << ordinary;
        QTest::newRow("end_time absent") << "ug" << QVariant(QVariantMap{{"id", 5}, {"nickName", "Ali"}}) << "Ali" << ""
                                         << "UID : 5" << ordinary;
        QTest::newRow("end_time 0") << "ug" << QVariant(QVariantMap{{"id", 5}, {"end_time", 0}}) << "" << ""
                                    << "UID : 5" << ordinary;
        QTest::newRow("end_time -3") << "ug" << QVariant(QVariantMap{{"id", 5}, {"end_time", -3}}) << "" << ""
                                     << "UID : 5" << ordinary;
        QTest::newRow("end_time text") << "ug" << QVariant(QVariantMap{{"id", 5}, {"end_time", "x"}}) << "" << ""
                                       << "UID : 5" << ordinary;
        QTest::newRow("end_time 12") << "ug" << QVariant(QVariantMap{{"id", 5}, {"end_time", 12}}) << "" << ""
                                     << "UID : 5" << QStringLiteral(" ئالى ئەزلىقىڭىز 12 كۈن قالدى");
        QTest::newRow("end_time \"12\", chinese") << "zh" << QVariant(QVariantMap{{"id", 5}, {"end_time", "12"}}) << "" << ""
                                                  << "UID : 5" << QStringLiteral("你的会员 12 天到期");
        QTest::newRow("no user, chinese") << "zh" << QVariant() << "" << "" << "UID : 0" << QStringLiteral("普通会员");
        QTest::newRow("empty nickName and avatar")
            << "ug" << QVariant(QVariantMap{{"id", 9}, {"nickName", ""}, {"avatarUrl", ""}}) << "" << "" << "UID : 9" << ordinary;
        QTest::newRow("avatar") << "ug" << QVariant(QVariantMap{{"id", 9}, {"avatarUrl", "https://x/a.png"}}) << ""
                                << "https://x/a.png" << "UID : 9" << ordinary;
        QTest::newRow("not a record") << "ug" << QVariant(QStringLiteral("junk")) << "" << "" << "UID : 0" << ordinary;
    }

    void card() {
        QFETCH(QString, lang);
        QFETCH(QVariant, user);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(QString, uid);
        QFETCH(QString, membership);
        Translator::instance()->setLocale(lang);
        m_controller->assign(QStringLiteral("userInfo"), user);
        MemberState *centre = openCentre();
        QCOMPARE(centre->nickName(), name);
        QCOMPARE(centre->avatarUrl(), avatar);
        QCOMPARE(centre->uidText(), uid);
        QCOMPARE(centre->membershipText(), membership);
    }

    // The card follows the global store while the page is open (a payment elsewhere).
    void cardFollowsTheStore() {
        signIn(QVariantMap{{"id", 42}});
        MemberState *centre = openCentre();
        QSignalSpy changed(centre, &MemberState::userChanged);
        m_controller->set(QStringLiteral("userInfo"), QVariantMap{{"id", 42}, {"end_time", 30}});
        QVERIFY(changed.count() >= 1);
        QCOMPARE(centre->membershipText(), QStringLiteral(" ئالى ئەزلىقىڭىز 30 كۈن قالدى"));
    }

    // ---- the refresh ---------------------------------------------------------------------

    void refresh_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stored");
        QTest::newRow("fresh user") << QByteArray(R"({"code":200,"data":{"id":42,"nickName":"Ali","end_time":40,"phone":"138"}})") << true;
        QTest::newRow("code as text") << QByteArray(R"({"code":"200","data":{"id":42,"end_time":40}})") << false;
        QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})") << false;
        QTest::newRow("data without id") << QByteArray(R"({"code":200,"data":{"end_time":40}})") << false;
        QTest::newRow("refused") << QByteArray(R"({"code":401,"msg":"no"})") << false;
        QTest::newRow("no JSON") << QByteArray("<") << false;
    }

    void refresh() {
        QFETCH(QByteArray, body);
        QFETCH(bool, stored);
        signIn(kUser);
        const QString before = Utils::local(QStringLiteral("Userinfo")).value_or(QString());
        m_server->script(QStringLiteral("tv/userUpdate"), testenv::reply(body));
        MemberState *centre = openCentre();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/userUpdate")));
        QCOMPARE(bodiesFor(QStringLiteral("tv/userUpdate")), QList<QByteArray>{"uid=42&device=web"});
        if (stored) {
            QVERIFY(Utils::local(QStringLiteral("Userinfo")).value_or(QString()).contains(QStringLiteral("\"end_time\":40")));
            // The record as the server sent it, phone included.
            QVERIFY(Utils::local(QStringLiteral("Userinfo")).value_or(QString()).contains(QStringLiteral("\"phone\":\"138\"")));
            QCOMPARE(centre->membershipText(), QStringLiteral(" ئالى ئەزلىقىڭىز 40 كۈن قالدى"));
        } else {
            QCOMPARE(Utils::local(QStringLiteral("Userinfo")).value_or(QString()), before);
            QCOMPARE(centre->membershipText(), QStringLiteral(" ئالى ئەزلىقىڭىز 12 كۈن قالدى"));
        }
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("42")));
    }

    void noStoredUserNoRefresh() {
        MemberState *centre = openCentre();
        QVERIFY(centre);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("member/GetUserView")));
        QVERIFY(m_server->requestsFor(QStringLiteral("tv/userUpdate")).isEmpty());
    }

    // ---- history -------------------------------------------------------------------------

    void history_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("seven") << historyReply(7) << 7;
        QTest::newRow("empty") << historyReply(0) << 0;
        QTest::newRow("refused") << QByteArray(R"({"code":500})") << 0;
        QTest::newRow("data a map") << QByteArray(R"({"code":200,"data":{"a":1}})") << 0;
        QTest::newRow("mixed") << QByteArray(R"({"data":[3,{"id":1}]})") << 1;
        // More than the centre shows: the first ones; the rest is behind "more".
        QTest::newRow("ten thousand") << historyReply(10000) << int(MemberState::kHistoryShown);
    }

    void history() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        buildRoutes();
        signIn(kUser);
        m_server->script(QStringLiteral("member/GetUserView"), testenv::reply(body));
        MemberState *centre = openCentre();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("member/GetUserView")));
        QCOMPARE(bodiesFor(QStringLiteral("member/GetUserView")), QList<QByteArray>{"page=1&uid=42"});
        // A long reply takes its time to arrive and be read on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(centre->historyModel()->count(), count, 30000);
        if (count < 2)
            return;
        // Select: "/detail" with "vid", or "id" without one.
        centre->openHistory(0);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/detail"));
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 100}}));
        m_nav->back();
        centre->openHistory(1);
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"id", 901}}));
        m_nav->back();
        centre->openMore();
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/common"));
        QCOMPARE(m_nav->currentRoute()->arguments, (QVariantMap{{"type", "korgan"}}));
    }

    void focusedPosterSetsTheBackground() {
        signIn(kUser);
        m_server->script(QStringLiteral("member/GetUserView"),
                         testenv::reply("{\"data\":[{\"id\":1,\"img\":\"https://example.invalid/p/77.png\"},{\"id\":2}]}"));
        MemberState *centre = openCentre();
        QTRY_COMPARE(centre->historyModel()->count(), 2);
        centre->historyFocused(0);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://example.invalid/p/77.png"));
        // No picture keeps the one there.
        centre->historyFocused(1);
        QCOMPARE(BgImageManager::instance()->bgImage(), QStringLiteral("https://example.invalid/p/77.png"));
    }

    // ---- sign-out ------------------------------------------------------------------------

    void signOut() {
        buildRoutes();
        signIn(kUser);
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("zh"));
        MemberState *centre = openCentre();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("member/GetUserView")));
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/userUpdate")));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        m_nav->back();
        QCOMPARE(m_nav->depth(), 2);
        m_server->clearRequests();
        centre->signOut();
        QVERIFY(!Utils::local(QStringLiteral("Userinfo")));
        QVERIFY(!Utils::local(QStringLiteral("Tokens")));
        QVERIFY(m_controller->get(QStringLiteral("userInfo")).isNull());
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/home"));
        // Nothing else is forgotten, and no request is sent.
        QCOMPARE(Utils::local(QStringLiteral("lang")), std::optional<QString>(QStringLiteral("zh")));
        // A request started is in flight until answered, and one answered has reached the server.
        QCoreApplication::processEvents();
        QVERIFY(repliesHandled());
        QVERIFY(m_server->requests().isEmpty());
        // The guarded routes lead to sign-in again.
        m_nav->definePage(QStringLiteral("/login"), PageSpec{m_pageUrl, {}});
        QVERIFY(m_nav->push(QStringLiteral("/member")));
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
    }

    // ---- tiles ---------------------------------------------------------------------------

    void tiles_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<bool>("television");
        QTest::addColumn<QString>("route");      // the route on top afterwards, or the dialog's name
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<int>("depth");
        QTest::newRow("customer service") << "kefu" << false << "kefuDialog" << QVariantMap() << 3;
        QTest::newRow("membership") << "vip" << false << "/vip" << QVariantMap() << 3;
        QTest::newRow("language") << "language" << false << "/langguage" << QVariantMap() << 1;
        QTest::newRow("player, television") << "player" << true << "playerChoiceDialog" << QVariantMap() << 3;
        QTest::newRow("player, desktop") << "player" << false << "" << QVariantMap() << 2;
        QTest::newRow("about") << "about" << false << "/biz" << QVariantMap{{"type", "biz"}} << 3;
        QTest::newRow("favourites") << "favourites" << false << "/common" << QVariantMap{{"type", "saklanma"}} << 3;
        QTest::newRow("phone app") << "phoneApp" << false << "phoneAppDialog" << QVariantMap() << 3;
        QTest::newRow("update, nothing newer") << "update" << false << "" << QVariantMap() << 2;
    }

    void tiles() {
        QFETCH(QString, tile);
        QFETCH(bool, television);
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(int, depth);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        buildRoutes();
        signIn(kUser);
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("ug"));
        MemberState *centre = openCentre();
        QCOMPARE(centre->playerChoiceShown(), television);
        QCOMPARE(centre->selectTile(tile), !route.isEmpty());
        QCOMPARE(m_nav->depth(), depth);
        if (route.startsWith(QLatin1Char('/'))) {
            QCOMPARE(m_nav->currentRouteName(), route);
            QCOMPARE(m_nav->currentRoute()->arguments, arguments);
        } else if (!route.isEmpty()) {
            QVERIFY(m_nav->currentRoute()->isDialog);
            QCOMPARE(m_nav->currentPage()->objectName(), route);
        }
        if (tile == QLatin1String("language"))
            QVERIFY(!Utils::local(QStringLiteral("lang")));
    }

    // The update tile asks the version check: a newer version announced in the stored settings
    // opens the offer over the centre; the same version opens nothing (the table above).
    void updateTileOffersNewerVersion() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        buildRoutes();
        signIn(kUser);
        Utils::local(QStringLiteral("Setting"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument(QJsonObject{{"tv_virsion", "1.0.5"},
                                                                 {"tv_dowtext", QJsonArray{"1.0.5"}},
                                                                 {"tv_dowurl", "https://example.com/p.apk"}})
                                           .toJson(QJsonDocument::Compact)));
        const auto forget = qScopeGuard([] { Utils::local(QStringLiteral("Setting"), QStringLiteral("remove")); });
        MemberState *centre = openCentre();
        QVERIFY(centre->selectTile(QStringLiteral("update")));
        QCOMPARE(m_nav->depth(), 3);
        QVERIFY(m_nav->currentRoute()->isDialog);
    }

    // ---- dialogs -------------------------------------------------------------------------

    // The player choice opens on the stored value; a choice is stored, confirmed and leaves the
    // dialog open with the focus where it is.
    void playerChoice_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("focused");
        QTest::newRow("absent") << "ug" << QString() << "choice0";
        QTest::newRow("0") << "ug" << "0" << "choice0";
        QTest::newRow("1") << "zh" << "1" << "choice1";
        QTest::newRow("2") << "ug" << "2" << "choice2";
        QTest::newRow("other") << "zh" << "7" << "";
    }

    void playerChoice() {
        QFETCH(QString, lang);
        QFETCH(QString, stored);
        QFETCH(QString, focused);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        qputenv("SARVEK_FORM_FACTOR", "tv");
        useLanguage(lang);
        if (!stored.isEmpty())
            Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), stored);
        signIn(kUser);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        showWindow(window);
        QVERIFY(m_nav->push(QStringLiteral("/member")));
        auto *centre = qobject_cast<MemberState *>(m_nav->stateAt(0));
        QVERIFY(centre);
        QVERIFY(centre->selectTile(QStringLiteral("player")));
        QQuickItem *dialog = m_nav->currentPage();
        QCOMPARE(dialog->objectName(), QStringLiteral("playerChoiceDialog"));
        if (focused.isEmpty()) {
            // The moment an autofocus would have come has passed: the dialog has faded in and a
            // frame has been drawn since, after which the focus system's queued moves have run.
            QTRY_VERIFY(testenv::animationsSettled(dialog));
            QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
            window.update();
            QTRY_VERIFY(frames.count() > 0);
            QCoreApplication::processEvents();
            QVERIFY(!testenv::focusedName(window).startsWith(QLatin1String("choice")));
            return;
        }
        QTRY_COMPARE(testenv::focusedName(window), focused);
        // Over to the second player and select it.
        for (int i = 0; i < 3 && testenv::focusedName(window) != QLatin1String("choice2"); ++i)
            QTest::keyClick(&window, lang == QLatin1String("zh") ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(testenv::focusedName(window), QStringLiteral("choice2"));
        QSignalSpy toasts(LoadingService::instance(), &LoadingService::toastChanged);
        pressOk(window);
        QCOMPARE(Utils::local(QStringLiteral("bofag")), std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(LoadingService::instance()->message(), QStringLiteral("设置成功"));
        QCOMPARE(m_nav->currentPage(), dialog);
        QCOMPARE(testenv::focusedName(window), QStringLiteral("choice2"));
        // The same choice again: stored and confirmed again.
        pressOk(window);
        QTRY_VERIFY(toasts.count() >= 2);
        // Back closes it.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // The phone-app dialog draws the code of "apkUrl" (the empty text's white square without
    // settings); the customer-service dialog falls back to its grey box.
    void phoneAndServiceDialogs_data() {
        QTest::addColumn<QVariant>("settings");
        QTest::addColumn<QString>("apk");
        QTest::addColumn<bool>("kefuShown");
        const QString picture = QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort());
        QTest::newRow("settings") << QVariant(QVariantMap{{"apkUrl", "https://example.com/sarvek.apk"}, {"kefuerwm", picture}})
                                  << "https://example.com/sarvek.apk" << true;
        QTest::newRow("no picture") << QVariant(QVariantMap{{"apkUrl", "x"}, {"kefuerwm", ""}}) << "x" << false;
        QTest::newRow("picture missing") << QVariant(QVariantMap{{"kefuerwm", picture + "-gone"}}) << "" << false;
        QTest::newRow("no settings") << QVariant() << "" << false;
    }

    void phoneAndServiceDialogs() {
        QFETCH(QVariant, settings);
        QFETCH(QString, apk);
        QFETCH(bool, kefuShown);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        m_controller->assign(QStringLiteral("SettingInfo"), settings);
        signIn(kUser);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        showWindow(window);
        QVERIFY(m_nav->push(QStringLiteral("/member")));
        auto *centre = qobject_cast<MemberState *>(m_nav->stateAt(0));
        QVERIFY(centre->selectTile(QStringLiteral("phoneApp")));
        QQuickItem *dialog = m_nav->currentPage();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("close"));
        QQuickItem *code = findItem(dialog, QStringLiteral("apkCode"));
        QVERIFY(code);
        QTRY_VERIFY(testenv::animationsSettled(dialog));   // the dialog's fade-in
        const QImage shot = window.grabWindow();
        const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
        const QImage box = shot.copy(QRectF(area.topLeft() * shot.devicePixelRatio(), area.size() * shot.devicePixelRatio()).toRect());
        QCOMPARE(testenv::decodeQr(box), apk.isEmpty() ? QStringList() : QStringList{apk});
        pressOk(window);
        QTRY_COMPARE(m_nav->depth(), 1);

        QVERIFY(centre->selectTile(QStringLiteral("kefu")));
        dialog = m_nav->currentPage();
        QCOMPARE(dialog->objectName(), QStringLiteral("kefuDialog"));
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("close"));
        if (kefuShown) {
            QTRY_VERIFY_WITH_TIMEOUT(findItem(dialog, QStringLiteral("kefuPicture"))->isVisible(), 10000);
            QVERIFY(!findItem(dialog, QStringLiteral("kefuBroken"))->isVisible());
        } else {
            // The picture has come to its end: none asked for, or a failed load.
            const int end = dialog->property("address").toString().isEmpty() ? NetworkPicture::Null : NetworkPicture::Error;
            QTRY_COMPARE(findItem(dialog, QStringLiteral("kefuPicture"))->property("status").toInt(), end);
            QVERIFY(findItem(dialog, QStringLiteral("kefuBroken"))->isVisible());
            QVERIFY(!findItem(dialog, QStringLiteral("kefuPicture"))->isVisible());
        }
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->depth(), 1);
    }

    // ---- the page ------------------------------------------------------------------------

    // The whole centre with a member's card and a history, in both languages and both form
    // factors, drawn without a QML warning; with SARVEK_SHOT_DIR set the pictures are kept
    // there (member_<lang>_<form>.png, and the player choice on television) to be looked at.
    void pageInEveryForm_data() { addLanguageAndFormRows(); }

    void pageInEveryForm() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        useLanguage(lang);
        signIn(QVariantMap{{"id", 42}, {"nickName", QStringLiteral("ئالىم Alim")}, {"end_time", 30},
                           {"avatarUrl", QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort())}});
        QJsonArray list;
        for (int i = 0; i < 7; ++i) {
            list.append(QJsonObject{{"id", 1201 + i}, {"vid", 1201 + i},
                                    {"img", QStringLiteral("https://%1/posters/%2.png").arg(m_server->hostAndPort()).arg(1201 + i)},
                                    {"title", QStringLiteral("فىلىم %1").arg(i + 1)}, {"title_zh", QStringLiteral("电影 %1").arg(i + 1)}});
        }
        m_server->script(QStringLiteral("member/GetUserView"),
                         testenv::reply(QJsonDocument(QJsonObject{{"code", 200}, {"data", list}}).toJson()));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        showWindow(window, QSize(1920, 1080));
        QVERIFY(m_nav->push(QStringLiteral("/member")));
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY(findItem(page, QStringLiteral("poster6")));
        QCOMPARE(bool(findItem(page, QStringLiteral("tile_player"))), television);
        findItem(page, QStringLiteral("tile_vip"))->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 20000);
        QTRY_VERIFY(testenv::animationsSettled(page));
        const QString dir = qEnvironmentVariable("SARVEK_SHOT_DIR");
        const QString form = television ? QStringLiteral("tv") : QStringLiteral("desktop");
        if (!dir.isEmpty())
            window.grabWindow().save(QStringLiteral("%1/member_%2_%3.png").arg(dir, lang, form));
        if (television) {
            auto *centre = qobject_cast<MemberState *>(m_nav->stateAt(0));
            QVERIFY(centre->selectTile(QStringLiteral("player")));
            QTRY_VERIFY(testenv::animationsSettled(m_nav->currentPage()));
            if (!dir.isEmpty())
                window.grabWindow().save(QStringLiteral("%1/member_player_%2.png").arg(dir, lang));
            m_nav->back();
            m_controller->assign(QStringLiteral("SettingInfo"), QVariantMap{{"apkUrl", "https://example.com/sarvek.apk"}});
            QVERIFY(centre->selectTile(QStringLiteral("phoneApp")));
            QTRY_VERIFY(testenv::animationsSettled(m_nav->currentPage()));
            if (!dir.isEmpty())
                window.grabWindow().save(QStringLiteral("%1/member_phoneapp_%2.png").arg(dir, lang));
            m_nav->back();
            QVERIFY(centre->selectTile(QStringLiteral("kefu")));
            QTRY_VERIFY(testenv::animationsSettled(m_nav->currentPage()));
            if (!dir.isEmpty())
                window.grabWindow().save(QStringLiteral("%1/member_kefu_%2.png").arg(dir, lang));
            m_nav->back();
        }
    }

    // The page draws without a QML warning; Up from a poster of the second row goes to "more",
    // Down from "more" to the first poster; Down from a lower tile goes to "more" where it
    // stands under that tile, and elsewhere (the far side of the screen) to the poster below,
    // from which Up comes back.
    void pageFocusMoves_data() { addLanguageRows(); }

    void pageFocusMoves() {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(lang);
        signIn(kUser);
        m_server->script(QStringLiteral("member/GetUserView"), testenv::reply(historyReply(8)));
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        showWindow(window);
        QVERIFY(m_nav->push(QStringLiteral("/member")));
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("memberPage"));
        QTRY_VERIFY(findItem(page, QStringLiteral("poster7")));
        QCOMPARE(findItem(page, QStringLiteral("cardUid"))->property("text").toString(), QStringLiteral("UID : 42"));
        // The grid places its cells when the next frame is prepared; a key before that finds
        // every poster in the first row, as no viewer can.
        QTRY_VERIFY(findItem(page, QStringLiteral("poster6"))->parentItem()->y() > 0);

        // Up from a poster of the second row.
        findItem(page, QStringLiteral("poster6"))->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("more"));
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("poster0"));
        // Down from the lower tile over "more" goes to it; from one on the far side of the
        // screen, to the poster below that tile, and Up from that poster to the tile above it.
        QQuickItem *more = findItem(page, QStringLiteral("more"));
        const auto column = [](QQuickItem *item) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return std::make_pair(r.left(), r.right());
        };
        const auto over = [&](QQuickItem *a, QQuickItem *b) {
            return std::min(column(a).second, column(b).second) - std::max(column(a).first, column(b).first) > 0;
        };
        QQuickItem *aboveMore = nullptr;
        QQuickItem *farTile = nullptr;
        for (const char *name : {"tile_player", "tile_about", "tile_favourites", "tile_phoneApp", "tile_update"}) {
            QQuickItem *tile = findItem(page, QString::fromLatin1(name));
            if (!tile)
                continue;
            if (over(tile, more))
                aboveMore = tile;
            else if (!farTile || qAbs(column(tile).first - column(more).first) > qAbs(column(farTile).first - column(more).first))
                farTile = tile;
        }
        QVERIFY(farTile);
        if (aboveMore) {
            aboveMore->forceActiveFocus();
            QTest::keyClick(&window, Qt::Key_Down);
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("more"));
        }
        farTile->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY(testenv::focusedName(window).startsWith(QLatin1String("poster")));
        QQuickItem *below = findItem(page, testenv::focusedName(window));
        QVERIFY2(over(below, farTile), qPrintable(testenv::focusedName(window)));
        QTest::keyClick(&window, Qt::Key_Up);
        QTRY_COMPARE(testenv::focusedName(window), farTile->objectName());
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 20000);
    }
};

QTEST_MAIN(MemberTest)
#include "tst_member.moc"
