/*
 * Makes, checks and serves the portrait clips of the short dramas, and builds the episode lists
 * that point at them. ensureClips checks the folder, takes a lock file beside it and checks again.
 * Only then does makeSet render each clip with ffmpeg into a uniquely named sibling folder, write
 * a manifest of the clip sizes last, and rename that folder into place. complete accepts a folder
 * only when its manifest has the current format version and every clip's size on disk equals the
 * size recorded there. serveClips registers finished clips with the server, and episodes and
 * decorateDetail build the JSON records naming their addresses.
 */
#include "DemoShorts.h"

#include "ApiServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace apiserver::shorts {

namespace {

// Raised whenever the clips are made differently, so older sets on disk are made anew.
constexpr int kFormatVersion = 1;
// Fifteen frames a second; the keyframe interval passed to ffmpeg is twice this, 30 frames, so one
// keyframe every two seconds.
constexpr int kFps = 15;
// Tones and background colours are indexed by clip number minus one, so both arrays need at least
// kClipCount entries (four, like kClipSeconds).
constexpr int kToneHz[] = {392, 494, 587, 698};
constexpr const char *kBackgrounds[] = {"0x7b2cbf", "0x0b525b", "0x9d0208", "0x3a5a40"};

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Clip n is stored as clip<n>.mp4, and the same name is the manifest key and the end of the served
// address: 2 gives "clip2.mp4".
QString clipFile(int n) {
    return QStringLiteral("clip%1.mp4").arg(n);
}

QString manifestPath(const QString &folder) {
    return folder + QStringLiteral("/manifest.json");
}

// The manifest is written only after every clip is finished. A missing or unreadable manifest or a
// wrong version marks the set incomplete, as does any clip that is empty or differs from its
// recorded size. A missing size entry reads as -1 and never matches.
bool complete(const QString &folder) {
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("version")).toInt() != kFormatVersion)
        return false;
    const QJsonObject sizes = root.value(QStringLiteral("sizes")).toObject();
    for (int n = 1; n <= kClipCount; ++n) {
        const QFileInfo info(folder + QLatin1Char('/') + clipFile(n));
        if (!info.isFile() || info.size() <= 0 || info.size() != sizes.value(clipFile(n)).toInteger(-1))
            return false;
    }
    return true;
}

// Returns the first of the two font paths that exists, or an empty string, in which case makeClip
// asks ffmpeg for the family Sans instead.
QString findFont() {
    for (const char *c : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (QFileInfo::exists(QString::fromLatin1(c)))
            return QString::fromLatin1(c);
    return {};
}

// One portrait clip: a coloured picture with its name, a running time code and a moving bar,
// and a tone, so that both picture and sound show that it plays.
QString makeClip(const QString &ffmpeg, const QString &path, int n) {
    const int seconds = kClipSeconds[n - 1];
    const QString font = findFont();
    const QString fontOption = font.isEmpty() ? QStringLiteral("font=Sans") : QStringLiteral("fontfile=%1").arg(font);
    const auto label = [&](const QString &t, int size, const char *y, const char *colour) {
        return QStringLiteral("drawtext=%1:text='%2':fontsize=%3:fontcolor=%4:x=(w-tw)/2:y=%5:borderw=3:"
                              "bordercolor=black@0.6")
            .arg(fontOption, t)
            .arg(size)
            .arg(QLatin1String(colour), QLatin1String(y));
    };
    // The yellow bar is iw*t/seconds wide, so it grows to the full width at the clip's end; clip 1
    // (32 s) is half wide at 16 s. Colons in the text are escaped so the filter graph does not
    // read them as option separators, and %{pts\:hms} paints the running time code.
    const QString graph = QStringLiteral("drawbox=x=0:y=ih*0.8:w='iw*t/%1':h=ih/60:color=0xffd166:t=fill,").arg(seconds)
                          + label(QStringLiteral("SHORT %1").arg(n), 84, "h*0.18", "white") + QLatin1Char(',')
                          + label(QStringLiteral("%{pts\\:hms}"), 64, "h*0.45", "0xffd166") + QLatin1Char(',')
                          + label(QStringLiteral("9\\:16"), 48, "h*0.62", "0xa8dadc");
    const QString duration = QString::number(seconds);
    const QStringList args{
        QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5")
            .arg(QLatin1String(kBackgrounds[n - 1]))
            .arg(kClipWidth)
            .arg(kClipHeight)
            .arg(kFps)
            .arg(duration),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(kToneHz[n - 1]).arg(duration),
        QStringLiteral("-vf"), graph, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("30"), QStringLiteral("-g"),
        QString::number(kFps * 2), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
        QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-movflags"),
        QStringLiteral("+faststart"), path};
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    // The child gets SIGKILL when this process dies, so an interrupted server start leaves no
    // ffmpeg running.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(ffmpeg, args);
    // Waits up to 30 s for ffmpeg to start and 10 minutes for it to finish; on timeout it is
    // killed and reaped for up to 5 s before the error is returned.
    if (!process.waitForStarted(30000))
        return QStringLiteral("ffmpeg does not start: %1").arg(process.errorString());
    if (!process.waitForFinished(10 * 60 * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("ffmpeg took too long");
    }
    // A crash or non-zero exit returns the last 600 characters of ffmpeg's error output; an empty
    // string means the clip was written.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: %1")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().right(600));
    return {};
}

// Renders the whole set into a temporary sibling folder and returns an empty string on success or
// the reason it failed; every failure path removes that temporary folder.
QString makeSet(const QString &folder) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not installed");
    // The process id and millisecond clock make the temporary name unique, so a folder left by a
    // killed run does not collide with this one.
    const QString part = folder + QStringLiteral(".part-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().mkpath(part))
        return QStringLiteral("cannot create %1").arg(part);
    QJsonObject sizes;
    for (int n = 1; n <= kClipCount; ++n) {
        const QString path = part + QLatin1Char('/') + clipFile(n);
        if (const QString error = makeClip(ffmpeg, path, n); !error.isEmpty()) {
            QDir(part).removeRecursively();
            return error;
        }
        // Each clip's size is taken as soon as ffmpeg finishes; complete compares against these
        // numbers later.
        sizes.insert(clipFile(n), QFileInfo(path).size());
    }
    // QSaveFile writes to a temporary file and replaces the manifest only on commit, so the
    // manifest is either whole or absent.
    QSaveFile manifest(manifestPath(part));
    if (!manifest.open(QIODevice::WriteOnly)
        || manifest.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), kFormatVersion},
                                                    {QStringLiteral("sizes"), sizes}})
                              .toJson())
               < 0
        || !manifest.commit()) {
        QDir(part).removeRecursively();
        return QStringLiteral("cannot write the clip manifest");
    }
    // The old partial or outdated set is deleted before the rename, since rename cannot replace an
    // existing non-empty folder. Between these two steps the folder is absent, which complete
    // reads as incomplete.
    if (QFileInfo::exists(folder))
        QDir(folder).removeRecursively();
    if (!QDir().rename(part, folder)) {
        QDir(part).removeRecursively();
        return QStringLiteral("cannot move the clips into %1").arg(folder);
    }
    return {};
}

}  // namespace

