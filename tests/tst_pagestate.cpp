// The page base and the theme. A state follows its page through the navigator's stack (shown,
// covered by a page or a dialog, shown again, closed when it leaves, also while its item still
// fades out); its timers and pending calls end with it and a reply that comes after it closed
// is dropped. The theme's font rule, scale factors, and a text with a line-height factor
// drawn in the middle of its line.
#include "ApiServer.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/Request.h"
#include "Utils/Translator.h"
#include "components/Theme.h"
#include "platform/Navigator.h"
#include "platform/PageState.h"
#include "platform/ScreenScaler.h"
#include "platform/TimeService.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class ProbeState : public PageState {
    Q_OBJECT
public:
    explicit ProbeState(const QVariantMap & = {}) {}
};

class PageStateTest : public QObject, public PageFixture {
    Q_OBJECT

    ProbeState *open() { return openPage<ProbeState>(); }

private slots:
    void initTestCase() { initSuite(); }
    void init() { initTest(); }
    void cleanup() { cleanupTest(); }
    void cleanupTestCase() { cleanupSuite(); }

    // The status along the stack's changes, with the signals each change sends.
    void lifeCycle() {
        ProbeState detached;
        QCOMPARE(detached.status(), PageState::Detached);
        QVERIFY(detached.isOpen());
        QVERIFY(!detached.isOnTop());

        ProbeState *first = open();
        QVERIFY(first);
        QCOMPARE(first->status(), PageState::Shown);
        QCOMPARE(first->navigator(), m_nav.get());
        QCOMPARE(first->page(), m_nav->currentPage());
        QSignalSpy shown(first, &PageState::shown);
        QSignalSpy covered(first, &PageState::covered);
        QSignalSpy closed(first, &PageState::closed);

        ProbeState *second = open();
        QCOMPARE(first->status(), PageState::Covered);
        QVERIFY(!first->isOnTop());
        QVERIFY(second->isOnTop());
        QCOMPARE(covered.count(), 1);

        QSignalSpy secondClosed(second, &PageState::closed);
        QVERIFY(m_nav->back());
        QCOMPARE(secondClosed.count(), 1);
        QCOMPARE(first->status(), PageState::Shown);
        QCOMPARE(shown.count(), 1);

        // A dialog over the page covers it too.
        DialogHandle *dialog = m_nav->showDialog(m_pageUrl, false);
        QVERIFY(dialog);
        QCOMPARE(first->status(), PageState::Covered);
        dialog->close();
        QCOMPARE(first->status(), PageState::Shown);

        // Replaced with a fade: closed at once, while its item is still there.
        QVERIFY(m_nav->replacePage(PageSpec{m_pageUrl, {}}, PageOptions{.settingsName = std::nullopt, .transitionMs = 500}));
        QCOMPARE(first->status(), PageState::Closed);
        QVERIFY(!first->isOpen());
        QVERIFY(!first->guard());
        QCOMPARE(closed.count(), 1);
        // Closed is final.
        QVERIFY(m_nav->pushPage(PageSpec{m_pageUrl, {}}));
        QCOMPARE(first->status(), PageState::Closed);
        QCOMPARE(closed.count(), 1);
    }

