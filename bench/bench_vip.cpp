// Frame times on the membership purchase page while the focus runs down ten plans and back at
// key-repeat speed (30 presses a second), each move an order, a poll and a new code drawn,
// next to the same number of moves over the member centre's tiles in the same run; both pages
// in the navigator's view, offscreen at 1920 x 1080, against the local HTTPS server.
//
// Per page it prints the frames drawn, the median and the longest frame (synchronising and
// rendering one frame), and the longest time the UI thread went without serving a 1 ms timer
// (what a viewer sees as a stutter). Goal: no frame over 16 ms. Passes or fails nothing.
#include "ApiServer.h"
#include "BenchCommon.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "pages/vip/VipState.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPlans = 10;
constexpr int kKeyRepeatMs = 33;

struct Measure {
    std::vector<qint64> frameUs;
    qint64 longestStallUs = 0;
};

// Presses keys at key-repeat speed on window while recording every frame's cost and the UI
// thread's longest stall.
Measure run(QQuickWindow &window, const std::vector<Qt::Key> &keys) {
    Measure measure;
    QElapsedTimer frameClock;
    bool inFrame = false;
    const auto begin = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        frameClock.start();
        inFrame = true;
    }, Qt::DirectConnection);
    const auto end = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (inFrame)
            measure.frameUs.push_back(frameClock.nsecsElapsed() / 1000);
        inFrame = false;
    }, Qt::DirectConnection);
    QElapsedTimer stallClock;
    stallClock.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        measure.longestStallUs = std::max(measure.longestStallUs, stallClock.nsecsElapsed() / 1000);
        stallClock.restart();
    });
    watch.start(1);
    for (Qt::Key key : keys) {
        QTest::keyClick(&window, key);
        QTest::qWait(kKeyRepeatMs);
    }
    // The last replies arrive and are drawn.
    QTest::qWait(500);
    watch.stop();
    QObject::disconnect(begin);
    QObject::disconnect(end);
    return measure;
}

void print(const char *what, Measure m) {
    std::sort(m.frameUs.begin(), m.frameUs.end());
    const auto over = std::count_if(m.frameUs.begin(), m.frameUs.end(), [](qint64 us) { return us > 16000; });
    std::printf("%-34s frames %3zu  median %6.2f ms  longest %6.2f ms  over 16 ms: %lld  longest UI stall %6.2f ms\n",
                what, m.frameUs.size(), m.frameUs.empty() ? 0.0 : m.frameUs[m.frameUs.size() / 2] / 1000.0,
                m.frameUs.empty() ? 0.0 : m.frameUs.back() / 1000.0, static_cast<long long>(over),
                m.longestStallUs / 1000.0);
}

}  // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::isolateXdg();
    QGuiApplication app(argc, argv);
    bench::applyProgramRenderer();
    IconFonts::load();
    std::unique_ptr<PreferenceStore> store(PreferenceStore::open());
    Utils::setPrefs(store.get());
    Controller controller;
    Utils::setCommoncontroller(&controller);
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    if (!server) {
        std::printf("bench_vip: the local server did not start\n");
        return 1;
    }
    server->enableDemoCatalogue(true);

    QJsonArray plans;
    for (int i = 0; i < kPlans; ++i)
        plans.append(QJsonObject{{"id", 100 + i}, {"title", QStringLiteral("ئاي %1").arg(i + 1)},
                                 {"title_zh", QStringLiteral("%1个月").arg(i + 1)}, {"day", 30 * (i + 1)},
                                 {"money", QString::number(20 * (i + 1))}});
    server->script(QStringLiteral("member/VipList"),
                   testenv::reply(QJsonDocument(QJsonObject{{"code", 200}, {"data", plans}}).toJson()));
    QList<apiserver::ScriptedReply> orders;
    for (int i = 1; i <= 64; ++i) {
        const QString code = QStringLiteral("weixin://wxpay/bizpayurl?pr=order%1-%2").arg(i).arg(QString(40, QLatin1Char('x')));
        orders << testenv::reply(QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"qrcode", code}, {"orderid", i}}}}).toJson());
    }
    server->scriptSequence(QStringLiteral("tv/tvbuy"), orders);
    // Polls end quickly without payment, as a held poll's refusal would.
    server->script(QStringLiteral("tv/getpaystate"), testenv::reply(R"({"code":201})", 200, 50));
    server->script(QStringLiteral("tv/userUpdate"), testenv::reply(R"({"code":500})"));
    server->script(QStringLiteral("member/GetUserView"), testenv::reply(R"({"code":200,"data":[]})"));

    const QVariantMap user{{"id", 42}, {"nickName", "Ali"}, {"end_time", 3}};
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(user)).toJson()));
    controller.assign(QStringLiteral("userInfo"), user);
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("zh"));
    Translator::instance()->setLocale(QStringLiteral("zh"));

    QQmlEngine engine;
    Navigator navigator(&engine);
    Navigator::setInstance(&navigator);
    navigator.setRoutes(Routes::routes());
    QQuickWindow window;
    auto *view = new NavigatorView(window.contentItem());
    view->setSize(QSizeF(1920, 1080));
    view->setFocus(true);
    view->setNavigator(&navigator);
    window.resize(1920, 1080);
    ScreenScaler::instance()->setWindowSize(1920, 1080);
    window.show();
    window.requestActivate();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::printf("bench_vip: no window\n");
        return 1;
    }
    std::printf("purchase page and member centre, offscreen 1920x1080, %d plans, a key every %d ms\n", kPlans, kKeyRepeatMs);

    // The purchase page: down the ten plans and back up, twice.
    navigator.push(QStringLiteral("/vip"));
    auto *vip = qobject_cast<VipState *>(navigator.stateAt(0));
    if (!vip || !QTest::qWaitFor([&] { return !vip->isLoading() && !vip->qrText().isEmpty(); }, 10000)) {
        std::printf("bench_vip: the purchase page did not load\n");
        return 1;
    }
    QTest::qWait(600);
    std::vector<Qt::Key> planKeys;
    for (int round = 0; round < 2; ++round) {
        planKeys.insert(planKeys.end(), kPlans - 1, Qt::Key_Down);
        planKeys.insert(planKeys.end(), kPlans - 1, Qt::Key_Up);
    }
    const int ordersBefore = int(server->requestsFor(QStringLiteral("tv/tvbuy")).size());
    const Measure vipMeasure = run(window, planKeys);
    const int ordersSent = int(server->requestsFor(QStringLiteral("tv/tvbuy")).size()) - ordersBefore;

    // The member centre: the same number of moves over its tiles (left and right along the
    // lower row, up and down between the rows).
    navigator.clearAndPush(QStringLiteral("/member"));
    QTest::qWait(800);
    if (QQuickItem *first = navigator.currentPage() ? navigator.currentPage()->findChild<QQuickItem *>(QStringLiteral("tile_about")) : nullptr)
        first->forceActiveFocus();
    std::vector<Qt::Key> tileKeys;
    for (int round = 0; round < 2; ++round) {
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left, Qt::Key_Down,
                            Qt::Key_Left, Qt::Key_Left})
            tileKeys.push_back(key);
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left,
                            Qt::Key_Left, Qt::Key_Right})
            tileKeys.push_back(key);
    }
    const Measure memberMeasure = run(window, tileKeys);

    print("/vip, 36 moves down and up", vipMeasure);
    std::printf("%-34s orders sent during the moves: %d\n", "", ordersSent);
    print("/member tiles, 36 moves", memberMeasure);
    navigator.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Utils::setCommoncontroller(nullptr);
    return 0;
}
