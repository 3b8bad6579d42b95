// The home screen walked with the arrow keys as a user does, on the demo catalogue, in both
// languages and on both form factors: the first Down on arrival takes the carousel's strip,
// Left and Right move the strip's highlight the way they point, Down then passes the channel
// buttons and every row in the page's order to the bottom, and Up comes back the same way to
// the strip. Each step is photographed (into homewalk/ of the build folder) with the focus
// mark shown on the focused item, which stands on the screen below the top bar.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "GuardedOk.h"
#include "PageFixture.h"

#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "pages/home/HomeState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusSystem.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace {

using namespace focuswalk;

QString nameOf(const QQuickItem *item, const QQuickItem *page) { return namesUpTo(item, page).join('/'); }

// The row ("row_<key>") or home part an item lies in.
QString partOf(const QQuickItem *item, const QQuickItem *page) {
    for (const QQuickItem *p = item; p && p != page; p = p->parentItem()) {
        const QString name = p->objectName();
        if (name.startsWith(QLatin1String("row_")) || name == QLatin1String("thumbnailStrip")
            || name == QLatin1String("cateButtonRow") || name == QLatin1String("carousel"))
            return name;
    }
    return QString();
}

// The thumbnail of the carousel's current entry.
QQuickItem *currentThumb(QQuickItem *strip) {
    QQuickItem *found = nullptr;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (found)
            return;
        if (item->isVisible() && item->property("current").toBool() && item->property("picture").isValid())
            found = item;
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(strip);
    return found;
}

}  // namespace

class HomeWalkTest : public QObject, private PageFixture {
    Q_OBJECT

    QQuickWindow *m_window = nullptr;
    QQuickItem *m_page = nullptr;
    testenv::GuardedOk m_ok;
    QString m_photos;
    int m_step = 0;

    // One key as a user presses it; returns the tile focused once the page stands where it
    // will stay, null when it never came to rest (the test has failed then).
    QQuickItem *press(Qt::Key key) {
        QTest::keyClick(m_window, key);
        [&] {
            QVERIFY2(waitAtRest(m_page), "the page never came to rest after the key");
            QTRY_VERIFY_WITH_TIMEOUT(focusedTile(*m_window), 2000);
            // A focus the lost tile handed on reveals its new tile in turn.
            QVERIFY2(waitAtRest(m_page), "the page never came to rest after the focus came back");
        }();
        return QTest::currentTestFailed() ? nullptr : focusedTile(*m_window);
    }

    // The focused item shows its focus mark, on the screen and below the top bar; the screen
    // is photographed. False when a check failed: the walk ends there.
    bool photograph(QQuickItem *tile, const QString &what) {
        [&] { checkPhotographed(tile, what); }();
        return !QTest::currentTestFailed();
    }
    void checkPhotographed(QQuickItem *tile, const QString &what) {
        const QImage shot = m_window->grabWindow();
        shot.save(QStringLiteral("%1/%2.png").arg(m_photos).arg(m_step++, 3, 10, QLatin1Char('0')));
        QVERIFY2(tile, qPrintable(what));
        bool marked = false;
        if (auto *box = qobject_cast<CustomFocusWidget *>(tile))
            marked = box->isFocused() && box->boxBorderWidth() > 0 && box->boxBorderColor().alpha() > 0;
        else if (QQuickItem *mark = findItem(tile, QStringLiteral("stripFocusMark")))
            marked = mark->isVisible();
        QVERIFY2(marked, qPrintable(QStringLiteral("no focus mark on ") + what));
        const QRectF r = sceneRect(tile);
        QQuickItem *bar = findItem(m_page, QStringLiteral("appBarSlot"));
        const qreal barBottom = bar ? sceneRect(bar).bottom() : 0;
        QVERIFY2(r.center().y() > barBottom && r.center().y() < m_window->height(), qPrintable(what));
    }

