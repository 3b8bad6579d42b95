// The splash screen against the loopback HTTPS server: the countdown and the hand-over, which
// posters the front page gives, what each card shows, the fan's geometry, and a reply that
// comes after the hand-over. The page itself is loaded, so a QML warning fails the suite.
#include "ApiServer.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Local.h"
#include "pages/splash/SplashState.h"
#include "platform/FontMap.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"
#include "platform/TimeService.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace apiserver;

namespace {

QStringList &qmlWarnings() {
    static QStringList warnings;
    return warnings;
}

QtMessageHandler previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg || type == QtCriticalMsg)
        qmlWarnings() << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Where the pictures of the replies below live: the test server (it paints a poster for any id).
QString &origin() {
    static QString address;
    return address;
}

// A front-page reply whose lists have the given lengths; entries are numbered from first.
QByteArray homeReply(const QMap<QString, int> &lengths, int first = 1) {
    QJsonObject data;
    int id = first;
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
        QJsonArray list;
        for (int i = 0; i < it.value(); ++i, ++id)
            list.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("img"), origin() + QStringLiteral("/posters/%1.png").arg(id)},
                                    {QStringLiteral("title"), QStringLiteral("title %1").arg(id)}});
        data.insert(it.key(), list);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("msg"), QStringLiteral("ok")},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// Every item drawn under root (delegates of a Repeater are not QObject children of the page).
QList<QQuickItem *> itemsUnder(QQuickItem *root) {
    QList<QQuickItem *> items;
    for (QQuickItem *child : root->childItems())
        items << child << itemsUnder(child);
    return items;
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> found;
    for (QQuickItem *item : itemsUnder(root))
        if (item->objectName() == name)
            found << item;
    return found;
}

}  // namespace

class TestSplash : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ApiServer> m_server;
    QTemporaryDir m_dir;
    PreferenceStore *m_store = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Navigator> m_navigator;

    void writePage(const QString &name, const QString &objectName) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("import QtQuick\nItem { objectName: \"%1\" }\n").arg(objectName).toUtf8());
    }

    // A navigator whose first page is the splash; with pages for "/home" and "/langguage" when
    // asked. Returns the splash's state. Without those pages the splash never hands over, so a
    // case that waits on the page (its reply, its pictures, its timers) can hold the state and
    // its items however slowly the machine runs: at the sixth second they would be deleted.
    SplashState *openSplash(bool withNextPages) {
        m_navigator = std::make_unique<Navigator>(m_engine.get());
        if (withNextPages) {
            m_navigator->definePage(QStringLiteral("/home"), PageSpec{QUrl::fromLocalFile(m_dir.filePath("Home.qml")), {}});
            m_navigator->definePage(QStringLiteral("/langguage"),
                                    PageSpec{QUrl::fromLocalFile(m_dir.filePath("Langguage.qml")), {}});
        }
        if (!m_navigator->pushPage(SplashState::page(m_navigator.get()),
                                   PageOptions{.settingsName = QStringLiteral("/"), .transitionMs = 0}))
            return nullptr;
        return qobject_cast<SplashState *>(m_navigator->stateAt(0));
    }

