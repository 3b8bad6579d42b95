#include "ServerHelpers.h"

#include <QTest>

namespace testenv {

apiserver::ScriptedReply reply(const QByteArray &body, int status, int delayMs) {
    apiserver::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = body;
    scripted.delayMs = delayMs;
    return scripted;
}

bool settled(const apiserver::ApiServer &server, const QString &path) {
    if (!QTest::qWaitFor([&] { return !server.requestsFor(path).isEmpty(); }, 5000))
        return false;
    QTest::qWait(250);
    return true;
}

}  // namespace testenv
