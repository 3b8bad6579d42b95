/*
 * Makes and serves demo video sets with ffmpeg. A recipe set holds numbered episodes and one film,
 * each encoded at three sizes as MP4, plus HLS copies and a master playlist. A clip set holds
 * single MP4s at sizes the caller names. Both follow one path: check the set's manifest, take a
 * lock file beside the folder and check again, build in a ".part-" folder with up to two threads
 * sharing a Runner and an atomic job index, write and verify a manifest of file sizes, then rename
 * the folder into place. Serving registers only verified files with the ApiServer.
 */
#include "DemoMedia.h"

#include "ApiServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace apiserver::media {

namespace {

// Raised whenever the way a set is made changes, so older sets on disk are made anew.
constexpr int kFormatVersion = 1;
// With keyframes every two seconds, a four-second cut lands on a keyframe, which is what lets the
// HLS step copy the streams instead of encoding again.
constexpr int kHlsSegmentSeconds = 4;
// Limit for one ffmpeg run: 20 × 60 × 1000 = 1,200,000 ms. Past it the process is killed and the
// run counts as failed.
constexpr int kFfmpegTimeoutMs = 20 * 60 * 1000;

// One output size. The name is the file name, and without its last letter ("720p" gives "720") it
// is the suffix of the filter labels. maxrate and bufsize cap the x264 bitrate.
struct Quality {
    const char *name;
    int width;
    int height;
    const char *maxrate;
    const char *bufsize;
    int bandwidth;   // bits per second announced in the master playlist
};

// The order sets the master playlist's order and the ffmpeg input numbers of the HLS step.
// makeSource's filter graph only scales to 720 and 360, so a new entry needs matching scale steps
// there.
constexpr Quality kQualities[] = {
    {"360p", 640, 360, "500k", "1000k", 600000},
    {"720p", 1280, 720, "1200k", "2400k", 1300000},
    {"1080p", 1920, 1080, "2500k", "5000k", 2600000},
};

// completeFiles compares this object for equality with the one in the manifest. Because the
// version is inside it, changing the recipe or kFormatVersion makes every existing set count as
// incomplete.
QJsonObject recipeJson(const Recipe &r) {
    return QJsonObject{{QStringLiteral("version"), kFormatVersion},
                       {QStringLiteral("clipCount"), r.clipCount},
                       {QStringLiteral("clipSeconds"), r.clipSeconds},
                       {QStringLiteral("filmSeconds"), r.filmSeconds},
                       {QStringLiteral("fps"), r.fps}};
}

// The manifest lives inside the set folder, so it moves with the set in the final rename.
QString manifestPath(const QString &folder) {
    return folder + QStringLiteral("/manifest.json");
}

// Chosen by suffix only; any other name gets the generic binary type.
QByteArray contentTypeFor(const QString &path) {
    if (path.endsWith(QLatin1String(".mp4")))
        return "video/mp4";
    if (path.endsWith(QLatin1String(".m3u8")))
        return "application/vnd.apple.mpegurl";
    if (path.endsWith(QLatin1String(".ts")))
        return "video/mp2t";
    return "application/octet-stream";
}

// The recorded files of a complete set, relative to folder; empty when the set is missing,
// damaged, outdated or lacks a file it must have.
QStringList completeFiles(const QString &folder, const Recipe &recipe) {
    // No manifest means no set.
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Unparsable JSON yields an empty object, so the recipe check below fails instead of throwing.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Any difference in the recipe or the format version rejects the whole set.
    if (root.value(QStringLiteral("recipe")).toObject() != recipeJson(recipe))
        return {};
    QStringList listed;
    const QDir dir(folder);
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString rel = entry.value(QStringLiteral("path")).toString();
        // A path that is empty, absolute or contains ".." could point outside the folder, so one
        // such entry rejects the set.
        if (rel.isEmpty() || rel.contains(QLatin1String("..")) || QDir::isAbsolutePath(rel))
            return {};
        const QFileInfo info(dir.filePath(rel));
        // A missing size reads as -1 and never matches. Empty files are rejected even when the
        // manifest records them as 0 bytes.
        if (!info.isFile() || info.size() != entry.value(QStringLiteral("size")).toInteger(-1)
            || info.size() <= 0)
            return {};
        listed.append(rel);
    }
    // Extra listed files are allowed, but each source needs its master playlist and, per quality,
    // an MP4 and a playlist. Example: clipCount 2 gives ep1, ep2 and film, so 3 × (1 + 3 + 3) = 21
    // required paths.
    for (const QString &source : sourceNames(recipe)) {
        QStringList required{source + QStringLiteral("/hls/master.m3u8")};
        for (const QString &q : qualityNames()) {
            required.append(source + QLatin1Char('/') + q + QStringLiteral(".mp4"));
            required.append(source + QStringLiteral("/hls/") + q + QStringLiteral("/index.m3u8"));
        }
        for (const QString &r : required)
            if (!listed.contains(r))
                return {};
    }
    // Returned in manifest order, which writeManifest sorted.
    return listed;
}

