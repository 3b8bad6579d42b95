/*
 * Refreshes and stores the signed-in user. storedUserId reads the id from the "Userinfo" record,
 * and refreshStoredUser posts it to the server. Only a usable reply goes through
 * storeSignedInUser, which writes the record, the id and the controller's copy. isCodeNumber200 is
 * the strict test the refresh applies.
 */
#include "Utils/UserRefresh.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace Utils {

bool isCodeNumber200(const QVariant &reply) {
    if (reply.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant code = reply.toMap().value(QStringLiteral("code"));
    // The type is checked before comparing, so the text "200" fails while 200, 200u and 200.0
    // pass.
    switch (code.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return code.toLongLong() == 200;
    case QMetaType::Double:
        return code.toDouble() == 200.0;
    default:
        return false;
    }
}

qint64 storedUserId() {
    const std::optional<QVariantMap> user = signedInUser(local(QStringLiteral("Userinfo")));
    // No stored user, or one signedInUser rejects, gives 0, which refreshStoredUser treats as
    // nobody.
    return user ? toInt(user->value(QStringLiteral("id"))) : 0;
}

void storeSignedInUser(const QVariantMap &user) {
    // Compact JSON has no extra white space; the id is written again under "Tokens" as decimal
    // text, so id 42 gives "42".
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(user)).toJson(QJsonDocument::Compact);
    local(QStringLiteral("Userinfo"), QStringLiteral("get"), QString::fromUtf8(json));
    local(QStringLiteral("Tokens"), QStringLiteral("get"), QString::number(toInt(user.value(QStringLiteral("id")))));
    // Without a controller the two stored copies are still written.
    if (Controller *controller = Commoncontroller())
        controller->set(QStringLiteral("userInfo"), user);
}

void refreshStoredUser(QObject *context, std::function<void(bool stored)> done) {
    const qint64 uid = storedUserId();
    // An id of 0 or below sends nothing and done is never called, so callers must not wait on it.
    if (uid <= 0)
        return;
    // done is moved into the handler, which runs once per request and passes false on any failure,
    // time-out or unusable record.
    Krequest(context ? context : QCoreApplication::instance(), QStringLiteral("tv/userUpdate"),
             FormBody{{QStringLiteral("uid"), uid}, {QStringLiteral("device"), QStringLiteral("web")}},
             [done = std::move(done)](const QVariant &reply) {
                 const QVariant data = replyData(reply);
                 // A record without a real id would leave a user the guard counts as nobody.
                 const bool usable = isCodeNumber200(reply) && data.typeId() == QMetaType::QVariantMap
                     && toInt(data.toMap().value(QStringLiteral("id"))) > 0;
                 if (usable)
                     storeSignedInUser(data.toMap());
                 if (done)
                     done(usable);
             });
}

}  // namespace Utils
