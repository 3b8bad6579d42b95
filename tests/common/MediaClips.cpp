/*
 * Builds test media by running ffmpeg on lavfi-generated video plus a 440 Hz sine tone, writing
 * everything into one temporary directory shared by the whole process. Each public maker turns its
 * arguments into a file or folder name, and that name is also the key of a function-local cache,
 * so repeating a call with the same arguments returns the earlier result without running ffmpeg
 * again. The two MP4 makers go through make. hlsPatternTitle writes segments and a playlist, then
 * reads the playlist back through readAll to list the segments. A failure returns an empty string
 * or an empty HlsTitle and is never cached, so a later call tries again.
 */
#include "MediaClips.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testenv {

namespace {

// The directory is created on first use and lives until the process exits, when QTemporaryDir
// removes it together with every clip in it.
QTemporaryDir &clipDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString make(const QString &name, const QString &videoSource, int seconds)
{
    // Holds name to path for successful runs only, because the insert at the end is reached only
    // after ffmpeg exits with 0.
    static QHash<QString, QString> made;
    if (made.contains(name))
        return made.value(name);
    const QString path = clipDir().filePath(name);
    QProcess ffmpeg;
    // Merging the channels lets the warning below show ffmpeg's error text, which it writes to
    // stderr.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), videoSource,
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                  QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), path});
    // waitForFinished is false when ffmpeg could not start or ran past 60 s; either case, or a
    // non-zero exit, leaves the caller an empty path.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << ffmpeg.readAll();
        return {};
    }
    made.insert(name, path);
    return path;
}

}  // namespace

bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

QString patternClip(const QSize &size, int seconds)
{
    // For example, 320x240 and 2 s give the file "pattern-320x240-2.mp4" and the source
    // "testsrc=size=320x240:rate=25:duration=2"; with "-g 25" in make, that means one key frame
    // per second.
    return make(QStringLiteral("pattern-%1x%2-%3.mp4").arg(size.width()).arg(size.height()).arg(seconds),
                QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(size.width()).arg(size.height()).arg(seconds),
                seconds);
}

QString colourClip(const QSize &size, const QColor &colour, int seconds)
{
    // QColor::name() gives "#rrggbb" and mid(1) drops the '#', so pure red becomes "ff0000", used
    // in the file name and as "0xff0000" for lavfi.
    const QString hex = colour.name().mid(1);
    return make(QStringLiteral("colour-%1-%2x%3-%4.mp4").arg(hex).arg(size.width()).arg(size.height()).arg(seconds),
                QStringLiteral("color=c=0x%1:size=%2x%3:rate=25:duration=%4")
                    .arg(hex).arg(size.width()).arg(size.height()).arg(seconds),
                seconds);
}

HlsTitle hlsPatternTitle(const QSize &size, int fps, int seconds, int segmentSeconds)
{
    static QHash<QString, HlsTitle> made;
    // All four arguments go into the key, so each combination gets its own folder; for example
    // 640x360, 25 fps, 6 s and 2 s segments give "hls-640x360-25fps-6s-2".
    const QString name = QStringLiteral("hls-%1x%2-%3fps-%4s-%5").arg(size.width()).arg(size.height()).arg(fps).arg(seconds).arg(segmentSeconds);
    if (made.contains(name))
        return made.value(name);
    QDir parent(clipDir().path());
    // If the folder cannot be created, ffmpeg is never run and nothing is cached.
    if (!parent.mkpath(name))
        return {};
    const QString folder = parent.filePath(name);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // "-g" and "-keyint_min" both equal fps times segmentSeconds, and "-sc_threshold 0" stops
    // extra key frames at scene cuts, so a key frame lands exactly on each segment boundary (25
    // fps, 2 s: every 50 frames); "-hls_list_size 0" keeps every segment in the playlist.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(size.width()).arg(size.height()).arg(fps).arg(seconds),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
                  QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                  QStringLiteral("-g"), QString::number(fps * segmentSeconds), QStringLiteral("-keyint_min"),
                  QString::number(fps * segmentSeconds), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
                  QStringLiteral("-hls_time"), QString::number(segmentSeconds), QStringLiteral("-hls_list_size"),
                  QStringLiteral("0"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                  QStringLiteral("-hls_segment_filename"), folder + QStringLiteral("/seg%d.ts"),
                  folder + QStringLiteral("/index.m3u8")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << ffmpeg.readAll();
        return {};
    }
    HlsTitle title;
    // Lines that are neither empty nor a '#' tag are the segment entries, in play order; trimmed()
    // also drops a trailing '\r'.
    const QList<QByteArray> lines = readAll(folder + QStringLiteral("/index.m3u8")).split('\n');
    for (const QByteArray &line : lines)
        if (!line.isEmpty() && !line.startsWith('#'))
            title.segments << QString::fromUtf8(line.trimmed());
    // An unreadable playlist reads as empty, so it lands here too and the title counts as a
    // failure.
    if (title.segments.isEmpty())
        return {};
    title.folder = folder;
    made.insert(name, title);
    return title;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testenv