// The first candidate that exists wins. An empty result makes the encoders fall back to the
// "font=Sans" option.
QString findFont() {
    static const char *const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    };
    for (const char *c : candidates)
        if (QFileInfo::exists(QString::fromLatin1(c)))
            return QString::fromLatin1(c);
    return {};
}

// The label painted on a source's picture.
QString displayName(const QString &source) {
    // "ep3".mid(2) is "3", giving "SARVEK DEMO EPISODE 3".
    if (source == QLatin1String("film"))
        return QStringLiteral("SARVEK DEMO FILM");
    return QStringLiteral("SARVEK DEMO EPISODE ") + source.mid(2);
}

// One source to encode: seconds bounds both the picture and the tone, toneHz is the sine frequency
// and background the colour of the canvas.
struct Job {
    QString source;
    int seconds;
    int toneHz;
    QString background;
};

// One Runner is shared by both worker threads. The error text sits behind the mutex, and the
// failed flag is atomic so workers can poll it without locking.
class Runner {
public:
    explicit Runner(QString ffmpeg) : m_ffmpeg(std::move(ffmpeg)) {}

    // Runs ffmpeg with args; false (with the reason kept) when it fails.
    bool run(const QStringList &args) {
        QProcess process;
        // Stdout goes to the null device so it cannot fill a pipe. Stderr stays readable for the
        // failure message.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setChildProcessModifier([] {
            // Die with the server rather than keep writing into a folder nobody will use.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        process.start(m_ffmpeg, args);
        // ffmpeg gets 30 seconds to start.
        if (!process.waitForStarted(30000)) {
            fail(QStringLiteral("ffmpeg does not start: %1").arg(process.errorString()));
            return false;
        }
        // On timeout the process is killed and given five seconds to exit before the run is
        // reported failed.
        if (!process.waitForFinished(kFfmpegTimeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            fail(QStringLiteral("ffmpeg took too long"));
            return false;
        }
        // A crash or a non-zero exit code both fail. Only the last 600 characters of stderr are
        // kept, so the message stays short.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            fail(QStringLiteral("ffmpeg failed (%1): %2")
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed().right(600)));
            return false;
        }
        return true;
    }

    // The first reason wins; later failures from the other worker only set the flag.
    void fail(const QString &why) {
        QMutexLocker lock(&m_mutex);
        if (m_error.isEmpty())
            m_error = why;
        m_failed = true;
    }
    bool failed() const { return m_failed; }
    QString error() const {
        QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    QString m_ffmpeg;
    mutable QMutex m_mutex;
    QString m_error;
    std::atomic<bool> m_failed{false};
};

// Backslashes are doubled first, so the backslashes added for quotes are not doubled again.
// Example: a'b becomes a'\''b, which closes the quote, adds an escaped quote and reopens.
QString escapeFilterValue(QString value) {
    // The value sits inside '...' in the filter graph: only the quote and backslash need care.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return value;
}

