/*
 * Builds the demo handlers' replies and reads their requests. jsonReply makes a compact JSON body
 * and envelope wraps a payload in the code/msg/data object; formFields and intField pull values
 * out of a request's query and body.
 */
#include "DemoReplies.h"

#include <QJsonDocument>
#include <QUrl>

namespace apiserver::demo {

ScriptedReply jsonReply(const QJsonObject &root) {
    ScriptedReply reply;
    reply.body = QJsonDocument(root).toJson(QJsonDocument::Compact);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

ScriptedReply envelope(int code, const QString &msg, const QJsonValue &payload) {
    return jsonReply(QJsonObject{{QStringLiteral("code"), code},
                                 {QStringLiteral("msg"), msg},
                                 {QStringLiteral("data"), payload}});
}

QHash<QString, QString> formFields(const ReceivedRequest &request) {
    QHash<QString, QString> fields;
    // Pluses become spaces before the split and decoding, so an encoded %2B still comes out as a
    // literal plus. A pair without '=' gives its key an empty value, and a repeated key keeps its
    // last value.
    const auto parse = [&fields](QByteArray encoded) {
        encoded.replace('+', ' ');
        for (const QByteArray &pair : encoded.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            const QString key = QUrl::fromPercentEncoding(pair.left(eq < 0 ? pair.size() : eq));
            fields.insert(key, eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1)));
        }
    };
    const qsizetype query = request.target.indexOf('?');
    if (query >= 0)
        parse(request.target.mid(query + 1));
    // The body is parsed after the query, so its insert overwrites a query field of the same name.
    parse(request.body);
    return fields;
}

int intField(const QHash<QString, QString> &fields, const QString &key, int fallback) {
    bool ok = false;
    // A missing key gives an empty string, which toInt rejects; " 42 " gives 42 after trimming,
    // while "4x" gives fallback.
    const int value = fields.value(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace apiserver::demo
