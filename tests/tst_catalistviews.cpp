// The list screens drawn: every page of the collection list, collection page, favourites /
// history / short dramas, programmes and about opens through the navigator in a window, in
// both languages and both form factors, against the demo server, without a single QML warning;
// and what a person does there by keys: the expand button holding the focus first, the
// programmes' carousel and chips, the grid paging as it is scrolled to its end.
// With SARVEK_SHOT_DIR set, each drawn page is also saved there as a PNG.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "PageFixture.h"
#include "QuickItems.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "pages/biz/BizState.h"
#include "pages/common/CommonState.h"
#include "pages/programs/ProgramsState.h"
#include "pages/qolpan_toplam/QolpanToplamState.h"
#include "pages/qolpan_toplam_item/QolpanToplamItemState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusHandle.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>

class CatalogueListViewsTest : public QObject, private PageFixture {
    Q_OBJECT

private:
    // A window showing the navigator; the pages of the test end before it goes.
    struct Screen {
        QQuickWindow window;
        NavigatorView *view = nullptr;
    };

    bool show(Screen &screen, QSize size) {
        screen.view = new NavigatorView(screen.window.contentItem());
        screen.view->setSize(size);
        screen.view->setFocus(true);
        screen.view->setNavigator(m_nav.get());
        screen.window.resize(size);
        ScreenScaler::instance()->setWindowSize(size);
        screen.window.show();
        screen.window.requestActivate();
        return QTest::qWaitForWindowActive(&screen.window);
    }

