#include "platform/FocusSystem.h"

#include "platform/ScrollReveal.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <algorithm>
#include <cmath>

// Where the focus lands, for walks of the program driven from outside (off unless the logging
// rules turn it on: QT_LOGGING_RULES="sarvek.focus.info=true").
Q_LOGGING_CATEGORY(lcFocus, "sarvek.focus", QtWarningMsg)

namespace {

FocusSystem::KeyMapper &keyMapper()
{
    static FocusSystem::KeyMapper mapper;
    return mapper;
}

// Attached objects by item, so lookups need neither the QML type registry nor a search
// through an item's children.
QHash<const QObject *, FocusSystemAttached *> &attachedObjects()
{
    static QHash<const QObject *, FocusSystemAttached *> objects;
    return objects;
}

FocusSystemAttached *attachedTo(const QQuickItem *item) { return attachedObjects().value(item); }

// Item views turn arrow keys into current-index moves; in a window with the FocusSystem the
// focus moves between their delegates geometrically instead.
bool takesArrowsItself(const QQuickItem *item)
{
    return item->inherits("QQuickItemView") || item->inherits("QQuickTableView");
}

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

struct Direction {
    int dx = 0;
    int dy = 0;
    bool vertical() const { return dy != 0; }
};

Direction directionOf(RemoteKey key)
{
    switch (key) {
    case RemoteKey::Left: return {-1, 0};
    case RemoteKey::Right: return {1, 0};
    case RemoteKey::Up: return {0, -1};
    case RemoteKey::Down: return {0, 1};
    default: return {};
    }
}

// Whether the candidate's centre lies beyond the source's edge in the direction.
bool lies(const Direction &d, const QRectF &src, const QRectF &c)
{
    const QPointF centre = c.center();
    if (d.dx > 0)
        return centre.x() >= src.right();
    if (d.dx < 0)
        return centre.x() <= src.left();
    if (d.dy > 0)
        return centre.y() >= src.bottom();
    return centre.y() <= src.top();
}

// Distance along the direction from the source's far edge to the candidate's near edge.
qreal majorGap(const Direction &d, const QRectF &src, const QRectF &c)
{
    qreal gap = 0;
    if (d.dx > 0)
        gap = c.left() - src.right();
    else if (d.dx < 0)
        gap = src.left() - c.right();
    else if (d.dy > 0)
        gap = c.top() - src.bottom();
    else
        gap = src.top() - c.bottom();
    return std::max<qreal>(0, gap);
}

qreal minorDistance(const Direction &d, const QRectF &src, const QRectF &c)
{
    return d.vertical() ? std::abs(c.center().x() - src.center().x()) : std::abs(c.center().y() - src.center().y());
}

// Whether the candidate overlaps the source's band across the direction (its row for
// Left/Right, its column for Up/Down).
bool inBand(const Direction &d, const QRectF &src, const QRectF &c)
{
    if (d.vertical())
        return std::min(src.right(), c.right()) - std::max(src.left(), c.left()) > 0;
    return std::min(src.bottom(), c.bottom()) - std::max(src.top(), c.top()) > 0;
}

// Distance along the direction from the source's far edge to the candidate's far edge.
qreal majorFarGap(const Direction &d, const QRectF &src, const QRectF &c)
{
    qreal gap = 0;
    if (d.dx > 0)
        gap = c.right() - src.right();
    else if (d.dx < 0)
        gap = src.left() - c.left();
    else if (d.dy > 0)
        gap = c.bottom() - src.bottom();
    else
        gap = src.top() - c.top();
    return std::max<qreal>(1, gap);
}

struct Candidate {
    QQuickItem *item;
    QRectF rect;
};

// Whether some of item shows through every clipping item around it.
bool inSight(const QQuickItem *item)
{
    QRectF shown = sceneRect(item);
    for (const QQuickItem *p = item->parentItem(); p && !shown.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            shown &= sceneRect(p);
    }
    return !shown.isEmpty();
}

// How long an arrow key may spend finishing the items the views are making.
constexpr int kIncubateBeforeMoveMs = 100;

// Views make and place their items, and columns place theirs, only as the window lays itself
// out before the next frame. The rows a scroll has just brought (a row reused from the pool
// holds no tiles until its own grid lays out) are laid out now, outer ones first, so that
// their tiles stand where the next frame shows them.
void layOutNow(QQuickItem *item)
{
    if (item->inherits("QQuickItemView") || item->inherits("QQuickBasePositioner"))
        item->ensurePolished();
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->isVisible())
            layOutNow(child);
    }
}

// The share of area's view to scroll in the direction for target, out of its sight, to come
// just into it; at most half the view, so that the items passed on the way are made first.
qreal shareUpTo(const QQuickItem *area, const QQuickItem *target, const Direction &d)
{
    const QRectF view = sceneRect(area);
    const QRectF rect = sceneRect(target);
    const qreal gap = d.dy < 0 ? view.top() - rect.bottom()
                    : d.dy > 0 ? rect.top() - view.bottom()
                    : d.dx < 0 ? view.left() - rect.right()
                               : rect.left() - view.right();
    const qreal extent = d.vertical() ? view.height() : view.width();
    return extent > 0 ? std::clamp((gap + 1) / extent, 0.0, 0.5) : 0.5;
}

// The innermost scroll area around item that can still scroll in the direction.
QQuickItem *scrollingTowards(const QQuickItem *item, const Direction &d)
{
    for (QQuickItem *area : ScrollReveal::scrollAreas(item)) {
        if (ScrollReveal::canScrollTowards(area, d.dx, d.dy))
            return area;
    }
    return nullptr;
}

