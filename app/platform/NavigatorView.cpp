/*
 * Mirrors a Navigator's layers and overlays as child items of this view. setNavigator connects
 * stackChanged to sync and overlaysChanged to syncOverlays. Each of these rebuilds its list
 * (m_shown, m_overlays) from what the navigator reports at that moment. sync reparents new items,
 * gives dialogs a scrim, starts fades and assigns z in pairs (scrim, then item); updateVisibility
 * then hides what lies under the top page. FocusSystem layers are opened for what arrived and
 * closed for what left. place fills the view with pages and centres dialogs, and geometryChange
 * reapplies it. A Back key that reaches the view becomes systemBack.
 */
#include "platform/NavigatorView.h"

#include "platform/FocusSystem.h"
#include "platform/Navigator.h"

#include <QColor>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace {

// Far above the 2·i+2 values that sync gives the stack's layers, so overlays draw over every page
// and dialog.
constexpr qreal kOverlayZ = 1e6;

// Arrow keys never carry the focus from a page or dialog into what lies under it.
void makeFocusScope(QQuickItem *item) {
    // Passing true makes Qt create the FocusSystem attached object when the item has none yet, so
    // the scope flag can always be set.
    if (auto *attached = qobject_cast<FocusSystemAttached *>(qmlAttachedPropertiesObject<FocusSystem>(item, true)))
        attached->setScope(true);
}

}  // namespace

NavigatorView::NavigatorView(QQuickItem *parent) : QQuickItem(parent) {
    // As a focus scope, focus set on a page inside the view stays within the view. Keeping tab
    // focus off means the view itself is not a stop in the tab chain.
    setFlag(ItemIsFocusScope);
    setActiveFocusOnTab(false);
}

NavigatorView::~NavigatorView() {
    // The scrims are ours; the pages and overlays belong to the navigator.
    for (const Shown &shown : std::as_const(m_shown))
        delete shown.scrim.data();
}

void NavigatorView::setNavigator(Navigator *navigator) {
    if (navigator == m_navigator)
        return;
    // Drops every connection from the previous navigator, so its stack changes no longer drive
    // this view.
    if (m_navigator)
        disconnect(m_navigator, nullptr, this, nullptr);
    m_navigator = navigator;
    if (navigator) {
        // makeScrim builds scrims in the navigator's engine, so a navigator without one borrows
        // this view's engine.
        if (!navigator->engine())
            navigator->setEngine(qmlEngine(this));
        connect(navigator, &Navigator::stackChanged, this, &NavigatorView::sync);
        connect(navigator, &Navigator::overlaysChanged, this, &NavigatorView::syncOverlays);
    }
    // Runs at once so a stack that already has entries appears. With a null navigator, both calls
    // empty the view's lists.
    sync();
    syncOverlays();
    emit navigatorChanged();
}

void NavigatorView::componentComplete() {
    QQuickItem::componentComplete();
    // Only when QML bound no navigator; forEngine returns the same object as the engine's
    // Navigator singleton.
    if (!m_navigator) {
        if (QQmlEngine *engine = qmlEngine(this))
            setNavigator(Navigator::forEngine(engine));
    }
}

NavigatorView::Shown *NavigatorView::find(QQuickItem *item) {
    for (Shown &shown : m_shown) {
        if (shown.item == item)
            return &shown;
    }
    return nullptr;
}

QQuickItem *NavigatorView::makeScrim(bool modal, QObject *dialogHandle) {
    QQmlEngine *engine = m_navigator ? m_navigator->engine() : qmlEngine(this);
    if (!engine)
        return nullptr;
    // The inline scrim component is compiled once per view and reused for every dialog.
    if (!m_scrimComponent) {
        m_scrimComponent = new QQmlComponent(engine, this);
        m_scrimComponent->setData(QByteArrayLiteral("import QtQuick\n"
                                                    "Rectangle {\n"
                                                    "    signal tapped()\n"
                                                    "    MouseArea { anchors.fill: parent; onClicked: parent.tapped() }\n"
                                                    "}\n"),
                                  QUrl(QStringLiteral("qrc:/Sarvek/platform/NavigatorScrim.qml")));
    }
    auto *scrim = qobject_cast<QQuickItem *>(m_scrimComponent->create());
    if (!scrim)
        return nullptr;
    // Owned by C++ so the JS garbage collector never deletes a scrim the view still holds.
    QQmlEngine::setObjectOwnership(scrim, QQmlEngine::CppOwnership);
    scrim->setProperty("color", QColor(QString::fromLatin1(kScrimColor)));
    scrim->setParentItem(this);
    scrim->setSize(size());
    // A non-modal dialog closes on a tap; close() runs with its default, null result.
    if (!modal && dialogHandle)
        connect(scrim, SIGNAL(tapped()), dialogHandle, SLOT(close()));
    return scrim;
}