private slots:
    void initTestCase() {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        origin() = QStringLiteral("https://") + m_server->hostAndPort();
        m_server->enableDemoCatalogue();
        m_store = PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.json")), this);
        Utils::setPrefs(m_store);
        FontMap::install();
        writePage(QStringLiteral("Home.qml"), QStringLiteral("home"));
        writePage(QStringLiteral("Langguage.qml"), QStringLiteral("langguage"));
        previousHandler = qInstallMessageHandler(recordWarnings);
    }

    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void init() {
        m_server->clearScripts();
        m_server->clearRequests();
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(homeReply({{QStringLiteral("jin_yigi"), 3}})));
        m_store->remove(QStringLiteral("lang"));
        qmlWarnings().clear();
        m_engine = std::make_unique<QQmlEngine>();
    }

    void cleanup() {
        m_navigator.reset();
        m_engine.reset();
        QCOMPARE(qmlWarnings(), QStringList());
    }

    // The mountain pictures are decoded from a file as wide as they are shown where the window
    // has one of the usual widths: no larger decode and scaling pass before the first frame.
    void mountainsAtShownSize_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void mountainsAtShownSize() {
        QFETCH(QSize, window);
        QVERIFY(openSplash(false));
        QQuickItem *page = m_navigator->currentPage();
        page->setSize(window);
        for (const QString &name : {QStringLiteral("mountains"), QStringLiteral("ridge")}) {
            const QList<QQuickItem *> found = itemsNamed(page, name);
            QCOMPARE(found.size(), 1);
            QQuickItem *picture = found.first();
            QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1 /* Image.Ready */, 30000);
            const QUrl source = picture->property("source").toUrl();
            QCOMPARE(QImageReader(QLatin1Char(':') + source.path()).size().width(), window.width());
            QCOMPARE(picture->property("implicitWidth").toReal(), qreal(window.width()));
        }
    }

    // Six ticks: 6, 5, 4, 3, 2, 1 on the badge, then the next page fades in over a second.
    void handOver_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("next");
        QTest::newRow("no language yet") << QString() << "langguage";
        QTest::newRow("ug") << "ug" << "home";
        QTest::newRow("zh") << "zh" << "home";
    }
    void handOver() {
        QFETCH(QString, lang);
        QFETCH(QString, next);
        if (!lang.isNull())
            m_store->set(QStringLiteral("lang"), lang);
        SplashState *state = openSplash(true);
        QVERIFY(state);
        QList<int> shown{state->countdown()};
        for (int i = 0; i < 5; ++i) {
            state->tick();
            shown << state->countdown();
        }
        QCOMPARE(shown, (QList<int>{6, 5, 4, 3, 2, 1}));
        QCOMPARE(m_navigator->stateAt(0), state);
        QVERIFY(state->isShown());

        state->tick();
        QVERIFY(!state->isShown());
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->currentPage()->objectName(), next);
        // A plain page: no route name, so neither the table nor the guard took part.
        QVERIFY(!m_navigator->currentRoute()->name);
        QVERIFY(!m_navigator->currentRoute()->settingsName);
        QCOMPARE(m_navigator->layers().constLast().transitionMs, SplashState::kHandOverFadeMs);
    }

    // While the next pages are not built the splash stays, with one line in the log.
    void staysWithoutNextPage() {
        SplashState *state = openSplash(false);
        QVERIFY(state);
        for (int i = 0; i < 5; ++i)
            state->tick();
        QTest::ignoreMessage(QtInfoMsg, "Splash: /langguage has no page yet; the splash stays");
        state->tick();
        QCOMPARE(state->countdown(), 1);
        QVERIFY(state->isShown());
        QCOMPARE(m_navigator->stateAt(0), state);
    }

    // The page's own timers: the logo may start after 300 ms, the badge counts each second.
    void timersRun() {
        SplashState *state = openSplash(false);
        QVERIFY(state);
        QVERIFY(!state->logoStarted());
        QTRY_VERIFY(state->logoStarted());
        QTRY_COMPARE_WITH_TIMEOUT(state->countdown(), 5, 3000);
    }

    // Which list of the front page becomes the fan.
    void posters_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstId");
        QTest::newRow("jin_yigi 12") << homeReply({{"jin_yigi", 12}, {"tawsiya", 5}}) << 9 << 1;
        // QMap orders the keys: jin_yigi (empty) comes first, then tawsiya.
        QTest::newRow("empty jin_yigi, tawsiya 5") << homeReply({{"jin_yigi", 0}, {"kino", 4}, {"tawsiya", 5}}) << 5 << 5;
        QTest::newRow("only kino") << homeReply({{"kino", 4}}) << 4 << 1;
        QTest::newRow("jin_yigi not a list")
            << QByteArray(R"({"code":200,"data":{"jin_yigi":"soon","tawsiya":[{"id":7,"img":"a"}]}})") << 1 << 7;
        QTest::newRow("no lists") << homeReply({{"swiper", 3}}) << 0 << 0;
        QTest::newRow("null data") << QByteArray(R"({"code":200,"msg":"ok","data":null})") << 0 << 0;
        QTest::newRow("not JSON") << QByteArray("<html>") << 0 << 0;
    }
    void posters() {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QFETCH(int, firstId);
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(reply));
        SplashState *state = openSplash(false);
        QVERIFY(state);
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        const ReceivedRequest request = m_server->requestsFor(QStringLiteral("tv/gethome")).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray("page=1&topactiv=9999"));

        if (count > 0)   // the server has answered; the reply may still be on its way
            QTRY_COMPARE(state->posters().size(), count);
        QCOMPARE(state->posters().size(), count);
        if (count == 0) {
            QVERIFY(!state->fanStarted());
            return;
        }
        QCOMPARE(state->posters().first().toMap().value(QStringLiteral("id")).toInt(), firstId);
        QTRY_VERIFY(state->fanStarted());
    }

    // What each card shows, read from the page: "image" before "img", "Video_Name" before "title".
    void cards() {
        const QString wide = origin() + QStringLiteral("/banners/1.png");
        const QString second = origin() + QStringLiteral("/posters/2.png");
        const QString third = origin() + QStringLiteral("/posters/3.png");
        const QJsonArray entries{
            QJsonObject{{"id", 1}, {"image", wide}, {"img", origin() + QStringLiteral("/posters/1.png")},
                        {"Video_Name", "video"}, {"title", "title 1"}},
            QJsonObject{{"id", 2}, {"img", second}, {"title", "title 2"}},
            QJsonObject{{"id", 3}, {"image", QJsonValue::Null}, {"img", third}, {"Video_Name", QJsonValue::Null},
                        {"title", "title 3"}},
            QJsonObject{{"id", 4}},
        };
        const QJsonObject reply{{"code", 200}, {"data", QJsonObject{{"jin_yigi", entries}}}};
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        SplashState *state = openSplash(false);
        QVERIFY(state);
        QTRY_COMPARE(state->posters().size(), 4);

        QQuickItem *page = m_navigator->currentPage();
        QStringList addresses;
        QTRY_COMPARE(itemsNamed(page, QStringLiteral("picture")).size(), 4);
        for (QQuickItem *picture : itemsNamed(page, QStringLiteral("picture")))
            addresses << picture->property("address").toString();
        addresses.sort();
        QStringList expected{QString(), wide, second, third};
        expected.sort();
        QCOMPARE(addresses, expected);
        QStringList captions;
        for (QQuickItem *item : itemsUnder(page)) {
            if (item->inherits("QQuickText") && item->property("elide").toInt() == Qt::ElideRight)
                captions << item->property("text").toString();
        }
        captions.sort();
        QCOMPARE(captions, (QStringList{QString(), "title 2", "title 3", "video"}));
    }

    void fan_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("9") << 9 << QList<int>{-4, -3, -2, -1, 0, 1, 2, 3, 4};
        QTest::newRow("4, leaning to one side") << 4 << QList<int>{-2, -1, 0, 1};
        QTest::newRow("1") << 1 << QList<int>{0};
    }
    void fan() {
        QFETCH(int, count);
        QFETCH(QList<int>, offsets);
        QList<int> actual;
        for (int i = 0; i < count; ++i)
            actual << SplashState::fanOffset(i, count);
        QCOMPARE(actual, offsets);
        for (int i = 0; i < count; ++i) {
            // Closed, everything sits in the middle at full size.
            QCOMPARE(SplashState::fanShift(i, count, 0), 0.0);
            QCOMPARE(SplashState::fanScale(i, count, 0), 1.0);
            QCOMPARE(SplashState::fanOpacity(i, count, 0), 1.0);
        }
    }

    void fanSpread_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("spread");
        QTest::addColumn<qreal>("shift");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("outermost of 9, open") << 0 << 9 << 1.0 << -4.0 << 0.84 << 0.8;
        QTest::newRow("last of 9, half open") << 8 << 9 << 0.5 << 2.0 << 0.92 << 0.9;
        QTest::newRow("middle of 9") << 4 << 9 << 1.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("far out: kept at the limits") << 0 << 21 << 1.0 << -10.0 << 0.7 << 0.6;
    }
    void fanSpread() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(qreal, spread);
        QFETCH(qreal, shift);
        QFETCH(qreal, scale);
        QFETCH(qreal, opacity);
        QCOMPARE(SplashState::fanShift(index, count, spread), shift);
        QCOMPARE(SplashState::fanScale(index, count, spread), scale);
        QCOMPARE(SplashState::fanOpacity(index, count, spread), opacity);
    }

    // The poster reply comes while the next page fades in: the leaving splash stays untouched.
    void lateReply() {
        ManualClock clock;
        m_store->set(QStringLiteral("lang"), QStringLiteral("ug"));
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(homeReply({{QStringLiteral("jin_yigi"), 9}}), 200, 400));
        QPointer<SplashState> state = openSplash(true);
        QVERIFY(state);
        for (int i = 0; i < 6; ++i)
            state->tick();
        QCOMPARE(m_navigator->currentPage()->objectName(), QStringLiteral("home"));
        QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        // Past the fan's delay: a fan the reply had armed would have started.
        clock.advance(SplashState::kFanDelayMs);
        if (state) {
            QVERIFY(state->posters().isEmpty());
            QVERIFY(!state->fanStarted());
        }
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->currentPage()->objectName(), QStringLiteral("home"));
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
