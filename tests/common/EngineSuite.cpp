/*
 * Gives engine suites their server, clip addresses and HLS clips. hlsClip makes a folder of its
 * own, and when asked it writes a random AES key with its key-info file. It then runs ffmpeg on
 * the clip and reads back the playlist and segment list, returning an empty HlsClip at any
 * failure.
 */
#include "EngineSuite.h"

#include "TestEnv.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <deque>

namespace testenv {

std::unique_ptr<apiserver::ApiServer> startEngineServer()
{
    // Isolation comes first so that the server starts under the suite's own XDG tree.
    isolateXdg();
    return startServer();
}

bool serveClip(apiserver::ApiServer &server, const QString &path, const QString &file)
{
    // An empty file stands for a clip that could not be made, so nothing is served.
    if (file.isEmpty())
        return false;
    server.serveFile(path, file, "video/mp4");
    return true;
}

QString mediaAddress(const apiserver::ApiServer &server, const QString &path)
{
    return QStringLiteral("https://") + server.hostAndPort() + path;
}

HlsClip hlsClip(const QString &clip, bool encrypted)
{
    // A deque never moves its elements, so the reference kept below stays valid; every folder,
    // even one from a failed call, lasts until exit.
    static std::deque<QTemporaryDir> folders;   // kept to the process's end
    QTemporaryDir &dir = folders.emplace_back();
    if (clip.isEmpty() || !dir.isValid())
        return {};
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                     QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("1"), QStringLiteral("-hls_list_size"),
                     QStringLiteral("0"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                     QStringLiteral("-hls_segment_filename"), dir.filePath(QStringLiteral("seg%d.ts"))};
    if (encrypted) {
        QFile key(dir.filePath(QStringLiteral("key.bin")));
        QFile info(dir.filePath(QStringLiteral("key.info")));
        // Sixteen random bytes form the AES-128 key; the info file's first line is the address
        // written into the playlist ("KEY"), and its second is the key's path on disk.
        QByteArray bytes(16, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(QRandomGenerator::global()->bounded(256));
        if (!key.open(QIODevice::WriteOnly) || key.write(bytes) != 16 || !info.open(QIODevice::WriteOnly))
            return {};
        info.write("KEY\n" + QFile::encodeName(key.fileName()) + "\n");
        info.close();
        args << QStringLiteral("-hls_key_info_file") << info.fileName();
    }
    args << dir.filePath(QStringLiteral("index.m3u8"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // ffmpeg gets 60 s; a timeout or nonzero exit logs its merged output.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << ffmpeg.readAll();
        return {};
    }
    QFile playlist(dir.filePath(QStringLiteral("index.m3u8")));
    if (!playlist.open(QIODevice::ReadOnly))
        return {};
    HlsClip made{dir.path(), playlist.readAll(), QDir(dir.path()).entryList({QStringLiteral("*.ts")}, QDir::Files)};
    // A run that produced no segments also counts as failure.
    return made.segments.isEmpty() ? HlsClip() : made;
}

}  // namespace testenv
