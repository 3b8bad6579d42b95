// What the suites that walk real pages with the arrow keys ask of the scene: where an item
// stands, which tile holds the focus, how an item is named, and whether the page stands still.
#pragma once

#include "components/CustomFocusWidget.h"
#include "platform/FocusSystem.h"

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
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

}  // namespace focuswalk
