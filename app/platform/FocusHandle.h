// A focus node that outlives the view it is attached to. Screens and the focus memory keep
// handles; a handle gives focus to the item it is attached to, if any.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class FocusHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE attach NOTIFY attachedChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY focusChanged)
public:
    explicit FocusHandle(QObject *parent = nullptr);
    ~FocusHandle() override;

    QQuickItem *item() const { return m_item; }
    bool isAttached() const { return !m_item.isNull(); }
    bool hasFocus() const;

    void attach(QQuickItem *item);
    void detach();
    // Gives the attached item the active focus within its focus scope; false when detached.
    // An item beneath an open dialog gets it when the dialog closes (FocusSystem::requestFocus).
    Q_INVOKABLE bool requestFocus();
    // Detaches and marks the handle unusable; later calls do nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void attachedChanged();
    void focusChanged();

private:
    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_focusConnection;
    bool m_disposed = false;
};