    void prepare(const QString &lang, const QString &formFactor) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (formFactor.isEmpty())
            qunsetenv("SARVEK_FORM_FACTOR");
        else
            qputenv("SARVEK_FORM_FACTOR", formFactor.toUtf8());
        Utils::local(QStringLiteral("lang"), QStringLiteral("get"), lang);
        Translator::instance()->setLocale(lang);
        FontMap::applyThemeFont(lang);
        BgImageManager::instance()->updateBgImage(QStringLiteral("https://%1/posters/1201.png").arg(m_server->hostAndPort()));
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        m_controller->assign(QStringLiteral("SettingInfo"),
                             QVariantMap{{"biz", QStringLiteral("سارۋېك TV — ئۆيىڭىزدىكى كىنوخانا.")},
                                         {"biz_zh", QStringLiteral("Sarvek TV —— 您家里的电影院。")}});
    }

    void shoot(QQuickWindow &window, const QString &name) {
        const QByteArray dir = qgetenv("SARVEK_SHOT_DIR");
        if (dir.isEmpty())
            return;
        // A person photographing the pages may ask for a longer look before each picture.
        if (const int extraMs = qEnvironmentVariableIntValue("SARVEK_SHOT_WAIT_MS"); extraMs > 0)
            QTest::qWait(extraMs);
        QDir().mkpath(QString::fromLocal8Bit(dir));
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QString focusedName(QQuickWindow &window) { return testenv::focusedName(window); }

    static bool waitAtRest(QQuickWindow &window) { return focuswalk::waitAtRest(window.contentItem()); }

    // Presses key and waits until the page has answered it and stands still, so that the next
    // move starts from where things stand.
    void press(QQuickWindow &window, Qt::Key key) {
        QTest::keyClick(&window, key);
        QVERIFY(waitAtRest(window));
    }

private slots:
    void initTestCase() {
        initSuite();
        FontMap::install();
        QVERIFY(IconFonts::load());
    }
    void init() { initTest(); }
    void cleanup() {
        qunsetenv("SARVEK_FORM_FACTOR");
        cleanupTest();
    }
    void cleanupTestCase() { cleanupSuite(); }

    // Every page, both languages, both form factors: drawn with its content and no warning.
    void pagesDraw_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("formFactor");
        QTest::addColumn<QString>("shown");   // an item that shows once the content is there
        const QList<std::tuple<QString, QVariantMap, QString, QString>> pages{
            {"collections", {{"type", "toplam"}}, "/qolpantoplam", "collectionTile0"},
            {"stars", {{"type", "qolpan"}}, "/qolpantoplam", "collectionTile0"},
            {"collection", {{"id", 301}, {"type", "toplam"}}, "/qolpantoplamitem", "expandButton"},
            {"favourites", {{"type", "saklanma"}}, "/common", "entryTile0"},
            {"history", {{"type", "korgan"}}, "/common", "emptyNotice"},
            {"shortdramas", {{"type", "duanju"}}, "/common", "entryTile0"},
            {"programs", {}, "/programs", "contentTile0"},
            {"about", {{"type", "biz"}}, "/biz", "aboutText"},
            {"help", {{"type", "yardam"}}, "/biz", "placeholderFrame"},
        };
        for (const auto &[name, arguments, route, shown] : pages) {
            for (const char *lang : {"ug", "zh"}) {
                for (const char *form : {"", "tv"})
                    QTest::addRow("%s %s %s", qPrintable(name), lang, *form ? form : "desktop")
                        << route << arguments << QString::fromLatin1(lang) << QString::fromLatin1(form) << shown;
            }
        }
    }
    void pagesDraw() {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, lang);
        QFETCH(QString, formFactor);
        QFETCH(QString, shown);
        prepare(lang, formFactor);
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(route, arguments));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, shown) && findItem(page, shown)->isVisible(), 20000);
        // A text shown says something, within the page.
        if (QQuickItem *item = findItem(page, shown); item->inherits("QQuickText")) {
            QVERIFY(!item->property("text").toString().isEmpty());
            const QRectF box = item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height()));
            QVERIFY(QRectF(0, 0, page->width(), page->height()).contains(box));
        }
        // The collection list's badges fill in as the counts come.
        if (auto *collections = qobject_cast<QolpanToplamState *>(m_nav->stateAt(m_nav->depth() - 1)))
            QTRY_COMPARE_WITH_TIMEOUT(collections->filmCounts().size(), collections->collections().size(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        QVERIFY(waitAtRest(screen.window));
        shoot(screen.window, QStringLiteral("%1-%2-%3").arg(QTest::currentDataTag()).arg(lang).arg(formFactor));
    }

    // The collection page's bar shows the server's title as it stands, even when it is a key.
    void collectionTitleAsItStands() {
        prepare(QStringLiteral("zh"), QString());
        m_server->script(QStringLiteral("index/toplaminfo"),
                         testenv::reply(QJsonDocument(QJsonObject{{"code", 200},
                                                                  {"data", QJsonObject{{"title", "toplam"}, {"title_zh", "Z"}}}})
                                            .toJson()));
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/qolpantoplamitem"), {{"id", 1}, {"type", "toplam"}}));
        QQuickItem *page = m_nav->currentPage();
        auto *state = qobject_cast<QolpanToplamItemState *>(m_nav->stateAt(0));
        QTRY_VERIFY_WITH_TIMEOUT(state->hasCollection(), 10000);
        QQuickItem *title = findItem(page, QStringLiteral("title"));
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->property("text").toString().remove(QChar(0x2060)), QStringLiteral("toplam"));
        QCOMPARE(findItem(page, QStringLiteral("collectionName"))->property("text").toString(), QStringLiteral("Z"));
    }

    // Opening: the expand button takes the focus; OK opens the whole description and Down goes
    // into the grid of titles.
    void collectionKeys_data() { addLanguageRows(); }
    void collectionKeys() {
        QFETCH(QString, lang);
        prepare(lang, QString());
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/qolpantoplam"), {{"type", "toplam"}}));
        auto *state = qobject_cast<QolpanToplamState *>(m_nav->stateAt(0));
        QTRY_COMPARE_WITH_TIMEOUT(focusedName(screen.window), QStringLiteral("expandButton"), 20000);
        // The page has faded in and the button stands where it stays.
        QVERIFY(waitAtRest(screen.window));
        press(screen.window, Qt::Key_Return);
        QVERIFY(state->expanded());
        press(screen.window, Qt::Key_Down);
        QVERIFY2(focusedName(screen.window).startsWith(QLatin1String("collectionTile")), qPrintable(focusedName(screen.window)));
        const QString first = focusedName(screen.window);
        press(screen.window, Qt::Key_Down);
        QVERIFY(focusedName(screen.window) != first);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_nav->currentPage()), 30000);
    }

    // The programmes by keys: Down from the bar to the carousel, Right steps it, Down to the
    // chips, Right moves to the next chip and selects it, Up back to the carousel.
    void programsKeys_data() { addLanguageRows(); }
    void programsKeys() {
        QFETCH(QString, lang);
        // The carousel's own 4 s advance stands still on the test clock, so the step seen after
        // a key is the key's alone, however long a busy machine takes between the two.
        ManualClock clock;
        prepare(lang, QString());
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/programs")));
        auto *state = qobject_cast<ProgramsState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("chip1")), 20000);
        findItem(page, QStringLiteral("back"))->forceActiveFocus();
        press(screen.window, Qt::Key_Down);
        QCOMPARE(focusedName(screen.window), QStringLiteral("carousel"));
        const int before = state->currentSwiperIndex();
        press(screen.window, Qt::Key_Right);
        QCOMPARE(state->currentSwiperIndex(), (before + 1) % state->cardModel()->count());
        press(screen.window, Qt::Key_Down);
        QCOMPARE(focusedName(screen.window), QStringLiteral("chip0"));
        QCOMPARE(state->selectedIndex(), 0);
        // The page scrolls to its top and the chip into view; the next move starts from where
        // they stand (press waited for that).
        QVERIFY(waitAtRest(screen.window));
        // The next chip in reading order.
        press(screen.window, lang == QLatin1String("ug") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(focusedName(screen.window), QStringLiteral("chip1"));
        QCOMPARE(state->selectedIndex(), 1);
        QCOMPARE(findItem(page, QStringLiteral("sectionTitle"))->property("text").toString(),
                 state->sectionTitle(lang));
        press(screen.window, Qt::Key_Up);
        QCOMPARE(focusedName(screen.window), QStringLiteral("carousel"));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
    }

    // The favourites grid pages as it is scrolled to its end.
    void commonPagesOnScroll() {
        prepare(QStringLiteral("ug"), QString());
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(QStringLiteral("/common"), {{"type", "saklanma"}}));
        auto *state = qobject_cast<CommonState *>(m_nav->stateAt(0));
        QQuickItem *page = m_nav->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, QStringLiteral("entryTile0")), 20000);
        QCOMPARE(state->pageNumber(), 2);
        QQuickItem *grid = findItem(page, QStringLiteral("commonGrid"));
        QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtEnd"));
        QTRY_COMPARE_WITH_TIMEOUT(state->pageNumber(), 3, 10000);
        QTRY_VERIFY(state->entries().size() > 15);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
    }
};

QTEST_MAIN(CatalogueListViewsTest)
#include "tst_catalistviews.moc"