// With nothing focused: the item that comes first when entering from the opposite side;
// among equals the one where reading starts.
QQuickItem *firstInDirection(const Direction &d, const QList<Candidate> &all)
{
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    auto key = [&d, rtl](const QRectF &r) {
        const qreal start = rtl ? -r.right() : r.left();
        if (d.dy > 0)
            return std::pair(r.top(), start);
        if (d.dy < 0)
            return std::pair(-r.bottom(), start);
        if (d.dx > 0)
            return std::pair(r.left(), r.top());
        return std::pair(-r.right(), r.top());
    };
    const Candidate *best = nullptr;
    for (const Candidate &c : all) {
        if (!best || key(c.rect) < key(best->rect))
            best = &c;
    }
    return best ? best->item : nullptr;
}

// The view whose content item parent is, when it is an item view (a list or a grid).
QQuickItem *itemViewOf(QQuickItem *parent)
{
    QQuickItem *view = parent->parentItem();
    if (!view || !view->inherits("QQuickItemView"))
        return nullptr;
    return view->property("contentItem").value<QQuickItem *>() == parent ? view : nullptr;
}

// A view that reuses its items keeps those it let go in a pool, where they last stood and only
// left out of drawing (they still count as visible): such an item, and everything in it, is no
// place for an arrow to go, however near it seems. An item of the view's content that the view
// does not hold at its own index is one of them.
bool pooledBy(QQuickItem *view, QQuickItem *item)
{
    QVariant index = item->property("index");
    if (!index.isValid()) {
        if (QQmlContext *context = qmlContext(item))
            index = context->contextProperty(QStringLiteral("index"));
    }
    bool ok = false;
    const int at = index.toInt(&ok);
    if (!index.isValid() || !ok)
        return false;   // a header, a footer or a highlight: not one of the view's items
    QQuickItem *held = nullptr;
    if (!QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, held), Q_ARG(int, at)))
        return false;
    return held != item;
}

// Whether item stands in an item view's pool (itself, or the view's item it lies in).
bool inPool(QQuickItem *item)
{
    for (QQuickItem *p = item; p && p->parentItem(); p = p->parentItem()) {
        if (QQuickItem *view = itemViewOf(p->parentItem()))
            return pooledBy(view, p);
    }
    return false;
}

// Whether the focus may land on item where a user sees it: it and everything around it shown,
// of some size, not left in a view's pool, and some of it in sight through the clipping around
// it, or in a scroll area that brings it into view.
bool canLandOn(QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->isEnabled() || item->width() <= 0 || item->height() <= 0 || inPool(item))
        return false;
    return inSight(item) || !ScrollReveal::scrollAreas(item).isEmpty();
}

void collect(QQuickItem *parent, QList<QQuickItem *> &out)
{
    QQuickItem *view = itemViewOf(parent);
    for (QQuickItem *child : parent->childItems()) {
        if (!child->isVisible() || !child->isEnabled() || (view && pooledBy(view, child)))
            continue;
        if (FocusSystem::isFocusable(child) && child->width() > 0 && child->height() > 0)
            out.append(child);
        collect(child, out);
    }
}

// The object names of item and of the items around it, innermost first; empty when item has
// no name of its own.
QStringList namePath(const QQuickItem *item)
{
    QStringList names;
    if (!item || item->objectName().isEmpty())
        return names;
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            names << p->objectName();
    }
    return names;
}

// The one focusable item of scope that can take the focus and is named as path says; null when
// there is none, or more than one.
QQuickItem *namedLike(QQuickItem *scope, const QStringList &path)
{
    QQuickItem *found = nullptr;
    for (QQuickItem *item : FocusSystem::focusables(scope)) {
        if (namePath(item) != path || !canLandOn(item))
            continue;
        if (found)
            return nullptr;
        found = item;
    }
    return found;
}

bool within(const QQuickItem *scope, const QQuickItem *item)
{
    return scope && item && (item == scope || scope->isAncestorOf(item));
}

bool canTakeFocus(const QQuickItem *item, const QQuickWindow *window)
{
    return item && item->window() == window && item->isVisible() && item->isEnabled();
}

// The focusable item of scope on the screen whose box lies nearest to place.
QQuickItem *nearestFocusable(QQuickItem *scope, const QRectF &place)
{
    QQuickWindow *window = scope->window();
    const QRectF screen(QPointF(0, 0), window ? QSizeF(window->size()) : QSizeF());
    QQuickItem *best = nullptr;
    qreal bestDistance = 0;
    for (QQuickItem *item : FocusSystem::focusables(scope)) {
        const QRectF r = sceneRect(item);
        if (!canTakeFocus(item, window) || !screen.intersects(r) || !inSight(item))
            continue;
        const qreal dx = std::max<qreal>({0, r.left() - place.center().x(), place.center().x() - r.right()});
        const qreal dy = std::max<qreal>({0, r.top() - place.center().y(), place.center().y() - r.bottom()});
        const qreal distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

// Whether item, or an item around it inside scope, is one of the focusable ones.
bool onFocusable(const QQuickItem *scope, QQuickItem *item)
{
    for (; item && within(scope, item); item = item->parentItem()) {
        if (FocusSystem::isFocusable(item))
            return true;
    }
    return false;
}

// The focusable item holding item: item itself or its nearest focusable ancestor; else item.
QQuickItem *tileOf(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (FocusSystem::isFocusable(p))
            return p;
    }
    return item;
}

// A Qt Quick Controls popup lies in the window's overlay, outside every layer, and keeps its
// own focus while it is open.
bool inPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}


// ---- regions and the choice of the next item ----------------------------------------------

bool isStartItem(const QQuickItem *item)
{
    const FocusSystemAttached *a = attachedTo(item);
    return a && a->isStart();
}

// The regions around item inside scope, innermost first.
QList<QQuickItem *> groupsOf(const QQuickItem *item, const QQuickItem *scope)
{
    QList<QQuickItem *> out;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p && p != scope; p = p->parentItem()) {
        if (FocusSystem::isGroup(p))
            out.append(p);
    }
    return out;
}

// The outermost region around item inside scope; null when it lies in none.
QQuickItem *regionOf(const QQuickItem *item, const QQuickItem *scope)
{
    QQuickItem *found = nullptr;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p && p != scope; p = p->parentItem()) {
        if (FocusSystem::isGroup(p))
            found = p;
    }
    return found;
}

