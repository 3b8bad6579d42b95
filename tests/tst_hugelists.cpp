// Replies of any size on the list screens: a collection list, a collection and a member
// centre with 10 000 entries each load, take a key and go Back while the event loop stays
// free, on the desktop and on the television, against the local HTTPS server; the views make
// items only for what is in view. And the collection screens' scrolled content stays below
// the top bar: its pixels are the same before and after scrolling.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "LoopWatch.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/Local.h"
#include "components/CustomFocusWidget.h"
#include "pages/member/MemberState.h"
#include "pages/qolpan_toplam/QolpanToplamState.h"
#include "pages/qolpan_toplam_item/QolpanToplamItemState.h"
#include "platform/IconFonts.h"
#include "platform/ScreenScaler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kEntries = 10000;

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QJsonArray titles(int count, const QString &hostAndPort) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"id", 1201 + i % 8}, {"vid", 1201 + i % 8},
                                {"img", QStringLiteral("https://%1/posters/%2.png").arg(hostAndPort).arg(1201 + i % 8)},
                                {"title", QStringLiteral("فىلىم %1").arg(i)}, {"title_zh", QStringLiteral("电影 %1").arg(i)}});
    }
    return list;
}

QJsonArray collections(int count, const QString &hostAndPort) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"id", 300 + i},
                                {"image", QStringLiteral("https://%1/posters/%2.png").arg(hostAndPort).arg(1201 + i % 8)},
                                {"title", QStringLiteral("توپلام %1").arg(i)}, {"title_zh", QStringLiteral("合集 %1").arg(i)}});
    }
    return list;
}

QByteArray collectionInfo(int movies, const QString &hostAndPort) {
    return json(QJsonObject{{"code", 200},
                            {"data", QJsonObject{{"id", 300}, {"title", QStringLiteral("چوڭ توپلام")}, {"title_zh", "大合集"},
                                                 {"desc", QStringLiteral("چۈشەندۈرۈش")}, {"desc_zh", "说明"},
                                                 {"image", QStringLiteral("https://%1/posters/1201.png").arg(hostAndPort)},
                                                 {"movie", titles(movies, hostAndPort)}}}});
}

int countItems(QQuickItem *root, const QString &prefix) {
    if (!root)
        return 0;
    int n = root->objectName().startsWith(prefix) ? 1 : 0;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        n += countItems(child, prefix);
    return n;
}

}  // namespace

class HugeListsTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    void signIn() {
        const QVariantMap user{{"id", 42}, {"nickName", "Ali"}, {"avatarUrl", ""}, {"end_time", 12}};
        Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                     QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(user)).toJson(QJsonDocument::Compact)));
        Utils::local(QStringLiteral("Tokens"), QStringLiteral("get"), QStringLiteral("42"));
        m_controller->assign(QStringLiteral("userInfo"), user);
    }

    // The screen's route and arguments, with the server answering kEntries entries for it;
    // cell: the prefix of the objectName every made cell carries.
    struct Shape {
        QString route;
        QVariantMap arguments;
        QString cell;
    };
    Shape scriptShape(const QString &shape) {
        const QString host = m_server->hostAndPort();
        if (shape == QLatin1String("collection list")) {
            m_server->script(QStringLiteral("index/toplam"),
                             testenv::reply(json(QJsonObject{{"code", 200},
                                                             {"data", QJsonObject{{"data", collections(kEntries, host)}}}})));
            m_server->script(QStringLiteral("index/toplaminfo"), testenv::reply(collectionInfo(4, host)));
            return {QStringLiteral("/qolpantoplam"), {{"type", "toplam"}}, QStringLiteral("collectionTile")};
        }
        if (shape == QLatin1String("collection")) {
            m_server->script(QStringLiteral("index/toplaminfo"), testenv::reply(collectionInfo(kEntries, host)));
            return {QStringLiteral("/qolpantoplamitem"), {{"id", 300}, {"type", "toplam"}}, QStringLiteral("tile")};
        }
        signIn();
        m_server->script(QStringLiteral("tv/userUpdate"), testenv::reply(R"({"code":500})"));
        m_server->script(QStringLiteral("member/GetUserView"),
                         testenv::reply(json(QJsonObject{{"code", 200}, {"data", titles(kEntries, host)}})));
        return {QStringLiteral("/member"), {}, QStringLiteral("poster")};
    }

    // The view under root that scrolls the most: the one a user moves through the content.
    static QQuickItem *scrollingView(QQuickItem *root) {
        QQuickItem *best = nullptr;
        qreal bestReach = 0;
        QList<QQuickItem *> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            pending += item->childItems();
            if (!item->inherits("QQuickFlickable") || !item->isVisible())
                continue;
            const qreal reach = item->property("contentHeight").toReal() - item->height();
            if (reach > bestReach) {
                best = item;
                bestReach = reach;
            }
        }
        return best;
    }

    // Whether a picture under root is still being read (a page's blurred background too).
    static bool imagesLoading(const QQuickItem *root) {
        if (root->inherits("QQuickImageBase") && root->property("status").toInt() == 2 /* Image.Loading */)
            return true;
        const QList<QQuickItem *> children = root->childItems();
        return std::any_of(children.begin(), children.end(), &HugeListsTest::imagesLoading);
    }

    bool contentShown(const QString &shape) const {
        const QObject *state = m_nav->stateAt(m_nav->depth() - 1);
        if (const auto *list = qobject_cast<const QolpanToplamState *>(state))
            return !list->loading() && list->collections().size() == kEntries;
        if (const auto *collection = qobject_cast<const QolpanToplamItemState *>(state))
            return !collection->loading() && collection->movies().size() == kEntries;
        if (const auto *centre = qobject_cast<const MemberState *>(state))
            return centre->history().size() == kEntries;
        Q_UNUSED(shape);
        return false;
    }