// One encode per source: the picture is drawn once at 1080p and scaled for the smaller sizes,
// each size then carries its own quality label. Keyframes every two seconds let the HLS copy
// cut its segments without encoding again.
bool makeSource(Runner &runner, const QString &dir, const Job &job, const Recipe &recipe,
                const QString &font) {
    const QString fontOption = font.isEmpty() ? QStringLiteral("font=Sans")
                                              : QStringLiteral("fontfile='%1'").arg(escapeFilterValue(font));
    // Text is centred horizontally by (w-tw)/2; y is an expression of the frame height h.
    const auto text = [&](const QString &t, int size, const QString &y, const QString &colour) {
        return QStringLiteral("drawtext=%1:text='%2':fontsize=%3:fontcolor=%4:x=(w-tw)/2:y=%5:"
                              "borderw=3:bordercolor=black@0.6")
            .arg(fontOption, t)
            .arg(size)
            .arg(colour, y);
    };
    // A red box that moves 320 px per second and wraps at the width via mod. The comma inside the
    // expression is escaped so the graph parser does not read it as a filter separator.
    QString graph = QStringLiteral("[0:v]drawbox=x='mod(t*320\\,iw)':y=ih*0.78:w=iw/8:h=ih/30:color=0xe63946:t=fill,");
    graph += text(displayName(job.source), 96, QStringLiteral("h*0.2"), QStringLiteral("white")) + QLatin1Char(',');
    // drawtext expands pts:hms to the running time, so the picture shows how far playback has got.
    // The colon is escaped for the same reason as the comma above.
    graph += text(QStringLiteral("%{pts\\:hms}"), 150, QStringLiteral("h*0.42"), QStringLiteral("0xffd166"));
    // One 1080p picture is split in three. Only the copies labelled 720 and 360 are scaled; null
    // passes the 1080 copy through unchanged.
    graph += QStringLiteral(",split=3[s1080][s720][s360]");
    graph += QStringLiteral(";[s720]scale=1280:720:flags=fast_bilinear[t720]");
    graph += QStringLiteral(";[s360]scale=640:360:flags=fast_bilinear[t360]");
    graph += QStringLiteral(";[s1080]null[t1080]");
    // Each size gets its own label, [t720] to [v720] and so on. The font size is height / 14 in
    // integer division: 25, 51 and 77 for 360, 720 and 1080.
    for (const Quality &q : kQualities) {
        const QString name = QString::fromLatin1(q.name);
        graph += QStringLiteral(";[t%1]").arg(name.chopped(1));
        graph += text(name.toUpper(), q.height / 14, QStringLiteral("h*0.65"), QStringLiteral("0xa8dadc"));
        graph += QStringLiteral("[v%1]").arg(name.chopped(1));
    }

    // Input 0 is the coloured canvas and input 1 the tone, both ending after job.seconds.
    const QString duration = QString::number(job.seconds);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=%1:s=1920x1080:r=%2:d=%3").arg(job.background).arg(recipe.fps).arg(duration),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(job.toneHz).arg(duration),
                     QStringLiteral("-filter_complex"), graph};
    // gop is two seconds of frames, e.g. fps 25 gives 50. Equal -g and -keyint_min plus
    // -sc_threshold 0 stop extra keyframes, so every size has keyframes at the same times.
    const QString gop = QString::number(recipe.fps * 2);
    // Each size becomes one MP4 with its own video label and the shared tone from input 1.
    // faststart puts the index at the front so playback can begin before the whole file arrives.
    for (const Quality &q : kQualities) {
        const QString name = QString::fromLatin1(q.name);
        args << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(name.chopped(1)) << QStringLiteral("-map")
             << QStringLiteral("1:a") << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-threads") << QStringLiteral("1")
             << QStringLiteral("-crf") << QStringLiteral("30") << QStringLiteral("-maxrate")
             << QString::fromLatin1(q.maxrate) << QStringLiteral("-bufsize") << QString::fromLatin1(q.bufsize)
             << QStringLiteral("-g") << gop << QStringLiteral("-keyint_min") << gop << QStringLiteral("-sc_threshold")
             << QStringLiteral("0") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
             << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k") << QStringLiteral("-movflags")
             << QStringLiteral("+faststart") << QStringLiteral("%1/%2.mp4").arg(dir, name);
    }
    // A failed encode skips the HLS step; the reason is already in the runner.
    if (!runner.run(args))
        return false;

    // The HLS copies: the same streams cut into segments, all three sizes in one run.
    QStringList remux{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-y")};
    // The MP4s become inputs 0, 1 and 2 in kQualities order, which the input counter below relies
    // on.
    for (const Quality &q : kQualities)
        remux << QStringLiteral("-i") << QStringLiteral("%1/%2.mp4").arg(dir, QString::fromLatin1(q.name));
    int input = 0;
    for (const Quality &q : kQualities) {
        const QString hlsDir = QStringLiteral("%1/hls/%2").arg(dir, QString::fromLatin1(q.name));
        // The segment folders must exist before ffmpeg writes into them.
        if (!QDir().mkpath(hlsDir)) {
            runner.fail(QStringLiteral("cannot create %1").arg(hlsDir));
            return false;
        }
        // -map N takes both the video and the audio of input N into that size's HLS output. The
        // vod type writes a complete playlist with an end marker.
        remux << QStringLiteral("-map") << QString::number(input++) << QStringLiteral("-c") << QStringLiteral("copy")
              << QStringLiteral("-f") << QStringLiteral("hls") << QStringLiteral("-hls_time")
              << QString::number(kHlsSegmentSeconds) << QStringLiteral("-hls_playlist_type") << QStringLiteral("vod")
              << QStringLiteral("-hls_segment_filename") << hlsDir + QStringLiteral("/seg%03d.ts")
              << hlsDir + QStringLiteral("/index.m3u8");
    }
    if (!runner.run(remux))
        return false;
    // The master playlist is written by hand with paths relative to hls/, e.g.
    // "#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=640x360" followed by "360p/index.m3u8".
    QByteArray master = "#EXTM3U\n#EXT-X-VERSION:3\n";
    for (const Quality &q : kQualities)
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(q.bandwidth) + ",RESOLUTION="
                  + QByteArray::number(q.width) + 'x' + QByteArray::number(q.height) + '\n' + q.name
                  + "/index.m3u8\n";
    QFile masterFile(dir + QStringLiteral("/hls/master.m3u8"));
    // A short write counts as failure.
    if (!masterFile.open(QIODevice::WriteOnly) || masterFile.write(master) != master.size()) {
        runner.fail(QStringLiteral("cannot write %1").arg(masterFile.fileName()));
        return false;
    }
    return true;
}