// Whether a scroll area runs across only: a row of chips or posters, not a list of rows.
bool runsAcross(const QQuickItem *area)
{
    if (area->inherits("QQuickListView"))
        return area->property("orientation").toInt() == Qt::Horizontal;
    if (area->inherits("QQuickGridView"))
        return area->property("flow").toInt() == 1;   // GridView.FlowTopToBottom
    return area->property("flickableDirection").toInt() == 1;   // Flickable.HorizontalFlick
}

// The list of rows item stands in: its innermost scroll area going down (a row running across
// belongs to the list around it); null when none.
QQuickItem *listOf(const QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (ScrollReveal::isScrollArea(p) && !runsAcross(p))
            return p;
    }
    return nullptr;
}

// Whether item stands in a row that scrolls across (chips, posters), its innermost scroll area.
bool inRowAcross(const QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (ScrollReveal::isScrollArea(p))
            return runsAcross(p);
    }
    return false;
}

// The candidate in the beam nearest along the direction, the best aligned among equals.
const Candidate *nearestInBeam(const Direction &d, const QRectF &src, const QList<Candidate> &among)
{
    const Candidate *best = nullptr;
    for (const Candidate &c : among) {
        if (!inBand(d, src, c.rect))
            continue;
        if (!best) {
            best = &c;
            continue;
        }
        const qreal gap = majorGap(d, src, c.rect);
        const qreal bestGap = majorGap(d, src, best->rect);
        if (gap < bestGap || (gap == bestGap && minorDistance(d, src, c.rect) < minorDistance(d, src, best->rect)))
            best = &c;
    }
    return best;
}

// Outside the beam: Android's weighting, which lets a slightly offset near item beat a well
// aligned far one; among the items in sight when there are any.
const Candidate *weightedNearest(const Direction &d, const QRectF &src, const QList<Candidate> &among, bool sightFirst = true)
{
    const Candidate *best = nullptr;
    qreal bestWeight = 0;
    for (const Candidate &c : among) {
        const qreal major = majorGap(d, src, c.rect);
        const qreal minor = minorDistance(d, src, c.rect);
        const qreal weight = 13 * major * major + minor * minor;
        if (!best || weight < bestWeight || (weight == bestWeight && major < majorGap(d, src, best->rect))) {
            best = &c;
            bestWeight = weight;
        }
    }
    // The best of all in sight is the best of those in sight; only otherwise are they sought.
    if (!best || !sightFirst || inSight(best->item))
        return best;
    QList<Candidate> shown;
    for (const Candidate &c : among) {
        if (inSight(c.item))
            shown.append(c);
    }
    if (shown.isEmpty())
        return best;
    const Candidate *inView = weightedNearest(d, src, shown, false);
    for (const Candidate &c : among) {
        if (c.item == inView->item)
            return &c;
    }
    return best;
}

// The next item among candidates that all lie in the direction: the nearest in the beam, else
// the weighted nearest. Up and Down inside one scrolling list never pass over a row of it: an
// item of the beam beyond the list's nearest row loses to that row's best item, so that rows of
// chips of different lengths, laid out from either side, are met one after the other; a row of
// one item off the beam is no such row.
const Candidate *choose(const Direction &d, const QRectF &src, const QQuickItem *current, const QList<Candidate> &among,
                        const QQuickItem *scope)
{
    if (among.isEmpty())
        return nullptr;
    const Candidate *beam = nearestInBeam(d, src, among);
    if (d.vertical()) {
        // Rows are met one by one only inside the region the focus stands in: leaving the top
        // bar, the side menu's first button is no nearer row of the content below.
        const QQuickItem *list = listOf(current);
        const QQuickItem *region = regionOf(current, scope);
        QList<Candidate> peers;
        for (const Candidate &c : among) {
            if (listOf(c.item) == list && regionOf(c.item, scope) == region)
                peers.append(c);
        }
        if (!peers.isEmpty()) {
            const Candidate *nearest = &peers.first();
            for (const Candidate &c : peers) {
                if (majorGap(d, src, c.rect) < majorGap(d, src, nearest->rect))
                    nearest = &c;
            }
            const qreal rowEnd = majorFarGap(d, src, nearest->rect);
            QList<Candidate> row;
            for (const Candidate &c : peers) {
                if (majorGap(d, src, c.rect) < rowEnd)
                    row.append(c);
            }
            // A lone item off the beam (a heading's "more" button at the row's far end) is no
            // row of chips to stop at: the item straight below or above comes first.
            const bool lone = row.size() == 1 && !inBand(d, src, row.first().rect);
            if (!beam || (majorGap(d, src, beam->rect) >= rowEnd && !lone)) {
                // Within the row, a tile in sight comes before one its row scrolled away.
                QList<Candidate> rowInSight;
                for (const Candidate &c : row) {
                    if (inSight(c.item))
                        rowInSight.append(c);
                }
                const QList<Candidate> &pick = rowInSight.isEmpty() ? row : rowInSight;
                const Candidate *inRow = nearestInBeam(d, src, pick);
                if (!inRow)
                    inRow = weightedNearest(d, src, pick);
                // The pointers must point into among, which outlives this call.
                for (const Candidate &c : among) {
                    if (c.item == inRow->item)
                        return &c;
                }
            }
        }
    }
    return beam ? beam : weightedNearest(d, src, among);
}

// Where a region's items stand on the screen: around those in sight, else around all of them.
QRectF regionRect(const QQuickItem *region, const QList<Candidate> &all, const QQuickItem *current)
{
    QRectF shown;
    QRectF every;
    const auto add = [&](const QQuickItem *item, const QRectF &r) {
        every |= r;
        if (inSight(item))
            shown |= r;
    };
    if (current && region->isAncestorOf(current))
        add(current, sceneRect(current));
    for (const Candidate &c : all) {
        if (region->isAncestorOf(c.item))
            add(c.item, c.rect);
    }
    return shown.isValid() ? shown : every;
}

