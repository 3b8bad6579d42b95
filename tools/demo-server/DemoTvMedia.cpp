/*
 * Serves the television demo titles: a fixed table of titles and episodes, the clip set those
 * episodes play, and the replies to three API paths about them. clipSet lists every clip and size
 * to render. The titles table names those clips and points at those sizes, so every name and size
 * it uses must also appear in clipSet or its address would go unserved. answer reads the title and
 * user from a request, and titleRecord builds the detail object with episode addresses under
 * origin. ensureAndServe renders the set when needed and registers its files with the server.
 */
#include "DemoTvMedia.h"

#include "DemoReplies.h"

#include <QJsonArray>

namespace apiserver::tvmedia {

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Clip names and their sizes.
const media::ClipSize k720{QStringLiteral("720p"), 1280, 720};
const media::ClipSize k480{QStringLiteral("480p"), 854, 480};
const media::ClipSize k360{QStringLiteral("360p"), 640, 360};
const media::ClipSize kFourThree{QStringLiteral("4x3"), 960, 720};
const media::ClipSize kPortrait{QStringLiteral("portrait"), 720, 1280};

// Lengths in seconds: 90 for each series episode, 900 for the long film, 60 for the 4:3 and
// portrait clips.
constexpr int kEpisodeSeconds = 90;
constexpr int kLongSeconds = 900;
constexpr int kShortSeconds = 60;

struct Quality {
    const media::ClipSize *size;
    const char *name;
    const char *subtitle;
};

struct Episode {
    const char *clip;
    int coin;
    QList<Quality> qualities;   // empty: no "UrlHDRlist", only "url" (from fallback)
    // Read only when qualities is empty, and then it must be non-null, since titleRecord
    // dereferences it.
    const media::ClipSize *fallback;
};

struct Title {
    int id;
    const char *title;
    const char *titleZh;
    int price;           // "pul"
    int freeMinutes;     // "VideoFreeTime"
    const char *score;
    int cate;
    const char *cateUg;
    const char *cateZh;
    int year;
    QList<Episode> episodes;
};

// Built once on first call and kept for the program's life, so findTitle can return pointers into
// it. The first entry of each quality list becomes an episode's plain url: 720p for the series,
// 480p for the long films. Two titles share the tv-long clip; one charges a coin with
// VideoFreeTime 1, the other is free.
const QList<Title> &titles() {
    static const QList<Quality> seriesQualities{{&k720, "720P", "高清"}, {&k480, "480P", "标清"}};
    static const QList<Quality> longQualities{{&k480, "480P", "标清"}, {&k360, "360P", "流畅"}};
    static const QList<Title> list{
        {kSeries, "تاغ ئارىسىدىكى ئائىلە", "山间人家", 1, 0, "8.6", 2, "ئائىلە", "家庭", 2023,
         {{"tv-ep1", 0, seriesQualities, nullptr},
          {"tv-ep2", 1, seriesQualities, nullptr},
          {"tv-ep3", 1, seriesQualities, nullptr}}},
        {kFreeMinuteFilm, "ئالتۇن ۋادى", "金色山谷", 1, 1, "7.9", 1, "ھەرىكەت", "动作", 2022,
         {{"tv-long", 1, longQualities, nullptr}}},
        {kFourThreeFilm, "كونا تېلېۋىزور", "老电视", 0, 0, "8.1", 3, "كومېدىيە", "喜剧", 1998,
         {{"tv-4x3", 0, {}, &kFourThree}}},
        {kPortraitFilm, "تىك كۆرۈنۈش", "竖屏故事", 0, 0, "7.2", 4, "قىسقا", "短片", 2024,
         {{"tv-portrait", 0, {}, &kPortrait}}},
        {kLongFilm, "ئۇزۇن سەپەر", "漫长旅程", 0, 0, "9.0", 5, "ساياھەت", "旅行", 2021,
         {{"tv-long", 0, longQualities, nullptr}}},
    };
    return list;
}

const Title *findTitle(qint64 id) {
    for (const Title &t : titles())
        if (t.id == id)
            return &t;
    return nullptr;
}

// Missing or non-numeric values give 0, which callers treat as absent: a uid of 0 gets no user
// record and cannot like.
qint64 idField(const QHash<QString, QString> &fields, const QString &key) {
    bool ok = false;
    const qint64 value = fields.value(key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The title pages send their fields at the top ("vid") or inside "data" ("data[vid]").
qint64 requestField(const QHash<QString, QString> &fields, const QString &key) {
    // The nested form wins only when it parses to non-zero; "data[vid]=0" together with "vid=7"
    // yields 7.
    const qint64 inner = idField(fields, QStringLiteral("data[%1]").arg(key));
    return inner ? inner : idField(fields, key);
}

QJsonObject titleRef(qint64 id, const QString &title, const QString &titleZh) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("title_zh"), titleZh}};
}

}  // namespace