// Records every file actually present rather than an expected list, sorted so the order is stable.
// The listing is taken before the manifest exists, so the manifest never lists itself. QSaveFile
// only replaces the target on commit.
bool writeManifest(const QString &folder, const Recipe &recipe) {
    QJsonArray files;
    QStringList paths;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    const QDir dir(folder);
    while (it.hasNext())
        paths.append(dir.relativeFilePath(it.next()));
    paths.sort();
    for (const QString &rel : paths)
        files.append(QJsonObject{{QStringLiteral("path"), rel},
                                 {QStringLiteral("size"), QFileInfo(dir.filePath(rel)).size()}});
    QSaveFile out(manifestPath(folder));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("recipe"), recipeJson(recipe)},
                                        {QStringLiteral("files"), files}})
                  .toJson());
    return out.commit();
}

// Leftovers of a start that died while making a set; only called while holding the lock.
void removeLeftovers(const QString &folder) {
    // Leftovers are siblings of the folder: for /x/media they match /x/media.part-* and
    // /x/media.old-*.
    const QFileInfo info(folder);
    QDir parent = info.dir();
    const QStringList names = parent.entryList({info.fileName() + QStringLiteral(".part-*"),
                                                info.fileName() + QStringLiteral(".old-*")},
                                               QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        QDir(parent.filePath(name)).removeRecursively();
}

// Two sources side by side keep two cores busy: each encoder runs on one thread, which costs
// less processor time than x264's own threads at these sizes.
void runOnTwoWorkers(const std::function<void()> &work) {
    std::vector<std::thread> workers;
    // One or two threads run the same loop and pull jobs from a shared counter.
    const int count = std::clamp(QThread::idealThreadCount(), 1, 2);
    for (int i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread &w : workers)
        w.join();
}

// Puts a finished set made in `part` into place in one rename; an outdated set moves aside
// first (rename cannot replace a folder that has files). `part` is removed on failure.
EnsureResult moveSetIntoPlace(const QString &part, const QString &folder, const QString &stamp) {
    EnsureResult result;
    QString old;
    // When the move aside fails, the existing set is left untouched and only the new part is
    // discarded.
    if (QFileInfo::exists(folder)) {
        old = folder + QStringLiteral(".old-") + stamp;
        if (!QDir().rename(folder, old)) {
            result.error = QStringLiteral("cannot move the old set %1 aside").arg(folder);
            QDir(part).removeRecursively();
            return result;
        }
    }
    // If this rename fails after the move aside, the previous set stays under its .old- name until
    // the next making removes it as a leftover.
    if (!QDir().rename(part, folder)) {
        result.error = QStringLiteral("cannot move the new set into %1").arg(folder);
        QDir(part).removeRecursively();
        return result;
    }
    // The old set is deleted only once the new one is in place.
    if (!old.isEmpty())
        QDir(old).removeRecursively();
    result.ok = true;
    // made tells callers the set was built now rather than found complete.
    result.made = true;
    return result;
}

EnsureResult makeSet(const QString &folder, const Recipe &recipe) {
    EnsureResult result;
    // ffmpeg is looked up on the PATH. Without it nothing is written to disk.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        result.error = QStringLiteral("ffmpeg is not installed (scripts/install-deps.sh installs it)");
        return result;
    }
    removeLeftovers(folder);
    // Process id plus milliseconds make part and old names distinct per start.
    const QString stamp = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(
        QDateTime::currentMSecsSinceEpoch());
    const QString part = folder + QStringLiteral(".part-") + stamp;
    if (!QDir().mkpath(part)) {
        result.error = QStringLiteral("cannot create %1").arg(part);
        return result;
    }

    std::vector<Job> jobs;
    // Backgrounds repeat every four sources. The film's tone is 330 Hz; a source at index i gets
    // 440 + 110 × i, e.g. ep1 440 Hz and ep2 550 Hz.
    static const char *const backgrounds[] = {"0x1d3557", "0x2a4d14", "0x5a189a", "0x6a040f"};
    const QStringList sources = sourceNames(recipe);
    for (int i = 0; i < sources.size(); ++i) {
        const bool film = sources[i] == QLatin1String("film");
        jobs.push_back({sources[i], film ? recipe.filmSeconds : recipe.clipSeconds, film ? 330 : 440 + 110 * i,
                        QString::fromLatin1(backgrounds[i % 4])});
    }
    // The longest first, so the two workers finish close together.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.seconds > b.seconds; });

    Runner runner(ffmpeg);
    const QString font = findFont();
    // next++ hands each index to exactly one worker. Once any run fails, workers stop taking new
    // jobs.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size() && !runner.failed(); i = next++) {
            const QString dir = part + QLatin1Char('/') + jobs[i].source;
            if (!QDir().mkpath(dir)) {
                runner.fail(QStringLiteral("cannot create %1").arg(dir));
                return;
            }
            // The return value is not needed: any failure is already recorded in the runner.
            makeSource(runner, dir, jobs[i], recipe, font);
        }
    };
    runOnTwoWorkers(work);

    // The manifest is written only when no job failed. It is then read back by the same rules
    // later starts use, so a set that would be rejected is never moved into place.
    if (runner.failed() || !writeManifest(part, recipe) || completeFiles(part, recipe).isEmpty()) {
        result.error = runner.failed() ? runner.error() : QStringLiteral("the made set is incomplete");
        QDir(part).removeRecursively();
        return result;
    }
    return moveSetIntoPlace(part, folder, stamp);
}

}  // namespace

