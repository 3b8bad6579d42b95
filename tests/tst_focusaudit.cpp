// The focus graph of every browsing screen, on the real pages against the demo catalogue, in
// both languages and on both form factors at the sizes they run at (the television full screen
// at 1920x1080, the desktop window at 1280x720 and larger), drawn by the software renderer; the
// home screen also without carousel entries and signed in, the search page also without
// results. At each scroll position of the page's list, from every focusable item in sight and
// for each arrow, the directional traversal's target is checked: it lies the way the key points,
// it is in the focused item's beam whenever its region holds something there (inside one
// scrolling list, a nearer row of it may come first), it lies in a region that lies that way,
// and it is shown (it and all around it visible, of some size, not left in a view's pool) and
// in sight or in a list that can bring it. The moves the screens name themselves (the carousel
// strip's and the channel buttons' keys) are pressed as a user presses them, and where the focus
// lands is checked the same way. No item in sight is drawn over the top bar. The first arrow on
// the fresh page goes into its content (the home screen: the carousel's strip), and every item
// seen is reached from it by arrows alone. What is shown is read here from the items
// themselves, not asked of the focus system under audit.
#include "ApiServer.h"
#include "FocusWalk.h"
#include "PageFixture.h"
#include "ServerHelpers.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Translator.h"
#include "components/CustomFocusWidget.h"
#include "pages/home/HomeState.h"
#include "pages/search/SearchState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/FocusSystem.h"
#include "platform/FontMap.h"
#include "platform/IconFonts.h"
#include "platform/PictureImageProvider.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using namespace focuswalk;

// What of item shows through every clipping item around it.
QRectF shownRect(const QQuickItem *item) {
    QRectF shown = sceneRect(item);
    for (const QQuickItem *p = item->parentItem(); p && !shown.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            shown &= sceneRect(p);
    }
    return shown;
}

QString nameOf(const QQuickItem *item, const QQuickItem *page) { return namesUpTo(item, page).join('/'); }

// Whether a view holds item (or the view's item it lies in) at its own index: a view that
// reuses its items keeps those it let go in a pool, still visible, only left out of drawing.
bool heldByItsView(const QQuickItem *item) {
    for (const QQuickItem *p = item; p && p->parentItem(); p = p->parentItem()) {
        const QQuickItem *content = p->parentItem();
        QQuickItem *view = content->parentItem();
        if (!view || !view->inherits("QQuickItemView") || view->property("contentItem").value<QQuickItem *>() != content)
            continue;
        QVariant index = p->property("index");
        if (!index.isValid()) {
            if (QQmlContext *context = qmlContext(p))
                index = context->contextProperty(QStringLiteral("index"));
        }
        if (!index.isValid())
            return true;   // a header or a footer
        QQuickItem *held = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, held), Q_ARG(int, index.toInt()));
        return held == p;
    }
    return true;
}

// Whether a user can see item where the focus lands on it: it and every item around it shown,
// of some size, held by its view, and some of it in sight through the clipping around it, or
// in a scrolling list that brings it into view.
QString notShown(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->isVisible())
            return QStringLiteral("hidden");
    }
    if (item->width() <= 0 || item->height() <= 0)
        return QStringLiteral("of no size");
    if (!heldByItsView(item))
        return QStringLiteral("left in its view's pool");
    bool inList = false;
    for (const QQuickItem *p = item->parentItem(); p && !inList; p = p->parentItem())
        inList = p->inherits("QQuickFlickable");
    if (shownRect(item).isEmpty() && !inList)
        return QStringLiteral("clipped away");
    return QString();
}



// The outermost region (FocusSystem.group) around item below page; null when none.
const QQuickItem *regionOf(const QQuickItem *item, const QQuickItem *page) {
    const QQuickItem *found = nullptr;
    for (const QQuickItem *p = item->parentItem(); p && p != page; p = p->parentItem()) {
        // Read as a property, so that the suite also runs against a traversal without regions.
        const QObject *attached = qmlAttachedPropertiesObject<FocusSystem>(p, false);
        if (attached && attached->property("group").toBool())
            found = p;
    }
    return found;
}

