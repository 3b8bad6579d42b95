// The language chooser's state against the local HTTPS server: the front-page request and the
// posters it gives, the fan's angles, and the hand-over two seconds (on the service clock)
// after the first press: the stored "lang", the locale and the home screen in place of every page.
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "pages/home/HomeState.h"
#include "pages/langguage/LangguageState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/Navigator.h"
#include "platform/PreferenceStore.h"
#include "platform/TimeService.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A list of n records with ids from first on.
QByteArray titles(int n, int first) {
    // The n maps carry ids first to first+n-1 and images "p<id>", written as compact JSON for a
    // reply body. For example, titles(3, 1) gives ids 1, 2 and 3 with images "p1", "p2" and "p3".
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list << QVariantMap{{"id", first + i}, {"img", QStringLiteral("p%1").arg(first + i)}};
    return QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact);
}

// Reads each poster map's "id" as an int. A poster without an id counts as 0.
QList<int> idsOf(const QVariantList &posters) {
    QList<int> ids;
    for (const QVariant &poster : posters)
        ids << poster.toMap().value(QStringLiteral("id")).toInt();
    return ids;
}

// Consecutive ids from first. For example, range(60, 7) gives 60 to 66.
QList<int> range(int first, int count) {
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << first + i;
    return ids;
}

}  // namespace

// The server, navigator, controller, engine and page helpers used below come from the privately
// inherited PageFixture.
class LangguageTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    // The chooser as the navigator opens it, over whatever is open.
    LangguageState *openChooser() { return openPage<LangguageState>(); }

    // "/home" as the route table will build it.
    void buildHome() {
        // Lets the hand-over open "/home" as a HomeState built from the navigator's arguments, on
        // the fixture's page URL.
        m_nav->definePage(QStringLiteral("/home"),
                          PageSpec{m_pageUrl, [](const QVariantMap &arguments) -> QObject * {
                                       return new HomeState(arguments);
                                   }});
    }

    // An empty optional means nothing is stored under "lang".
    static std::optional<QString> storedLang() { return Utils::local(QStringLiteral("lang")); }