// Each clip lists exactly the sizes that its titles' qualities or fallback point at, so every
// address titleRecord builds names a rendered file.
media::ClipSet clipSet() {
    media::ClipSet set;
    set.clips = {
        {QStringLiteral("tv-ep1"), QStringLiteral("SARVEK TV SERIES 1"), kEpisodeSeconds, {k720, k480}},
        {QStringLiteral("tv-ep2"), QStringLiteral("SARVEK TV SERIES 2"), kEpisodeSeconds, {k720, k480}},
        {QStringLiteral("tv-ep3"), QStringLiteral("SARVEK TV SERIES 3"), kEpisodeSeconds, {k720, k480}},
        {QStringLiteral("tv-long"), QStringLiteral("SARVEK TV LONG FILM"), kLongSeconds, {k480, k360}},
        {QStringLiteral("tv-4x3"), QStringLiteral("SARVEK TV 4x3"), kShortSeconds, {kFourThree}},
        {QStringLiteral("tv-portrait"), QStringLiteral("PORTRAIT"), kShortSeconds, {kPortrait}},
    };
    return set;
}

QList<int> titleIds() {
    QList<int> ids;
    for (const Title &t : titles())
        ids.append(t.id);
    return ids;
}

bool isTvTitle(qint64 id) { return findTitle(id) != nullptr; }

QJsonObject titleRecord(qint64 id, qint64 uid, const QString &origin,
                        const std::function<QJsonObject(qint64)> &userRecord) {
    const Title *t = findTitle(id);
    if (!t)
        return {};
    // One clip file's full address, e.g. origin + kUrlPrefix + "/tv-ep1/720p.mp4".
    const auto address = [&](const char *clip, const media::ClipSize &size) {
        return origin + media::clipPath(QLatin1String(kUrlPrefix), QLatin1String(clip), size.label);
    };
    QJsonArray episodes;
    for (int i = 0; i < t->episodes.size(); ++i) {
        const Episode &e = t->episodes[i];
        // Episode ids are title id times 1000 plus the number, computed in 64 bits; the second
        // episode of title 7 would be 7002.
        QJsonObject episode{
            {QStringLiteral("id"), qint64(t->id) * 1000 + i + 1},
            {QStringLiteral("vid"), t->id},
            {QStringLiteral("qisim"), i + 1},
            {QStringLiteral("title"), QStringLiteral("%1-قىسىم").arg(i + 1)},
            {QStringLiteral("coin"), e.coin},
        };
        // Single-size clips get only a url. Multi-quality episodes also get UrlHDRlist, with url
        // copied from its first entry.
        if (e.qualities.isEmpty()) {
            episode.insert(QStringLiteral("url"), address(e.clip, *e.fallback));
        } else {
            QJsonArray qualities;
            for (const Quality &q : e.qualities)
                qualities.append(QJsonObject{{QStringLiteral("name"), QLatin1String(q.name)},
                                             {QStringLiteral("HDRtitle"), text(q.subtitle)},
                                             {QStringLiteral("url"), address(e.clip, *q.size)}});
            episode.insert(QStringLiteral("url"), qualities.first().toObject().value(QStringLiteral("url")));
            episode.insert(QStringLiteral("UrlHDRlist"), qualities);
        }
        episodes.append(episode);
    }
    const QString title = text(t->title);
    const QString titleZh = text(t->titleZh);
    // inkas_num is 1000 plus the id modulo 1000; every title gets the same region, and its year
    // appears as both the id and the labels of yil.
    QJsonObject detail{
        {QStringLiteral("id"), t->id},
        {QStringLiteral("title"), title},
        {QStringLiteral("title_zh"), titleZh},
        {QStringLiteral("name"), title},
        {QStringLiteral("img"), origin + QStringLiteral("/posters/%1.png").arg(t->id)},
        {QStringLiteral("pul"), t->price},
        {QStringLiteral("score"), QLatin1String(t->score)},
        {QStringLiteral("cate"), titleRef(t->cate, text(t->cateUg), text(t->cateZh))},
        {QStringLiteral("rayun"), titleRef(1, text("قەشقەر"), text("喀什"))},
        {QStringLiteral("yil"), titleRef(t->year, QString::number(t->year), QString::number(t->year))},
        {QStringLiteral("notes"), title + text(" — سارۋېك تېلېۋىزور سىناق فىلىمى.")},
        {QStringLiteral("notes_zh"), text("《") + titleZh + text("》是 Sarvek 电视播放器的演示片。")},
        {QStringLiteral("inkas_num"), 1000 + t->id % 1000},
        {QStringLiteral("VideoFreeTime"), t->freeMinutes},
        {QStringLiteral("qisim"), episodes},
        {QStringLiteral("munasiwatlik"), QJsonArray()},
        {QStringLiteral("videolike"), 2},
    };
    // The episode total is only given to titles with more than one episode, and in this table only
    // the series has more than one.
    if (t->episodes.size() > 1)
        detail.insert(QStringLiteral("toluk_qisim"), int(t->episodes.size()));
    // The user record is attached only for a positive uid when userRecord holds a callable.
    if (uid > 0 && userRecord)
        detail.insert(QStringLiteral("user"), userRecord(uid));
    return detail;
}