// clipCount 2 gives ep1, ep2, film; clipCount 0 gives only film.
QStringList sourceNames(const Recipe &recipe) {
    QStringList names;
    for (int i = 1; i <= recipe.clipCount; ++i)
        names.append(QStringLiteral("ep%1").arg(i));
    names.append(QStringLiteral("film"));
    return names;
}

QStringList qualityNames() {
    QStringList names;
    for (const Quality &q : kQualities)
        names.append(QString::fromLatin1(q.name));
    return names;
}

// These URL forms match the "/media/" + relative path that mediaFiles registers.
QString mp4Path(const QString &source, const QString &quality) {
    return QStringLiteral("/media/%1/%2.mp4").arg(source, quality);
}

QString hlsPath(const QString &source, const QString &quality) {
    return QStringLiteral("/media/%1/hls/%2/index.m3u8").arg(source, quality);
}

QString hlsMasterPath(const QString &source) {
    return QStringLiteral("/media/%1/hls/master.m3u8").arg(source);
}

bool isComplete(const QString &folder, const Recipe &recipe) {
    return !completeFiles(folder, recipe).isEmpty();
}

EnsureResult ensureMedia(const QString &folderIn, const Recipe &recipe) {
    QElapsedTimer timer;
    timer.start();
    EnsureResult result;
    // Cleaning the path makes different spellings of one folder share one lock file and one set of
    // leftover names.
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    // Fast path without the lock: a complete set needs no making.
    if (isComplete(folder, recipe)) {
        result.ok = true;
        result.elapsedMs = timer.elapsed();
        return result;
    }
    // The lock file and the part folder sit beside the folder, so its parent must exist.
    if (!QDir().mkpath(QFileInfo(folder).path())) {
        result.error = QStringLiteral("cannot create the folder for %1").arg(folder);
        return result;
    }
    QLockFile lock(folder + QStringLiteral(".lock"));
    // Held for as long as making takes; only a dead holder's lock is taken over.
    lock.setStaleLockTime(0);
    // lock() waits until any other holder releases the lock.
    if (!lock.lock()) {
        result.error = QStringLiteral("cannot lock %1.lock").arg(folder);
        return result;
    }
    if (isComplete(folder, recipe)) {
        // Another start made it while this one waited.
        result.ok = true;
    } else {
        result = makeSet(folder, recipe);
    }
    // Released before the elapsed time is taken.
    lock.unlock();
    result.elapsedMs = timer.elapsed();
    return result;
}

