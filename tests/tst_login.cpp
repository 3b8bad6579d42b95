// The sign-in screen and the account-binding dialog against the local HTTPS server: the modes
// "/login" opens in, the QR code's life on the test clock, which sign-in replies count, the
// phone checks, the number pad, the dialog form the players open, and the binding dialog's
// status requests, Cancel, Back and success.
#include "PageFixture.h"
#include "FocusWalk.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "components/TopBarActions.h"
#include "pages/login/BindWechatState.h"
#include "pages/login/LoginState.h"
#include "Utils/Translator.h"
#include "platform/BlurredImageProvider.h"
#include "platform/NavigatorView.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using apiserver::ScriptedReply;
using testenv::reply;

namespace {

// Builds a code reply whose picture URL and scene_id both carry the given scene name, because
// QString::arg fills every %1 marker. For example, ticket("a") yields a picture named a.png and
// scene_id "a", and the tests later match both against the page's URL and the status request's
// form.
QByteArray ticket(const QString &scene) {
    return QString::fromLatin1(R"({"code":200,"msg":"ok","data":{"url":"https://127.0.0.1:1/qr/%1.png","scene_id":"%1"}})")
        .arg(scene)
        .toUtf8();
}

// A status refusal: the sign-in page drops it without a trace. (A held request would keep one
// of the client's few connections to the server busy for the rest of the suite.)
ScriptedReply refused() {
    // A 400 reply that still carries a message, so the page gets an answer at once rather than a
    // request that stays open.
    return reply(R"({"code":400,"msg":"not yet"})");
}

// The form fields of a received request.
QUrlQuery fields(const apiserver::ReceivedRequest &request) {
    // The body is copied because the request is const, and the copy is then edited.
    QByteArray body = request.body;
    // In a form-encoded body '+' stands for a space, but QUrlQuery keeps '+' as it is, so it is
    // turned back into a space before parsing.
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

}  // namespace

// Qt Test runs each private slot in the order it is declared, calling init before a test and
// cleanup after it. PageFixture supplies the navigator, the scripted server, the engine and the
// controller that every test uses through its m_ members.
class LoginTest : public QObject, private PageFixture {
    Q_OBJECT

    QStringList m_toasts;
    // Starts at -1 so that the first toast shown counts as new. After that, a toast is recorded
    // only when its generation differs from the last one recorded.
    int m_lastGeneration = -1;

    // Returns null if the navigator refuses the route. Otherwise it returns the state of the
    // topmost page, which is the sign-in page that was just pushed.
    LoginState *openLogin(const QVariantMap &arguments = {}) {
        // A page under it, so that closing it shows.
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        // After this push the sign-in page sits at depth 2. Tests read a depth of 1 as "the
        // sign-in page closed itself".
        if (!m_nav->push(QStringLiteral("/login"), arguments))
            return nullptr;
        // Returns null if the top page's state is not a LoginState.
        return qobject_cast<LoginState *>(m_nav->stateAt(m_nav->depth() - 1));
    }
    // Converted to int so it compares directly with the int literals and the int "sent" column
    // used throughout.
    int requests(const QString &path) const { return int(m_server->requestsFor(path).size()); }
    // Translates the key in whatever language is current, so expected toasts follow the language a
    // test has set.
    static QString text(const char *key) { return Lang::tr(QString::fromLatin1(key)); }
    // Puts the user both into the controller's userInfo and into the "Userinfo" local record as
    // compact JSON. This way both the in-memory check and the stored check see a signed-in user.
    void signIn(const QVariantMap &user) {
        m_controller->assign(QStringLiteral("userInfo"), user);
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
    }

private slots:
    // The toast listener is connected once for the whole suite and keeps running across tests.
    // m_toasts is cleared in init, so each test sees only its own toasts.
    void initTestCase() {
        initSuite();
        connect(LoadingService::instance(), &LoadingService::toastChanged, this, [this] {
            LoadingService *toast = LoadingService::instance();
            // Counting only a visible toast with a new generation means a hide, or a repeat signal
            // for the same toast, adds nothing. Two toasts with the same text still count twice,
            // which is what qrTimeline relies on.
            if (toast->isVisible() && toast->generation() != m_lastGeneration) {
                m_lastGeneration = toast->generation();
                m_toasts << toast->message();
            }
        });
    }
    // Each test starts from the fixture's fresh state, with no toasts and the default form factor.
    void init() {
        initTest();
        m_toasts.clear();
        // Some tests set the form factor to "tv". Unsetting it here and again in cleanup keeps it
        // from leaking into the next test.
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanup() {
        cleanupTest();
        qunsetenv("SARVEK_FORM_FACTOR");
    }
    void cleanupTestCase() { cleanupSuite(); }

    // ---- modes ------------------------------------------------------------------------

    void openingMode_data() {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("mode");
        QTest::newRow("phone") << QVariantMap{{"type", "phone"}} << "phone";
        QTest::newRow("wechat") << QVariantMap{{"type", "wechat"}} << "wechat";
        QTest::newRow("other type") << QVariantMap{{"type", "email"}} << "wechat";
        QTest::newRow("no arguments") << QVariantMap{} << "wechat";
    }
    void openingMode() {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, mode);
        // Only WeChat mode ever uses these two scripts. The status script refuses so that the page
        // never signs in and closes during the check.
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("a")));
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        LoginState *state = openLogin(arguments);
        QVERIFY(state);
        QCOMPARE(state->loginType(), mode);
        // WeChat mode: its one code request arrives (and no second one follows); phone mode
        // sends nothing at all.
        if (mode == "wechat") {
            // The first code request can take a while on the local HTTPS server, hence the 10 s
            // limit instead of the default.
            QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("tv/getopen")), 1, 10000);
            // The code's reply and its status reply handled: all that opening sets off is done.
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/getopen")));
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        } else {
            // Opening made no call at all (a call is counted the moment it is made).
            QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/getopen")), 0);
        }
        // This is checked again after everything has settled, so a late second code request would
        // still fail the test.
        QCOMPARE(requests(QStringLiteral("tv/getopen")), mode == "wechat" ? 1 : 0);
        // In WeChat mode the arrival of the code raises exactly one toast with this key. Phone
        // mode raises none.
        QTRY_COMPARE(m_toasts, mode == "wechat" ? QStringList{text("denglushijian")} : QStringList{});
        if (mode == "wechat") {
            // An empty form, and one status request for the code.
            QCOMPARE(m_server->requestsFor(QStringLiteral("tv/getopen")).at(0).method, QByteArray("POST"));
            // The status request's scene_id must be the one from the ticket, "a". This shows the
            // status call is built from the code reply rather than sent on its own.
            QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
            QCOMPARE(fields(m_server->requestsFor(QStringLiteral("tv/wxloginstate")).at(0)).queryItemValue("scene_id"),
                     QStringLiteral("a"));
        }
    }

    // The home screen's two sign-in buttons, pressed with OK and clicked, in both languages:
    // each opens the sign-in screen on its own panel, drawn as its mode says; the WeChat one
    // with exactly one code request, the phone one with none.
    void homeSignInButtons_data() {
        // Eight rows in total: two languages, two modes, and for each a press with OK and a mouse
        // click.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("click");
        for (const char *lang : {"ug", "zh"}) {
            for (const char *mode : {"wechat", "phone"}) {
                QTest::addRow("%s %s key", lang, mode) << lang << mode << false;
                QTest::addRow("%s %s click", lang, mode) << lang << mode << true;
            }
        }
    }
    void homeSignInButtons() {
        QFETCH(QString, lang);
        QFETCH(QString, mode);
        QFETCH(bool, click);
        // The language is set before the home page is built, so the buttons are laid out and
        // labelled in that language.
        useLanguage(lang);
        // The engine takes ownership of the provider. It is registered under its id before any
        // page that may ask for blurred images is drawn.
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("h")));
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        QQuickWindow window;
        // Declared after the window, so it is destroyed first. The pages are therefore closed
        // while the window still exists.
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/home")));
        QQuickItem *home = m_nav->currentPage();
        QQuickItem *button = nullptr;
        // The assignment inside the condition keeps the found button for the click or key press
        // below. The button must be both present and visible, within 20 s.
        QTRY_VERIFY_WITH_TIMEOUT((button = findItem(home, QStringLiteral("signIn_") + mode)) && button->isVisible(), 20000);
        // Input is sent only once the home page has settled, so focus changes still under way do
        // not swallow the press.
        QVERIFY(focuswalk::waitAtRest(home));
        if (click) {
            // The click point is the button's centre, mapped into the window's scene coordinates,
            // which is where QTest's mouse events are aimed.
            const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            QTest::mouseMove(&window, centre);
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        } else {
            // For the key row, the button takes focus first so that Return reaches it rather than
            // whatever held focus before.
            button->forceActiveFocus();
            QTRY_VERIFY(button->hasActiveFocus());
            QTest::keyClick(&window, Qt::Key_Return);
        }
        QTRY_COMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        auto *state = qobject_cast<LoginState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        // The WeChat tile gets the focus in both modes, not the tile of the mode that was opened.
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("wechatTab"));
        // Everything the opening set off has run: the code and its status request answered.
        if (mode == QLatin1String("wechat")) {
            QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("tv/getopen")), 1, 10000);
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/getopen")));
            QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        }
        QVERIFY(focuswalk::waitAtRest(page));
        QCOMPARE(state->loginType(), mode);
        QCOMPARE(requests(QStringLiteral("tv/getopen")), mode == QLatin1String("wechat") ? 1 : 0);
        // findItem is dereferenced directly, so both panels must exist in each mode. Only their
        // visibility follows the mode.
        QCOMPARE(findItem(page, QStringLiteral("wechatPanel"))->isVisible(), mode == QLatin1String("wechat"));
        QCOMPARE(findItem(page, QStringLiteral("phonePanel"))->isVisible(), mode == QLatin1String("phone"));
        // One push only: the home page plus the sign-in page. Pressing the button did not stack a
        // second sign-in page.
        QCOMPARE(m_nav->depth(), 2);
    }

    // ---- drawn ------------------------------------------------------------------------

    // Both modes in both languages on both form factors draw without a QML warning; the code
    // box is 350 design units square, the phone field a text field on the desktop and a tile on
    // television, and the code tile shows "---" in the number pad until a digit comes.
    void drawn_data() {
        // Four rows: Uyghur and Chinese, each on the desktop and television form factors.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("form");
        for (const char *lang : {"ug", "zh"}) {
            for (const char *form : {"desktop", "tv"})
                QTest::addRow("%s %s", lang, form) << lang << form;
        }
    }
    void drawn() {
        QFETCH(QString, lang);
        QFETCH(QString, form);
        // Any warning that mentions a .qml file fails this row, so layout or binding errors in
        // either language or form factor show up here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        // The language goes into local storage and into the translator, so both the stored choice
        // and the live translations agree.
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        // The scaler is given the same 1920 by 1080 size as the view and the window. The 350
        // compared below is therefore in those units.
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        // Set before the page opens, because the page reads the form factor when it is built.
        if (form == "tv")
            qputenv("SARVEK_FORM_FACTOR", "tv");
        // Only the status request is scripted here. It is refused, so the page stays open while it
        // is drawn.
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        // The view is a child of the window's content item, so it is destroyed with the window.
        auto *view = new NavigatorView(window.contentItem());
        view->setSize(QSizeF(1920, 1080));
        view->setFocus(true);
        view->setNavigator(m_nav.get());
        window.resize(1920, 1080);
        window.show();
        window.requestActivate();
        // Key clicks below go to the active window, so the test waits until it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LoginState *state = openLogin();
        QVERIFY(state);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("loginPage"));
        // The WeChat tile has the focus at opening.
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("wechatTab"));
        // The demo server's code arrives and is drawn.
        QTRY_VERIFY(!state->showingPlaceholder());
        QQuickItem *box = findItem(page, QStringLiteral("qrBox"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->width(), 350.0);
        QTRY_COMPARE(findItem(page, QStringLiteral("qrPicture"))->property("status").toInt(), 2 /* Ready */);
        QVERIFY(!findItem(page, QStringLiteral("phonePanel"))->isVisible());

        // Switching to phone mode swaps which panel is visible, with no new page pushed.
        state->selectPhone();
        QVERIFY(findItem(page, QStringLiteral("phonePanel"))->isVisible());
        QVERIFY(!findItem(page, QStringLiteral("wechatPanel"))->isVisible());
        QCOMPARE(findItem(page, QStringLiteral("phoneInput"))->isVisible(), form == "desktop");
        QCOMPARE(findItem(page, QStringLiteral("phoneTile"))->isVisible(), form == "tv");
        // With no number entered, the phone field shows the translated "phonenumber" text as its
        // placeholder.
        QCOMPARE(findItem(page, QStringLiteral("phoneText"))->property("text").toString(), Lang::tr(QStringLiteral("phonenumber")));
        // Eleven digits, the longest number the fields accept.
        state->setPhoneNumber(QStringLiteral("13912345678"));
        if (form == "desktop") {
            QCOMPARE(findItem(page, QStringLiteral("phoneInput"))->property("text").toString(), QStringLiteral("13912345678"));
            // The desktop fields cap input at 11 digits for the number and 6 for the code.
            QCOMPARE(findItem(page, QStringLiteral("phoneInput"))->property("maximumLength").toInt(), 11);
            QCOMPARE(findItem(page, QStringLiteral("codeInput"))->property("maximumLength").toInt(), 6);
        } else {
            QCOMPARE(findItem(page, QStringLiteral("phoneText"))->property("text").toString(), QStringLiteral("13912345678"));
            // On television the code is typed on a number pad that is pushed as its own page, so
            // currentPage is now the pad.
            state->showNumberInput(QStringLiteral("code"));
            QQuickItem *pad = m_nav->currentPage();
            // An empty value is shown as "---" rather than as blank.
            QCOMPARE(findItem(pad, QStringLiteral("display"))->property("text").toString(), QStringLiteral("---"));
            // The pad opens with focus on its "7" key, so Return there types 7.
            QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("key_7"));
            QTest::keyClick(&window, Qt::Key_Return);
            QTRY_COMPARE(findItem(pad, QStringLiteral("display"))->property("text").toString(), QStringLiteral("7"));
            // Cancel closes the pad without handing the 7 over to the page.
            state->cancelNumberInput();
        }
        // Waits until the page's pictures have finished loading before the window and its pages
        // are torn down.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 10000);
    }

    // ---- the QR code's life -----------------------------------------------------------

    void qrTimeline() {
        // While this object lives, the page's timers follow this clock and run only when advance
        // is called. Server delays still run on real time.
        ManualClock clock;
        // The first code request gets scene "a" and the second gets scene "b", in that order.
        m_server->scriptSequence(QStringLiteral("tv/getopen"), {reply(ticket("a")), reply(ticket("b"))});
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        LoginState *state = openLogin();
        QVERIFY(state);
        // The placeholder shows from the moment the page opens until a code reply arrives.
        QVERIFY(state->showingPlaceholder());
        QTRY_COMPARE(state->qrCodeUrl(), QStringLiteral("https://127.0.0.1:1/qr/a.png"));
        QCOMPARE(m_toasts, QStringList{text("denglushijian")});

        // Refresh after 30 s: the new code has a full 60 s of its own.
        clock.advance(30000);
        // A new code requested 30 s into the first code's 60 s. Its expiry is counted from its own
        // arrival, not from the first code's.
        state->getQrCode();
        QTRY_COMPARE(state->qrCodeUrl(), QStringLiteral("https://127.0.0.1:1/qr/b.png"));
        // Each code that arrives sends exactly one status request, so two codes make two requests.
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 2);
        // 60 s since the first code arrived, but only 30 s since "b" arrived. Code "b" is still
        // shown.
        clock.advance(30000);
        QCOMPARE(state->qrCodeUrl(), QStringLiteral("https://127.0.0.1:1/qr/b.png"));
        // 59.999 s after "b" arrived, so the code is still live.
        clock.advance(29999);
        QVERIFY(!state->showingPlaceholder());
        // Exactly 60 s after "b", which is 90 s on the test clock, the placeholder returns.
        clock.advance(1);
        QVERIFY(state->showingPlaceholder());
        // A long stretch after expiry raises the expiry toast once only. The list holds one
        // arrival toast per code and then that single toast.
        clock.advance(120000);
        QCOMPARE(m_toasts, (QStringList{text("denglushijian"), text("denglushijian"), text("erwimagoqu")}));
        // No status request is sent by itself.
        QCOMPARE(requests(QStringLiteral("tv/wxloginstate")), 2);
    }

    void phoneTileStopsTheExpiryButNotTheWait() {
        ManualClock clock;
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("a")));
        // A success that the server holds for 1.5 s of real time. The test clock cannot hurry or
        // stop it.
        m_server->script(QStringLiteral("tv/wxloginstate"), reply(R"({"code":200,"data":{"id":77}})", 200, 1500));
        LoginState *state = openLogin();
        QTRY_VERIFY(!state->showingPlaceholder());
        state->selectPhone();
        // A full 60 s on the test clock while in phone mode. No expiry toast follows, because
        // phone mode halts the code's expiry.
        clock.advance(60000);
        QVERIFY(!m_toasts.contains(text("erwimagoqu")));
        // The waiting status request still signs in and closes the page.
        QTRY_COMPARE(m_nav->depth(), 1);
        // The user's id is stored as text in "Tokens".
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("77")));
    }

    void failedCodeChangesNothing() {
        // A 500 reply to the code request.
        m_server->script(QStringLiteral("tv/getopen"), reply(R"({"code":500,"msg":"no"})"));
        LoginState *state = openLogin();
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/getopen")));
        // With no code there is no scene, so nothing else happens: the placeholder stays, there is
        // no toast and no status request.
        QVERIFY(state->showingPlaceholder());
        QVERIFY(m_toasts.isEmpty());
        QCOMPARE(requests(QStringLiteral("tv/wxloginstate")), 0);
    }

    // ---- which replies sign in ----------------------------------------------------------

    void signInReply_data() {
        // The same reply bodies are tried against the WeChat status request and the phone sign-in
        // request.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("body");
        // The expected "Tokens" value. Only the two rows with an id of 123 or "45" expect one.
        QTest::addColumn<QString>("tokens");   // empty: nothing stored
        for (const char *mode : {"wechat", "phone"}) {
            // Under code 200 the reply is still rejected when data is null, an empty object, an id
            // of 0, the text "x" or a list. A 400 reply is rejected even with a usable id.
            QTest::addRow("%s data null", mode) << mode << QByteArray(R"({"code":200,"data":null})") << "";
            QTest::addRow("%s data {}", mode) << mode << QByteArray(R"({"code":200,"data":{}})") << "";
            QTest::addRow("%s id 0", mode) << mode << QByteArray(R"({"code":200,"data":{"id":0}})") << "";
            QTest::addRow("%s id x", mode) << mode << QByteArray(R"({"code":200,"data":{"id":"x"}})") << "";
            QTest::addRow("%s data a list", mode) << mode << QByteArray(R"({"code":200,"data":[{"id":5}]})") << "";
            QTest::addRow("%s refused", mode) << mode << QByteArray(R"({"code":400,"data":{"id":5}})") << "";
            QTest::addRow("%s id 123", mode)
                << mode << QByteArray(R"({"code":200,"data":{"id":123,"nickName":"A","phone":"13912345678"}})") << "123";
            // An id sent as digits in a string is stored the same way as a numeric one.
            QTest::addRow("%s id as text", mode) << mode << QByteArray(R"({"code":200,"data":{"id":"45"}})") << "45";
        }
    }
    void signInReply() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, tokens);
        const bool phone = mode == "phone";
        // In phone mode the reply being tested is the sign-in call's. In WeChat mode it is the
        // status request's.
        const QString path = phone ? QStringLiteral("tv/appphoneLogin") : QStringLiteral("tv/wxloginstate");
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("a")));
        m_server->script(path, reply(body));
        // Phone rows open in phone mode. WeChat rows open with no arguments, which gives WeChat
        // mode.
        LoginState *state = openLogin(phone ? QVariantMap{{"type", "phone"}} : QVariantMap{});
        QVERIFY(state);
        // The spy is attached before the sign-in is started. In WeChat mode the status reply may
        // still be on its way.
        QSignalSpy signedIn(state, &LoginState::signedIn);
        if (phone) {
            // A valid 11-digit number and a 4-digit code, so the phone checks pass and only the
            // reply decides the outcome.
            state->setPhoneNumber(QStringLiteral("13912345678"));
            state->setVerifyCode(QStringLiteral("1234"));
            state->phoneLogin();
        }
        QVERIFY(testenv::settled(*m_server, path));
        const bool stored = !tokens.isEmpty();
        QCOMPARE(signedIn.size(), stored ? 1 : 0);
        // A successful sign-in closes the sign-in page and returns to the page underneath it.
        QCOMPARE(m_nav->depth(), stored ? 1 : 2);
        // On failure the "Tokens" record is not written at all, rather than being written empty.
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), stored ? std::optional<QString>(tokens) : std::nullopt);
        QCOMPARE(Utils::local(QStringLiteral("Userinfo")).has_value(), stored);
        // userInfo counts as set only when it is present and not null.
        QCOMPARE(m_controller->get(QStringLiteral("userInfo")).isValid()
                     && !m_controller->get(QStringLiteral("userInfo")).isNull(),
                 stored);
        if (stored) {
            // The record is kept as the server sent it.
            const QVariantMap kept = QJsonDocument::fromJson(Utils::local(QStringLiteral("Userinfo"))->toUtf8()).toVariant().toMap();
            // Compared through Utils::toText, so the numeric 123 and the string "45" both compare
            // as their text.
            QCOMPARE(Utils::toText(kept.value("id")), tokens);
            // The last toast is checked, because in WeChat mode the code's arrival toast comes
            // first.
            QCOMPARE(m_toasts.last(), text("dinglucinggong"));
        } else if (phone) {
            // A rejected phone sign-in shows the "loginfail" toast and nothing else.
            QCOMPARE(m_toasts, QStringList{text("loginfail")});
        } else {
            // A rejected status reply adds no toast; only the code's arrival toast is there.
            QCOMPARE(m_toasts, QStringList{text("denglushijian")});
        }
    }

    // A success that arrives after the page has gone stores nothing and closes nothing.
    void lateSignInClosesNothing() {
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("a")));
        // The success is held back by 1 s, long enough to leave the page before it arrives.
        m_server->script(QStringLiteral("tv/wxloginstate"), reply(R"({"code":200,"data":{"id":9}})", 200, 1000));
        LoginState *state = openLogin();
        QVERIFY(state);
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
        // Going back closes the sign-in page while its status request is still waiting.
        QVERIFY(m_nav->back());
        // A fresh page brings the depth back to 2. If the late success were to close a page, the
        // depth would fall to 1.
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QCOMPARE(m_nav->depth(), 2);
        // The late success has come and been handed over.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        QCOMPARE(m_nav->depth(), 2);
        // Nothing was stored from the late reply.
        QVERIFY(!Utils::local(QStringLiteral("Userinfo")));
    }

    // ---- phone checks -------------------------------------------------------------------

    void phoneChecks_data() {
        // "code" asks for a text message; "login" signs in with number and code.
        QTest::addColumn<QString>("action");   // "code" or "login"
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("body");   // the server's reply
        // How many requests the server received: 0 when the page refused locally, before any call
        // was made.
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("toast");     // a key, or "=text" for the text itself
        // The countdown left after the call. It is 60 only after a code was sent successfully.
        QTest::addColumn<int>("countdown");
        const QByteArray ok = R"({"code":200,"msg":"ok"})";
        // A 10-digit number is rejected locally with "phoneerror", and no request is made.
        QTest::newRow("10 digits, get code") << "code" << "1391234567" << "" << ok << 0 << "phoneerror" << 0;
        // A number starting with 2 is rejected locally when asking for a code.
        QTest::newRow("first digit 2, get code") << "code" << "23912345678" << "" << ok << 0 << "phoneerror" << 0;
        QTest::newRow("good number, get code") << "code" << "13912345678" << "" << ok << 1 << "codesent" << 60;
        // A refusal's own msg is shown as it stands, and no countdown starts.
        QTest::newRow("get code refused with msg")
            << "code" << "13912345678" << "" << QByteArray(R"({"code":400,"msg":"busy"})") << 1 << "=busy" << 0;
        // With no msg the page falls back to the "codesendfail" key.
        QTest::newRow("get code refused without msg")
            << "code" << "13912345678" << "" << QByteArray(R"({"code":400})") << 1 << "codesendfail" << 0;
        // A msg that is not a string gives "networkerror" instead.
        QTest::newRow("get code, msg not text")
            << "code" << "13912345678" << "" << QByteArray(R"({"code":400,"msg":{"x":1}})") << 1 << "networkerror" << 0;
        // A reply with no code at all counts as a failed send.
        QTest::newRow("get code, server error")
            << "code" << "13912345678" << "" << QByteArray("{}") << 1 << "codesendfail" << 0;
        QTest::newRow("10 digits, sign in") << "login" << "1391234567" << "1234" << ok << 0 << "phoneerror" << 0;
        // For sign-in, a number starting with 2 is not refused locally. It is sent, and the
        // server's 400 gives "loginfail".
        QTest::newRow("first digit 2, sign in")
            << "login" << "23912345678" << "1234" << QByteArray(R"({"code":400})") << 1 << "loginfail" << 0;
        // A 3-digit code is refused locally with "codeerror". A 6-digit code passes the local
        // check.
        QTest::newRow("code of 3") << "login" << "13912345678" << "123" << ok << 0 << "codeerror" << 0;
        QTest::newRow("code of 6, refused with msg")
            << "login" << "13912345678" << "123456" << QByteArray(R"({"code":400,"msg":"wrong"})") << 1 << "=wrong" << 0;
        QTest::newRow("code of 4, refused without msg")
            << "login" << "13912345678" << "1234" << QByteArray(R"({"code":400})") << 1 << "loginfail" << 0;
        QTest::newRow("sign in, msg not text")
            << "login" << "13912345678" << "1234" << QByteArray(R"({"code":400,"msg":[1]})") << 1 << "networkerror" << 0;
    }
    void phoneChecks() {
        QFETCH(QString, action);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QByteArray, body);
        QFETCH(int, sent);
        QFETCH(QString, toast);
        QFETCH(int, countdown);
        // Text-message requests go to tv/sendCode and sign-in requests go to tv/appphoneLogin.
        const QString path = action == "code" ? QStringLiteral("tv/sendCode") : QStringLiteral("tv/appphoneLogin");
        m_server->script(path, reply(body));
        // Only the one path is scripted. Phone mode does not fetch a code, so no WeChat reply is
        // needed.
        LoginState *state = openLogin({{"type", "phone"}});
        QVERIFY(state);
        state->setPhoneNumber(phone);
        state->setVerifyCode(code);
        if (action == "code")
            state->sendVerifyCode();
        else
            state->phoneLogin();
        // Sent rows wait for the reply to be handled. Refused rows check that no request was ever
        // started.
        if (sent)
            QVERIFY(testenv::settled(*m_server, path));
        else   // refused before any call was made (a call is counted the moment it is made)
            QCOMPARE(Utils::requestsUnanswered(path), 0);
        QCOMPARE(requests(path), sent);
        // Loading is cleared whether the action was refused locally, refused by the server or
        // succeeded.
        QVERIFY(!state->isLoading());
        // Exactly one toast: the text after "=" as it stands, or otherwise the translation of the
        // key.
        QCOMPARE(m_toasts, QStringList{toast.startsWith('=') ? toast.mid(1) : Lang::tr(toast)});
        QCOMPARE(state->countdown(), countdown);
        if (sent) {
            // Sent as entered, without "+86".
            const QUrlQuery form = fields(m_server->requestsFor(path).at(0));
            // The number in the form is exactly the entered string.
            QCOMPARE(form.queryItemValue("phone"), phone);
            // Only sign-in sends a code field; asking for a text message sends the number alone.
            QCOMPARE(form.hasQueryItem("code"), action == "login");
            if (action == "login")
                QCOMPARE(form.queryItemValue("code"), code);
        }
    }

    void countdownAndRepeatedPresses() {
        ManualClock clock;
        // The code request is held for 800 ms, so the page stays loading during the next calls.
        m_server->script(QStringLiteral("tv/sendCode"), reply(R"({"code":200})", 200, 800));
        LoginState *state = openLogin({{"type", "phone"}});
        state->setPhoneNumber(QStringLiteral("13912345678"));
        state->sendVerifyCode();
        QVERIFY(state->isLoading());
        // A second press while the first waits would send a second text message.
        state->sendVerifyCode();
        // A sign-in attempt is ignored while loading, so no sign-in request is made at all.
        state->phoneLogin();   // the sign-in button ignores selection while loading
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/sendCode")));
        QTRY_VERIFY(!state->isLoading());
        // Only one text message was requested despite the two presses.
        QCOMPARE(requests(QStringLiteral("tv/sendCode")), 1);
        QCOMPARE(requests(QStringLiteral("tv/appphoneLogin")), 0);
        // The button text shows the seconds left, 60 right after a successful send.
        QCOMPARE(state->getCodeText(), QStringLiteral("60s"));
        // One test-clock second takes the countdown down by one.
        clock.advance(1000);
        QCOMPARE(state->getCodeText(), QStringLiteral("59s"));
        // Within the countdown nothing happens, no toast either.
        const int toasts = int(m_toasts.size());
        state->sendVerifyCode();
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/sendCode")), 0);
        QCOMPARE(requests(QStringLiteral("tv/sendCode")), 1);
        QCOMPARE(m_toasts.size(), toasts);
        // The countdown ends at 1 s plus 59 s, which is exactly 60 s after the send.
        clock.advance(59000);
        QCOMPARE(state->countdown(), 0);
        // At zero the button goes back to the translated "getcode" text, and a new request is
        // allowed.
        QCOMPARE(state->getCodeText(), text("getcode"));
        state->sendVerifyCode();
        QTRY_COMPARE(requests(QStringLiteral("tv/sendCode")), 2);
    }

    void valuesSurviveModeSwitch() {
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("a")));
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        LoginState *state = openLogin({{"type", "phone"}});
        // A 15-digit number is cut to its first 11 digits.
        state->setPhoneNumber(QStringLiteral("139123456789999"));
        QCOMPARE(state->phoneNumber(), QStringLiteral("13912345678"));
        // An 8-digit code is cut to its first 6 digits.
        state->setVerifyCode(QStringLiteral("12345678"));
        QCOMPARE(state->verifyCode(), QStringLiteral("123456"));
        // Switching from phone to WeChat mode asks for a code.
        state->selectWechat();
        QCOMPARE(state->loginType(), QStringLiteral("wechat"));
        QTRY_COMPARE(requests(QStringLiteral("tv/getopen")), 1);
        // The WeChat tile asks for a new code even in WeChat mode.
        state->selectWechat();
        QTRY_COMPARE(requests(QStringLiteral("tv/getopen")), 2);
        // Going back to phone mode keeps the number and code entered before.
        state->selectPhone();
        QCOMPARE(state->phoneNumber(), QStringLiteral("13912345678"));
        QCOMPARE(state->verifyCode(), QStringLiteral("123456"));
    }

    // ---- number pad (television) ----------------------------------------------------------

    void numberPad_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("start");
        // The pad key labels pressed in order.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("confirm");
        // What the pad shows after the presses. An empty value shows as "---".
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("result");
        // The backspace key's label.
        const QString back = QStringLiteral("\u232B");
        QTest::newRow("digits confirmed") << "phone" << "" << QStringList{"1", "3", "9"} << true << "139" << "139";
        // A phone number is capped at 11 digits, so a 12th digit is dropped.
        QTest::newRow("12th digit ignored")
            << "phone" << "13912345678" << QStringList{"9"} << true << "13912345678" << "13912345678";
        // A code is capped at 6 digits.
        QTest::newRow("7th code digit ignored") << "code" << "123456" << QStringList{"7"} << true << "123456" << "123456";
        // Backspace on an empty value leaves it empty.
        QTest::newRow("backspace on empty") << "code" << "" << QStringList{back} << true << "---" << "";
        QTest::newRow("backspace") << "code" << "12" << QStringList{back, "5"} << true << "15" << "15";
        // "C" clears the pad. Cancel then leaves the page's original "139" in place.
        QTest::newRow("C then Cancel") << "phone" << "139" << QStringList{"C"} << false << "---" << "139";
        // "C" then Confirm hands the empty value over, which clears the page's number.
        QTest::newRow("C then Confirm") << "phone" << "139" << QStringList{"C"} << true << "---" << "";
        // A label that is not a single digit, backspace or "C" does nothing. That includes "12"
        // and the empty string.
        QTest::newRow("other keys do nothing") << "code" << "1" << QStringList{"x", "12", ""} << true << "1" << "1";
    }
    void numberPad() {
        QFETCH(QString, kind);
        QFETCH(QString, start);
        QFETCH(QStringList, keys);
        QFETCH(bool, confirm);
        QFETCH(QString, display);
        QFETCH(QString, result);
        // The pad and tiles exist only on television, so the form factor is set before the page is
        // built.
        qputenv("SARVEK_FORM_FACTOR", "tv");
        LoginState *state = openLogin({{"type", "phone"}});
        // On television the page uses tiles and the pad instead of desktop text fields.
        QVERIFY(!state->desktopFields());
        if (kind == "phone")
            state->setPhoneNumber(start);
        else
            state->setVerifyCode(start);
        const int depth = m_nav->depth();
        // The pad opens as a page of its own, one level above the sign-in page.
        state->showNumberInput(kind);
        QCOMPARE(m_nav->depth(), depth + 1);
        // The entry starts from the page's current value for that kind.
        NumberEntry *entry = state->numberEntry();
        QVERIFY(entry);
        QCOMPARE(entry->value(), start);
        // The title key follows the kind: "phonenumber" for the number and "verifycode" for the
        // code.
        QCOMPARE(entry->titleKey(), kind == "phone" ? QStringLiteral("phonenumber") : QStringLiteral("verifycode"));
        QCOMPARE(findItem(m_nav->currentPage(), QStringLiteral("display"))->property("text").toString(),
                 start.isEmpty() ? QStringLiteral("---") : start);
        // Presses go to the entry directly, by key label, with no key events involved.
        for (const QString &key : keys)
            entry->press(key);
        QCOMPARE(entry->display(), display);
        // The page keeps its value until Confirm.
        QCOMPARE(kind == "phone" ? state->phoneNumber() : state->verifyCode(), start);
        if (confirm)
            state->confirmNumberInput();
        else
            state->cancelNumberInput();
        // Both Confirm and Cancel close the pad page.
        QCOMPARE(m_nav->depth(), depth);
        QCOMPARE(kind == "phone" ? state->phoneNumber() : state->verifyCode(), result);
        // After the pad closes the page holds no entry, so a new pad starts fresh.
        QVERIFY(!state->numberEntry());
    }

    void numberPadBackLeavesTheValue() {
        qputenv("SARVEK_FORM_FACTOR", "tv");
        LoginState *state = openLogin({{"type", "phone"}});
        state->setPhoneNumber(QStringLiteral("139"));
        state->showNumberInput(QStringLiteral("phone"));
        // The pad's value is cleared but not confirmed.
        state->numberEntry()->press(QStringLiteral("C"));
        // The system back action closes the pad like Cancel, so the cleared value is not handed
        // over.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(state->phoneNumber(), QStringLiteral("139"));
        QVERIFY(!state->numberEntry());
        // Back closed only the pad; the sign-in page is still on top.
        QCOMPARE(m_nav->stateAt(m_nav->depth() - 1), state);
    }

    // The number pad and the number and code tiles by keys, as a remote or a keyboard drives
    // them (television, both languages): the page opens on the WeChat tile (in phone mode
    // too) and the first step towards the panel reaches the number; OK on the same pad key
    // types at every press, however quick; the digit keys type into the tiles and the pad,
    // and Backspace takes a digit away there without leaving the page or the pad; Back
    // still closes the pad without handing its value over.
    void numberKeys_data() { addLanguageRows(); }
    // Each row is one language from addLanguageRows.
    void numberKeys() {
        QFETCH(QString, lang);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        qputenv("SARVEK_FORM_FACTOR", "tv");
        useLanguage(lang);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        // A real window is needed, because keys here reach the page through focus rather than
        // direct calls.
        QVERIFY(showPages(window, QSize(1920, 1080)));
        LoginState *state = openLogin({{"type", "phone"}});
        QVERIFY(state);
        const int depth = m_nav->depth();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("wechatTab"));
        // Towards the panel: left in the Uyghur layout, right in the Chinese one.
        QTest::keyClick(&window, lang == QLatin1String("ug") ? Qt::Key_Left : Qt::Key_Right);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("phoneTile"));

        // Typed on the focused number tile: 1 and 3, then 9, which Backspace removes, then 8. That
        // gives "138", and no pad opens.
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_3, Qt::Key_9, Qt::Key_Backspace, Qt::Key_8})
            QTest::keyClick(&window, key);
        QCOMPARE(state->phoneNumber(), QStringLiteral("138"));
        QCOMPARE(m_nav->depth(), depth);

        // The pad: "7" first; then OK on "0" six times at once.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("key_7"));
        NumberEntry *entry = state->numberEntry();
        QVERIFY(entry);
        QQuickItem *zero = findItem(m_nav->currentPage(), QStringLiteral("key_0"));
        QVERIFY(zero);
        // Focus is moved directly to the "0" key instead of walking the pad with arrows.
        zero->forceActiveFocus();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("key_0"));
        // Six Returns in a row with no waiting between them. Each one must type.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(&window, Qt::Key_Return);
        // "138" followed by six zeros: nine digits.
        QCOMPARE(entry->value(), QStringLiteral("138000000"));
        QCOMPARE(findItem(m_nav->currentPage(), QStringLiteral("display"))->property("text").toString(),
                 QStringLiteral("138000000"));
        // 1 makes ten digits and 2 makes eleven. 3 is dropped at the 11-digit limit, and Backspace
        // then removes the 2, leaving "1380000001".
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_Backspace})
            QTest::keyClick(&window, key);
        QCOMPARE(entry->value(), QStringLiteral("1380000001"));
        // Backspace removed a digit without closing the pad.
        QCOMPARE(state->numberEntry(), entry);
        QCOMPARE(m_nav->depth(), depth + 1);
        // Back is Cancel.
        QTest::keyClick(&window, Qt::Key_Escape);
        // Escape is Back. It closes the pad without handing over the ten digits, so the page keeps
        // "138".
        QTRY_VERIFY(!state->numberEntry());
        QCOMPARE(m_nav->depth(), depth);
        QCOMPARE(state->phoneNumber(), QStringLiteral("138"));

        // The code tile: at most six digits, Backspace on an empty code stays on the page.
        QQuickItem *codeTile = findItem(m_nav->currentPage(), QStringLiteral("codeTile"));
        QVERIFY(codeTile);
        codeTile->forceActiveFocus();
        QTRY_COMPARE(testenv::focusedName(window), QStringLiteral("codeTile"));
        // Seven digits typed on the code tile; the seventh is dropped at the 6-digit limit.
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7})
            QTest::keyClick(&window, key);
        QCOMPARE(state->verifyCode(), QStringLiteral("123456"));
        // Six Backspaces clear the code. The seventh finds it empty and must not close the page.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(&window, Qt::Key_Backspace);
        QCOMPARE(state->verifyCode(), QString());
        QCOMPARE(m_nav->depth(), depth);
        QCOMPARE(m_nav->stateAt(depth - 1), state);
    }

    // ---- the dialog form the players open -------------------------------------------------

    void asDialog() {
        // A status success held for 700 ms, enough to check the dialog before it signs in.
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("d")));
        m_server->script(QStringLiteral("tv/wxloginstate"), reply(R"({"code":200,"data":{"id":321}})", 200, 700));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        // The sign-in form opened as a modal dialog over a plain page instead of being pushed as a
        // page.
        DialogHandle *handle = m_nav->showDialog(QUrl(QStringLiteral("qrc:/Sarvek/pages/login/LoginDialog.qml")), true);
        QVERIFY(handle);
        QSignalSpy closed(handle, &DialogHandle::closed);
        // The dialog's LoginState is a child of its item, not a page state on the navigator.
        auto *state = handle->item()->findChild<LoginState *>();
        QVERIFY(state);
        // The dialog opens in WeChat mode.
        QCOMPARE(state->loginType(), QStringLiteral("wechat"));
        QCOMPARE(m_nav->layers().last().modal, true);
        // Signing in from the dialog closes it exactly once.
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(requests(QStringLiteral("tv/getopen")), 1);
        // The plain page under the dialog stays. Only the dialog closed.
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("321")));
    }

    void dialogClosedByBack() {
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("d")));
        // The success is held for 1 s, so Back arrives before it.
        m_server->script(QStringLiteral("tv/wxloginstate"), reply(R"({"code":200,"data":{"id":321}})", 200, 1000));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        DialogHandle *handle = m_nav->showDialog(QUrl(QStringLiteral("qrc:/Sarvek/pages/login/LoginDialog.qml")), true);
        QVERIFY(handle);
        QSignalSpy closed(handle, &DialogHandle::closed);
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
        // The system back action closes the dialog at once, before the waiting reply comes in.
        QVERIFY(m_nav->systemBack());
        QCOMPARE(closed.size(), 1);
        // The late sign-in neither closes the page below nor stores anything.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!Utils::local(QStringLiteral("Userinfo")));
    }

    // ---- the VIP button and the binding dialog ---------------------------------------------

    void vipButton_data() {
        // The signed-in user, or an invalid QVariant for a guest.
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<bool>("binding");
        QTest::newRow("phone-only")
            << QVariant(QVariantMap{{"id", 7}, {"phone", "13912345678"}, {"web_openid", "13912345678"}}) << true;
        // Here web_openid differs from the phone, so the user is already bound and no dialog
        // opens.
        QTest::newRow("bound") << QVariant(QVariantMap{{"id", 7}, {"phone", "13912345678"}, {"web_openid", "wx1"}}) << false;
        // With no phone at all there is no binding either.
        QTest::newRow("no phone") << QVariant(QVariantMap{{"id", 7}, {"web_openid", ""}}) << false;
        // A guest is sent to the sign-in page instead.
        QTest::newRow("guest") << QVariant() << false;
    }
    void vipButton() {
        QFETCH(QVariant, user);
        QFETCH(bool, binding);
        // All three paths are scripted so that whichever route the button takes gets an answer.
        m_server->script(QStringLiteral("tv/bindWechatQr"), reply(ticket("b")));
        m_server->script(QStringLiteral("tv/wxloginstate"), refused());
        m_server->script(QStringLiteral("tv/getopen"), reply(ticket("g")));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        // The guest row signs nobody in.
        if (user.isValid())
            signIn(user.toMap());
        Utils::handleVipButtonPress(*m_nav);
        if (binding) {
            QVERIFY(qobject_cast<BindWechatState *>(m_nav->stateAt(m_nav->depth() - 1)));
            // Opening the binding dialog sends exactly one binding-code request.
            QTRY_COMPARE(requests(QStringLiteral("tv/bindWechatQr")), 1);
        } else if (!user.isValid()) {
            // The guard sends a guest to the sign-in page.
            QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/login"));
        } else {
            // For a signed-in user who needs no binding, the top state is not a binding dialog and
            // no code was requested.
            QVERIFY(!qobject_cast<BindWechatState *>(m_nav->stateAt(m_nav->depth() - 1)));
            QCOMPARE(requests(QStringLiteral("tv/bindWechatQr")), 0);
        }
    }

    void bindingStatusRequests() {
        ManualClock clock;
        // Stored language "zh", so the title is compared with the Chinese text.
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("zh"));
        // A phone-only user, since web_openid equals the phone, with id 2001.
        signIn({{"id", 2001}, {"phone", "13912345678"}, {"web_openid", "13912345678"}});
        m_server->script(QStringLiteral("tv/bindWechatQr"), reply(ticket("b")));
        // Five quick refusals, then one that takes a second (it is still waiting at the expiry).
        const ScriptedReply refusal = reply(R"({"code":400,"msg":"not yet"})");
        m_server->scriptSequence(QStringLiteral("tv/wxloginstate"),
                                 {refusal, refusal, refusal, refusal, refusal, reply(R"({"code":400})", 200, 1000)});
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QVERIFY(Utils::showBindWechatDialog(*m_nav));
        auto *state = qobject_cast<BindWechatState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(state);
        QCOMPARE(state->titleText(), QStringLiteral("绑定微信"));
        QCOMPARE(m_nav->layers().last().modal, true);
        // The binding code's picture URL is the one from ticket "b".
        QTRY_COMPARE(state->bindQrUrl(), QStringLiteral("https://127.0.0.1:1/qr/b.png"));
        const QUrlQuery first = fields(m_server->requestsFor(QStringLiteral("tv/bindWechatQr")).at(0));
        // The binding-code request carries the user's id as uid.
        QCOMPARE(first.queryItemValue("uid"), QStringLiteral("2001"));

        // Each refusal: the next status request 2 s later, with scene and user.
        for (int n = 1; n <= 5; ++n) {
            QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), n);
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
            // The timers fire as the clock moves: a request due now would already be made.
            clock.advance(1999);
            QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/wxloginstate")), 0);
            QCOMPARE(requests(QStringLiteral("tv/wxloginstate")), n);
            clock.advance(1);
        }
        // The first status request carries the binding scene "b" and the user's id.
        const QUrlQuery status = fields(m_server->requestsFor(QStringLiteral("tv/wxloginstate")).at(0));
        QCOMPARE(status.queryItemValue("scene_id"), QStringLiteral("b"));
        QCOMPARE(status.queryItemValue("uid"), QStringLiteral("2001"));
        // After the fifth refusal plus 2 s, the sixth request goes out. It is the one held for a
        // second.
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 6);

        // The code expires while the sixth waits; its refusal starts nothing any more.
        clock.advance(60000 - 5 * 2000);
        QVERIFY(state->isExpired());
        // The sixth refusal arrives after the expiry and schedules nothing.
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        // 10 s more on the test clock: no request started, and the total stays at six.
        clock.advance(10000);
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/wxloginstate")), 0);
        const int sent = requests(QStringLiteral("tv/wxloginstate"));
        QCOMPARE(sent, 6);

        // Refresh: spinner, then a new code with its own status requests.
        m_server->script(QStringLiteral("tv/bindWechatQr"), reply(ticket("c")));
        // Refresh clears the expired state and the URL at once. The empty URL is the spinner until
        // code "c" arrives.
        state->refresh();
        QVERIFY(!state->isExpired());
        QCOMPARE(state->bindQrUrl(), QString());
        QTRY_COMPARE(state->bindQrUrl(), QStringLiteral("https://127.0.0.1:1/qr/c.png"));
        // The new code starts its own status requests, beginning with one more.
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), sent + 1);
    }

    void bindingStopsWhenClosed_data() {
        QTest::addColumn<bool>("back");
        // Cancel closes through the state, Back through the navigator. Both must stop the status
        // requests.
        QTest::newRow("cancel") << false;
        QTest::newRow("back") << true;
    }
    void bindingStopsWhenClosed() {
        QFETCH(bool, back);
        ManualClock clock;
        signIn({{"id", 2001}, {"phone", "13912345678"}, {"web_openid", "13912345678"}});
        m_server->script(QStringLiteral("tv/bindWechatQr"), reply(ticket("b")));
        // Each status request is refused after 600 ms, so the first one is still waiting when the
        // dialog closes.
        m_server->script(QStringLiteral("tv/wxloginstate"), reply(R"({"code":400})", 200, 600));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QVERIFY(Utils::showBindWechatDialog(*m_nav));
        auto *state = qobject_cast<BindWechatState *>(m_nav->stateAt(m_nav->depth() - 1));
        QTRY_COMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
        // Closed while a status request waits; its refusal starts nothing.
        if (back)
            QVERIFY(m_nav->systemBack());
        else
            state->cancel();
        // The dialog is gone and only the plain page is left.
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/wxloginstate")));
        // Well past the 2 s gap: no second status request follows the late refusal.
        clock.advance(5000);
        QCOMPARE(Utils::requestsUnanswered(QStringLiteral("tv/wxloginstate")), 0);
        // The single request made before closing is the only one.
        QCOMPARE(requests(QStringLiteral("tv/wxloginstate")), 1);
    }

    void bindingSuccess() {
        signIn({{"id", 2001}, {"phone", "13912345678"}, {"web_openid", "13912345678"}});
        // A token is set beforehand so the test can check that binding leaves it untouched.
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), QStringLiteral("kept"));
        m_server->script(QStringLiteral("tv/bindWechatQr"), reply(ticket("b")));
        m_server->scriptSequence(QStringLiteral("tv/wxloginstate"),
                                 {reply(R"({"code":400})"), reply(R"({"code":200,"msg":"ok"})")});
        // The user refresh is held for 1.5 s, so the dialog's closing and the success toast can be
        // checked before the new record lands.
        m_server->script(QStringLiteral("tv/userUpdate"),
                         reply(R"({"code":200,"data":{"id":2001,"phone":"13912345678","web_openid":"wx-9"}})", 200, 1500));
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QVERIFY(Utils::showBindWechatDialog(*m_nav));
        // The second status request answers 200 (2 s after the first refusal, on the real clock).
        QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("tv/userUpdate")), 1, 5000);
        // The dialog is closed before the refresh answers.
        QCOMPARE(m_nav->depth(), 1);
        // The success toast is fixed text and does not depend on the language.
        QCOMPARE(m_toasts.last(), QStringLiteral("باغلاش مۇۋەپپەقىيەتلىك بولدى"));
        const QUrlQuery update = fields(m_server->requestsFor(QStringLiteral("tv/userUpdate")).at(0));
        // The refresh request sends device "web" and the user's id.
        QCOMPARE(update.queryItemValue("device"), QStringLiteral("web"));
        QCOMPARE(update.queryItemValue("uid"), QStringLiteral("2001"));
        // Before the refresh answers, the stored record still has the old web_openid.
        QVERIFY(!Utils::local(QStringLiteral("Userinfo"))->contains(QStringLiteral("wx-9")));
        // Once the held reply arrives, the stored record carries the new web_openid.
        QTRY_VERIFY_WITH_TIMEOUT(Utils::local(QStringLiteral("Userinfo"))->contains(QStringLiteral("wx-9")), 4000);
        // The controller's userInfo is updated too, not just the stored record.
        QCOMPARE(m_controller->get(QStringLiteral("userInfo")).toMap().value("web_openid").toString(), QStringLiteral("wx-9"));
        // The token is kept as it was.
        QCOMPARE(Utils::local(QStringLiteral("Tokens")), std::optional<QString>(QStringLiteral("kept")));
        // With web_openid now different from the phone, the user no longer needs binding.
        QVERIFY(!Utils::needsWechatBinding(m_controller->get(QStringLiteral("userInfo"))));
    }

    void bindingCodeRefused() {
        signIn({{"id", 2001}, {"phone", "13912345678"}, {"web_openid", "13912345678"}});
        // The language is set to "zh" to show that the fixed failure text ignores it.
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("zh"));
        // First a refusal without msg, then one with msg "later".
        m_server->scriptSequence(QStringLiteral("tv/bindWechatQr"), {reply(R"({"code":400})"), reply(R"({"code":400,"msg":"later"})")});
        m_nav->pushPage(PageSpec{m_pageUrl, {}});
        QVERIFY(Utils::showBindWechatDialog(*m_nav));
        auto *state = qobject_cast<BindWechatState *>(m_nav->stateAt(m_nav->depth() - 1));
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/bindWechatQr")));
        // The fixed failure text is Uyghur whatever the language.
        QCOMPARE(m_toasts, QStringList{QStringLiteral("ئىككىلىك كود ئېلىش مەغلۇپ بولدى")});
        // A refused code leaves the URL empty.
        QCOMPARE(state->bindQrUrl(), QString());
        // A refresh asks again. The second refusal's msg is shown as it stands.
        state->refresh();
        QTRY_COMPARE(m_toasts.size(), 2);
        QCOMPARE(m_toasts.last(), QStringLiteral("later"));
        // A refused code does not close the dialog; it stays over the plain page.
        QCOMPARE(m_nav->depth(), 2);
    }
};

// QTEST_MAIN builds the application object that the Quick windows need and runs the test slots.
// The moc include is needed because LoginTest declares Q_OBJECT in this .cpp file.
QTEST_MAIN(LoginTest)
#include "tst_login.moc"