void NavigatorView::place(const Shown &shown) {
    QQuickItem *item = shown.item;
    if (!item)
        return;
    if (shown.scrim)
        shown.scrim->setSize(size());
    // A dialog with a size is centred at that size, e.g. 400×300 in a 1920×1080 view lands at
    // (760, 390). A dialog that is still zero-sized falls through and fills the view like a page.
    if (shown.dialog && item->width() > 0 && item->height() > 0) {
        item->setPosition(QPointF((width() - item->width()) / 2, (height() - item->height()) / 2));
        return;
    }
    item->setPosition(QPointF(0, 0));
    item->setSize(size());
}

void NavigatorView::sync() {
    const QList<Navigator::Layer> layers = m_navigator ? m_navigator->layers() : QList<Navigator::Layer>();
    // Leaving items get topZ − 0.5. With 3 layers, items sit at z 2, 4, 6 and scrims at 1, 3, 5,
    // so a leaving page at 5.5 is drawn under the incoming top item and over everything else.
    const qreal topZ = 2.0 * layers.size();
    QQuickWindow *w = window();
    // Where the focus goes back to when what opens now closes again.
    QQuickItem *focusBefore = w ? w->activeFocusItem() : nullptr;

    // Pages that left the stack stay drawn under the incoming page until the navigator drops them.
    QList<Shown> next;
    // Kept so their focus layers are closed after the new ones open.
    QList<QPointer<QQuickItem>> left;
    QList<Shown> opened;
    for (const Shown &shown : std::as_const(m_shown)) {
        const bool stays = std::any_of(layers.cbegin(), layers.cend(),
                                       [&](const Navigator::Layer &l) { return l.item == shown.item; });
        if (stays)
            continue;
        left.append(shown.item);
        if (shown.item) {
            shown.item->setZ(topZ - 0.5);
            // Cuts the size handlers, so a dialog that left no longer triggers place.
            disconnect(shown.item, nullptr, this, nullptr);
        }
        // Only the scrim goes here; the item itself stays until the navigator deletes it.
        if (shown.scrim)
            shown.scrim->deleteLater();
    }

    for (qsizetype i = 0; i < layers.size(); ++i) {
        const Navigator::Layer &layer = layers[i];
        Shown shown;
        // Known layers keep their scrim and fade; setup below runs only once per item.
        if (Shown *known = find(layer.item)) {
            shown = *known;
        } else {
            shown.item = layer.item;
            shown.dialog = layer.dialog;
            // A scope before it is shown, so that its autofocus tile looks for a focus holder
            // inside it only.
            makeFocusScope(layer.item);
            layer.item->setParentItem(this);
            if (layer.dialog) {
                shown.scrim = makeScrim(layer.modal, layer.handle);
                // A dialog may ask for a scrim of its own colour ("barrierColor" on its root).
                const QVariant barrier = layer.item->property("barrierColor");
                if (shown.scrim && barrier.isValid() && barrier.value<QColor>().isValid())
                    shown.scrim->setProperty("color", barrier.value<QColor>());
                // Looks the item up through a QPointer, so the handler does nothing once the item
                // is gone or no longer shown.
                auto replace = [this, item = QPointer<QQuickItem>(layer.item)] {
                    if (Shown *s = find(item))
                        place(*s);
                };
                connect(layer.item, &QQuickItem::widthChanged, this, replace);
                connect(layer.item, &QQuickItem::heightChanged, this, replace);
            }
            if (layer.transitionMs > 0) {
                // The animation is a child of the item and deletes itself when stopped. Its end
                // calls updateVisibility, which hides the page underneath.
                auto *fade = new QPropertyAnimation(layer.item, "opacity", layer.item);
                fade->setDuration(layer.transitionMs);
                fade->setStartValue(0.0);
                fade->setEndValue(1.0);
                connect(fade, &QPropertyAnimation::finished, this, &NavigatorView::updateVisibility);
                shown.fade = fade;
                layer.item->setOpacity(0.0);
                fade->start(QAbstractAnimation::DeleteWhenStopped);
            }
        }
        layer.item->setZ(2.0 * i + 2);
        if (shown.scrim)
            shown.scrim->setZ(2.0 * i + 1);
        place(shown);
        next.append(shown);
        // find still searches the previous m_shown here, so only items that were not shown before
        // count as opened.
        if (!find(layer.item))
            opened.append(shown);
    }
    m_shown = next;
    updateVisibility();

    // The focus enters what opened and goes back to where it was when what closed had opened.
    if (w) {
        for (const Shown &shown : std::as_const(opened))
            FocusSystem::openLayer(shown.item, entryOf(shown), focusBefore);
        for (auto it = left.crbegin(); it != left.crend(); ++it)
            FocusSystem::closeLayer(w, *it);
    }
    QQuickItem *top = m_shown.isEmpty() ? nullptr : m_shown.constLast().item.data();
    // The top item takes focus unless the active focus already lies in or on it.
    if (top && !(w && (top == w->activeFocusItem() || top->isAncestorOf(w->activeFocusItem()))))
        top->setFocus(true);
}

