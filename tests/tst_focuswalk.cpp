// The arrow keys through the real browsing pages against the demo catalogue, in both languages
// and on both form factors: Down from the top of each page through every row to its end and
// Up back again. After each key the focus is on a tile of the page (never lost, never on the
// page itself), it moved the way the key points, a row across the screen whose focused tile
// was in sight did not scroll, and the rows each page must offer were all reached.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/BgImageManager.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "pages/category/CategorysState.h"
#include "pages/home/HomeState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusSystem.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/ScreenScaler.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <optional>

namespace {

using namespace focuswalk;

bool isHorizontalArea(const QQuickItem *item) {
    return item->inherits("QQuickFlickable") && item->property("contentWidth").toReal() > item->width() + 0.5;
}

void collectAreas(QQuickItem *from, QList<QQuickItem *> &out) {
    if (isHorizontalArea(from))
        out << from;
    for (QQuickItem *child : from->childItems())
        collectAreas(child, out);
}

}  // namespace

class FocusWalkTest : public QObject, private PageFixture {
    Q_OBJECT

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

    void prepare(const QString &lang, bool television) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        else
            qunsetenv("SARVEK_FORM_FACTOR");
        useLanguage(lang);
        FontMap::applyThemeFont(lang);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
    }

    // One arrow key; waits for the focus tile's reveal to end. Returns the tile focused after it.
    QQuickItem *press(Screen &screen, QQuickItem *page, Qt::Key key) {
        QTest::keyClick(&screen.window, key);
        // The reveal starts after the first frame 50 ms after the focus moved, and runs for
        // 100 ms; a tile that went away is replaced after a frame.
        [&] {
            QVERIFY2(waitAtRest(page), "the page never came to rest after the key");
            QTRY_VERIFY_WITH_TIMEOUT(focusedTile(screen.window), 2000);
            // A focus the lost tile handed on reveals its new tile in turn.
            QVERIFY2(waitAtRest(page), "the page never came to rest after the focus came back");
            // A focused compilation brings its preview row under it when its titles come: the
            // walk goes on once they came, as a user sees the row appear.
            QQuickItem *tile = focusedTile(screen.window);
            const QStringList around = tile ? namesUpTo(tile, page) : QStringList();
            if (around.contains(QStringLiteral("row_toplam")) && around.contains(QStringLiteral("grid"))) {
                QVERIFY(testenv::settled(*m_server, QStringLiteral("index/toplaminfo")));
                QVERIFY(waitAtRest(page));
            }
            QTRY_VERIFY_WITH_TIMEOUT(focusedTile(screen.window), 2000);
        }();
        return focusedTile(screen.window);
    }

    // Walks the page with key until the focus stays, checking every step; the object names
    // of every tile reached and of their ancestors.
    // strict: each step also goes the way the key points and ends on the screen; otherwise only
    // the focus is never lost.
    QStringList walk(Screen &screen, QQuickItem *page, Qt::Key key, QPointer<QQuickItem> *last, bool strict = true) {
        const bool down = key == Qt::Key_Down;
        QStringList reached;
        QPointer<QQuickItem> from = focusedTile(screen.window);
        for (int step = 0; step < (down ? 30 : 70); ++step) {
            // Where every row across the screen stands before the key.
            QList<QQuickItem *> areas;
            collectAreas(page, areas);
            QHash<QQuickItem *, qreal> before;
            for (QQuickItem *area : areas)
                before.insert(area, area->property("contentX").toReal());

            // Named before the key: a row may let the item and its parents go while the key is
            // handled, and a half-destroyed parent chain cannot be walked afterwards.
            const QString fromNames = from ? namesUpTo(from, page).join('/') : QStringLiteral("nothing");
            // Kept as a guarded pointer: the waits below run the event loop, and a row that
            // scrolls may let the tile go meanwhile.
            QPointer<QQuickItem> to = press(screen, page, key);
            const QString where = QStringLiteral("%1 step %2 from %3")
                                      .arg(down ? "Down" : "Up")
                                      .arg(step)
                                      .arg(fromNames);
            if (!to || !page->isAncestorOf(to)) {
                QQuickItem *holder = screen.window.activeFocusItem();
                QTest::qFail(qPrintable(QStringLiteral("focus lost (on %1 %2): ")
                                            .arg(holder ? QString::fromLatin1(holder->metaObject()->className()) : QStringLiteral("nothing"),
                                                 holder ? namesUpTo(holder, nullptr).join('/') : QString())
                                        + where),
                             __FILE__, __LINE__);
                return reached;
            }
            if (to == from)
                break;
            reached << namesUpTo(to, page);
            qInfo("%s -> %s", qPrintable(where), qPrintable(namesUpTo(to, page).join('/')));
            // The focus moved the way the key points (from may be gone with its row).
            if (from) {
                const qreal fromY = sceneRect(from).center().y();
                const qreal toY = sceneRect(to).center().y();
                if (strict && (down ? toY <= fromY : toY >= fromY)) {
                    QTest::qFail(qPrintable(QStringLiteral("focus went the wrong way (from y %3 to y %4) to %1: %2")
                                                .arg(namesUpTo(to, page).join('/'), where).arg(fromY).arg(toY)),
                                 __FILE__, __LINE__);
                    return reached;
                }
            }
            // The focused tile comes on the screen.
            const QRectF screenRect = QRectF(QPointF(0, 0), screen.window.size()).adjusted(-1, -1, 1, 1);
            (void)QTest::qWaitFor([&] { return !to || screenRect.contains(sceneRect(to).center()); }, 30000);
            if (!to) {
                // The tile went while its row scrolled; the focus passed on to the nearest one.
                from = focusedTile(screen.window);
                continue;
            }
            if (strict && !screenRect.contains(sceneRect(to).center())) {
                QTest::qFail(qPrintable(QStringLiteral("focused tile off screen: ") + where), __FILE__, __LINE__);
                return reached;
            }
            // A row across the screen whose newly focused tile was in sight has not moved.
            for (QQuickItem *area = to->parentItem(); area && area != page; area = area->parentItem()) {
                if (!before.contains(area))
                    continue;
                auto *content = area->property("contentItem").value<QQuickItem *>();
                const QRectF inContent = to->mapRectToItem(content, QRectF(0, 0, to->width(), to->height()));
                const qreal was = before.value(area);
                const bool wasInSight = inContent.left() >= was - 1 && inContent.right() <= was + area->width() + 1;
                const qreal now = area->property("contentX").toReal();
                if (wasInSight && std::abs(now - was) > 1) {
                    QTest::qFail(qPrintable(QStringLiteral("row %1 jumped by %2: %3")
                                                .arg(namesUpTo(area, page).join('/'))
                                                .arg(now - was)
                                                .arg(where)),
                                 __FILE__, __LINE__);
                    return reached;
                }
            }
            from = to;
        }
        *last = from;
        return reached;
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

    void walkDownAndUp_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::addColumn<QString>("shown");       // an item that shows once the content is there
        QTest::addColumn<QString>("start");       // where the walk starts; empty: the first Down
        QTest::addColumn<QStringList>("needed");  // patterns of names the walk Down must reach
        // The home screen starts on the carousel's strip, as after the language chooser; the
        // favourites on the top bar's Back; the others where the first Down puts the focus.
        const QList<std::tuple<QString, QString, QVariantMap, QString, QString, QStringList>> pages{
            {"home", "/home", {}, "carousel", "thumbnailStrip", {"^cateButton\\d+$"}},
            {"category", "/category", {{"qogtur", 54}}, "result0", "", {"^result\\d+$"}},
            {"short dramas", "/shortfilms", {{"topactiv", 57}}, "cell0", "", {"^carousel$", "^category\\d+$", "^cell\\d+$"}},
            {"programmes", "/programs", {}, "contentTile0", "", {"^carousel$", "^chip\\d+$", "^contentTile\\d+$"}},
            // Down from the top bar's Back button reaches the grid.
            {"favourites", "/common", {{"type", "saklanma"}}, "entryTile0", "back", {"^entryTile\\d+$"}},
        };
        for (const auto &[name, route, arguments, shown, start, needed] : pages) {
            for (const char *lang : {"ug", "zh"}) {
                for (const bool tv : {false, true})
                    QTest::addRow("%s %s %s", qPrintable(name), lang, tv ? "tv" : "desktop")
                        << route << arguments << QString::fromLatin1(lang) << tv << shown << start << needed;
            }
        }
    }

    void walkDownAndUp() {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QFETCH(QString, shown);
        QFETCH(QString, start);
        QFETCH(QStringList, needed);
        prepare(lang, television);
        Screen screen;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(screen.window); });
        QVERIFY(show(screen, QSize(1280, 720)));
        QVERIFY(m_nav->push(route, arguments));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(page);
        QObject *state = m_nav->stateAt(m_nav->depth() - 1);
        // The home screen's rows, and every chip row of the category filter, must be reached.
        if (auto *home = qobject_cast<HomeState *>(state)) {
            QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 20000);
            for (const QVariant &row : home->rows())
                needed << QStringLiteral("^row_%1$").arg(row.toMap().value(QStringLiteral("key")).toString());
        }
        if (auto *category = qobject_cast<CategorysState *>(state)) {
            QTRY_VERIFY_WITH_TIMEOUT(!category->filterRows().isEmpty(), 20000);
            for (const QVariant &row : category->filterRows())
                needed << QStringLiteral("^filterRow_%1$").arg(row.toMap().value(QStringLiteral("type")).toString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, shown) && findItem(page, shown)->isVisible(), 20000);
        // Down through a grid of five across reaches the last row it holds at the start (the
        // next page may come meanwhile): a walk that stops short, or turns back, went for an item
        // the grid had let go into its pool.
        QStringList neededDown;
        if (QQuickItem *grid = findItem(page, QStringLiteral("commonGrid"))) {
            const int count = grid->property("count").toInt();
            if (count > 0 && count <= 100) {
                QStringList lastRow;
                for (int i = (count - 1) / 5 * 5; i < count; ++i)
                    lastRow << QString::number(i);
                neededDown << QStringLiteral("^entryTile(%1)$").arg(lastRow.join('|'));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        QVERIFY(waitAtRest(page));
        if (!start.isEmpty()) {
            findItem(page, start)->forceActiveFocus();
            QVERIFY(waitAtRest(page));
        }
        // A page that placed no focus of its own takes it with the first key.
        if (!focusedTile(screen.window))
            press(screen, page, Qt::Key_Down);
        QPointer<QQuickItem> first = focusedTile(screen.window);
        QVERIFY2(first && page->isAncestorOf(first), "nothing focused");

        QPointer<QQuickItem> bottom;
        // The item the walk starts on counts as reached: the first Down on a fresh page goes to
        // the content's first item (a carousel, a chip of the first filter row).
        const QStringList down = namesUpTo(first, page) + walk(screen, page, Qt::Key_Down, &bottom);
        if (QTest::currentTestFailed())
            return;
        if (qEnvironmentVariableIsSet("WALK_DEBUG")) {
            const std::function<void(QQuickItem *)> dump = [&](QQuickItem *item) {
                if (FocusSystem::isFocusable(item))
                    qInfo() << namesUpTo(item, page).join('/') << sceneRect(item) << item->isVisible();
                for (QQuickItem *child : item->childItems())
                    dump(child);
            };
            dump(page);
        }
        for (const QString &pattern : needed + neededDown)
            QVERIFY2(!down.filter(QRegularExpression(pattern)).isEmpty(),
                     qPrintable(pattern + QStringLiteral(" never reached going Down")));

        QPointer<QQuickItem> top;
        // Back Up, every step goes up and stays on the screen, also over the home screen's
        // rows, made anew as they come into view again...
        const QStringList up = walk(screen, page, Qt::Key_Up, &top);
        if (QTest::currentTestFailed())
            return;
        // ... but no row is skipped on the way, nor left for the side menu beside them.
        for (const QString &pattern : needed)
            QVERIFY2(!up.filter(QRegularExpression(pattern)).isEmpty(),
                     qPrintable(pattern + QStringLiteral(" never reached going Up")));
        // Up ends where Down began, or above it.
        QVERIFY(top);
        if (first)
            QVERIFY2(sceneRect(top).center().y() <= sceneRect(first).center().y() + 1,
                     qPrintable(namesUpTo(top, page).join('/')));
    }
};

QTEST_MAIN(FocusWalkTest)
#include "tst_focuswalk.moc"