// The named regions, whatever marks them: the page's top bar, its side menu, its content.
QString regionName(const QQuickItem *item, const QQuickItem *page) {
    for (const QQuickItem *p = item; p && p != page; p = p->parentItem()) {
        const QString name = p->objectName();
        if (name == QLatin1String("appBarSlot") || name == QLatin1String("sideMenu"))
            return name;
    }
    return QStringLiteral("content");
}

// The list of rows an item stands in: its innermost scroll area that is no row across.
const QQuickItem *listOf(const QQuickItem *item) {
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const bool across = p->inherits("QQuickListView") ? p->property("orientation").toInt() == Qt::Horizontal
                          : p->inherits("QQuickGridView") ? p->property("flow").toInt() == 1
                                                          : p->property("flickableDirection").toInt() == 1;
        if (!across)
            return p;
    }
    return nullptr;
}

struct Dir {
    Qt::Key key;
    RemoteKey remote;
    int dx;
    int dy;
    const char *name;
};
const Dir kDirs[] = {{Qt::Key_Left, RemoteKey::Left, -1, 0, "Left"},
                     {Qt::Key_Right, RemoteKey::Right, 1, 0, "Right"},
                     {Qt::Key_Up, RemoteKey::Up, 0, -1, "Up"},
                     {Qt::Key_Down, RemoteKey::Down, 0, 1, "Down"}};

bool liesBeyond(const Dir &d, const QRectF &src, const QRectF &c) {
    const QPointF centre = c.center();
    if (d.dx > 0)
        return centre.x() >= src.right();
    if (d.dx < 0)
        return centre.x() <= src.left();
    if (d.dy > 0)
        return centre.y() >= src.bottom();
    return centre.y() <= src.top();
}

bool inBeam(const Dir &d, const QRectF &src, const QRectF &c) {
    if (d.dy != 0)
        return std::min(src.right(), c.right()) - std::max(src.left(), c.left()) > 0;
    return std::min(src.bottom(), c.bottom()) - std::max(src.top(), c.top()) > 0;
}

qreal gapTo(const Dir &d, const QRectF &src, const QRectF &c) {
    const qreal gap = d.dx > 0 ? c.left() - src.right()
                    : d.dx < 0 ? src.left() - c.right()
                    : d.dy > 0 ? c.top() - src.bottom()
                               : src.top() - c.bottom();
    return std::max<qreal>(0, gap);
}

qreal farGapTo(const Dir &d, const QRectF &src, const QRectF &c) {
    const qreal gap = d.dx > 0 ? c.right() - src.right()
                    : d.dx < 0 ? src.left() - c.left()
                    : d.dy > 0 ? c.bottom() - src.bottom()
                               : src.top() - c.top();
    return std::max<qreal>(1, gap);
}

void layOut(QQuickItem *item) {
    item->ensurePolished();
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible())
            layOut(child);
    }
}

// The page's main list going down: the largest vertical scroll area that can scroll.
QQuickItem *mainList(QQuickItem *page) {
    QQuickItem *best = nullptr;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickFlickable")) {
            const qreal ch = item->property("contentHeight").toReal();
            const bool across = item->property("orientation").toInt() == 1 && item->inherits("QQuickListView");
            if (!across && ch > item->height() + 1
                && (!best || item->width() * item->height() > best->width() * best->height()))
                best = item;
        }
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(page);
    return best;
}

// A move the page names itself: pressed as a user presses it, not asked of the traversal.
struct Exception {
    QRegularExpression from;
    Qt::Key key;
};

}  // namespace

class FocusAuditTest : public QObject, private PageFixture {
    Q_OBJECT

