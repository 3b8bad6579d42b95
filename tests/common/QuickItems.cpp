#include "QuickItems.h"

#include <QQuickItem>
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

}  // namespace testenv