private slots:
    void initTestCase() { initSuite(); }

    // Every test starts from initTest and ends with cleanupTest, so server scripts, pages and
    // stored values of one test do not reach the next.
    void init() { initTest(); }

    void cleanup() { cleanupTest(); }

    void cleanupTestCase() { cleanupSuite(); }

    void asksForTheFrontPage_data() {
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("signed out") << QVariant() << QByteArray("page=1&topactiv=9999");
        // The form body gets "&uid=" only when userInfo holds a map with an id. A null userInfo
        // sends just the page and topactiv fields.
        QTest::newRow("signed in") << QVariant(QVariantMap{{"id", 42}}) << QByteArray("page=1&topactiv=9999&uid=42");
    }

    void asksForTheFrontPage() {
        QFETCH(QVariant, user);
        QFETCH(QByteArray, body);
        m_controller->assign(QStringLiteral("userInfo"), user);
        // Building the state alone sends the request, so the test waits for it without pressing
        // anything.
        LangguageState chooser;
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).size(), 1);
        const auto request = m_server->requestsFor(QStringLiteral("tv/gethome")).first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body);
        // The demo front page's titles updated today.
        QTRY_COMPARE(chooser.posters().size(), 7);
    }

    void posters_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("ids");

        // The rows trace the choice of list. "jin_yigi" is taken when it has entries, otherwise
        // "tawsiya", then "kino", then "kiska". "tiyatir" is taken ahead of "kartun" here, and a
        // longer list is cut to seven.
        QTest::newRow("updated today first")
            << QByteArray(R"({"code":200,"data":{"jin_yigi":)" + titles(3, 1) + R"(,"tawsiya":)" + titles(5, 20) + "}}")
            << range(1, 3);
        QTest::newRow("empty today, ten recommended gives seven")
            << QByteArray(R"({"code":200,"data":{"jin_yigi":[],"tawsiya":)" + titles(10, 20) + "}}") << range(20, 7);
        QTest::newRow("films") << QByteArray(R"({"data":{"kino":)" + titles(2, 40) + "}}") << range(40, 2);
        QTest::newRow("short dramas") << QByteArray(R"({"data":{"kino":[],"kiska":)" + titles(4, 50) + "}}")
                                      << range(50, 4);
        QTest::newRow("series last") << QByteArray(R"({"data":{"kartun":)" + titles(3, 70) + R"(,"tiyatir":)"
                                                   + titles(9, 60) + "}}")
                                     << range(60, 7);
        // A code of 500 still yields the posters, since only "data" is read.
        QTest::newRow("code is not looked at")
            << QByteArray(R"({"code":500,"data":{"tawsiya":)" + titles(2, 20) + "}}") << range(20, 2);
        // Members of the wrong type are passed over: a string, an object, and a list whose items
        // are not maps. The next list that fits, "kiska", is used.
        QTest::newRow("member of the wrong shape is skipped")
            << QByteArray(R"({"data":{"jin_yigi":"x","tawsiya":{"a":1},"kino":[1,null],"kiska":)" + titles(1, 50) + "}}")
            << range(50, 1);
        // A lone "kartun" list gives no posters in this row.
        QTest::newRow("nothing usable") << QByteArray(R"({"data":{"jin_yigi":[],"kartun":[{"id":1}]}})") << QList<int>{};
        QTest::newRow("no data") << QByteArray(R"({"code":200})") << QList<int>{};
        QTest::newRow("data is a list") << QByteArray(R"({"data":[1]})") << QList<int>{};
        QTest::newRow("not json") << QByteArray("<html>") << QList<int>{};
    }

    void posters() {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, ids);
        // The scripted reply takes the place of the server's demo front page for this test only.
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(reply));
        LangguageState chooser;
        RecordListModel *model = chooser.posterModel();
        // The tester checks the model's rows and signals for consistency while the posters arrive.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(m_server->requestsFor(QStringLiteral("tv/gethome")).size(), 1);
        // An empty expected list equals the empty list from before the reply, so the comparison
        // below would pass at once. Waiting until the request has settled makes sure the reply was
        // handled first.
        if (ids.isEmpty())
            QVERIFY(testenv::settled(*m_server, QStringLiteral("tv/gethome")));
        QTRY_COMPARE(idsOf(chooser.posters()), ids);
        // The view's model holds the same posters, each with its picture as a role.
        QCOMPARE(model->rowCount(), int(ids.size()));
        // The role number is looked up by its name "picture", so the check does not depend on the
        // role's numeric value.
        const int picture = model->roleNames().key("picture");
        for (int i = 0; i < model->rowCount(); ++i) {
            QCOMPARE(model->get(i), chooser.posters().at(i).toMap());
            QCOMPARE(model->data(model->index(i, 0), picture), chooser.posters().at(i).toMap().value("picture"));
        }
    }

    void posterPicture_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("picture");
        // The picture is "image" when that is non-empty, else "img", else an empty string. An
        // entry with an id but no picture is still kept.
        QTest::newRow("image first") << QByteArray(R"({"id":1,"image":"a","img":"b"})") << "a";
        QTest::newRow("img otherwise") << QByteArray(R"({"id":1,"img":"b"})") << "b";
        QTest::newRow("empty image") << QByteArray(R"({"id":1,"image":"","img":"b"})") << "b";
        QTest::newRow("none") << QByteArray(R"({"id":1})") << "";
    }

    void posterPicture() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, picture);
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply(R"({"data":{"tawsiya":[)" + entry + "]}}"));
        LangguageState chooser;
        QTRY_COMPARE(chooser.posters().size(), 1);
        QCOMPARE(chooser.posters().first().toMap().value(QStringLiteral("picture")).toString(), picture);
    }

    void fanAngles_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("t");
        QTest::addColumn<QList<qreal>>("angles");
        // The rows fit rotation = (index - count/2 in integer division) * 20 * t. For example,
        // index 0 of 4 open gives (0 - 2) * 20 * 1 = -40, and index 2 of 3 half open gives (2 - 1)
        // * 20 * 0.5 = 10.
        QTest::newRow("seven open") << 7 << 1.0 << QList<qreal>{-60, -40, -20, 0, 20, 40, 60};
        QTest::newRow("four open") << 4 << 1.0 << QList<qreal>{-40, -20, 0, 20};
        QTest::newRow("one open") << 1 << 1.0 << QList<qreal>{0};
        QTest::newRow("seven closed") << 7 << 0.0 << QList<qreal>{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("three half open") << 3 << 0.5 << QList<qreal>{-10, 0, 10};
    }

    void fanAngles() {
        QFETCH(int, count);
        QFETCH(qreal, t);
        QFETCH(QList<qreal>, angles);
        QList<qreal> actual;
        for (int i = 0; i < count; ++i)
            actual << LangguageState::posterRotation(i, count, t) + 0.0;
        QCOMPARE(actual, angles);
    }

    // The first press wins; two seconds later the choice is applied and the home screen
    // replaces every page.
    void handOver_data() {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("chinese") << QStringList{"zh"} << "zh" << false;
        QTest::newRow("uyghur") << QStringList{"ug"} << "ug" << true;
        QTest::newRow("second press changes nothing") << QStringList{"zh", "ug", "ug"} << "zh" << false;
    }

    void handOver() {
        QFETCH(QStringList, presses);
        QFETCH(QString, chosen);
        QFETCH(bool, rightToLeft);
        // The manual clock drives the service clock, so the two seconds pass only through advance.
        ManualClock clock;
        buildHome();
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));   // something under the chooser
        LangguageState *chooser = openChooser();
        QVERIFY(chooser);
        QTRY_COMPARE(chooser->posters().size(), 7);
        QSignalSpy fan(chooser, &LangguageState::fanAngleChanged);

        // The first press starts the wait. Later presses one second in neither change the choice
        // nor restart the wait.
        chooser->openFan(presses.first());
        clock.advance(1000);
        for (const QString &press : presses.mid(1))
            chooser->openFan(press);
        // At 1999 ms nothing has happened yet. The depth is still 2 (the page below plus the
        // chooser) and the locale is still "ug".
        clock.advance(999);
        QVERIFY(!storedLang());
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(Translator::instance()->locale(), QStringLiteral("ug"));

        // At exactly 2000 ms after the first press, the choice is stored and applied, and "/home"
        // replaces both pages.
        clock.advance(1);
        QCOMPARE(storedLang(), std::optional<QString>(chosen));
        QCOMPARE(Translator::instance()->locale(), chosen);
        QCOMPARE(Translator::instance()->rightToLeft(), rightToLeft);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(qobject_cast<HomeState *>(m_nav->stateAt(0)));
        // The posters had come: the fan opens.
        QTRY_VERIFY(fan.count() > 0);
        // Another ten seconds opens no second home screen, so the hand-over runs once.
        clock.advance(10000);
        QCOMPARE(m_nav->depth(), 1);
    }

    void pressBeforeThePosters() {
        ManualClock clock;
        buildHome();
        // With the demo front page off and a non-JSON reply, no posters ever arrive.
        m_server->enableDemoCatalogue(false);
        m_server->script(QStringLiteral("tv/gethome"), testenv::reply("oops"));
        LangguageState *chooser = openChooser();
        QVERIFY(chooser);
        QSignalSpy fan(chooser, &LangguageState::fanAngleChanged);
        chooser->openFan(QStringLiteral("zh"));
        // The press is accepted even with no posters, and the hand-over still runs on time.
        QVERIFY(chooser->choosing());
        clock.advance(2000);
        QCOMPARE(storedLang(), std::optional<QString>(QStringLiteral("zh")));
        QVERIFY(qobject_cast<HomeState *>(m_nav->stateAt(0)));
        // Without posters the fan never moves, and its angle stays at 0.
        QCOMPARE(fan.count(), 0);
        QCOMPARE(chooser->fanAngle(), 0.0);
    }

    void unknownCodeIsNoPress() {
        ManualClock clock;
        LangguageState *chooser = openChooser();
        QVERIFY(chooser);
        // "en" is not one of the chooser's codes, so it starts no wait. Two seconds later nothing
        // is stored and the chooser is still the only page.
        chooser->openFan(QStringLiteral("en"));
        QVERIFY(!chooser->choosing());
        clock.advance(2000);
        QVERIFY(!storedLang());
        QCOMPARE(m_nav->stateAt(0), chooser);
    }

    // A chooser left during the wait stores nothing, keeps the locale and goes nowhere.
    void leftDuringTheWait() {
        ManualClock clock;
        buildHome();
        LangguageState *chooser = openChooser();
        QVERIFY(chooser);
        QPointer<LangguageState> guard(chooser);
        chooser->openFan(QStringLiteral("zh"));
        // Clearing the stack removes the chooser during its wait. The check below shows the new
        // page is not swapped for home when the wait runs out.
        QVERIFY(m_nav->clearAndPushPage(PageSpec{m_pageUrl, {}}));
        clock.advance(2000);
        QVERIFY(!storedLang());
        QCOMPARE(Translator::instance()->locale(), QStringLiteral("ug"));
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!qobject_cast<HomeState *>(m_nav->stateAt(0)));
    }

    // The route's pages: the chooser's Chinese button hands over to the real home screen.
    void pagesHandOver() {
        // Any warning that mentions a .qml file fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        ManualClock clock;
        // The shared background may still name a picture of another test.
        BgImageManager::instance()->updateBgImage(QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort()));
        // The pages load blurred pictures through this provider, registered under its own id.
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QVERIFY(m_nav->push(QStringLiteral("/langguage")));
        auto *chooser = qobject_cast<LangguageState *>(m_nav->stateAt(0));
        QVERIFY(chooser);
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("langguagePage"));
        // Waiting for "poster6" waits until the posters have reached the page.
        QTRY_VERIFY(findItem(page, QStringLiteral("poster6")));
        QQuickItem *chinese = findItem(page, QStringLiteral("button_zh"));
        QVERIFY(chinese);
        // Calling the button's "select" method presses Chinese without going through a window or
        // keys.
        QVERIFY(QMetaObject::invokeMethod(chinese, "select"));
        QVERIFY(chooser->choosing());
        clock.advance(2000);
        QCOMPARE(storedLang(), std::optional<QString>(QStringLiteral("zh")));
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("homePage"));
        QVERIFY(qobject_cast<HomeState *>(m_nav->stateAt(0)));
        // Nothing of these pages is left on its way when the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_nav->currentPage()), 30000);
    }

    // Nothing is focused when the chooser opens: the first arrow goes to the button on that
    // side of the screen, so Left then OK chooses the language shown at the left (Chinese in
    // the Uyghur layout, Uyghur in the Chinese one), and the second arrow moves on as usual.
    void firstArrowGoesThatWay_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("uyghur layout, left") << "ug" << int(Qt::Key_Left) << "zh";
        QTest::newRow("uyghur layout, right") << "ug" << int(Qt::Key_Right) << "ug";
        QTest::newRow("chinese layout, left") << "zh" << int(Qt::Key_Left) << "ug";
        QTest::newRow("chinese layout, right") << "zh" << int(Qt::Key_Right) << "zh";
    }
    void firstArrowGoesThatWay() {
        QFETCH(QString, lang);
        QFETCH(int, key);
        QFETCH(QString, chosen);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        // The locale is set before the pages are shown, so the layout is built in that language's
        // direction.
        Translator::instance()->setLocale(lang);
        BgImageManager::instance()->updateBgImage(QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort()));
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        QQuickWindow window;
        // Declared after the window, this guard runs first at scope exit and closes the pages
        // while the window still exists.
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/langguage")));
        auto *chooser = qobject_cast<LangguageState *>(m_nav->stateAt(0));
        QVERIFY(chooser);
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *ug = nullptr;
        QTRY_VERIFY((ug = findItem(page, QStringLiteral("button_ug"))));
        QQuickItem *zh = findItem(page, QStringLiteral("button_zh"));
        QVERIFY(zh);
        QTRY_VERIFY(ug->width() > 0 && zh->width() > 0);
        // In the Chinese layout the Uyghur button stands at the left, and in the Uyghur layout it
        // stands at the right.
        const bool ugAtLeft = ug->mapToScene(QPointF()).x() < zh->mapToScene(QPointF()).x();
        QCOMPARE(ugAtLeft, lang == QLatin1String("zh"));
        QVERIFY(!ug->hasActiveFocus() && !zh->hasActiveFocus());
        // Where the buttons and their texts stand on the screen: the focus moving between them
        // moves none of them by a pixel.
        const auto places = [&] {
            QList<QRectF> out;
            for (const char *name : {"button_ug", "button_zh", "label_ug", "label_zh"}) {
                QQuickItem *item = findItem(page, QString::fromLatin1(name));
                // A missing item gives an empty rectangle, which the check below rejects.
                out.append(item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF());
            }
            return out;
        };
        const QList<QRectF> unfocused = places();
        QVERIFY(!unfocused.contains(QRectF()));

        // The key column is stored as an int, so it is cast back to Qt::Key.
        QTest::keyClick(&window, Qt::Key(key));
        QQuickItem *target = chosen == QLatin1String("ug") ? ug : zh;
        QQuickItem *other = target == ug ? zh : ug;
        QTRY_VERIFY(target->hasActiveFocus());
        QCOMPARE(places(), unfocused);
        // The second arrow the other way reaches the other button, and back again.
        QTest::keyClick(&window, key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left);
        QTRY_VERIFY(other->hasActiveFocus());
        QCOMPARE(places(), unfocused);
        QTest::keyClick(&window, Qt::Key(key));
        QTRY_VERIFY(target->hasActiveFocus());
        QCOMPARE(places(), unfocused);

        // The clock starts only now, so the wait is timed from the Return press.
        ManualClock clock;
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(chooser->choosing());
        clock.advance(2000);
        QCOMPARE(storedLang(), std::optional<QString>(chosen));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_nav->currentPage()), 30000);
    }

    // OK with nothing focused takes the button on the reading side, as an arrow would take
    // the one on its side (the right one in the Uyghur layout, the left one in the Chinese
    // one), and chooses nothing yet; the next OK chooses it.
    void okWithNothingFocused_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("atRight");
        QTest::newRow("uyghur layout") << "ug" << true;
        QTest::newRow("chinese layout") << "zh" << false;
    }
    void okWithNothingFocused() {
        QFETCH(QString, lang);
        QFETCH(bool, atRight);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        Translator::instance()->setLocale(lang);
        drawBackgrounds();
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/langguage")));
        auto *chooser = qobject_cast<LangguageState *>(m_nav->stateAt(0));
        QVERIFY(chooser);
        QQuickItem *page = m_nav->currentPage();
        QQuickItem *ug = nullptr;
        QTRY_VERIFY((ug = findItem(page, QStringLiteral("button_ug"))));
        QQuickItem *zh = findItem(page, QStringLiteral("button_zh"));
        QTRY_VERIFY(ug->width() > 0 && zh->width() > 0);
        // Whichever button has the larger scene x is the right one. The target is that button in
        // the Uyghur layout and the other one in the Chinese layout.
        QQuickItem *right = ug->mapToScene(QPointF()).x() > zh->mapToScene(QPointF()).x() ? ug : zh;
        QQuickItem *target = atRight ? right : (right == ug ? zh : ug);
        QVERIFY(!ug->hasActiveFocus() && !zh->hasActiveFocus());
        ManualClock clock;
        // The first Return only focuses the reading-side button and starts no wait. The second
        // Return chooses it.
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(target->hasActiveFocus());
        QVERIFY(!chooser->choosing());
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(chooser->choosing());
        clock.advance(2000);
        QCOMPARE(storedLang(), std::optional<QString>(target == ug ? QStringLiteral("ug") : QStringLiteral("zh")));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_nav->currentPage()), 30000);
    }

    // Until the home screen's page is built, the hand-over opens nothing but still applies
    // the language.
    void homeNotBuiltYet() {
        ManualClock clock;
        // With an empty page spec for "/home", the hand-over stores and applies "zh" but leaves
        // the chooser as the only page.
        m_nav->definePage(QStringLiteral("/home"), PageSpec{});
        LangguageState *chooser = openChooser();
        QVERIFY(chooser);
        chooser->openFan(QStringLiteral("zh"));
        clock.advance(2000);
        QCOMPARE(storedLang(), std::optional<QString>(QStringLiteral("zh")));
        QCOMPARE(Translator::instance()->locale(), QStringLiteral("zh"));
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->stateAt(0), chooser);
    }
};

QTEST_MAIN(LangguageTest)
#include "tst_langguage.moc"