    void prepare(const QString &lang, bool television) {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml")));
        if (television)
            qputenv("SARVEK_FORM_FACTOR", "tv");
        else
            qunsetenv("SARVEK_FORM_FACTOR");
        useLanguage(lang);
        // As the program does at its start, for the reading order of the interface.
        QGuiApplication::setLayoutDirection(Translator::instance()->rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        FontMap::applyThemeFont(lang);
        m_engine->addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        m_engine->addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
    }

    void settle(QQuickWindow &window, QQuickItem *page) {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        layOut(page);
        window.update();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, 10000);
        QVERIFY(waitAtRest(page));
        layOut(page);
    }

    // The focusable items of the page that show on the screen.
    QList<QQuickItem *> inSight(QQuickWindow &window, QQuickItem *page) {
        const QRectF screenRect(QPointF(0, 0), window.size());
        QList<QQuickItem *> out;
        for (QQuickItem *item : FocusSystem::focusables(page)) {
            if (!(shownRect(item) & screenRect).isEmpty())
                out << item;
        }
        return out;
    }

    // Whether the region named to, as it shows, lies in the direction from the one named from.
    bool regionLies(const Dir &d, const QList<QQuickItem *> &shown, QQuickItem *page, const QString &from,
                    const QString &to) {
        QRectF a;
        QRectF b;
        for (QQuickItem *item : shown) {
            const QString r = regionName(item, page);
            if (r == from)
                a |= sceneRect(item);
            else if (r == to)
                b |= sceneRect(item);
        }
        // Left and Right only into a region beside: one whose place shares some of the rows of
        // this one (the top bar above the content lies beside nothing; the side menu stands the
        // screen's full height beside the top bar, wherever its buttons start).
        const auto sharesRows = [&a](const QRectF &r) { return std::min(a.bottom(), r.bottom()) - std::max(a.top(), r.top()) > 0; };
        const QQuickItem *toItem = findItem(page, to);
        const bool beside = d.dx == 0 || sharesRows(b) || (toItem && sharesRows(sceneRect(toItem)));
        return !b.isValid() || (liesBeyond(d, a, b) && beside);
    }