FocusSystem::Entry NavigatorView::entryOf(const Shown &shown) {
    return shown.dialog ? FocusSystem::Entry::Dialog : FocusSystem::Entry::Page;
}

void NavigatorView::updateVisibility() {
    // Everything from the topmost page up (dialogs over it) is visible; while that page fades
    // in, so is the page under it.
    qsizetype topPage = -1;
    // Searches downward for the topmost non-dialog entry. With no page at all, lowestVisible stays
    // 0 and everything is shown.
    for (qsizetype i = m_shown.size() - 1; i >= 0 && topPage < 0; --i) {
        if (!m_shown[i].dialog)
            topPage = i;
    }
    qsizetype lowestVisible = std::max<qsizetype>(topPage, 0);
    // Example: [page A, dialog D, page B fading] walks down to 1 (D is a dialog) and then 0 (A is
    // a page), so all three are visible. Once B's fade stops, lowestVisible is 2 and A and D are
    // hidden.
    if (topPage >= 0 && m_shown[topPage].fade && m_shown[topPage].fade->state() == QAbstractAnimation::Running) {
        for (qsizetype i = topPage - 1; i >= 0; --i) {
            lowestVisible = i;
            if (!m_shown[i].dialog)
                break;
        }
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const bool visible = i >= lowestVisible;
        if (m_shown[i].item)
            m_shown[i].item->setVisible(visible);
        if (m_shown[i].scrim)
            m_shown[i].scrim->setVisible(visible);
    }
}

// Every call reapplies parent, z, position and size to all overlays. Focus layers are opened only
// for newly added overlays and closed for removed ones.
void NavigatorView::syncOverlays() {
    const QList<QQuickItem *> overlays = m_navigator ? m_navigator->overlays() : QList<QQuickItem *>();
    QQuickWindow *w = window();
    QQuickItem *focusBefore = w ? w->activeFocusItem() : nullptr;
    for (QQuickItem *overlay : overlays) {
        const bool added = !m_overlays.contains(overlay);
        if (added)
            makeFocusScope(overlay);
        overlay->setParentItem(this);
        overlay->setZ(kOverlayZ);
        overlay->setPosition(QPointF(0, 0));
        overlay->setSize(size());
        // An overlay one can act in holds the focus like a dialog; one that only shows
        // something (a toast) leaves the keys to what lies under it.
        if (added && w && !FocusSystem::focusables(overlay).isEmpty())
            FocusSystem::openLayer(overlay, FocusSystem::Entry::Dialog, focusBefore);
    }
    for (const QPointer<QQuickItem> &overlay : std::as_const(m_overlays)) {
        if (w && overlay && !overlays.contains(overlay.data()))
            FocusSystem::closeLayer(w, overlay);
    }
    // Replaced by the navigator's list in its order; this is what the next call compares against.
    m_overlays.clear();
    for (QQuickItem *overlay : overlays)
        m_overlays.append(overlay);
}

void NavigatorView::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // Layers opened before the view was in a window become the window's layers now.
    if (change != ItemSceneChange || !value.window)
        return;
    for (const Shown &shown : std::as_const(m_shown)) {
        // A null focusBefore: there was no earlier focus in this window to return to.
        if (shown.item)
            FocusSystem::openLayer(shown.item, entryOf(shown), nullptr);
    }
    for (const QPointer<QQuickItem> &overlay : std::as_const(m_overlays)) {
        if (overlay && !FocusSystem::focusables(overlay).isEmpty())
            FocusSystem::openLayer(overlay, FocusSystem::Entry::Dialog, nullptr);
    }
}

void NavigatorView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moves alone need no relayout, since children are placed relative to the view.
    if (newGeometry.size() == oldGeometry.size())
        return;
    for (const Shown &shown : std::as_const(m_shown))
        place(shown);
    for (const QPointer<QQuickItem> &overlay : std::as_const(m_overlays)) {
        if (overlay)
            overlay->setSize(size());
    }
}

void NavigatorView::keyPressEvent(QKeyEvent *event) {
    // Other keys are ignored so they propagate to the view's parent.
    if (FocusSystem::remoteKey(*event) != RemoteKey::Back) {
        event->ignore();
        return;
    }
    event->accept();
    // Auto-repeats are accepted but do nothing, so holding Back steps back once.
    if (!event->isAutoRepeat() && m_navigator)
        m_navigator->systemBack();
}
