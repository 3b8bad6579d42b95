// Finding items in a Qt Quick scene by objectName, for suites that drive pages by keys.
#pragma once

#include <QString>
#include <Qt>

class QFont;
class QQuickItem;
class QQuickWindow;

namespace testenv {

// The first item under root (root included) with the given objectName; null if none (or no root).
QQuickItem *findItem(QQuickItem *root, const QString &name);

// The objectName of the window's active focus item, or of its nearest named ancestor.
QString focusedName(const QQuickWindow &window);

// Where the characters [from, from + length) of a one-line text stand (the middle of their
// glyphs, in pixels from the line's left), the line laid out in the given direction (Auto: its
// own, as a Text item lays it out).
qreal glyphsCentre(const QString &text, const QFont &font, int from, int length,
                   Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

}  // namespace testenv
