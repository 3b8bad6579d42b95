// Finding items in a Qt Quick scene by objectName, for suites that drive pages by keys.
#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

namespace testenv {

// The first item under root (root included) with the given objectName; null if none (or no root).
QQuickItem *findItem(QQuickItem *root, const QString &name);

// The objectName of the window's active focus item, or of its nearest named ancestor.
QString focusedName(const QQuickWindow &window);

}  // namespace testenv