    // Timers and pending calls run on the time service's clock and end when the page closes.
    void timersEndWithThePage() {
        ManualClock clock;
        ProbeState *state = open();
        ServiceTimer *poll = state->makeTimer();
        int polls = 0, delayed = 0, late = 0;
        connect(poll, &ServiceTimer::timeout, this, [&] { ++polls; });
        poll->start(60'000);
        state->singleShot(2000, [&] { ++delayed; });
        state->singleShot(100'000, [&] { ++late; });
        clock.advance(2000);
        QCOMPARE(delayed, 1);
        clock.advance(58'000);
        QCOMPARE(polls, 1);

        QVERIFY(m_nav->clearAndPushPage(PageSpec{m_pageUrl, {}}, PageOptions{.settingsName = std::nullopt, .transitionMs = 1000}));
        QCOMPARE(state->status(), PageState::Closed);
        // Even a timer started again after the close never fires.
        poll->start(10);
        clock.advance(120'000);
        QCOMPARE(polls, 1);
        QCOMPARE(late, 0);
        state->singleShot(10, [&] { ++late; });
        clock.advance(100);
        QCOMPARE(late, 0);

        // A call that closes its own page.
        ProbeState *other = open();
        other->singleShot(100, [&] { m_nav->clearAndPushPage(PageSpec{m_pageUrl, {}}); });
        clock.advance(100);
        QCOMPARE(other->status(), PageState::Closed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A reply that comes after the page closed is dropped; one that comes before is handled.
    void lateRepliesDropped_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("page still open") << false;
        QTest::newRow("page closed meanwhile") << true;
    }
    void lateRepliesDropped() {
        QFETCH(bool, closeFirst);
        m_server->script(QStringLiteral("slow"), testenv::reply(R"({"code":200,"data":1})", 200, 400));
        ProbeState *state = open();
        int handled = 0;
        Utils::Krequest(state->guard(), QStringLiteral("slow"), [&](const QVariant &) { ++handled; });
        if (closeFirst)
            QVERIFY(m_nav->clearAndPushPage(PageSpec{m_pageUrl, {}}, PageOptions{.settingsName = std::nullopt, .transitionMs = 2000}));
        QVERIFY(testenv::settled(*m_server, QStringLiteral("slow")));
        QCOMPARE(handled, closeFirst ? 0 : 1);
        if (closeFirst) {
            // Asking after the close attaches nothing either.
            Utils::Krequest(state->guard(), QStringLiteral("slow"), [&](const QVariant &) { ++handled; });
            QVERIFY(testenv::settled(*m_server, QStringLiteral("slow")));
            QCOMPARE(handled, 0);
        }
    }

    // A page declaring `required property <State> pageState` gets it before it completes.
    void requiredPageState() {
        QFile file(m_dir.filePath(QStringLiteral("Typed.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Sarvek 1.0\nItem {\n"
                   "    required property PageState pageState\n    required property var routeArguments\n"
                   "    readonly property bool onTop: pageState.onTop\n"
                   "    objectName: routeArguments.name || \"\"\n}\n");
        file.close();
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(m_nav->pushPage(PageSpec{QUrl::fromLocalFile(file.fileName()),
                                         [](const QVariantMap &) -> QObject * { return new ProbeState(); }}));
        QQuickItem *page = m_nav->currentPage();
        QCOMPARE(page->property("pageState").value<QObject *>(), m_nav->stateAt(0));
        QVERIFY(page->property("onTop").toBool());
        m_nav->definePage(QStringLiteral("/typed"), PageSpec{QUrl::fromLocalFile(file.fileName()),
                                                             [](const QVariantMap &) -> QObject * { return new ProbeState(); }});
        QVERIFY(m_nav->push(QStringLiteral("/typed"), {{"name", "typed"}}));
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("typed"));
        QVERIFY(!page->property("onTop").toBool());
    }

    // ---- the theme ------------------------------------------------------------------------

    void fonts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("calligraphy");
        QTest::newRow("ug") << "ug" << "UKIJEkran" << "Qaruvel" << "UKIJSlsTom";
        QTest::newRow("ug_CN") << "ug_CN" << "UKIJEkran" << "Qaruvel" << "UKIJSlsTom";
        QTest::newRow("zh") << "zh" << "Microsoft" << "Microsoft" << "Microsoft";
        QTest::newRow("zh-CN") << "zh-CN" << "Microsoft" << "Microsoft" << "Microsoft";
    }
    void fonts() {
        QFETCH(QString, locale);
        Theme *theme = Theme::instance();
        QSignalSpy changed(theme, &Theme::languageChanged);
        Translator::instance()->setLocale(locale == QLatin1String("ug") ? QStringLiteral("zh") : QStringLiteral("ug"));
        Translator::instance()->setLocale(locale);
        QVERIFY(changed.count() >= 1);
        QTEST(theme->fontFamily(), "body");
        QTEST(theme->titleFamily(), "title");
        QTEST(theme->calligraphyFamily(), "calligraphy");
    }

    void scale() {
        Theme *theme = Theme::instance();
        QSignalSpy changed(theme, &Theme::scaleChanged);
        ScreenScaler::instance()->setWindowSize(1280, 720);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(theme->uw(), 1280.0 / 1920);
        QCOMPARE(theme->uh(), 720.0 / 1080);
        QCOMPARE(theme->urpx(), ScreenScaler::instance()->rpxFactor());
        QCOMPARE(theme->rpx(100), 100 * ScreenScaler::instance()->rpxFactor());
        QCOMPARE(theme->windowWidth(), 1280.0);
        ScreenScaler::instance()->setWindowSize(1920, 1080);
        QCOMPARE(theme->uw(), 1.0);
    }

    // A text with a line-height factor has its glyphs in the middle of its box, drawn, for the
    // bar's factors at both window sizes.
    void lineCentring_data() {
        QTest::addColumn<qreal>("lineHeight");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2.2") << 2.2;
    }
    void lineCentring() {
        QFETCH(qreal, lineHeight);
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(300, 300);
        window.setColor(Qt::black);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Sarvek\n"
                                         "ThemeText { text: \"HHH\"; font.pixelSize: 40; lineHeight: %1;"
                                         " lineHeightMode: Text.ProportionalHeight }\n").arg(lineHeight).toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/Centring.qml")));
        std::unique_ptr<QQuickItem> text(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(text, qPrintable(component.errorString()));
        text->setParentItem(window.contentItem());
        text->setY(20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < 150; ++x) {
                if (qGray(image.pixel(x, y)) > 128) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
            }
        }
        QVERIFY(top >= 0);
        const qreal boxTop = 20, boxBottom = 20 + text->height();
        const qreal above = top - boxTop, below = boxBottom - bottom - 1;
        // The capitals sit a little above the middle of a plain line (room for descenders);
        // a taller line keeps that balance rather than putting all the room below.
        const qreal plainImbalance = 12;
        QVERIFY2(std::abs(below - above) <= plainImbalance,
                 qPrintable(QStringLiteral("above %1 below %2 height %3").arg(above).arg(below).arg(text->height())));
        QCOMPARE(Theme::lineCentring(100, 1), 0.0);
        QCOMPARE(Theme::lineCentring(150, 1.5), 25.0);
    }
};

QTEST_MAIN(PageStateTest)
#include "tst_pagestate.moc"
