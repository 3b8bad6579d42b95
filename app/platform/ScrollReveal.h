// Scrolling an item into view inside every Flickable (ListView, GridView, ScrollView, ...)
// that encloses it. Qt Quick offers this only per view and by index; views made of focus
// tiles need it by item, across nested scroll areas, with an alignment and an animation.
//
// Alignment follows the reading direction of the area's axis: 0.0 puts the item's leading
// edge at the viewport's leading edge, 1.0 its trailing edge at the trailing edge. The
// leading edge is the top, or the right edge of a horizontal view laid out right to left
// (and the bottom of a bottom-to-top list). Positions are always clamped to the content.
#pragma once

#include <QEasingCurve>
#include <QList>
#include <optional>

class QQuickItem;

class ScrollReveal {
public:
    // What a focus tile uses when it gains focus.
    static constexpr qreal kFocusAlignment = 0.6;
    static constexpr int kFocusDurationMs = 100;
    // A tile whose centred scroll position lies closer than this to the start stays put.
    static constexpr qreal kStartTolerance = 10.0;

    // The ease-out curve of the reveal: cubic (0, 0, 0.58, 1).
    static QEasingCurve easeOut();

    static bool isScrollArea(const QQuickItem *item);
    // The scroll areas enclosing item, innermost first.
    static QList<QQuickItem *> scrollAreas(const QQuickItem *item);

    // The scroll position of the nearest enclosing area, counted in pixels from its start,
    // at which item would stand at alignment; not clamped. Empty when no area encloses it.
    static std::optional<qreal> offsetToReveal(const QQuickItem *item, qreal alignment);

    // Moves every enclosing area so that item stands at alignment, animated over durationMs
    // (at once when 0). A reveal replaces one still running on the same area. Returns how
    // many areas move.
    static int reveal(QQuickItem *item, qreal alignment = kFocusAlignment,
                      int durationMs = kFocusDurationMs, const QEasingCurve &curve = easeOut());

    // Moves every enclosing area as little as needed, at once, to show all of item.
    static int ensureVisible(QQuickItem *item);

    // A focus tile's reveal, animated over kFocusDurationMs: an area scrolling across moves
    // as little as needed to show all of box; one scrolling down brings box to the focus
    // alignment, unless box's centred position there lies within kStartTolerance of the
    // start. Returns whether anything scrolled.
    static bool revealFocused(QQuickItem *box);

    // Scrolls area at once by share of its viewport towards the screen direction (dx, dy),
    // clamped to its content; false when it did not move.
    static bool scrollOn(QQuickItem *area, int dx, int dy, qreal share);

    // Whether the nearest enclosing area can still scroll towards the screen direction
    // (dx, dy), each -1, 0 or 1 (dx 1: content further right comes into view).
    static bool canScrollTowards(const QQuickItem *area, int dx, int dy);
};