// Empty when the set is incomplete, so nothing half-made is served.
QList<MediaFile> mediaFiles(const QString &folderIn, const Recipe &recipe) {
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    QList<MediaFile> files;
    const QDir dir(folder);
    for (const QString &rel : completeFiles(folder, recipe))
        files.append({QStringLiteral("/media/") + rel, dir.filePath(rel), contentTypeFor(rel)});
    return files;
}

// False when nothing was registered.
bool serveMedia(ApiServer &server, const QString &folder, const Recipe &recipe) {
    const QList<MediaFile> files = mediaFiles(folder, recipe);
    for (const MediaFile &f : files)
        server.serveFile(f.urlPath, f.filePath, f.contentType);
    return !files.isEmpty();
}

// ---- sets of single clips ----

namespace {

// The full description of the set, including captions and sizes, so any change to it invalidates
// the set on disk.
QJsonObject clipSetJson(const ClipSet &set) {
    QJsonArray clips;
    for (const Clip &c : set.clips) {
        QJsonArray sizes;
        for (const ClipSize &z : c.sizes)
            sizes.append(QJsonObject{{QStringLiteral("label"), z.label},
                                     {QStringLiteral("width"), z.width},
                                     {QStringLiteral("height"), z.height}});
        clips.append(QJsonObject{{QStringLiteral("name"), c.name},
                                 {QStringLiteral("caption"), c.caption},
                                 {QStringLiteral("seconds"), c.seconds},
                                 {QStringLiteral("sizes"), sizes}});
    }
    return QJsonObject{{QStringLiteral("version"), kFormatVersion},
                       {QStringLiteral("fps"), set.fps},
                       {QStringLiteral("clips"), clips}};
}

// Expected files, e.g. clip "a" with labels "s" and "l" gives a/s.mp4 and a/l.mp4.
QStringList clipSetFiles(const ClipSet &set) {
    QStringList files;
    for (const Clip &c : set.clips)
        for (const ClipSize &z : c.sizes)
            files.append(c.name + QLatin1Char('/') + z.label + QStringLiteral(".mp4"));
    return files;
}

// The set's files when folder holds exactly this set, complete; else none.
QStringList completeClipFiles(const QString &folder, const ClipSet &set) {
    // Unlike completeFiles, only the files the set names are checked and returned; other files in
    // the folder are ignored.
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("clipSet")).toObject() != clipSetJson(set))
        return {};
    QHash<QString, qint64> sizes;
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray())
        sizes.insert(v.toObject().value(QStringLiteral("path")).toString(),
                     v.toObject().value(QStringLiteral("size")).toInteger(-1));
    const QStringList wanted = clipSetFiles(set);
    const QDir dir(folder);
    for (const QString &rel : wanted) {
        const QFileInfo info(dir.filePath(rel));
        // A file missing from the manifest reads as -1 and never matches.
        if (!info.isFile() || info.size() <= 0 || info.size() != sizes.value(rel, -1))
            return {};
    }
    return wanted;
}