    // Checks every move from the items in sight; adds the moves to edges (by name).
    void audit(QQuickWindow &window, QQuickItem *page, QQuickItem *list, const QList<Exception> &exceptions,
               QHash<QString, QSet<QString>> &edges, QSet<QString> &seen, QStringList &faults) {
        QList<std::pair<QPointer<QQuickItem>, const Dir *>> namedMoves;
        const QList<QQuickItem *> shown = inSight(window, page);
        const QList<QQuickItem *> all = FocusSystem::focusables(page);
        QQuickItem *bar = findItem(page, QStringLiteral("appBarSlot"));
        const QRectF barRect = bar && bar->height() > 0 ? sceneRect(bar) : QRectF();
        for (QQuickItem *from : shown) {
            const QString fromName = nameOf(from, page);
            seen << fromName;
            const QRectF src = sceneRect(from);
            // Nothing in sight is drawn over the top bar.
            if (barRect.isValid() && !bar->isAncestorOf(from) && shownRect(from).intersected(barRect).height() > 0.5)
                faults << QStringLiteral("%1 is drawn over the top bar").arg(fromName);
            for (const Dir &d : kDirs) {
                bool named = false;
                for (const Exception &e : exceptions)
                    named = named || (e.key == d.key && e.from.match(fromName).hasMatch());
                if (named) {
                    namedMoves.append({from, &d});
                    continue;
                }
                QQuickItem *to = FocusSystem::findNext(&window, from, d.remote);
                if (!to)
                    continue;
                const QString toName = nameOf(to, page);
                edges[fromName] << toName;
                const QString move = QStringLiteral("%1 from %2 to %3").arg(QLatin1String(d.name), fromName, toName);
                const QRectF target = sceneRect(to);
                if (!liesBeyond(d, src, target)) {
                    faults << QStringLiteral("against the key: ") + move;
                    continue;
                }
                // Beam first, within the target's region; inside one scrolling list a nearer
                // row of that list may come first. Leaving a region, the beam of every region
                // that lies that way counts.
                if (!inBeam(d, src, target)) {
                    const QQuickItem *region = regionOf(to, page);
                    const QQuickItem *own = regionOf(from, page);
                    // The target's row: the items of its list standing level with it. One item
                    // alone (a heading's "more" button) is no row that may come before the beam.
                    int rowSize = 0;
                    for (QQuickItem *other : all) {
                        const QRectF r = sceneRect(other);
                        if (listOf(other) == listOf(to) && regionOf(other, page) == region
                            && std::min(r.bottom(), target.bottom()) - std::max(r.top(), target.top()) > 0)
                            ++rowSize;
                    }
                    for (QQuickItem *other : all) {
                        if (other == from || other->isAncestorOf(from))
                            continue;
                        const QQuickItem *otherRegion = regionOf(other, page);
                        if (region == own ? otherRegion != region
                                          : otherRegion == own || !regionLies(d, shown, page, regionName(from, page),
                                                                               regionName(other, page)))
                            continue;
                        const QRectF r = sceneRect(other);
                        if (!liesBeyond(d, src, r) || !inBeam(d, src, r) || shownRect(other).isEmpty())
                            continue;
                        const bool nearerRow = d.dy != 0 && region == own && listOf(to) == listOf(from)
                                             && rowSize > 1 && gapTo(d, src, r) >= farGapTo(d, src, target);
                        if (!nearerRow) {
                            faults << QStringLiteral("out of the beam (%1 lies in it): ").arg(nameOf(other, page)) + move;
                            break;
                        }
                    }
                }
                // Into another region only when that region lies that way.
                const QString fromRegion = regionName(from, page);
                const QString toRegion = regionName(to, page);
                if (fromRegion != toRegion && !regionLies(d, shown, page, fromRegion, toRegion))
                    faults << QStringLiteral("into %1, which does not lie that way from %2: ").arg(toRegion, fromRegion) + move;
                // Shown: in sight, or in a list that brings it.
                if (const QString why = notShown(to); !why.isEmpty())
                    faults << QStringLiteral("onto what is not shown (%1): ").arg(why) + move;
            }
        }
        // The moves the page names: pressed as a user presses them, from where the page stood.
        for (const auto &[from, d] : std::as_const(namedMoves)) {
            if (!from)
                continue;
            const QString fromName = nameOf(from, page);
            const qreal y = list ? list->property("contentY").toReal() : 0;
            from->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&window, d->key);
            QQuickItem *to = focusedTile(window);
            const QString move = QStringLiteral("%1 from %2 to %3").arg(QLatin1String(d->name), fromName,
                                                                         to ? nameOf(to, page) : QStringLiteral("nothing"));
            if (!to || !page->isAncestorOf(to)) {
                faults << QStringLiteral("the focus was lost: ") + move;
            } else {
                if (to != from)
                    edges[fromName] << nameOf(to, page);
                if (const QString why = notShown(to); !why.isEmpty())
                    faults << QStringLiteral("onto what is not shown (%1): ").arg(why) + move;
            }
            // The reveals the move set off run out before the page goes back to where it stood.
            settle(window, page);
            if (list)
                list->setProperty("contentY", y);
            settle(window, page);
        }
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
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        cleanupTest();
    }
    void cleanupTestCase() { cleanupSuite(); }

    void focusGraph_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("variant");  // "": as the demo serves it; else what is left out
        QTest::addColumn<QString>("shown");    // an item that shows once the content is there
        QTest::addColumn<QString>("first");    // where the first arrow must go (a pattern); empty: into the content
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("television");
        QTest::addColumn<QSize>("size");
        struct Page {
            const char *name;
            const char *route;
            QVariantMap arguments;
            bool signedIn;
            const char *variant;
            const char *shown;
            const char *first;
            bool larger = false;   // also in a desktop window larger than the first
        };
        const QList<Page> pages{
            {"home", "/home", {}, false, "", "carousel", "^thumbnailStrip", true},
            // A front page without carousel entries: no "swiper" at all, or an empty one.
            {"home without carousel", "/home", {}, true, "no swiper", "cateButton0", "^cateButton\\d+/", true},
            {"home with an empty carousel", "/home", {}, false, "empty swiper", "cateButton0", "^cateButton\\d+/"},
            {"category", "/category", {{"qogtur", 54}}, false, "", "result0", ""},
            {"search", "/search", {}, false, "", "result0", "", true},
            {"search without results", "/search", {}, false, "no results", "key0", ""},
            {"member", "/member", {}, true, "", "tile_kefu", "^tile_kefu", true},
            {"short dramas", "/shortfilms", {{"topactiv", 57}}, false, "", "cell0", ""},
            {"programmes", "/programs", {}, false, "", "contentTile0", ""},
            {"favourites", "/common", {{"type", "saklanma"}}, false, "", "entryTile0", ""},
            {"collections", "/qolpantoplam", {{"type", "toplam"}}, false, "", "collection0", ""},
        };
        // Each form factor at the sizes it runs at: the television full screen, the desktop
        // window at its size and larger.
        const QList<std::tuple<const char *, bool, QSize>> forms{{"desktop", false, QSize(1280, 720)},
                                                                 {"desktop 1600x900", false, QSize(1600, 900)},
                                                                 {"tv", true, QSize(1920, 1080)}};
        for (const Page &p : pages) {
            for (const char *lang : {"ug", "zh"}) {
                for (const auto &[form, tv, size] : forms) {
                    if (size == QSize(1600, 900) && !p.larger)
                        continue;
                    // The search page's field exists only on the desktop, its keyboard only on
                    // the television: without results, each shows its own.
                    const bool noResults = QByteArray(p.variant) == "no results";
                    QTest::addRow("%s %s %s", p.name, lang, form)
                        << QString::fromLatin1(p.route) << p.arguments << p.signedIn << QString::fromLatin1(p.variant)
                        << QString::fromLatin1(noResults && !tv ? "searchField" : p.shown)
                        << QString::fromLatin1(p.first) << QString::fromLatin1(lang) << tv << size;
                }
            }
        }
    }

    void focusGraph() {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, signedIn);
        QFETCH(QString, variant);
        QFETCH(QString, shown);
        QFETCH(QString, first);
        QFETCH(QString, lang);
        QFETCH(bool, television);
        QFETCH(QSize, size);
        prepare(lang, television);
        if (signedIn) {
            const QVariantMap user{{"id", 42}, {"nickName", "Ali"}, {"end_time", 30}};
            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                         QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
            m_controller->assign(QStringLiteral("userInfo"), user);
        }
        QQuickWindow window;
        const auto pagesFirst = qScopeGuard([&] { closePagesBefore(window); });
        QVERIFY(showPages(window, size));
        QVERIFY(m_nav->push(route, arguments));
        QQuickItem *page = m_nav->currentPage();
        QVERIFY(page);
        QCOMPARE(m_nav->currentRouteName(), route);
        QObject *state = m_nav->stateAt(m_nav->depth() - 1);
        if (auto *home = qobject_cast<HomeState *>(state)) {
            QTRY_VERIFY_WITH_TIMEOUT(home->contentVisible(), 20000);
            if (!variant.isEmpty()) {
                // The front page again, as the demo serves it but for its carousel entries.
                QTRY_VERIFY_WITH_TIMEOUT(Utils::local(QStringLiteral("home_cache_9999")).has_value(), 20000);
                QVariantMap data = QJsonDocument::fromJson(Utils::local(QStringLiteral("home_cache_9999"))->toUtf8())
                                       .toVariant()
                                       .toMap();
                if (variant == QLatin1String("no swiper"))
                    data.remove(QStringLiteral("swiper"));
                else
                    data.insert(QStringLiteral("swiper"), QVariantList());
                const QVariantMap reply{{"code", 200}, {"msg", "ok"}, {"data", data}};
                m_server->script(QStringLiteral("tv/gethome"),
                                 testenv::reply(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact)));
                home->GetHome();
                QTRY_VERIFY_WITH_TIMEOUT(repliesHandled(), 20000);
                QQuickItem *carousel = findItem(page, QStringLiteral("carousel"));
                QVERIFY(carousel);
                QCOMPARE(carousel->isVisible(), variant != QLatin1String("no swiper"));
                QCOMPARE(home->swiperCount(), 0);
            }
        }
        // The search page shows titles once something is typed: one key of its keyboard, or
        // a letter in its field.
        if (auto *search = qobject_cast<SearchState *>(state); search && variant.isEmpty()) {
            if (search->television())
                search->pressKey(0);
            else
                search->fieldChanged(QStringLiteral("a"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(findItem(page, shown) && findItem(page, shown)->isVisible(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesSettled(page), 30000);
        settle(window, page);

        // The moves the screens name themselves.
        QList<Exception> exceptions;
        if (route == QLatin1String("/home")) {
            const auto re = [](const char *p) { return QRegularExpression(QString::fromLatin1(p)); };
            exceptions = {{re("^thumbnailStrip"), Qt::Key_Left},
                          {re("^thumbnailStrip"), Qt::Key_Right},
                          {re("^thumbnailStrip"), Qt::Key_Down},
                          {re("^cateButton\\d+/"), Qt::Key_Up},
                          {re("^cateButton\\d+/"), Qt::Key_Down},
                          // Down goes to the next entry in the list's order, and stays on the last.
                          {re("^channel\\d+/"), Qt::Key_Down}};
        }

        // The first arrow on the fresh page goes into its content, never to the top bar or a
        // side menu.
        QStringList faults;
        QString firstName;
        if (!window.activeFocusItem() || !FocusSystem::isFocusable(window.activeFocusItem())
            || !page->isAncestorOf(window.activeFocusItem())) {
            QTest::keyClick(&window, Qt::Key_Down);
            QQuickItem *focused = window.activeFocusItem();
            while (focused && !FocusSystem::isFocusable(focused))
                focused = focused->parentItem();
            QVERIFY2(focused && page->isAncestorOf(focused), "the first arrow focused nothing");
            firstName = nameOf(focused, page);
            if (regionName(focused, page) != QLatin1String("content")
                || (!first.isEmpty() && !QRegularExpression(first).match(firstName).hasMatch()))
                faults << QStringLiteral("the first arrow went to ") + firstName;
            settle(window, page);
            focused->forceActiveFocus();
        }

        // The graph at every scroll position of the page's list, top to bottom.
        QHash<QString, QSet<QString>> edges;
        QSet<QString> seen;
        QQuickItem *list = mainList(page);
        for (int step = 0; step < 12; ++step) {
            audit(window, page, list, exceptions, edges, seen, faults);
            if (!list)
                break;
            const qreal y = list->property("contentY").toReal();
            const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
                            + list->property("bottomMargin").toReal() - list->height();
            if (y >= end - 0.5)
                break;
            list->setProperty("contentY", std::min(end, y + 0.5 * list->height()));
            settle(window, page);
        }
        faults.removeDuplicates();
        qInfo("%lld items seen, %lld with moves", qint64(seen.size()), qint64(edges.size()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(QLatin1String("\n"))));

        // Every item seen is reached by arrows alone from where the first arrow went.
        if (!firstName.isEmpty()) {
            QSet<QString> reached{firstName};
            QStringList queue{firstName};
            while (!queue.isEmpty()) {
                const QString at = queue.takeFirst();
                for (const QString &next : edges.value(at)) {
                    if (!reached.contains(next)) {
                        reached << next;
                        queue << next;
                    }
                }
            }
            QStringList missing;
            for (const QString &name : seen) {
                if (!reached.contains(name))
                    missing << name;
            }
            missing.sort();
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("never reached: ") + missing.mid(0, 12).join(QLatin1String(", "))));
        }
    }
};

QTEST_MAIN(FocusAuditTest)
#include "tst_focusaudit.moc"
