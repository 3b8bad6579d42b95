// The one global store: a reactive string-keyed map shared by every screen, the index of the
// current episode, and 50 shared focus handles. Views bound to `store` rebuild on every
// write, even of an equal value.
#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class FocusHandle;
class QJSEngine;
class QQmlEngine;

class Controller : public QObject {
    Q_OBJECT
    // Untyped for QML: the keys are free-form.
    Q_PROPERTY(QVariant store READ storeValue NOTIFY storeChanged)
    Q_PROPERTY(int qisimIndex READ qisimIndex WRITE setQisimIndex NOTIFY qisimIndexChanged)
public:
    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;
    // QML shares the process-wide controller (a bare scene gets one of its own).
    static Controller *create(QQmlEngine *, QJSEngine *);

    QVariantMap store() const { return m_store; }
    QVariant storeValue() const { return m_store; }
    // The value under key; a null QVariant when absent.
    Q_INVOKABLE QVariant operator[](const QString &key) const;
    Q_INVOKABLE QVariant get(const QString &key) const { return (*this)[key]; }
    // Stores and notifies, even when the value is unchanged.
    void assign(const QString &key, const QVariant &value);
    // A key without "." assigns; a dotted key walks nested maps and notifies nobody.
    Q_INVOKABLE void set(const QString &key, const QVariant &value);

    int qisimIndex() const { return m_qisimIndex; }
    void setQisimIndex(int index);

    const QList<FocusHandle *> &focusNodes() const { return m_focusNodes; }

    // Life cycle, called by the service registry.
    void onInit();
    void onReady();
    void onClose();

signals:
    void storeChanged();
    void qisimIndexChanged();

private:
    QVariantMap m_store;
    int m_qisimIndex = 0;
    QList<FocusHandle *> m_focusNodes;
};

// QML's singleton "Controller" is the process-wide controller. Qt 6.4 builds a default-constructible
// QML_SINGLETON itself and never calls its create(), so the factory sits on this registration.
struct ControllerForeign {
    Q_GADGET
    QML_FOREIGN(Controller)
    QML_NAMED_ELEMENT(Controller)
    QML_SINGLETON
public:
    static Controller *create(QQmlEngine *engine, QJSEngine *js) { return Controller::create(engine, js); }
};