// index picks the background, cycling every five, and the tone, 500 + 70 × index Hz, e.g. index 2
// gives 640 Hz.
bool makeClip(Runner &runner, const QString &dir, const Clip &clip, int index, int fps, const QString &font) {
    static const char *const backgrounds[] = {"0x264653", "0x7f4f24", "0x3a0ca3", "0x386641", "0x9d0208"};
    const QString fontOption = font.isEmpty() ? QStringLiteral("font=Sans")
                                              : QStringLiteral("fontfile='%1'").arg(escapeFilterValue(font));
    const QString duration = QString::number(clip.seconds);
    // The tone is input 0; the canvases are made inside the filter graph.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(500 + 70 * index).arg(duration)};
    // One colour source per size, so every size is drawn at its own proportions.
    QString graph;
    for (int i = 0; i < clip.sizes.size(); ++i) {
        const ClipSize &z = clip.sizes[i];
        // The shorter side scales the drawing. For 1280x720 it is 720: frame line max(2, 8) = 8,
        // caption 65, time min(102, 128) = 102, size label 45.
        const int small = std::min(z.width, z.height);
        const auto text = [&](const QString &t, int size, const QString &y, const QString &colour) {
            return QStringLiteral("drawtext=%1:text='%2':fontsize=%3:fontcolor=%4:x=(w-tw)/2:y=%5:"
                                  "borderw=2:bordercolor=black@0.6")
                .arg(fontOption, t)
                .arg(size)
                .arg(colour, y);
        };
        if (!graph.isEmpty())
            graph += QLatin1Char(';');
        graph += QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5,")
                     .arg(QString::fromLatin1(backgrounds[index % 5]))
                     .arg(z.width)
                     .arg(z.height)
                     .arg(fps)
                     .arg(duration);
        // A frame line shows the picture's edges, a moving box shows that it plays.
        graph += QStringLiteral("drawbox=x=0:y=0:w=iw:h=ih:color=0xffd166:t=%1,").arg(std::max(2, small / 90));
        // The box moves width / 6 px per second, so it crosses the picture in six seconds at any
        // size.
        graph += QStringLiteral("drawbox=x='mod(t*%1\\,iw)':y=ih*0.8:w=iw/8:h=ih/24:color=0xe63946:t=fill,")
                     .arg(z.width / 6);
        // The caption is escaped because it sits inside quotes in the graph.
        graph += text(escapeFilterValue(clip.caption), small / 11, QStringLiteral("h*0.18"), QStringLiteral("white")) + QLatin1Char(',');
        graph += text(QStringLiteral("%{pts\\:hms}"), std::min(small / 7, z.width / 10), QStringLiteral("h*0.42"), QStringLiteral("0xffd166"))
                 + QLatin1Char(',');
        // Draws the upper-cased label and the pixel size, e.g. "HD  1280x720".
        graph += text(QStringLiteral("%1  %2x%3").arg(z.label.toUpper()).arg(z.width).arg(z.height), small / 16,
                      QStringLiteral("h*0.64"), QStringLiteral("0xa8dadc"));
        graph += QStringLiteral("[v%1]").arg(i);
    }
    args << QStringLiteral("-filter_complex") << graph;
    const QString gop = QString::number(fps * 2);
    for (int i = 0; i < clip.sizes.size(); ++i) {
        // Every size gets its own video label and the same tone from input 0.
        args << QStringLiteral("-map") << QStringLiteral("[v%1]").arg(i) << QStringLiteral("-map") << QStringLiteral("0:a")
             << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
             << QStringLiteral("-threads") << QStringLiteral("1") << QStringLiteral("-crf") << QStringLiteral("32")
             << QStringLiteral("-g") << gop << QStringLiteral("-keyint_min") << gop << QStringLiteral("-sc_threshold")
             << QStringLiteral("0") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
             << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("48k") << QStringLiteral("-movflags")
             << QStringLiteral("+faststart") << QStringLiteral("%1/%2.mp4").arg(dir, clip.sizes[i].label);
    }
    return runner.run(args);
}

