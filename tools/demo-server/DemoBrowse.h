// The demo server's answers for browsing: the category filter ("tv/KinoCateList" and
// "tv/KinoCate", filtered by the five ids, in pages of 20), search ("Index/sereachInfo",
// matching the Uyghur and Chinese titles, their word initials and a Latin and a pinyin
// spelling kept per title, in pages of 20), and a second short-drama channel of
// "tv/gethome" with titles of its own.
//
// The sample's films are joined by made-up ones so that the film channel fills more than
// three pages; their posters are painted like every other made-up title.
#pragma once

#include "ApiServer.h"

#include <QString>
#include <optional>

namespace apiserver::browse {

constexpr int kPageSize = 20;
// The second short-drama channel (the sample's first one is 57).
constexpr int kSecondShortDramaChannel = 58;
// The region id no title has: its filter matches nothing.
constexpr int kEmptyRegion = 5;

// A reply for "tv/KinoCateList", "tv/KinoCate" or "Index/sereachInfo"; nothing for any other
// path. origin is the address the picture URLs point at.
std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin);

// "tv/gethome" for the second short-drama channel; nothing for any other channel.
std::optional<ScriptedReply> shortDramaHome(const ReceivedRequest &request, const QString &origin);

}  // namespace apiserver::browse
