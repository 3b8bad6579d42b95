#include "platform/ScrollReveal.h"

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QVariant>
#include <cmath>

namespace {

// Values of QQuickFlickable::FlickableDirection, QQuickListView's layout enums and
// Qt::LayoutDirection as QML exposes them; the classes themselves are private API.
enum FlickDirection { AutoFlick = 0, HorizontalFlick = 1, VerticalFlick = 2, BothFlick = 3, AutoFlickIfNeeded = 7 };
constexpr int kRightToLeft = 1;
constexpr int kBottomToTop = 1;

qreal num(const QQuickItem *o, const char *name) { return o->property(name).toReal(); }

// One scrolling axis of a scroll area.
struct Axis {
    QQuickItem *area = nullptr;
    bool vertical = true;
    bool reversed = false;  // leading edge at the right (or bottom)

    const char *positionName() const { return vertical ? "contentY" : "contentX"; }
    qreal position() const { return num(area, positionName()); }
    qreal viewport() const { return vertical ? area->height() : area->width(); }
    qreal minimum() const
    {
        return vertical ? num(area, "originY") - num(area, "topMargin") : num(area, "originX") - num(area, "leftMargin");
    }
    qreal maximum() const
    {
        const qreal end = vertical
            ? num(area, "originY") + num(area, "contentHeight") + num(area, "bottomMargin") - area->height()
            : num(area, "originX") + num(area, "contentWidth") + num(area, "rightMargin") - area->width();
        return std::max(minimum(), end);
    }
    qreal clamp(qreal p) const { return std::clamp(p, minimum(), maximum()); }

    // The item's span (leading coordinate and length) along this axis, in viewport pixels.
    static void span(const QRectF &r, bool vertical, qreal *start, qreal *length)
    {
        *start = vertical ? r.y() : r.x();
        *length = vertical ? r.height() : r.width();
    }

    // The position at which a span of the viewport stands at alignment.
    qreal target(qreal start, qreal length, qreal alignment) const
    {
        const qreal v = viewport();
        if (!reversed)
            return position() + start - alignment * (v - length);
        return position() + start + length - v + alignment * (v - length);
    }
    qreal fromStart(qreal p) const { return reversed ? maximum() - p : p - minimum(); }
};

QList<Axis> axesOf(QQuickItem *area)
{
    const int direction = area->property("flickableDirection").toInt();
    bool h = false;
    bool v = false;
    switch (direction) {
    case HorizontalFlick: h = true; break;
    case VerticalFlick: v = true; break;
    case BothFlick: h = v = true; break;
    default: {
        const qreal cw = num(area, "contentWidth");
        const qreal ch = num(area, "contentHeight");
        if (direction == AutoFlickIfNeeded) {
            h = cw > area->width();
            v = ch > area->height();
        } else {
            h = !qFuzzyCompare(cw + 1, area->width() + 1);
            v = !qFuzzyCompare(ch + 1, area->height() + 1);
        }
        if (!h && !v)
            v = true;
    }
    }
    QList<Axis> axes;
    if (v) {
        const QVariant dir = area->property("verticalLayoutDirection");
        axes.append({area, true, dir.isValid() && dir.toInt() == kBottomToTop});
    }
    if (h) {
        const QVariant dir = area->property("effectiveLayoutDirection");
        axes.append({area, false, dir.isValid() && dir.toInt() == kRightToLeft});
    }
    return axes;
}

QPropertyAnimation *runningReveal(QQuickItem *area, const Axis &axis)
{
    const QString name = QLatin1String(axis.vertical ? "sarvekRevealY" : "sarvekRevealX");
    return area->findChild<QPropertyAnimation *>(name, Qt::FindDirectChildrenOnly);
}

void stopReveal(QQuickItem *area, const Axis &axis)
{
    if (QPropertyAnimation *a = runningReveal(area, axis))
        a->stop();
}

// Moves one axis to p (already clamped); true when it moves at all.
bool moveTo(const Axis &axis, qreal p, int durationMs, const QEasingCurve &curve)
{
    stopReveal(axis.area, axis);
    const qreal from = axis.position();
    if (std::abs(p - from) < 0.5)
        return false;
    QMetaObject::invokeMethod(axis.area, "cancelFlick");
    if (durationMs <= 0) {
        axis.area->setProperty(axis.positionName(), p);
        return true;
    }
    QPropertyAnimation *a = runningReveal(axis.area, axis);
    if (!a) {
        a = new QPropertyAnimation(axis.area, axis.positionName(), axis.area);
        a->setObjectName(QLatin1String(axis.vertical ? "sarvekRevealY" : "sarvekRevealX"));
    }
    a->setStartValue(from);
    a->setEndValue(p);
    a->setDuration(durationMs);
    a->setEasingCurve(curve);
    a->start();
    return true;
}

QRectF rectIn(const QQuickItem *item, const QQuickItem *area)
{
    return item->mapRectToItem(area, QRectF(0, 0, item->width(), item->height()));
}

// Walks the enclosing areas innermost first. `choose` gives the new position of an axis for
// the item's span in the viewport, or nothing to leave it. Moves of inner areas shift the
// item inside the outer ones, so each outer area is computed from where the item will be.
template <typename Choose>
int revealWith(QQuickItem *item, int durationMs, const QEasingCurve &curve, Choose choose)
{
    if (!item || !item->window())
        return 0;
    int moved = 0;
    QPointF shift;
    for (QQuickItem *area : ScrollReveal::scrollAreas(item)) {
        const QRectF r = rectIn(item, area).translated(shift);
        for (const Axis &axis : axesOf(area)) {
            qreal start = 0;
            qreal length = 0;
            Axis::span(r, axis.vertical, &start, &length);
            const std::optional<qreal> wanted = choose(axis, start, length);
            if (!wanted)
                continue;
            const qreal from = axis.position();
            const qreal to = axis.clamp(*wanted);
            if (moveTo(axis, to, durationMs, curve))
                ++moved;
            (axis.vertical ? shift.ry() : shift.rx()) -= to - from;
        }
    }
    return moved;
}

// The position that shows all of a span with the least move; nothing when it is in sight. A
// span longer than the viewport shows its leading part.
std::optional<qreal> leastMove(const Axis &axis, qreal start, qreal length)
{
    const qreal v = axis.viewport();
    if (start < 0 || length > v)
        return axis.position() + start;
    if (start + length > v)
        return axis.position() + start + length - v;
    return std::nullopt;
}

}  // namespace