// Unlike writeManifest, only the expected files are recorded. A file that was never made gets size
// 0, which completeClipFiles rejects.
bool writeClipManifest(const QString &folder, const ClipSet &set) {
    QJsonArray files;
    const QDir dir(folder);
    for (const QString &rel : clipSetFiles(set))
        files.append(QJsonObject{{QStringLiteral("path"), rel},
                                 {QStringLiteral("size"), QFileInfo(dir.filePath(rel)).size()}});
    QSaveFile out(manifestPath(folder));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("clipSet"), clipSetJson(set)},
                                        {QStringLiteral("files"), files}})
                  .toJson());
    return out.commit();
}

// Follows the same steps as makeSet, using the clip description and manifest instead of the
// recipe.
EnsureResult makeClipSet(const QString &folder, const ClipSet &set) {
    EnsureResult result;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        result.error = QStringLiteral("ffmpeg is not installed (scripts/install-deps.sh installs it)");
        return result;
    }
    removeLeftovers(folder);
    const QString stamp = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(
        QDateTime::currentMSecsSinceEpoch());
    const QString part = folder + QStringLiteral(".part-") + stamp;
    if (!QDir().mkpath(part)) {
        result.error = QStringLiteral("cannot create %1").arg(part);
        return result;
    }
    Runner runner(ffmpeg);
    const QString font = findFont();
    // The longest first, so the two workers finish close together.
    std::vector<int> order(size_t(set.clips.size()));
    // order holds clip indexes, so the colour and tone still follow each clip's position in the
    // set, not the order in which clips are made.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return set.clips[a].seconds > set.clips[b].seconds; });
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < order.size() && !runner.failed(); i = next++) {
            const Clip &clip = set.clips[order[i]];
            const QString dir = part + QLatin1Char('/') + clip.name;
            if (!QDir().mkpath(dir)) {
                runner.fail(QStringLiteral("cannot create %1").arg(dir));
                return;
            }
            // Failures are recorded in the runner, so the return value is not needed.
            makeClip(runner, dir, clip, order[i], set.fps, font);
        }
    };
    runOnTwoWorkers(work);
    if (runner.failed() || !writeClipManifest(part, set) || completeClipFiles(part, set).isEmpty()) {
        result.error = runner.failed() ? runner.error() : QStringLiteral("the made set is incomplete");
        QDir(part).removeRecursively();
        return result;
    }
    return moveSetIntoPlace(part, folder, stamp);
}

}  // namespace

// Example: prefix "/clips", clip "a", label "hd" gives "/clips/a/hd.mp4".
QString clipPath(const QString &urlPrefix, const QString &clip, const QString &label) {
    return QStringLiteral("%1/%2/%3.mp4").arg(urlPrefix, clip, label);
}

bool isClipSetComplete(const QString &folder, const ClipSet &set) {
    return !completeClipFiles(QDir::cleanPath(QDir(folder).absolutePath()), set).isEmpty();
}

// Same check, lock, check again and make sequence as ensureMedia, applied to a clip set.
EnsureResult ensureClipSet(const QString &folderIn, const ClipSet &set) {
    QElapsedTimer timer;
    timer.start();
    EnsureResult result;
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    if (!completeClipFiles(folder, set).isEmpty()) {
        result.ok = true;
        result.elapsedMs = timer.elapsed();
        return result;
    }
    if (!QDir().mkpath(QFileInfo(folder).path())) {
        result.error = QStringLiteral("cannot create the folder for %1").arg(folder);
        return result;
    }
    QLockFile lock(folder + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        result.error = QStringLiteral("cannot lock %1.lock").arg(folder);
        return result;
    }
    if (!completeClipFiles(folder, set).isEmpty())
        result.ok = true;
    else
        result = makeClipSet(folder, set);
    lock.unlock();
    result.elapsedMs = timer.elapsed();
    return result;
}

// Registers each file under urlPrefix plus its relative path; false when the set is incomplete and
// nothing is served.
bool serveClipSet(ApiServer &server, const QString &folderIn, const QString &urlPrefix, const ClipSet &set) {
    const QString folder = QDir::cleanPath(QDir(folderIn).absolutePath());
    const QStringList files = completeClipFiles(folder, set);
    const QDir dir(folder);
    for (const QString &rel : files)
        server.serveFile(urlPrefix + QLatin1Char('/') + rel, dir.filePath(rel), contentTypeFor(rel));
    return !files.isEmpty();
}

}  // namespace apiserver::media