// The region marked as the place to start in, innermost first among those shown; with it the
// candidates inside. Empty when scope marks none that holds a candidate.
QList<Candidate> startCandidates(QQuickItem *scope, const QList<Candidate> &all)
{
    QList<QPair<int, QQuickItem *>> starts;
    const std::function<void(QQuickItem *, int)> find = [&](QQuickItem *item, int depth) {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible())
                continue;
            if (isStartItem(child))
                starts.append({depth, child});
            find(child, depth + 1);
        }
    };
    find(scope, 0);
    std::stable_sort(starts.begin(), starts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, start] : starts) {
        QList<Candidate> inside;
        for (const Candidate &c : all) {
            if (c.item == start)
                return {c};
            if (start->isAncestorOf(c.item))
                inside.append(c);
        }
        if (!inside.isEmpty())
            return inside;
    }
    return {};
}

struct Layer {
    QPointer<QQuickItem> scope;
    FocusSystem::Entry entry = FocusSystem::Entry::Page;
    // Where the focus goes when this layer closes on top, and where that item stood then.
    QPointer<QQuickItem> returnTo;
    QRectF returnRect;
    // Its names, innermost first: a view that reuses its items may show another entry in it later.
    QStringList returnPath;
    // The region (top bar, side menu, content) the item to come back to stood in.
    QPointer<QQuickItem> returnRegion;
    // The last item inside that held the focus.
    QPointer<QQuickItem> lastFocus;
};