QEasingCurve ScrollReveal::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

bool ScrollReveal::isScrollArea(const QQuickItem *item) { return item && item->inherits("QQuickFlickable"); }

QList<QQuickItem *> ScrollReveal::scrollAreas(const QQuickItem *item)
{
    QList<QQuickItem *> areas;
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (isScrollArea(p))
            areas.append(p);
    }
    return areas;
}

std::optional<qreal> ScrollReveal::offsetToReveal(const QQuickItem *item, qreal alignment)
{
    const QList<QQuickItem *> areas = scrollAreas(item);
    if (areas.isEmpty())
        return std::nullopt;
    const Axis axis = axesOf(areas.first()).first();
    qreal start = 0;
    qreal length = 0;
    Axis::span(rectIn(item, areas.first()), axis.vertical, &start, &length);
    return axis.fromStart(axis.target(start, length, alignment));
}

int ScrollReveal::reveal(QQuickItem *item, qreal alignment, int durationMs, const QEasingCurve &curve)
{
    return revealWith(item, durationMs, curve, [alignment](const Axis &axis, qreal start, qreal length) {
        return std::optional<qreal>(axis.target(start, length, alignment));
    });
}

int ScrollReveal::ensureVisible(QQuickItem *item)
{
    return revealWith(item, 0, QEasingCurve(), leastMove);
}

bool ScrollReveal::revealFocused(QQuickItem *box)
{
    if (!box || !box->window())
        return false;
    // A row across the screen moves only as far as its focused tile needs: brought to the
    // focus alignment, a row whose tile was in sight would jump from one edge to the other.
    // Down the page the focused row comes to the focus alignment, with the next row in sight,
    // except near the page's start, which stays put.
    return revealWith(box, kFocusDurationMs, easeOut(),
                      [](const Axis &axis, qreal start, qreal length) -> std::optional<qreal> {
                          if (!axis.vertical)
                              return leastMove(axis, start, length);
                          if (std::abs(axis.fromStart(axis.target(start, length, 0.5))) < kStartTolerance)
                              return std::nullopt;
                          return axis.target(start, length, kFocusAlignment);
                      })
        > 0;
}

bool ScrollReveal::scrollOn(QQuickItem *area, int dx, int dy, qreal share)
{
    if (!isScrollArea(area))
        return false;
    bool moved = false;
    for (const Axis &axis : axesOf(area)) {
        const int d = axis.vertical ? dy : dx;
        if (d != 0)
            moved = moveTo(axis, axis.clamp(axis.position() + d * share * axis.viewport()), 0, QEasingCurve()) || moved;
    }
    return moved;
}

bool ScrollReveal::canScrollTowards(const QQuickItem *area, int dx, int dy)
{
    if (!isScrollArea(area))
        return false;
    for (const Axis &axis : axesOf(const_cast<QQuickItem *>(area))) {
        const int d = axis.vertical ? dy : dx;
        if (d > 0 && axis.position() < axis.maximum() - 0.5)
            return true;
        if (d < 0 && axis.position() > axis.minimum() + 0.5)
            return true;
    }
    return false;
}
