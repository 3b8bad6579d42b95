// The demo server's television titles: the titles the television players are tried with, each
// on clips of its own shape made with ffmpeg at the first start (DemoMedia's clip sets) and
// served under "/media/tv/". Their "Movie/index" records carry what the players' gate reads:
// the episodes' "coin", the title's "VideoFreeTime" and the signed-in user's "end_time".
//
//   7001  a paid series of three episodes, two qualities each (480P, 720P); the first
//         episode is free, the other two paid, no free time
//   7002  a paid film with one free minute ("VideoFreeTime" 1) on the 15-minute clip
//   7003  a free film in 4:3
//   7004  a free film in portrait (9:16), which the title page hands to the short player
//   7005  a free film of 15 minutes (an episode over 10 minutes), two qualities
#pragma once

#include "ApiServer.h"
#include "DemoMedia.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace apiserver::tvmedia {

enum TitleId : int {
    kSeries = 7001,
    kFreeMinuteFilm = 7002,
    kFourThreeFilm = 7003,
    kPortraitFilm = 7004,
    kLongFilm = 7005,
};

// Where the clips are served: "/media/tv/<clip>/<label>.mp4".
inline constexpr const char *kUrlPrefix = "/media/tv";

// The clips of the television titles.
media::ClipSet clipSet();

// The ids of the television titles, in order.
QList<int> titleIds();
bool isTvTitle(qint64 id);

// The "Movie/index" record of a television title for the user uid (0: a guest), addresses under
// origin. userRecord gives the "user" record of a signed-in user. Empty for another id.
QJsonObject titleRecord(qint64 id, qint64 uid, const QString &origin,
                        const std::function<QJsonObject(qint64)> &userRecord);

// A reply for "Movie/index", "member/UserView" and "show/UserLike" of a television title;
// nothing for other paths or ids.
std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin,
                                    const std::function<QJsonObject(qint64)> &userRecord);

// Makes (first start only) and serves the clips from folder; false with a reason when it cannot.
bool ensureAndServe(ApiServer &server, const QString &folder, QString *error = nullptr, bool *made = nullptr);

}  // namespace apiserver::tvmedia
