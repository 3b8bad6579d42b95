#include "Utils/Controller.h"

#include "Utils/Local.h"
#include "platform/FocusHandle.h"

#include <QDebug>
#include <QJsonDocument>

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::~Controller() = default;

QVariant Controller::operator[](const QString &key) const { return m_store.value(key); }

void Controller::assign(const QString &key, const QVariant &value) {
    m_store.insert(key, value);
    emit storeChanged();
}

void Controller::set(const QString &key, const QVariant &value) {
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        assign(key, value);
        return;
    }
    // Walk into nested maps and assign the innermost entry; nobody is notified.
    std::function<void(QVariantMap &, int)> walk = [&](QVariantMap &map, int i) {
        if (i == parts.size() - 1) {
            map.insert(parts[i], value);
            return;
        }
        QVariantMap inner = map.value(parts[i]).toMap();
        walk(inner, i + 1);
        map.insert(parts[i], inner);
    };
    walk(m_store, 0);
}

void Controller::setQisimIndex(int index) {
    if (index == m_qisimIndex)
        return;
    m_qisimIndex = index;
    emit qisimIndexChanged();
}

void Controller::onInit() {
    qDebug().noquote() << QStringLiteral("初始化");
    for (int i = 0; i < 50; ++i) {
        auto *handle = new FocusHandle(this);
        m_focusNodes.append(handle);
        Utils::focusNodeList().append(handle);
    }
}

void Controller::onReady() {
    qDebug().noquote() << QStringLiteral("加载完成");
    const std::optional<QString> snapshot = Utils::userinfo();
    if (!snapshot)
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(snapshot->toUtf8(), &error);
    // A damaged record counts as no stored user.
    if (error.error != QJsonParseError::NoError)
        return;
    set(QStringLiteral("userInfo"), doc.toVariant());
}

void Controller::onClose() {
    qDebug().noquote() << QStringLiteral("控制器被释放");
    for (FocusHandle *handle : std::as_const(m_focusNodes)) {
        Utils::focusNodeList().removeAll(handle);
        handle->dispose();
    }
}
