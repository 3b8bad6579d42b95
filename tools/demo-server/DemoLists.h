// The sample catalogue's paged and collected lists: the collection lists, the favourites and
// watch history of a user, the short-drama list of the page-only "tv/gethome" and the
// programme channel (70). DemoCatalogue::answer hands these requests here.
#pragma once

#include "ApiServer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace apiserver::lists {

// Entries per page of the favourites and history lists.
inline constexpr int kUserListPage = 15;
// Entries per page of the page-only short-drama list.
inline constexpr int kShortDramaPage = 10;
inline constexpr int kProgrammeChannel = 70;

// "index/toplam" (compilations) or "index/qolpan" (stars): {"data": {"data": [collection...]}}.
ScriptedReply collections(bool stars, const QString &origin);

// "member/GetUserLike" {"page"}: the user's favourites ("uid"), oldest first; a guest gets the
// demo's sample favourites so that the list can be paged without signing in.
ScriptedReply userLikes(const ReceivedRequest &request, const QString &origin,
                        const QHash<qint64, QSet<int>> &favourites);

// "member/GetUserView" {"page"}: the titles the user ("uid") watched, newest first, then a sample
// history; empty without "uid".
ScriptedReply userViews(const ReceivedRequest &request, const QString &origin,
                        const QHash<qint64, QList<int>> &views);

// "tv/gethome" sent with the page alone (the latest short dramas under "kiska", paged) or for the
// programme channel; nothing for any other channel.
std::optional<ScriptedReply> home(const ReceivedRequest &request, const QString &origin);

}  // namespace apiserver::lists
