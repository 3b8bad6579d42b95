// A value views can watch. Notifies on every change; `notifyAlways` also on a write of an
// equal value (the global store behaves so).
#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class ObservableValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("shared values only")
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit ObservableValue(const QVariant &initial = {}, QObject *parent = nullptr)
        : QObject(parent), m_value(initial) {}

    QVariant value() const { return m_value; }
    void setValue(const QVariant &v) {
        if (!m_notifyAlways && v == m_value && v.typeId() == m_value.typeId())
            return;
        m_value = v;
        emit valueChanged();
    }
    void setNotifyAlways(bool on) { m_notifyAlways = on; }

signals:
    void valueChanged();

private:
    QVariant m_value;
    bool m_notifyAlways = false;
};
