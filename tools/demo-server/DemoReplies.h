// What every part of the demo server answers with: the JSON envelope the client expects
// ({"code", "msg", "data"}) and the form fields of a request, read from its query and from a
// form-encoded body alike.
#pragma once

#include "ApiServer.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace apiserver::demo {

// A compact JSON body with the JSON content type.
ScriptedReply jsonReply(const QJsonObject &root);

// {"code": code, "msg": msg, "data": payload}.
ScriptedReply envelope(int code, const QString &msg, const QJsonValue &payload = QJsonValue::Null);

// Fields of the query and of a form-encoded body (GET bodies included); a body field wins
// over a query field of the same name.
QHash<QString, QString> formFields(const ReceivedRequest &request);

// The field as a whole number, fallback when missing or not one.
int intField(const QHash<QString, QString> &fields, const QString &key, int fallback);

}  // namespace apiserver::demo
