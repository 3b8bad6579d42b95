// The demo server's playable media: a few episode clips and a longer film, each in 360p, 720p
// and 1080p as MP4 (faststart) and as HLS, made once with ffmpeg into a folder and reused by
// every later start. Every picture shows the source's name and its time code, with a tone.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace apiserver {

class ApiServer;

namespace media {

// What a set is made of. A set on disk is reused only when it was made from the same recipe.
struct Recipe {
    int clipCount = 3;      // episode clips "ep1" .. "ep<n>"
    int clipSeconds = 120;
    int filmSeconds = 240;  // the film "film"
    int fps = 12;
};

// The sources of a set: "ep1" .. "ep<n>", then "film".
QStringList sourceNames(const Recipe &recipe);
// Qualities, lowest first, as they appear in file names ("360p", "720p", "1080p").
QStringList qualityNames();

// The addresses under the server's origin (the catalogue builds its episode records from these).
QString mp4Path(const QString &source, const QString &quality);      // "/media/ep1/720p.mp4"
QString hlsPath(const QString &source, const QString &quality);      // "/media/ep1/hls/720p/index.m3u8"
QString hlsMasterPath(const QString &source);                        // "/media/ep1/hls/master.m3u8"

struct EnsureResult {
    bool ok = false;
    bool made = false;    // false: a complete set was already there
    qint64 elapsedMs = 0;
    QString error;
};

// Makes sure folder holds a complete set for recipe. A missing, partial or outdated set is made
// anew in a sibling temporary folder and renamed into place only when complete, so folder
// never holds a half-made set; a lock file beside it keeps two starts from making it twice
// (the second waits, then finds the set complete). Blocks until done. Needs ffmpeg on PATH.
EnsureResult ensureMedia(const QString &folder, const Recipe &recipe = {});

// True when folder holds a complete set made from recipe.
bool isComplete(const QString &folder, const Recipe &recipe = {});

struct MediaFile {
    QString urlPath;        // "/media/ep1/720p.mp4"
    QString filePath;
    QByteArray contentType;
};
// The files of the complete set in folder (empty when the set is not complete).
QList<MediaFile> mediaFiles(const QString &folder, const Recipe &recipe = {});

// Serves every file of the complete set in folder at its address. False when it is not complete.
bool serveMedia(ApiServer &server, const QString &folder, const Recipe &recipe = {});

// A set of single clips of their own sizes and lengths (the television titles: 4:3, portrait,
// long episodes), each size one MP4 "<folder>/<clip>/<size label>.mp4" with the clip's label,
// its size and its time code painted on it, and a tone. Made and reused like the standard set.
struct ClipSize {
    QString label;   // "480p", "720p", "portrait" ...; the file name
    int width = 0;
    int height = 0;
};
struct Clip {
    QString name;      // folder name, "tv-ep1"
    QString caption;   // painted at the top, Latin letters
    int seconds = 60;
    QList<ClipSize> sizes;
};
struct ClipSet {
    QList<Clip> clips;
    int fps = 12;
};

// The address of one clip file under the server's origin: urlPrefix + "/<clip>/<label>.mp4".
QString clipPath(const QString &urlPrefix, const QString &clip, const QString &label);
bool isClipSetComplete(const QString &folder, const ClipSet &set);
EnsureResult ensureClipSet(const QString &folder, const ClipSet &set);
// Serves every file of the complete set at its clipPath. False when it is not complete.
bool serveClipSet(ApiServer &server, const QString &folder, const QString &urlPrefix, const ClipSet &set);

}  // namespace media
}  // namespace apiserver
