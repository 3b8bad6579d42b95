// The demo server's short dramas: portrait (9:16) clips of 30 to 60 s with a tone, made once with
// ffmpeg and shared round each drama's episodes, and the episode lists of the short-drama titles:
// the first episodes free, the later ones paid, and one drama of twelve episodes whose first
// episode alone is free.
#pragma once

#include "CatalogueData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <iterator>

namespace apiserver {

class ApiServer;

namespace shorts {

// The drama of twelve episodes, only the first free (both short players' tests use it).
constexpr int kTwelveEpisodeDrama = 1415;
// The portrait clips, "/shorts/clip1.mp4" .. ; their lengths in seconds.
constexpr int kClipSeconds[] = {32, 41, 50, 58};
constexpr int kClipCount = int(std::size(kClipSeconds));
constexpr int kClipWidth = 540;
constexpr int kClipHeight = 960;

// "/shorts/clip<n>.mp4" for n in 1 .. kClipCount.
QString clipPath(int n);
// The clip an episode plays: the clips taken round the drama, starting at a place of its own.
int clipOf(int titleId, int episodeIndex);
// Episodes free for everyone: all of a free title, the first of the twelve-episode drama, the
// first three of any other paid drama.
int freeEpisodeCount(const data::Title &title);

// True when folder holds the complete clip set.
bool isComplete(const QString &folder);
// Makes the clip set in folder unless it is complete (in a sibling folder renamed into place,
// under a lock file, so two starts never make it twice). Blocks; needs ffmpeg. "" when done,
// else why not.
QString ensureClips(const QString &folder);
// Serves the clips at their addresses; false when the set is not complete.
bool serveClips(ApiServer &server, const QString &folder);

// A short drama's episode list: "id" (title id × 1000 + number), "vid", "qisim", "title",
// "url" (a portrait clip under origin), "coin" (1 when paid) and one quality in "UrlHDRlist".
QJsonArray episodes(const data::Title &title, const QString &origin);
// Turns the detail record of a short drama into the short players' one: its episodes as above,
// "lang_type" and "score".
void decorateDetail(const data::Title &title, const QString &origin, QJsonObject &detail);

}  // namespace shorts
}  // namespace apiserver
