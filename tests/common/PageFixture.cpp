/*
 * Implements the fixture's lifecycle and the helpers that tests call between its steps. initSuite
 * runs once: it writes the placeholder QML page into the temporary directory, starts the server
 * and installs the controller globally. initTest gives each test a new numbered preference file
 * plus a fresh engine and navigator, registers them globally, and resets the server's scripts,
 * requests and sign-in state. cleanupTest tears down in the reverse order, and cleanupSuite drops
 * the globals before the server goes. The page helpers work through m_nav, m_engine and m_server,
 * so they rely on both setup steps having run.
 */
#include "PageFixture.h"

#include "QuickItems.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "platform/BlurredImageProvider.h"
#include "platform/NavigatorView.h"
#include "platform/ScreenScaler.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>

namespace {

// Every placeholder route opens this same empty Item, so a test sees which page opened through the
// navigator and its state object, not through anything drawn.
const char *kPageQml = R"(import QtQuick
Item {
    property var routeArguments
    property QtObject pageState
}
)";

}  // namespace

void PageFixture::initSuite() {
    testenv::isolateXdg();
    QFile page(m_dir.filePath(QStringLiteral("Page.qml")));
    // QVERIFY returns from this function on failure, so the rest of the suite setup, including the
    // server, is skipped.
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(kPageQml);
    page.close();
    m_pageUrl = QUrl::fromLocalFile(page.fileName());
    m_server = testenv::startServer();
    QVERIFY(m_server);
    m_controller = std::make_unique<Controller>();
    // The fixture owns the controller; the global only borrows it, and cleanupSuite clears the
    // global before the fixture is destroyed.
    Utils::setCommoncontroller(m_controller.get());
}

void PageFixture::initTest() {
    static int serial = 0;
    // The counter makes every test open a file no earlier test has written ("prefs-1.json",
    // "prefs-2.json", ...); m_store takes ownership of the pointer open returns.
    m_store.reset(PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs-%1.json").arg(++serial))));
    // The global is cleared in cleanupTest before the store is reset, so it never points at a
    // destroyed store.
    Utils::setPrefs(m_store.get());
    m_engine = std::make_unique<QQmlEngine>();
    m_nav = std::make_unique<Navigator>(m_engine.get());
    Navigator::setInstance(m_nav.get());
    m_nav->setRoutes(Routes::routes());
    m_server->clearScripts();
    m_server->clearRequests();
    m_server->enableDemoCatalogue(true);
    // An invalid QVariant for userInfo is the signed-out state each test starts from.
    m_controller->assign(QStringLiteral("userInfo"), QVariant());
    Translator::instance()->setLocale(QStringLiteral("ug"));
}

namespace {

// A request lives under the client until its reply has been handled.
QList<Utils::ApiCall *> callsInFlight() {
    return Utils::globalHttpClient()->findChildren<Utils::ApiCall *>(Qt::FindDirectChildrenOnly);
}

}  // namespace

bool PageFixture::repliesHandled() { return callsInFlight().isEmpty(); }

// Pending calls go first, then the navigator; flushing DeferredDelete destroys the objects its
// pages queued for deletion while the engine they were created in still exists, and only then does
// the engine go.
void PageFixture::cleanupTest() {
    // A request outlives the screen that sent it by design (its reply may still fill a cache);
    // one still in flight when a case ends would write into the next case's fresh store.
    qDeleteAll(callsInFlight());
    m_nav.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_engine.reset();
    Utils::setPrefs(nullptr);
    m_store.reset();
}

void PageFixture::closePagesBefore(QQuickWindow &window) {
    if (m_nav)
        m_nav->closeAll();
    // Flushing deferred deletes makes the closed pages' items actually go before releaseResources,
    // so their textures count as gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.releaseResources();
    if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        window.grabWindow();
}

void PageFixture::drawBackgrounds() {
    BgImageManager::instance()->updateBgImage(QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort()));
    // The engine takes ownership of the provider passed to addImageProvider.
    m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
}

bool PageFixture::showPages(QQuickWindow &window, QSize size) {
    // The view is a child of the window's content item and goes with the window; the fixture does
    // not own it.
    auto *view = new NavigatorView(window.contentItem());
    view->setSize(size);
    view->setFocus(true);
    view->setNavigator(m_nav.get());
    window.resize(size);
    ScreenScaler::instance()->setWindowSize(size.width(), size.height());
    window.show();
    window.requestActivate();
    // qWaitForWindowActive uses QTest's default timeout.
    return QTest::qWaitForWindowActive(&window);
}