// Per window: delivers arrow keys itself, down the usual chain from the focused item to the
// root, skipping item views, then to the directional movement when nobody took the key; and
// keeps the focus in the top layer.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(QQuickWindow *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("sarvek-focus-system"));
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &WindowKeys::focusMoved);
        // Where the focused tile stands on the screen, as the views around it scroll.
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_tile)
                m_tileRect = sceneRect(m_tile);
        });
    }

    QList<Layer> layers;

    Layer *top()
    {
        layers.removeIf([](const Layer &l) { return !l.scope; });
        return layers.isEmpty() ? nullptr : &layers.last();
    }

    // The highest layer holding item; -1 when none does.
    qsizetype layerOf(const QQuickItem *item) const
    {
        for (qsizetype i = layers.size() - 1; i >= 0; --i) {
            if (within(layers[i].scope, item))
                return i;
        }
        return -1;
    }

    // The focus into a layer that lost it: where it last was, else as the layer's entry says.
    bool bringBack(Layer &layer)
    {
        if (canTakeFocus(layer.lastFocus, m_window) && within(layer.scope, layer.lastFocus)) {
            layer.lastFocus->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
        return FocusSystem::enterScope(layer.scope, layer.entry);
    }

    // An item beneath the top layer asked for the focus: it gets it back when the layers above
    // its own have closed.
    void rememberBeneath(QQuickItem *item, qsizetype holder)
    {
        layers[holder].lastFocus = item;
        layers[holder + 1].returnTo = item;
        layers[holder + 1].returnRect = sceneRect(item);
        layers[holder + 1].returnRegion = regionOf(item, layers[holder].scope);
        layers[holder + 1].returnPath = namePath(item);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const RemoteKey remote = FocusSystem::remoteKey(*key);
        const bool press = event->type() == QEvent::KeyPress;
        // No key reaches what lies beneath the top layer: the focus goes back into it first, and
        // an arrow or OK that only brought it back goes no further.
        QQuickItem *focused = m_window->activeFocusItem();
        if (Layer *layer = top(); layer && !within(layer->scope, focused) && !inPopup(focused)) {
            const bool onItem = bringBack(*layer);
            if (press && onItem && (FocusSystem::isArrow(remote) || FocusSystem::isActivation(remote))) {
                key->accept();
                return true;
            }
        }
        if (!press || !FocusSystem::isArrow(remote))
            return false;
        QQuickItem *root = m_window->contentItem();
        const QPointer<QQuickItem> before = m_window->activeFocusItem();
        for (QQuickItem *item = before; item; item = item->parentItem()) {
            if (item != root && takesArrowsItself(item))
                continue;
            key->accept();
            QCoreApplication::sendEvent(item, key);
            if (!key->isAccepted())
                continue;
            // A move the page names itself whose target is not shown (the strip of a carousel
            // without entries) falls back to the default traversal from where the focus was.
            QQuickItem *now = m_window->activeFocusItem();
            if (now != before && before && now && !canLandOn(tileOf(now)) && canTakeFocus(before, m_window)) {
                before->forceActiveFocus(Qt::TabFocusReason);
                key->setAccepted(FocusSystem::moveFocus(m_window, remote));
            }
            return true;
        }
        key->setAccepted(FocusSystem::moveFocus(m_window, remote));
        return true;
    }

private:
    // Focus given beneath the top layer by other means than requestFocus (a view calling
    // forceActiveFocus) is turned back as well, once the change that gave it is done.
    void focusMoved()
    {
        QQuickItem *focused = m_window->activeFocusItem();
        if (lcFocus().isInfoEnabled() && focused) {
            // The focused tile's names, innermost first, and where it stands on the screen.
            QQuickItem *tile = tileOf(focused);
            QStringList names;
            for (QQuickItem *p = tile; p; p = p->parentItem()) {
                if (!p->objectName().isEmpty())
                    names << p->objectName();
            }
            const QRect r = sceneRect(tile).toRect();
            qCInfo(lcFocus).noquote() << QStringLiteral("focus: %1 at %2,%3 %4x%5 %6")
                                             .arg(names.join(QLatin1Char('/')))
                                             .arg(r.x())
                                             .arg(r.y())
                                             .arg(r.width())
                                             .arg(r.height())
                                             .arg(canLandOn(tile) ? QStringLiteral("shown") : QStringLiteral("not shown"));
        }
        watchLoss(focused);
        Layer *layer = top();
        if (!layer || !focused)
            return;
        if (within(layer->scope, focused)) {
            layer->lastFocus = focused;
            return;
        }
        const qsizetype holder = layerOf(focused);
        if (holder < 0 || holder >= layers.size() - 1)
            return;
        rememberBeneath(focused, holder);
        if (m_bringBackPending)
            return;
        m_bringBackPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bringBackPending = false;
                if (Layer *top = this->top(); top && !within(top->scope, m_window->activeFocusItem()))
                    bringBack(*top);
            },
            Qt::QueuedConnection);
    }

    // The focused tile going away (its view made its items anew, or let it go) drops the
    // focus on the view around it, where nobody sees it: it goes to the tile that stands
    // nearest to where the lost one stood, once the view has made its items again.
    void watchLoss(QQuickItem *focused)
    {
        QQuickItem *tile = focused;
        while (tile && !FocusSystem::isFocusable(tile))
            tile = tile->parentItem();
        if (tile) {
            m_tile = tile;
            m_tileRect = sceneRect(tile);
            const qsizetype holder = layerOf(tile);
            m_tileLayer = holder >= 0 ? layers[holder].scope : nullptr;
            m_tileRegion = regionOf(tile, FocusSystem::scopeOf(tile));
            m_tilePath = namePath(tile);
            return;
        }
        // A view hands the focus of a tile it let go to one of its own items (a list's current
        // row), which is no tile either.
        bool inView = false;
        for (QQuickItem *p = focused; p && !inView; p = p->parentItem())
            inView = takesArrowsItself(p);
        if (m_tile && m_tile->isVisible() && !inView)
            return;   // moved on purpose to something that is no tile
        if (m_restorePending || m_tileRect.isNull())
            return;
        // The layer the tile was lost in: one opened on top meanwhile (a page a dialog's button
        // opened as it closed) takes its own first focus, not the one nearest the lost tile; so
        // does a layer on top when the tile was lost with one that closed or went beneath.
        const Layer *lostIn = top();
        const QPointer<QQuickItem> lossLayer = lostIn ? lostIn->scope : nullptr;
        if (m_tileLayer != lossLayer)
            return;
        m_restorePending = true;
        restoreAfterFrame(lossLayer, kFramesForTheSameTile);
    }

    // How many frames a view is given to make anew the entry whose tile it let go.
    static constexpr int kFramesForTheSameTile = 6;

    void restoreAfterFrame(const QPointer<QQuickItem> &lossLayer, int framesLeft)
    {
        connect(
            m_window, &QQuickWindow::frameSwapped, this,
            [this, lossLayer, framesLeft] {
                m_restorePending = false;
                if (Layer *current = top(); lossLayer && current && current->scope != lossLayer)
                    return;
                QQuickItem *now = m_window->activeFocusItem();
                for (QQuickItem *p = now; p; p = p->parentItem()) {
                    if (FocusSystem::isFocusable(p))
                        return;
                }
                Layer *layer = top();
                QQuickItem *scope = layer ? layer->scope.data() : m_window->contentItem();
                if (!scope)
                    return;
                // Given meanwhile to another layer on purpose: that stays.
                if (now && !within(scope, now) && layerOf(now) >= 0)
                    return;
                // A view gives the focus to its current item whenever it makes that item anew
                // (as it lays itself out after a scroll or a next page), though the focused tile
                // is still there: the focus goes back to that very tile.
                if (m_tile && within(scope, m_tile) && m_tile->isVisible() && m_tile->isEnabled() && !inPool(m_tile)) {
                    m_tile->forceActiveFocus(Qt::OtherFocusReason);
                    return;
                }
                // The view made the same entry anew (a row whose titles came again): its tile,
                // named as the lost one was, once it is there.
                layOutNow(scope);
                if (QQuickItem *same = namedLike(scope, m_tilePath)) {
                    same->forceActiveFocus(Qt::OtherFocusReason);
                    ScrollReveal::ensureVisible(same);
                    return;
                }
                if (framesLeft > 0) {
                    m_restorePending = true;
                    restoreAfterFrame(lossLayer, framesLeft - 1);
                    return;
                }
                // Nearest in the region it stood in (a tile of the content never hands the focus
                // to the side menu beside it), else anywhere in the layer.
                QQuickItem *nearest = nullptr;
                if (m_tileRegion && within(scope, m_tileRegion) && m_tileRegion->isVisible())
                    nearest = nearestFocusable(m_tileRegion, m_tileRect);
                if (!nearest)
                    nearest = nearestFocusable(scope, m_tileRect);
                if (nearest)
                    nearest->forceActiveFocus(Qt::OtherFocusReason);
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        m_window->update();
    }

    QQuickWindow *m_window;
    bool m_bringBackPending = false;
    QPointer<QQuickItem> m_tile;
    QRectF m_tileRect;
    // The layer and the region (top bar, side menu, content) the focused tile stood in.
    QPointer<QQuickItem> m_tileLayer;
    QPointer<QQuickItem> m_tileRegion;
    // Its names, innermost first.
    QStringList m_tilePath;
    bool m_restorePending = false;
};

WindowKeys *keysOf(const QQuickWindow *window)
{
    return window ? window->findChild<WindowKeys *>(QStringLiteral("sarvek-focus-system"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace

void FocusSystemAttached::setFocusable(bool on)
{
    if (m_focusable == on)
        return;
    m_focusable = on;
    emit focusableChanged();
}

void FocusSystemAttached::setScope(bool on)
{
    if (m_scope == on)
        return;
    m_scope = on;
    emit scopeChanged();
}

void FocusSystemAttached::setGroup(bool on)
{
    if (m_group == on)
        return;
    m_group = on;
    emit groupChanged();
}

void FocusSystemAttached::setStart(bool on)
{
    if (m_start == on)
        return;
    m_start = on;
    emit startChanged();
}

FocusSystemAttached *FocusSystem::qmlAttachedProperties(QObject *object)
{
    auto *attached = new FocusSystemAttached(object);
    attachedObjects().insert(object, attached);
    QObject::connect(attached, &QObject::destroyed, [object] { attachedObjects().remove(object); });
    return attached;
}

void FocusSystem::setKeyMapper(KeyMapper mapper) { keyMapper() = std::move(mapper); }

RemoteKey FocusSystem::remoteKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return RemoteKey::Left;
    case Qt::Key_Up: return RemoteKey::Up;
    case Qt::Key_Right: return RemoteKey::Right;
    case Qt::Key_Down: return RemoteKey::Down;
    case Qt::Key_Select: return RemoteKey::Select;
    case Qt::Key_Return:
    case Qt::Key_Enter: return RemoteKey::Enter;
    case GamepadButtonAKey: return RemoteKey::GameA;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Back: return RemoteKey::Back;
    case Qt::Key_MediaPlay:
    case Qt::Key_Play: return RemoteKey::Play;
    case Qt::Key_MediaPause: return RemoteKey::Pause;
    case Qt::Key_MediaTogglePlayPause: return RemoteKey::PlayPause;
    case Qt::Key_MediaStop: return RemoteKey::Stop;
    case Qt::Key_AudioForward: return RemoteKey::FastForward;
    case Qt::Key_AudioRewind: return RemoteKey::Rewind;
    case Qt::Key_MediaNext: return RemoteKey::Next;
    case Qt::Key_MediaPrevious: return RemoteKey::Previous;
    case Qt::Key_VolumeUp: return RemoteKey::VolumeUp;
    case Qt::Key_VolumeDown: return RemoteKey::VolumeDown;
    case Qt::Key_VolumeMute: return RemoteKey::Mute;
    case Qt::Key_Menu: return RemoteKey::Menu;
    case Qt::Key_Info: return RemoteKey::Info;
    case Qt::Key_ChannelUp: return RemoteKey::ChannelUp;
    case Qt::Key_ChannelDown: return RemoteKey::ChannelDown;
    default: break;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<RemoteKey>(static_cast<int>(RemoteKey::Digit0) + (qtKey - Qt::Key_0));
    return RemoteKey::None;
}

RemoteKey FocusSystem::remoteKey(const QKeyEvent &event)
{
    if (const KeyMapper &mapper = keyMapper()) {
        const RemoteKey mapped = mapper(event);
        if (mapped != RemoteKey::None)
            return mapped;
    }
    return remoteKey(event.key());
}

std::optional<RemoteKeyEvent> FocusSystem::translate(const QKeyEvent *event)
{
    if (!event)
        return std::nullopt;
    KeyPhase phase;
    if (event->type() == QEvent::KeyPress)
        phase = event->isAutoRepeat() ? KeyPhase::Repeat : KeyPhase::Down;
    else if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat())
        phase = KeyPhase::Up;
    else
        return std::nullopt;
    return RemoteKeyEvent{remoteKey(*event), phase, event->key()};
}

bool FocusSystem::isArrow(RemoteKey key)
{
    return key == RemoteKey::Left || key == RemoteKey::Up || key == RemoteKey::Right || key == RemoteKey::Down;
}

bool FocusSystem::isActivation(RemoteKey key)
{
    return key == RemoteKey::Select || key == RemoteKey::Enter || key == RemoteKey::GameA;
}

void FocusSystem::install(QQuickWindow *window)
{
    if (!window || isInstalled(window))
        return;
    window->installEventFilter(new WindowKeys(window));
}

bool FocusSystem::isInstalled(const QQuickWindow *window) { return keysOf(window) != nullptr; }

bool FocusSystem::isFocusable(const QQuickItem *item)
{
    if (!item || (item->window() && item == item->window()->contentItem()))
        return false;
    if (const FocusSystemAttached *a = attachedTo(item); a && a->explicitFocusable())
        return *a->explicitFocusable();
    return item->activeFocusOnTab();
}

bool FocusSystem::isScope(const QQuickItem *item)
{
    if (!item)
        return false;
    if (const FocusSystemAttached *a = attachedTo(item); a && a->isScope())
        return true;
    return item->inherits("QQuickPopupItem");
}

bool FocusSystem::isGroup(const QQuickItem *item)
{
    const FocusSystemAttached *a = item ? attachedTo(item) : nullptr;
    return a && a->isGroup();
}

QQuickItem *FocusSystem::scopeOf(QQuickItem *item)
{
    if (!item)
        return nullptr;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (isScope(p))
            return p;
    }
    return item->window() ? item->window()->contentItem() : nullptr;
}

QList<QQuickItem *> FocusSystem::focusables(QQuickItem *scope)
{
    QList<QQuickItem *> out;
    if (scope)
        collect(scope, out);
    return out;
}

QQuickItem *FocusSystem::findNext(QQuickWindow *window, QQuickItem *from, RemoteKey direction)
{
    const Direction d = directionOf(direction);
    if (!window || (d.dx == 0 && d.dy == 0))
        return nullptr;
    // The focused item may sit inside a focusable one (a text field in a tile).
    QQuickItem *current = from;
    while (current && !isFocusable(current))
        current = current->parentItem();
    QQuickItem *scope = current ? scopeOf(current) : topLayer(window);
    if (!scope)
        scope = window->contentItem();

    // An item that encloses the focused one (a player page hearing its own keys around its
    // control bar) lies in no direction from it: an arrow never climbs out to it.
    QList<Candidate> all;
    for (QQuickItem *item : focusables(scope)) {
        if (item != current && !(current && item->isAncestorOf(current)))
            all.append({item, sceneRect(item)});
    }
    if (!current) {
        // The page's own start: its content's first item in reading order (Left and Right
        // enter from that side), never the top bar or a side menu.
        const QList<Candidate> start = startCandidates(scope, all);
        if (!start.isEmpty())
            return firstInDirection(d.vertical() ? Direction{0, 1} : d, start);
        return firstInDirection(d, all);
    }

    const QRectF src = sceneRect(current);
    QList<Candidate> eligible;
    for (const Candidate &c : all) {
        if (lies(d, src, c.rect))
            eligible.append(c);
    }
    // Left and Right at the end of a row running across stay in it: the other rows of the list
    // around it are for Up and Down, and one of them standing further out on the screen (a
    // shorter row laid out from the other side, a row scrolled on) is no place to go sideways.
    if (!d.vertical() && inRowAcross(current)) {
        const QQuickItem *list = listOf(current);
        eligible.removeIf([&](const Candidate &c) {
            return list && !inBand(d, src, c.rect) && listOf(c.item) == list;
        });
    }
    // Inside a list that can still scroll that way (a row across, or the page around the rows
    // going down), the next item of the list comes before anything outside it, even when that
    // lies nearer on the screen.
    if (QQuickItem *area = scrollingTowards(current, d)) {
        QList<Candidate> inside;
        for (const Candidate &c : eligible) {
            if (area->isAncestorOf(c.item))
                inside.append(c);
        }
        if (!inside.isEmpty())
            eligible = inside;
    }

    // The focus stays in its region, innermost first, while something there lies that way.
    const QList<QQuickItem *> groups = groupsOf(current, scope);
    for (QQuickItem *group : groups) {
        QList<Candidate> inside;
        for (const Candidate &c : eligible) {
            if (group->isAncestorOf(c.item))
                inside.append(c);
        }
        if (!inside.isEmpty())
            return choose(d, src, current, inside, scope)->item;
    }
    // Leaving it, only a region that lies that way as a whole: the side menu beside the
    // content is no place for Up, nor the top bar above it for Left.
    if (!groups.isEmpty()) {
        const QRectF from = regionRect(groups.last(), all, current);
        QHash<QQuickItem *, QRectF> rects;
        QList<Candidate> ahead;
        for (const Candidate &c : eligible) {
            QQuickItem *region = regionOf(c.item, scope);
            QRectF rect = c.rect;
            if (region) {
                auto it = rects.find(region);
                if (it == rects.end())
                    it = rects.insert(region, regionRect(region, all, nullptr));
                rect = *it;
            }
            // Left and Right only into a region beside this one: the top bar above the content
            // is no place for them, however far aside its buttons stand. Beside is judged on the
            // region's own place, not on its buttons: the side menu stands the screen's full
            // height beside the top bar even where its buttons start lower.
            if (lies(d, from, rect) && (d.vertical() || inBand(d, from, region ? sceneRect(region) : rect)))
                ahead.append(c);
        }
        // Nothing lies that way (the top of the top bar, the foot of the content): the focus
        // stays, rather than going to what a list scrolled out of sight beyond the edge.
        if (ahead.isEmpty())
            return nullptr;
        eligible = ahead;
    }
    const Candidate *best = choose(d, src, current, eligible, scope);
    return best ? best->item : nullptr;
}

bool FocusSystem::moveFocus(QQuickWindow *window, RemoteKey direction, QQuickItem *into)
{
    if (!window)
        return false;
    QQuickItem *from = window->activeFocusItem();
    if (from == window->contentItem())
        from = nullptr;
    // The views make the items just beyond what they show over several frames; the next row
    // may be one of them, still half made. They are finished first, so that the focus does
    // not pass over a row that is not there yet.
    QObject *inScene = from ? from : topLayer(window);
    QQmlIncubationController *incubation = nullptr;
    if (QQmlEngine *engine = inScene ? qmlEngine(inScene) : nullptr)
        incubation = engine->incubationController();
    // Whether some of the items being made were finished now.
    const auto finishSome = [incubation] {
        if (!incubation || incubation->incubatingObjectCount() == 0)
            return false;
        incubation->incubateFor(kIncubateBeforeMoveMs);
        return true;
    };
    finishSome();
    QQuickItem *target = findNext(window, from, direction);
    // A view that can still scroll that way makes its items only near what it shows: the next
    // row may not exist yet, or still be half made beyond the view's edge (on a busy machine,
    // more than the wait above finishes). Finishing those, then scrolling on, brings it, so
    // that the focus neither stays behind, nor skips rows, nor leaves the view for something
    // beside it.
    const Direction d = directionOf(direction);
    for (int tries = 0; from && tries < 8; ++tries) {
        QQuickItem *area = scrollingTowards(from, d);
        // An item of the view that stands out of its sight may lie past items not made yet
        // (the view keeps its header made wherever it stands): the view scrolls towards it
        // first, no further than its edge, and the search is made again.
        const bool inArea = target && area && area->isAncestorOf(target);
        if (!area || (inArea && inSight(target)))
            break;
        if (!finishSome()) {
            if (!ScrollReveal::scrollOn(area, d.dx, d.dy, inArea ? shareUpTo(area, target, d) : 0.5))
                break;
            layOutNow(area);
        }
        target = findNext(window, from, direction);
    }
    // Beside the region the focus leaves, another (a side menu) may stand nearer than the
    // one above it that has nothing right in the beam.
    if (into && from && (!target || !into->isAncestorOf(target)))
        target = nearestFocusable(into, sceneRect(from));
    if (!target)
        return false;
    // Tab reason: arrow keys are keyboard navigation, so Qt Quick Controls show their
    // focus frame as they do after Tab.
    target->forceActiveFocus(Qt::TabFocusReason);
    ScrollReveal::ensureVisible(target);
    return true;
}

// ---- layers ------------------------------------------------------------------------------

QQuickItem *FocusSystem::autofocusItem(QQuickItem *scope)
{
    for (QQuickItem *item : focusables(scope)) {
        if (item->property("autofocus").toBool())
            return item;
    }
    return nullptr;
}

bool FocusSystem::enterScope(QQuickItem *scope, Entry entry)
{
    if (!scope || !scope->window())
        return false;
    if (entry == Entry::Page) {
        // A page that kept a focused item inside gets it back with its own focus.
        if (!within(scope, scope->window()->activeFocusItem()))
            scope->forceActiveFocus(Qt::OtherFocusReason);
        if (onFocusable(scope, scope->window()->activeFocusItem()))
            return true;
    }
    QQuickItem *target = autofocusItem(scope);
    if (!target && entry == Entry::Dialog)
        target = focusables(scope).value(0);
    if (target) {
        target->forceActiveFocus(Qt::OtherFocusReason);
        return true;
    }
    // Nothing to focus: the layer itself takes the keys, so that Back still closes it.
    if (!within(scope, scope->window()->activeFocusItem()))
        scope->forceActiveFocus(Qt::OtherFocusReason);
    return false;
}

void FocusSystem::openLayer(QQuickItem *scope, Entry entry, QQuickItem *returnTo)
{
    QQuickWindow *window = scope ? scope->window() : nullptr;
    if (!window)
        return;
    install(window);
    WindowKeys *keys = keysOf(window);
    keys->top();
    if (std::any_of(keys->layers.cbegin(), keys->layers.cend(), [scope](const Layer &l) { return l.scope == scope; }))
        return;
    if (auto *attached = qobject_cast<FocusSystemAttached *>(qmlAttachedPropertiesObject<FocusSystem>(scope, true)))
        attached->setScope(true);
    Layer layer;
    layer.scope = scope;
    layer.entry = entry;
    // The view around the layers, or the window's root, is no place to come back to.
    if (returnTo && !within(scope, returnTo) && !returnTo->isAncestorOf(scope)) {
        layer.returnTo = returnTo;
        layer.returnRect = sceneRect(returnTo);
        layer.returnRegion = regionOf(returnTo, FocusSystem::scopeOf(returnTo));
        layer.returnPath = namePath(returnTo);
    }
    keys->layers.append(layer);
    QQuickItem *focused = window->activeFocusItem();
    if (within(scope, focused) && (entry == Entry::Page || onFocusable(scope, focused))) {
        keys->layers.last().lastFocus = focused;
        return;
    }
    enterScope(scope, entry);
}

void FocusSystem::requestFocus(QQuickItem *item, Qt::FocusReason reason)
{
    if (!item)
        return;
    if (WindowKeys *keys = keysOf(item->window())) {
        if (keys->top()) {
            const qsizetype holder = keys->layerOf(item);
            if (holder >= 0 && holder < keys->layers.size() - 1) {
                keys->rememberBeneath(item, holder);
                return;
            }
        }
    }
    item->forceActiveFocus(reason);
}

bool FocusSystem::closeLayer(QQuickWindow *window, QQuickItem *scope)
{
    WindowKeys *keys = keysOf(window);
    if (!keys || !scope)
        return false;
    qsizetype index = -1;
    for (qsizetype i = 0; i < keys->layers.size(); ++i) {
        if (keys->layers[i].scope == scope)
            index = i;
    }
    if (index < 0)
        return false;
    const Layer closed = keys->layers.takeAt(index);
    if (index < keys->layers.size()) {
        // Closed beneath another layer: that one comes back to where this one would have.
        Layer &above = keys->layers[index];
        if (!above.returnTo || within(closed.scope, above.returnTo))
            above.returnTo = closed.returnTo;
        return false;
    }
    Layer *now = keys->top();
    QQuickItem *back = closed.returnTo;
    // A view that made its items anew meanwhile (its rows replaced, one added above) may have
    // reused that very item for another entry: the item now showing the same entry, by its
    // names, is the one to come back to.
    if (now && !closed.returnPath.isEmpty() && (!back || namePath(back) != closed.returnPath)) {
        layOutNow(now->scope);
        back = namedLike(now->scope, closed.returnPath);
    }
    if (canTakeFocus(back, window) && (!now || within(now->scope, back))) {
        back->forceActiveFocus(Qt::OtherFocusReason);
        // The page may have moved meanwhile (a list made anew, a panel grown above it).
        ScrollReveal::ensureVisible(back);
        return true;
    }
    // The item to come back to is gone (its list made it anew or let it go meanwhile): the
    // focus goes to what stands nearest to where it stood, never to nothing.
    if (now && closed.returnRect.isValid()
        && !(canTakeFocus(now->lastFocus, window) && within(now->scope, now->lastFocus))) {
        // Nearest in the region it stood in (a sign-in button gone from the side menu leaves
        // the focus in the side menu), else anywhere on the layer.
        QQuickItem *nearest = nullptr;
        if (closed.returnRegion && within(now->scope, closed.returnRegion) && closed.returnRegion->isVisible())
            nearest = nearestFocusable(closed.returnRegion, closed.returnRect);
        if (!nearest)
            nearest = nearestFocusable(now->scope, closed.returnRect);
        if (nearest) {
            nearest->forceActiveFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return now && keys->bringBack(*now);
}

QQuickItem *FocusSystem::focusHolder(QQuickItem *scope)
{
    QQuickWindow *window = scope ? scope->window() : nullptr;
    if (!window)
        return nullptr;
    if (within(scope, window->activeFocusItem()))
        return window->activeFocusItem();
    WindowKeys *keys = keysOf(window);
    if (!keys || !keys->top())
        return nullptr;
    for (qsizetype i = 0; i + 1 < keys->layers.size(); ++i) {
        if (keys->layers[i].scope != scope)
            continue;
        QQuickItem *back = keys->layers[i + 1].returnTo;
        if (within(scope, back))
            return back;
        return within(scope, keys->layers[i].lastFocus) ? keys->layers[i].lastFocus.data() : nullptr;
    }
    return nullptr;
}

QQuickItem *FocusSystem::topLayer(const QQuickWindow *window)
{
    WindowKeys *keys = keysOf(window);
    Layer *layer = keys ? keys->top() : nullptr;
    return layer ? layer->scope.data() : nullptr;
}
