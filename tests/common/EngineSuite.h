// The set-up every suite on real engines starts with: the process's own XDG tree, the local
// HTTPS server, and clips made with ffmpeg served from disk.
#pragma once

#include "ApiServer.h"
#include "MediaClips.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

// The start of an engine suite's initTestCase(): skipped without ffmpeg (the clips are made
// with it), else server (a std::unique_ptr<ApiServer>) is started as below.
#define START_ENGINE_SUITE(server)                                                                 \
    do {                                                                                           \
        if (!testenv::haveFfmpeg())                                                                \
            QSKIP("ffmpeg is needed to make the clips");                                           \
        (server) = testenv::startEngineServer();                                                   \
        QVERIFY(server);                                                                           \
    } while (false)

namespace testenv {

// An XDG tree of the suite's own, then a started server (null when it does not start).
std::unique_ptr<apiserver::ApiServer> startEngineServer();
// Serves the clip file at path from disk, with byte ranges, so that an engine can seek both
// ways; false when the clip could not be made.
bool serveClip(apiserver::ApiServer &server, const QString &path, const QString &file);
// "https://<server>/<path>"
QString mediaAddress(const apiserver::ApiServer &server, const QString &path);

// clip cut into HLS segments of about a second in a folder of its own.
struct HlsClip {
    QString folder;
    // The playlist as ffmpeg wrote it: segments named relative ("seg0.ts"); when encrypted
    // (AES-128, the key in "key.bin"), the key's address stands as "KEY".
    QByteArray playlist;
    QStringList segments;
};
// Empty folder when ffmpeg fails.
HlsClip hlsClip(const QString &clip, bool encrypted);

}  // namespace testenv