    // The language and form factor of a walk, as the program sets them up at its start.
    void prepareForm(const QString &lang, bool television) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        useLanguage(lang);
        QGuiApplication::setLayoutDirection(Translator::instance()->rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        FontMap::applyThemeFont(lang);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
    }

    // Shows the home screen in window (its carousel and channel buttons made) at the size the
    // form factor runs at: the television full screen, the desktop window; null on failure.
    HomeState *openHome(QQuickWindow &window) {
        m_window = &window;
        const QSize size = qEnvironmentVariable("SARVEK_FORM_FACTOR") == QLatin1String("tv") ? QSize(1920, 1080)
                                                                                            : QSize(1280, 720);
        if (!showPages(window, size) || !m_nav->push(QStringLiteral("/home")))
            return nullptr;
        auto *home = qobject_cast<HomeState *>(m_nav->stateAt(0));
        m_page = m_nav->currentPage();
        if (!home || !m_page)
            return nullptr;
        const auto made = [this, home] {
            QQuickItem *carousel = findItem(m_page, QStringLiteral("carousel"));
            return home->contentVisible() && carousel && carousel->isVisible()
                && findItem(m_page, QStringLiteral("cateButton0"));
        };
        return QTest::qWaitFor(made, 20000) ? home : nullptr;
    }

private slots:
    void initTestCase() {
        initSuite();
        FontMap::install();
        QVERIFY(IconFonts::load());
    }
    void init() {
        initTest();
        m_ok.reset();
    }
    void cleanup() {
        qunsetenv("SARVEK_FORM_FACTOR");
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        cleanupTest();
    }
    void cleanupTestCase() { cleanupSuite(); }

    // A page opened over the home screen hides it; coming back, the home screen stands as it
    // was left: the carousel in view under the focused top bar button, not scrolled down by
    // the carousel's height.
    void comingBackFindsThePageAsLeft() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        useLanguage(QStringLiteral("ug"));
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        buildRoutes({QStringLiteral("/common")});
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(openHome(window));
        QVERIFY(waitAtRest(m_page));
        QQuickItem *view = findItem(m_page, QStringLiteral("homeScroll"));
        QQuickItem *carousel = findItem(m_page, QStringLiteral("carousel"));
        QVERIFY(view && carousel && carousel->isVisible());
        QQuickItem *strip = press(Qt::Key_Down);
        QVERIFY(strip);
        QCOMPARE(strip->objectName(), QStringLiteral("thumbnailStrip"));
        QQuickItem *button = press(Qt::Key_Up);
        QVERIFY(button && !view->isAncestorOf(button));
        const auto offset = [view] { return view->property("contentY").toReal() - view->property("originY").toReal(); };
        const qreal left = offset();
        const qreal carouselTop = sceneRect(carousel).top();