QString clipPath(int n) {
    return QStringLiteral("/shorts/") + clipFile(n);
}

// The title id offsets the rotation. For title 1415, episode 0 gives (1415 + 0) % 4 + 1 = 4 and
// episode 1 gives clip 1, so neighbouring episodes play different clips.
int clipOf(int titleId, int episodeIndex) {
    return (titleId + episodeIndex) % kClipCount + 1;
}

// A price of zero or below frees every episode; the twelve-episode drama frees one and any other
// paid title three.
int freeEpisodeCount(const data::Title &title) {
    if (title.price <= 0)
        return title.episodes;
    return title.id == kTwelveEpisodeDrama ? 1 : 3;
}

bool isComplete(const QString &folder) {
    return complete(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString ensureClips(const QString &folderIn) {
    // An absolute, cleaned path keeps the lock file and temporary folder names the same however
    // the caller spelled folder, for example with a trailing slash.
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    if (complete(folder))
        return {};
    // The parent must exist before the lock file and the temporary sibling can be created in it.
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return QStringLiteral("cannot create the folder for %1").arg(folder);
    QLockFile lock(folder + QStringLiteral(".lock"));
    // A stale time of zero keeps a long ffmpeg render's lock from being taken over just because of
    // its age; lock() blocks until the other start releases it.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return QStringLiteral("cannot lock %1.lock").arg(folder);
    // Another start may have made it while this one waited.
    return complete(folder) ? QString() : makeSet(folder);
}

bool serveClips(ApiServer &server, const QString &folderIn) {
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    if (!complete(folder))
        return false;
    for (int n = 1; n <= kClipCount; ++n)
        server.serveFile(clipPath(n), folder + QLatin1Char('/') + clipFile(n), "video/mp4");
    return true;
}

QJsonArray episodes(const data::Title &title, const QString &origin) {
    QJsonArray list;
    const int free = freeEpisodeCount(title);
    // Episode i plays clipOf(title.id, i) in a single 540P quality. Its id is title id times 1000
    // plus its number, so the first episode of title 1415 is 1415001; coin is 0 for the first
    // freeEpisodeCount episodes and 1 after.
    for (int i = 0; i < title.episodes; ++i) {
        const QString url = origin + clipPath(clipOf(title.id, i));
        list.append(QJsonObject{
            {QStringLiteral("id"), title.id * 1000 + i + 1},
            {QStringLiteral("vid"), title.id},
            {QStringLiteral("qisim"), i + 1},
            {QStringLiteral("title"), QStringLiteral("%1-قىسىم").arg(i + 1)},
            {QStringLiteral("url"), url},
            {QStringLiteral("coin"), i < free ? 0 : 1},
            {QStringLiteral("UrlHDRlist"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("540P")},
                                    {QStringLiteral("HDRtitle"), text("高清")},
                                    {QStringLiteral("url"), url}}}},
        });
    }
    return list;
}

void decorateDetail(const data::Title &title, const QString &origin, QJsonObject &detail) {
    detail.insert(QStringLiteral("qisim"), episodes(title, origin));
    static const char *const languages[][2] = {{"ئۇيغۇرچە", "维吾尔语"}, {"خەنزۇچە", "汉语"}};
    // Titles alternate by id parity: an even id takes the first pair with lang_type id 1, an odd
    // id the second with id 2.
    const auto &language = languages[title.id % 2];
    detail.insert(QStringLiteral("lang_type"), QJsonObject{{QStringLiteral("id"), title.id % 2 + 1},
                                                           {QStringLiteral("title"), text(language[0])},
                                                           {QStringLiteral("title_zh"), text(language[1])}});
    // The score is 7.0 plus tenths from id modulo 25, so it runs from 7.0 to 9.4; title 1415 gets
    // 15 tenths, "8.5".
    detail.insert(QStringLiteral("score"), QString::number(7.0 + (title.id % 25) / 10.0, 'f', 1));
}

}  // namespace apiserver::shorts