QList<QByteArray> PageFixture::bodiesFor(const QString &path) const {
    QList<QByteArray> bodies;
    for (const auto &request : m_server->requestsFor(path))
        bodies << request.body;
    return bodies;
}

void PageFixture::buildRoutes(const QStringList &names) {
    for (const QString &name : names)
        m_nav->definePage(name, PageSpec{m_pageUrl, {}});
}

QVariantMap PageFixture::guestBeforeMemberSignIn(int titleId, QStringList &vipOpened) {
    // The factory records each opening and returns a bare QObject as the page state; vipOpened is
    // captured by reference, so the caller's list must outlive the navigator, which cleanupTest
    // resets.
    m_nav->definePage(QStringLiteral("/vip"), PageSpec{m_pageUrl, [&vipOpened](const QVariantMap &) -> QObject * {
                          vipOpened << QStringLiteral("/vip");
                          return new QObject;
                      }});
    // Only "/login" is taken from the real table, with its real page; every other route keeps
    // whatever the test defined.
    for (const RouteDefinition &route : Routes::routes()) {
        if (route.name == QLatin1String("/login"))
            m_nav->definePage(route.name, route.currentPage());
    }
    m_server->script(QStringLiteral("tv/wxloginstate"),
                     testenv::reply(R"({"code":200,"data":{"id":1001,"nickName":"Demo"}})"));
    QVariant reply;
    // The request is parented to the navigator, and its callback stores the reply; qWaitFor runs
    // the event loop for up to 30 s until the reply is valid, and gives an empty map on timeout.
    Utils::Krequest(m_nav.get(), QStringLiteral("Movie/index"),
                    Utils::FormBody{{QStringLiteral("vid"), titleId}, {QStringLiteral("device"), QStringLiteral("web")}},
                    [&reply](const QVariant &r) { reply = r; });
    if (!QTest::qWaitFor([&reply] { return reply.isValid(); }, 30000))
        return {};
    return Utils::replyData(reply).toMap();
}

void PageFixture::cleanupSuite() {
    // Pictures still on their way are delivered before the application object goes.
    QTest::qWait(300);
    QCoreApplication::sendPostedEvents();
    // The global controller is dropped before the server goes; the controller itself is freed with
    // the fixture.
    Utils::setCommoncontroller(nullptr);
    m_server.reset();
}

void PageFixture::addLanguageRows() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("uyghur") << "ug";
    QTest::newRow("chinese") << "zh";
}

void PageFixture::addSpeedLabelRows() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("fast");
    QTest::newRow("uyghur") << "ug" << QStringLiteral("نۇرمال") << QStringLiteral("تىز");
    QTest::newRow("chinese") << "zh" << QStringLiteral("正常") << QStringLiteral("快");
}

void PageFixture::addLanguageAndFormRows() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("television");
    QTest::newRow("uyghur desktop") << "ug" << false;
    QTest::newRow("chinese desktop") << "zh" << false;
    QTest::newRow("uyghur television") << "ug" << true;
    QTest::newRow("chinese television") << "zh" << true;
}

void PageFixture::useLanguage(const QString &lang) {
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
    Translator::instance()->setLocale(lang);
}

QQuickItem *PageFixture::findItem(QQuickItem *root, const QString &name) { return testenv::findItem(root, name); }

QQuickItem *PageFixture::itemInView(QQuickItem *view, int index) {
    if (!view)
        return nullptr;
    QQuickItem *item = nullptr;
    // invokeMethod fails when the view has no itemAtIndex method; a null item with a successful
    // call means the delegate for index has not been made yet.
    if (!QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index)))
        return nullptr;
    if (item)
        return item;
    const int contain = 4;   // ListView.Contain
    if (!QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, contain)))
        return nullptr;
    // A null answer after the wait is the caller's failure to report.
    (void)QTest::qWaitFor([&] {
        // Each poll asks again, because the view makes the delegate only after it has moved, which
        // may take several turns of the event loop.
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item != nullptr;
    }, 60000);
    return item;
}

bool PageFixture::picturesSettled(QQuickItem *root) {
    if (!root)
        return true;
    // Only a CachedPicture still loading blocks; all_of recurses into the children and stops at
    // the first unsettled subtree.
    if (root->inherits("CachedPicture") && root->property("status").toInt() == 1 /* Loading */)
        return false;
    const QList<QQuickItem *> children = root->childItems();
    return std::all_of(children.begin(), children.end(), &PageFixture::picturesSettled);
}
