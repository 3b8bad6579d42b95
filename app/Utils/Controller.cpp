#include "Utils/Controller.h"

#include "Utils/Local.h"
#include "platform/FocusHandle.h"

#include <QDebug>
#include <QJsonDocument>

Controller::Controller(QObject *parent) : QObject(parent) {}

Controller::~Controller() {
    // The handles die with the controller; the shared list must not keep them.
    for (FocusHandle *handle : std::as_const(m_focusNodes))
        Utils::focusNodeList().removeAll(handle);
}

QVariant Controller::operator[](const QString &key) const { return m_store.value(key); }

void Controller::assign(const QString &key, const QVariant &value) {
    m_store.insert(key, value);
    emit storeChanged();
}

namespace {

// Assigns the last part inside the maps named by the earlier ones. A path through an absent
// entry or a value that is not a map changes nothing: it never replaces a value by a map.
bool assignNested(QVariantMap &map, const QStringList &parts, int index, const QVariant &value) {
    if (index == parts.size() - 1) {
        map.insert(parts[index], value);
        return true;
    }
    const auto it = map.find(parts[index]);
    if (it == map.end() || it->typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap inner = it->toMap();
    if (!assignNested(inner, parts, index + 1, value))
        return false;
    *it = inner;
    return true;
}

}  // namespace

void Controller::set(const QString &key, const QVariant &value) {
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        assign(key, value);
        return;
    }
    // Nobody is notified of a nested assignment.
    QVariantMap nested = m_store;
    if (!assignNested(nested, parts, 0, value))
        return;
    m_store = nested;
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
    // The start-up refresh may have stored the server's record before the first frame; the
    // older copy from the start must not replace it.
    if (m_store.contains(QStringLiteral("userInfo")))
        return;
    // A damaged record, or one that is not a user record at all, counts as no stored user.
    const std::optional<QVariantMap> user = Utils::signedInUser(Utils::userinfo());
    if (!user)
        return;
    set(QStringLiteral("userInfo"), *user);
}

void Controller::onClose() {
    qDebug().noquote() << QStringLiteral("控制器被释放");
    for (FocusHandle *handle : std::as_const(m_focusNodes)) {
        Utils::focusNodeList().removeAll(handle);
        handle->dispose();
    }
}
