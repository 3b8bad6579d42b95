#include "Utils/Local.h"

#include "Utils/Controller.h"
#include "Utils/Records.h"
#include "platform/PreferenceStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <limits>

namespace {

QPointer<PreferenceStore> &storeSlot() {
    static QPointer<PreferenceStore> store;
    return store;
}

// Empty: not read yet; holding nullopt: read, and no user was stored.
std::optional<std::optional<QString>> &userinfoSnapshot() {
    static std::optional<std::optional<QString>> snapshot;
    return snapshot;
}

QPointer<Controller> &controllerSlot() {
    static QPointer<Controller> controller;
    return controller;
}

// These texts are only written by the program itself; one that does not decode to an object
// counts as absent.
std::optional<QJsonObject> decodeRecord(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace

namespace Utils {

PreferenceStore *prefs() {
    QPointer<PreferenceStore> &store = storeSlot();
    // The start-up opens the store before anything reads it; should a reader come first, it
    // gets the same file rather than a crash.
    if (!store)
        store = PreferenceStore::open(QCoreApplication::instance());
    return store;
}

void setPrefs(PreferenceStore *store) { storeSlot() = store; }

std::optional<QString> local(const QString &key, const QString &type, const std::optional<QString> &value) {
    if (type == QLatin1String("get")) {
        if (!value)
            return prefs()->get(key);
        prefs()->set(key, *value);
        return value;
    }
    if (type == QLatin1String("remove"))
        prefs()->remove(key);
    else if (type == QLatin1String("clear"))
        prefs()->clear();
    return std::nullopt;
}

std::optional<QString> userinfo() {
    auto &snapshot = userinfoSnapshot();
    if (!snapshot)
        snapshot = local(QStringLiteral("Userinfo"));
    return *snapshot;
}

void resetUserinfoSnapshot() { userinfoSnapshot().reset(); }

std::optional<QVariantMap> signedInUser(const std::optional<QString> &userinfoText) {
    const std::optional<QJsonObject> record = decodeRecord(userinfoText);
    if (!record || toInt(record->value(QStringLiteral("id")).toVariant()) <= 0)
        return std::nullopt;
    return record->toVariantMap();
}

int getSeekTime(qint64 episodeId) {
    int position = 0;
    // A position outside what a player can seek to counts as no position.
    if (const auto record = decodeRecord(local(QStringLiteral("mv") + QString::number(episodeId)))) {
        const qint64 pos = toInt(record->value(QStringLiteral("pos")).toVariant());
        if (pos > 0 && pos <= std::numeric_limits<int>::max())
            position = int(pos);
    }

    const auto user = decodeRecord(userinfo());
    if (!user)
        return 0;
    // Membership is "end_time" of 1 or more, read like every other record number.
    return toInt(user->value(QStringLiteral("end_time")).toVariant()) >= 1 ? position : 0;
}

Controller *Commoncontroller() { return controllerSlot(); }

void setCommoncontroller(Controller *controller) { controllerSlot() = controller; }

QList<FocusHandle *> &focusNodeList() {
    static QList<FocusHandle *> list;
    return list;
}

}  // namespace Utils
