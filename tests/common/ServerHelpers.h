// Small helpers for suites that talk to the local HTTPS API server.
#pragma once

#include "ApiServer.h"

#include <QByteArray>
#include <QString>

namespace testenv {

// A scripted reply carrying body (JSON unless the test says otherwise).
apiserver::ScriptedReply reply(const QByteArray &body, int status = 200, int delayMs = 0);

// Waits (up to five seconds) until server has a request for path, then a quarter second more
// so that its reply has been handled. False when no such request came.
bool settled(const apiserver::ApiServer &server, const QString &path);

// A "tv/gethome" reply holding n entries of every list: carousel, channel buttons, channels,
// the films of two rows, and n sections of one film each (the rows of a channel).
QByteArray hugeHomeReply(int n);

}  // namespace testenv
