#include "QuickItems.h"

#include <QGlyphRun>
#include <QQuickItem>
#include <QTextLayout>
#include <QQuickWindow>

namespace testenv {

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
    while (f && f->objectName().isEmpty())
        f = f->parentItem();
    return f ? f->objectName() : QString();
}

qreal glyphsCentre(const QString &text, const QFont &font, int from, int length, Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QRectF drawn;
    for (const QGlyphRun &run : layout.glyphRuns(from, length))
        drawn |= run.boundingRect();
    return drawn.center().x();
}

}  // namespace testenv