private slots:
    void initTestCase() {
        initSuite();
        QVERIFY(IconFonts::load());
    }
    void init() {
        initTest();
        buildRoutes({QStringLiteral("/start")});
    }
    void cleanup() {
        qunsetenv("SARVEK_FORM_FACTOR");
        cleanupTest();
    }
    void cleanupTestCase() { cleanupSuite(); }

    void hugeReplyStaysResponsive_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("formFactor");
        for (const char *shape : {"collection list", "collection", "member centre"}) {
            for (const char *form : {"", "tv"})
                QTest::addRow("%s %s", shape, *form ? form : "desktop") << QString::fromLatin1(shape) << QString::fromLatin1(form);
        }
    }
    void hugeReplyStaysResponsive() {
        QFETCH(QString, shape);
        QFETCH(QString, formFactor);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (!formFactor.isEmpty())
            qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        useLanguage(QStringLiteral("ug"));
        const Shape screen = scriptShape(shape);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        drawBackgrounds();
        QVERIFY(showPages(window, QSize(1920, 1080)));
        QVERIFY(m_nav->push(QStringLiteral("/start")));
        // A freeze lasts many seconds; the bound leaves room for a busy machine and sanitizers.
#if defined(__SANITIZE_ADDRESS__)
        const qint64 bound = 20000;
#else
        const qint64 bound = 5000;
#endif
        testenv::LoopWatch loadWatch;
        QVERIFY(m_nav->push(screen.route, screen.arguments));
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(contentShown(shape), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(countItems(page, screen.cell) > 0, 30000);
        // The load ends with the content drawn: the first frame after the cells were made.
        {
            QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
            window.update();
            QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, 30000);
        }
        QVERIFY2(loadWatch.longestGapMs() < bound, qPrintable(QString::number(loadWatch.longestGapMs())));
        // Only what is in view is made.
        const int made = countItems(page, screen.cell);
        QVERIFY2(made < 200, qPrintable(QString::number(made)));

        // A key, then Back.
        testenv::LoopWatch keyWatch;
        // The keys go to the page once it has faded in and holds the focus.
        const auto pageHoldsFocus = [&] {
            QQuickItem *focused = window.activeFocusItem();
            return focused && (focused == page || page->isAncestorOf(focused));
        };
        QTRY_VERIFY_WITH_TIMEOUT(page->opacity() == 1.0 && pageHoldsFocus(), 30000);
        QTest::keyClick(&window, Qt::Key_Down);
        QTest::keyClick(&window, Qt::Key_Down);
        // The focused tile revealed, the page still.
        QVERIFY(focuswalk::waitAtRest(page));
        const QPointer<QQuickItem> leaving(page);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_nav->depth(), 1, 30000);
        // Back is over once the page it closed is gone.
        QTRY_VERIFY_WITH_TIMEOUT(leaving.isNull(), 30000);
        qInfo("longest pause: %lld ms through the load, %lld ms through a key and Back; %d cells made",
              loadWatch.longestGapMs(), keyWatch.longestGapMs(), made);
        QVERIFY2(keyWatch.longestGapMs() < bound, qPrintable(QString::number(keyWatch.longestGapMs())));
    }

    // Scrolled, the collection screens' content passes under the top bar without being drawn
    // over it: the bar's pixels (its clock aside) stay as they were.
    void scrolledContentStaysBelowTheBar_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("formFactor");
        for (const char *shape : {"collection list", "collection"}) {
            for (const char *lang : {"ug", "zh"}) {
                for (const char *form : {"", "tv"})
                    QTest::addRow("%s %s %s", shape, lang, *form ? form : "desktop")
                        << QString::fromLatin1(shape) << QString::fromLatin1(lang) << QString::fromLatin1(form);
            }
        }
    }
    void scrolledContentStaysBelowTheBar() {
        QFETCH(QString, shape);
        QFETCH(QString, lang);
        QFETCH(QString, formFactor);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (!formFactor.isEmpty())
            qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        useLanguage(lang);
        const QString host = m_server->hostAndPort();
        Shape screen;
        if (shape == QLatin1String("collection list")) {
            m_server->script(QStringLiteral("index/toplam"),
                             testenv::reply(json(QJsonObject{{"code", 200}, {"data", QJsonObject{{"data", collections(40, host)}}}})));
            m_server->script(QStringLiteral("index/toplaminfo"), testenv::reply(collectionInfo(4, host)));
            screen = {QStringLiteral("/qolpantoplam"), {{"type", "toplam"}}, QStringLiteral("collectionTile")};
        } else {
            m_server->script(QStringLiteral("index/toplaminfo"), testenv::reply(collectionInfo(40, host)));
            screen = {QStringLiteral("/qolpantoplamitem"), {{"id", 300}, {"type", "toplam"}}, QStringLiteral("tile")};
        }
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        drawBackgrounds();
        QVERIFY(showPages(window, QSize(1280, 720)));
        QVERIFY(m_nav->push(screen.route, screen.arguments));
        QQuickItem *page = m_nav->currentPage();
        QTRY_COMPARE_WITH_TIMEOUT(testenv::focusedName(window), QStringLiteral("expandButton"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        QQuickItem *bar = findItem(page, QStringLiteral("appBarSlot"));
        QQuickItem *clock = findItem(page, QStringLiteral("clock"));
        QVERIFY(bar && clock);
        // The bar as drawn, the clock painted out (it may turn a minute meanwhile).
        const auto barPixels = [&] {
            QImage shot = window.grabWindow();
            const qreal ratio = shot.devicePixelRatio();
            shot.setDevicePixelRatio(1);
            {
                QPainter painter(&shot);
                const QRectF hidden = clock->mapRectToScene(QRectF(0, 0, clock->width(), clock->height()));
                painter.fillRect(QRectF(hidden.topLeft() * ratio, hidden.size() * ratio), Qt::magenta);
            }
            const QRectF area = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
            return shot.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
        };
        // The bar once it has stopped changing (the page's background fades in behind it):
        // no picture on its way and nothing under the window moving, and two pictures drawn
        // one after the other agree.
        const auto settledBar = [&] {
            QImage last;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000) {
                QCoreApplication::processEvents();
                if (!QTest::qWaitFor(
                        [&] {
                            QQuickItem *root = window.contentItem();
                            return !imagesLoading(root) && testenv::animationsSettled(root) && focuswalk::still(root);
                        },
                        30000))
                    return QImage();
                QImage next = barPixels();
                if (next == last)
                    return next;
                last = next;
            }
            return QImage();
        };
        // Scrolled as far as a few lines, the focus left where it is (a focused title would
        // change the page's background, which shows through the bar). The clock sits in the
        // bar's row, so a minute turning between the two photos moves its neighbours: then both
        // are taken again.
        QQuickItem *view = scrollingView(page);
        QVERIFY(view);
        const qreal reach = view->property("contentHeight").toReal() - view->height();
        QVERIFY(reach > 100);
        const qreal top = view->property("originY").toReal();
        QImage before;
        QImage after;
        for (int attempt = 0; attempt < 3; ++attempt) {
            view->setProperty("contentY", top);
            QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
            before = settledBar();
            QVERIFY(!before.isNull());
            const QString shownTime = clock->property("text").toString();
            view->setProperty("contentY", top + std::min<qreal>(reach, 400));
            QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
            after = settledBar();
            QVERIFY(!after.isNull());
            if (clock->property("text").toString() == shownTime)
                break;
        }
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
        const QByteArray dir = qgetenv("SARVEK_SHOT_DIR");
        if (!dir.isEmpty())
            window.grabWindow().save(QStringLiteral("%1/scrolled-%2.png").arg(QString::fromLocal8Bit(dir),
                                                                              QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
        QVERIFY2(changed == 0, qPrintable(QStringLiteral("%1 pixels of the bar changed").arg(changed)));
    }
};

QTEST_MAIN(HugeListsTest)
#include "tst_hugelists.moc"