        QVERIFY(m_nav->push(QStringLiteral("/common")));
        QTRY_VERIFY(!view->isVisible());
        QVERIFY(m_nav->back());
        QTRY_COMPARE(m_nav->currentPage(), m_page);
        QTRY_VERIFY(view->isVisible());
        QVERIFY(waitAtRest(m_page));
        QCOMPARE(focusedTile(window), button);
        QVERIFY2(qAbs(offset() - left) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(left).arg(offset())));
        QVERIFY2(qAbs(sceneRect(carousel).top() - carouselTop) < 1, qPrintable(QString::number(sceneRect(carousel).top())));
    }

    // Back on the home screen from a collection opened from its row, the focus is on that
    // collection again, whatever the page did to its rows meanwhile (the collection's preview
    // row came under it).
    void backFromACollection_data() { addLanguageAndFormRows(); }

    void backFromACollection() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        prepareForm(lang, television);
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(openHome(window));
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_page), 30000);
        QVERIFY(waitAtRest(m_page));
        // Down to the collections row, then along it to its second collection.
        QPointer<QQuickItem> circle;
        for (int step = 0; step < 20 && !circle; ++step) {
            QQuickItem *to = press(Qt::Key_Down);
            QVERIFY(to);
            if (partOf(to, m_page) == QLatin1String("row_toplam"))
                circle = to;
        }
        QVERIFY2(circle, "Down never reached the collections");
        circle = press(Translator::instance()->rightToLeft() ? Qt::Key_Left : Qt::Key_Right);
        QVERIFY(circle && partOf(circle, m_page) == QLatin1String("row_toplam"));
        const QString name = nameOf(circle, m_page);
        // Its preview row comes under it before it is opened.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_page, QStringLiteral("row_preview")), 20000);
        QVERIFY(waitAtRest(m_page));
        const qreal x = sceneRect(circle).center().x();
        const int depth = m_nav->depth();
        m_ok.press(window);
        QTRY_COMPARE(m_nav->depth(), depth + 1);
        QCOMPARE(m_nav->currentRouteName(), QStringLiteral("/qolpantoplamitem"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(repliesHandled(), 20000);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->currentPage(), m_page);
        QTRY_VERIFY(m_page->isVisible());
        QVERIFY(waitAtRest(m_page));
        QQuickItem *back = focusedTile(window);
        QVERIFY2(back, "the focus was lost");
        QCOMPARE(nameOf(back, m_page), name);
        QVERIFY2(qAbs(sceneRect(back).center().x() - x) < 1, qPrintable(QString::number(sceneRect(back).center().x())));
    }

    void walk_data() { addLanguageAndFormRows(); }

    void walk() {
        QFETCH(QString, lang);
        QFETCH(bool, television);
        prepareForm(lang, television);
        m_photos = QStringLiteral("%1/homewalk/%2-%3")
                       .arg(qEnvironmentVariable("SARVEK_TEST_BIN", QDir::tempPath()), lang,
                            television ? QStringLiteral("tv") : QStringLiteral("desktop"));
        QDir(m_photos).removeRecursively();
        QVERIFY(QDir().mkpath(m_photos));
        m_step = 0;

        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        HomeState *home = openHome(window);
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(m_page), 30000);
        QVERIFY(waitAtRest(m_page));
        QVERIFY(!focusedTile(window) || !m_page->isAncestorOf(focusedTile(window)));

        // Arrival: the first Down takes the strip.
        QQuickItem *strip = press(Qt::Key_Down);
        QVERIFY(strip);
        QCOMPARE(strip->objectName(), QStringLiteral("thumbnailStrip"));
        if (!photograph(strip, QStringLiteral("the strip")))
            return;

        // Left and Right move the highlight the way pressed: first along the strip's reading
        // order (no wrapping round), then back.
        const bool mirrored = Translator::instance()->rightToLeft();
        for (const Qt::Key key : {mirrored ? Qt::Key_Left : Qt::Key_Right, mirrored ? Qt::Key_Right : Qt::Key_Left}) {
            // A viewer presses a side key while the strip shows its mark: the key goes to the
            // strip only while it holds the focus (an arrow that finds the focus nowhere is spent
            // bringing it back). Waiting for that, and naming what held the focus otherwise,
            // tells a focus taken away from a key the strip dropped.
            QVERIFY2(QTest::qWaitFor([&] { return strip->hasActiveFocus(); }, 10000) && waitAtRest(m_page),
                     qPrintable(QStringLiteral("the focus was on %1, not on the strip, before the side key")
                                    .arg(m_window->activeFocusItem() ? nameOf(m_window->activeFocusItem(), m_page)
                                                                     : QStringLiteral("nothing"))));
            QQuickItem *before = currentThumb(strip);
            QVERIFY(before);
            const qreal was = sceneRect(before).center().x();
            const int index = home->swiperIndex();
            QCOMPARE(press(key), strip);
            QVERIFY2(home->swiperIndex() != index,
                     qPrintable(QStringLiteral("the carousel stayed on entry %1 of %2 after the side key")
                                    .arg(index).arg(home->swiperCount())));
            QQuickItem *after = currentThumb(strip);
            QVERIFY(after && after != before);
            const qreal now = sceneRect(after).center().x();
            QVERIFY2(key == Qt::Key_Right ? now > was : now < was,
                     qPrintable(QStringLiteral("the highlight went from x %1 to x %2").arg(was).arg(now)));
            if (!photograph(strip, QStringLiteral("the strip after a side key")))
                return;
        }

        // Down to the bottom: the channel buttons, then every row in the page's order.
        QStringList expected{QStringLiteral("cateButtonRow")};
        for (const QVariant &row : home->rows()) {
            const QVariantMap map = row.toMap();
            if (!map.value(QStringLiteral("items")).toList().isEmpty())
                expected << QStringLiteral("row_") + map.value(QStringLiteral("key")).toString();
        }
        QStringList parts{QStringLiteral("thumbnailStrip")};
        QPointer<QQuickItem> from = strip;
        for (int step = 0; step < 60; ++step) {
            QPointer<QQuickItem> to = press(Qt::Key_Down);
            QVERIFY2(to && m_page->isAncestorOf(to), "the focus was lost");
            if (to == from)
                break;
            const QString name = nameOf(to, m_page);
            QVERIFY2(name.indexOf(QLatin1String("sideMenu")) < 0 && name.indexOf(QLatin1String("appBarSlot")) < 0,
                     qPrintable(QStringLiteral("Down left the content for ") + name));
            // Where both stand now (the page scrolled with the move); from may be gone with its row.
            if (from)
                QVERIFY2(sceneRect(to).center().y() > sceneRect(from).center().y(),
                         qPrintable(QStringLiteral("Down went up to ") + name));
            if (!photograph(to, name))
                return;
            const QString part = partOf(to, m_page);
            if (!part.isEmpty() && parts.last() != part)
                parts << part;
            from = to;
        }
        // A compilation focused brings its preview row under it, which is passed on the way.
        QStringList downExpected{QStringLiteral("thumbnailStrip")};
        downExpected << expected;
        QStringList passed = parts;
        if (!downExpected.contains(QStringLiteral("row_preview")))
            passed.removeAll(QStringLiteral("row_preview"));
        QCOMPARE(passed, downExpected);

        // Up the same way back to the strip.
        QStringList upParts{partOf(from, m_page)};
        for (int step = 0; step < 120; ++step) {
            QPointer<QQuickItem> to = press(Qt::Key_Up);
            QVERIFY2(to && m_page->isAncestorOf(to), "the focus was lost");
            const QString name = nameOf(to, m_page);
            if (to == from || name.indexOf(QLatin1String("appBarSlot")) >= 0)
                break;
            QVERIFY2(name.indexOf(QLatin1String("sideMenu")) < 0, qPrintable(QStringLiteral("Up left the content for ") + name));
            if (from)
                QVERIFY2(sceneRect(to).center().y() < sceneRect(from).center().y(),
                         qPrintable(QStringLiteral("Up went down to ") + name));
            if (!photograph(to, name))
                return;
            const QString part = partOf(to, m_page);
            if (!part.isEmpty() && upParts.last() != part)
                upParts << part;
            from = to;
            if (to->objectName() == QLatin1String("thumbnailStrip"))
                break;
        }
        std::reverse(upParts.begin(), upParts.end());
        QStringList upPassed = upParts;
        upPassed.removeAll(QStringLiteral("row_preview"));
        QStringList upExpected = downExpected;
        upExpected.removeAll(QStringLiteral("row_preview"));
        QCOMPARE(upPassed, upExpected);
        QVERIFY(from && from->objectName() == QLatin1String("thumbnailStrip"));
    }
};

QTEST_MAIN(HomeWalkTest)
#include "tst_homewalk.moc"
