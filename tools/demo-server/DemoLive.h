// The demo server's live channels ("tv/kanal"): two endless live HLS streams that ffmpeg makes
// while the server runs (a sliding playlist of one-second segments showing the clock, with a
// tone, no known duration), a short stream that ends after some seconds, and the broken kinds
// the live pages must skip: an address answering 404, one whose server never answers, one
// refusing connections and a channel without "urls".
//
// The streams belong to a LiveStreams object: its ffmpeg processes end with it, and are killed
// by the system when the process that started them dies, so none outlives a test or the server.
#pragma once

#include "ApiServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;

namespace apiserver::live {

// The stream names under "/live/<name>/index.m3u8".
inline const QStringList kLiveNames{QStringLiteral("live1"), QStringLiteral("live2")};
inline const QString kEndingName = QStringLiteral("ending");
// Seconds the ending stream lasts.
constexpr int kEndingSeconds = 8;

class LiveStreams {
public:
    // folder: where ffmpeg writes the playlists and segments (emptied first).
    explicit LiveStreams(const QString &folder);
    ~LiveStreams();
    LiveStreams(const LiveStreams &) = delete;
    LiveStreams &operator=(const LiveStreams &) = delete;

    // Starts ffmpeg for every stream and makes this the set the catalogue serves. False when
    // ffmpeg cannot be started.
    bool start();
    // Blocks until every live playlist lists at least three segments and the ending stream is
    // complete; false after timeoutMs.
    bool waitReady(int timeoutMs) const;
    // Ends the ffmpeg processes (also done by the destructor) and stops serving them.
    void stop();
    bool isRunning() const;
    QString folder() const { return m_folder; }
    // The process ids of the running ffmpeg processes (tests check none is left).
    QList<qint64> processIds() const;

private:
    QString m_folder;
    QList<QProcess *> m_processes;
};

// The channel records for a server at origin ("https://127.0.0.1:<port>"), in this order: live1,
// live2, the ending stream, 404, never answers, refused connection, no "urls".
QByteArray kanalReply(const QString &origin);
// A port on 127.0.0.1 where nothing listens (found once per process).
quint16 refusedPort();

// "tv/kanal" and the files under "/live/": the catalogue's dispatch for these paths.
std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin);

}  // namespace apiserver::live
