// What the suites that walk real pages with the arrow keys ask of the scene: where an item
// stands, which tile holds the focus, how an item is named, and whether the page stands still.
#pragma once

#include "QuickItems.h"

#include "components/CustomFocusWidget.h"
#include "platform/FocusSystem.h"

#include <QCoreApplication>
#include <QTest>

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace focuswalk {

inline QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The focusable tile holding the window's focus: the focused item or its nearest focusable
// ancestor; null when the focus is on nothing a user can see as a tile.
inline QQuickItem *focusedTile(QQuickWindow &window)
{
    for (QQuickItem *item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (FocusSystem::isFocusable(item))
            return item;
    }
    return nullptr;
}

// Whether the focused tile's reveal (the scroll bringing it into view) is still to start.
inline bool revealPending(QQuickWindow &window)
{
    auto *tile = qobject_cast<CustomFocusWidget *>(focusedTile(window));
    return tile && tile->revealPending();
}

// The object names of item and its ancestors up to (not including) root.
inline QStringList namesUpTo(const QQuickItem *item, const QQuickItem *root)
{
    QStringList names;
    for (const QQuickItem *p = item; p && p != root; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            names << p->objectName();
    }
    return names;
}

// Whether nothing under root is moving: no reveal animation runs and no view flicks.
inline bool still(QQuickItem *root)
{
    for (QPropertyAnimation *a : root->findChildren<QPropertyAnimation *>()) {
        if (a->state() == QAbstractAnimation::Running)
            return false;
    }
    const std::function<bool(QQuickItem *)> moving = [&](QQuickItem *item) {
        if (item->inherits("QQuickFlickable") && item->property("moving").toBool())
            return true;
        for (QQuickItem *child : item->childItems()) {
            if (moving(child))
                return true;
        }
        return false;
    };
    return !moving(root);
}

// Whether the page under root stands where it will stay: no tile under it still has a reveal
// to start (through the item tree: view delegates are children of the view's items only),
// nothing moves and every animation that ends has ended.
inline bool atRest(QQuickItem *root)
{
    const std::function<bool(QQuickItem *)> tilePending = [&](QQuickItem *item) {
        if (auto *tile = qobject_cast<CustomFocusWidget *>(item); tile && tile->revealPending())
            return true;
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.begin(), children.end(), tilePending);
    };
    return !tilePending(root) && still(root) && testenv::animationsSettled(root);
}

// Waits for that. A reveal that a frame just drawn sets off is still a posted call when its
// tile stops saying it is pending: it is handed over before the second look.
inline bool waitAtRest(QQuickItem *root)
{
    return QTest::qWaitFor(
        [&] {
            if (!atRest(root))
                return false;
            QCoreApplication::sendPostedEvents();
            return atRest(root);
        },
        30000);
}

}  // namespace focuswalk
