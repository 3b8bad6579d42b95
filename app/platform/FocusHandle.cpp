/*
 * The item is held through a guarded pointer, so a destroyed item reads as detached. Its
 * activeFocusChanged is forwarded as focusChanged. Once dispose() has run, attach() is ignored and
 * requestFocus() returns false.
 */
#include "platform/FocusHandle.h"

#include "platform/FocusSystem.h"

#include <QtQml>

FocusHandle::FocusHandle(QObject *parent) : QObject(parent) {}

FocusHandle::~FocusHandle() { detach(); }

bool FocusHandle::hasFocus() const { return m_item && m_item->hasActiveFocus(); }

void FocusHandle::attach(QQuickItem *item) {
    if (m_disposed || item == m_item)
        return;
    // Dropping the old item first keeps at most one focus connection alive.
    detach();
    m_item = item;
    if (item)
        m_focusConnection = connect(item, &QQuickItem::activeFocusChanged, this, &FocusHandle::focusChanged);
    emit attachedChanged();
}

void FocusHandle::detach() {
    if (!m_item)
        return;
    disconnect(m_focusConnection);
    m_item.clear();
    emit attachedChanged();
}

bool FocusHandle::requestFocus() {
    if (m_disposed || !m_item)
        return false;
    // Beneath an open dialog the item only becomes where the focus returns when it closes.
    FocusSystem::requestFocus(m_item, Qt::OtherFocusReason);
    return true;
}

void FocusHandle::dispose() {
    detach();
    m_disposed = true;
}
