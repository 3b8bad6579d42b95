// Small helpers for suites that talk to the local HTTPS API server.
#pragma once

#include "ApiServer.h"
#include "MediaClips.h"

#include <QByteArray>
#include <QString>

namespace testenv {

// A scripted reply carrying body (JSON unless the test says otherwise).
apiserver::ScriptedReply reply(const QByteArray &body, int status = 200, int delayMs = 0);

// Waits (up to a minute) until server has a request for path and every call the program made
// to path has had its reply handed to its handlers. False when that did not come.
bool settled(const apiserver::ApiServer &server, const QString &path);

// A "tv/gethome" reply holding n entries of every list: carousel, channel buttons, channels,
// the films of two rows, and n sections of one film each (the rows of a channel).
QByteArray hugeHomeReply(int n);

// Serves an HLS title's playlist and segments as they lie in its folder, under urlFolder (ending
// in "/"): the playlist at urlFolder + "index.m3u8", each segment beside it.
void serveHls(apiserver::ApiServer &server, const QString &urlFolder, const HlsTitle &title);

}  // namespace testenv