std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin,
                                    const std::function<QJsonObject(qint64)> &userRecord) {
    const QByteArray &path = request.path;
    // Any other path, or a vid that is not in the table, gives nullopt, so this function leaves
    // the request unanswered.
    if (path != "Movie/index" && path != "member/UserView" && path != "show/UserLike")
        return std::nullopt;
    const auto fields = demo::formFields(request);
    const qint64 vid = requestField(fields, QStringLiteral("vid"));
    if (!isTvTitle(vid))
        return std::nullopt;
    const qint64 uid = requestField(fields, QStringLiteral("uid"));
    if (path == "Movie/index")
        return demo::envelope(200, QStringLiteral("ok"), titleRecord(vid, uid, origin, userRecord));
    // Viewing is acknowledged with null data and nothing is recorded.
    if (path == "member/UserView")
        return demo::envelope(200, QStringLiteral("ok"), QJsonValue::Null);
    // show/UserLike: status 1 adds, 2 removes; the demo keeps no list for these titles.
    if (uid <= 0)
        return demo::envelope(401, text("ئاۋۋال كىرىڭ"), QJsonValue::Null);
    // A missing or unparsable status reads as 0 and gets 400; a valid one is echoed back as
    // videolike.
    const qint64 status = requestField(fields, QStringLiteral("status"));
    if (status != 1 && status != 2)
        return demo::envelope(400, text("ھالەت خاتا"), QJsonValue::Null);
    return demo::envelope(200, QStringLiteral("ok"), QJsonObject{{QStringLiteral("videolike"), int(status)}});
}

// made is reported even when rendering fails, and error and made may each be null. The call fails
// when ensureClipSet cannot produce the set, or when serveClipSet still finds it incomplete.
bool ensureAndServe(ApiServer &server, const QString &folder, QString *error, bool *made) {
    const media::ClipSet set = clipSet();
    const media::EnsureResult result = media::ensureClipSet(folder, set);
    if (made)
        *made = result.made;
    if (!result.ok) {
        if (error)
            *error = result.error;
        return false;
    }
    if (!media::serveClipSet(server, folder, QLatin1String(kUrlPrefix), set)) {
        if (error)
            *error = QStringLiteral("the television clips are incomplete");
        return false;
    }
    return true;
}

}  // namespace apiserver::tvmedia
