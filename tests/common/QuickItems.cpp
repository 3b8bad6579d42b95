/*
 * Helpers that inspect a live Qt Quick scene for tests. They find items by objectName, name the
 * focused row, decide whether animations and Behaviors have come to rest, measure where glyphs
 * fall in a text layout, and count how often a grabbed picture changes. The searches follow
 * childItems, the visual tree; animationsSettled also follows QObject children, because delegates
 * may be reachable only one way. Each helper only reads the scene, apart from what the grab and
 * done callbacks passed to countNewPictures do.
 */
#include "QuickItems.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTextLayout>

namespace testenv {

// Depth-first, root before its children and children in childItems order, so the first match in
// that order wins.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QString focusedName(const QQuickWindow &window) {
    QQuickItem *f = window.activeFocusItem();
    // Climbs from the active focus item to its nearest named ancestor; the result is empty when
    // nothing has focus or no ancestor has a name.
    while (f && f->objectName().isEmpty())
        f = f->parentItem();
    return f ? f->objectName() : QString();
}

QString focusedRowLabel(const QQuickWindow &window, const QString &namePrefix) {
    QQuickItem *f = window.activeFocusItem();
    while (f && !f->objectName().startsWith(namePrefix))
        f = f->parentItem();
    // A row whose modelData is {"label": "Play"} gives "Play"; the result is empty when no
    // ancestor matches the prefix or modelData has no label.
    return f ? f->property("modelData").toMap().value(QStringLiteral("label")).toString() : QString();
}

namespace {

bool behaviourSettled(const QObject *behaviour) {
    const QVariant target = behaviour->property("targetValue");
    const QQmlProperty property = behaviour->property("targetProperty").value<QQmlProperty>();
    if (!target.isValid() || !property.isValid())
        return true;
    const QVariant now = property.read();
    bool numeric = false, targetNumeric = false;
    const double value = now.toDouble(&numeric);
    const double wanted = target.toDouble(&targetNumeric);
    if (numeric && targetNumeric)
        return qAbs(value - wanted) < 0.01;
    return now == target;
}

}  // namespace

bool animationsSettled(const QObject *root) {
    // Delegates of views are children of their view's items, not always of its objects: both
    // trees are walked, each object once.
    QList<const QObject *> pending{root};
    QSet<const QObject *> seen;
    while (!pending.isEmpty()) {
        const QObject *object = pending.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        if (object->inherits("QQuickBehavior") && !behaviourSettled(object))
            return false;
        // loopCount() is -1 for an animation that loops forever, and such an animation never
        // counts as unsettled.
        if (const auto *animation = qobject_cast<const QAbstractAnimation *>(object);
            animation && animation->state() == QAbstractAnimation::Running && animation->loopCount() > 0)
            return false;
        // A QML animation that ends (a spinner's endless turn never does).
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()
            && object->property("loops").toInt() > 0)
            return false;
        for (const QObject *child : object->children())
            pending.append(child);
        if (const auto *item = qobject_cast<const QQuickItem *>(object)) {
            for (const QQuickItem *child : item->childItems())
                pending.append(child);
        }
    }
    return true;
}

qreal glyphsCentre(const QString &text, const QFont &font, int from, int length, Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The very wide line keeps the text on one line without wrapping; the centre is in layout
    // coordinates, and an empty range gives a null rectangle whose centre x is 0.
    line.setLineWidth(100000);
    layout.endLayout();
    QRectF drawn;
    for (const QGlyphRun &run : layout.glyphRuns(from, length))
        drawn |= run.boundingRect();
    return drawn.center().x();
}

int countNewPictures(const std::function<QImage()> &grab, const std::function<bool(int drawn)> &done) {
    int drawn = 0;
    QImage previous = grab();
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    (void)QTest::qWaitFor([&] {
        if (sinceGrab.elapsed() >= 100) {
            const QImage shot = grab();
            sinceGrab.restart();
            drawn += shot != previous;
            previous = shot;
        }
        return done(drawn);
    }, 30000);
    return drawn;
}

}  // namespace testenv
