/*
 * Answers every request the demo server scripts beyond the raw transport. answer offers the
 * request to the accounts, live and TV-media handlers first, then to this class's own paths and
 * the browse and list helpers, and finally treats any path that starts with "/" as a picture.
 * Favourites and viewing history are kept per user in memory, and painted PNGs are cached by path.
 * The title page works out prices, free minutes, qualities, stream format, episode totals and
 * related titles from each title's fields and id by the fixed rules listed below. The order of
 * checks in answer matters, because the first handler that returns a reply wins.
 */
#include "DemoCatalogue.h"

#include "CatalogueData.h"
#include "DemoBrowse.h"
#include "DemoLists.h"
#include "DemoLive.h"
#include "DemoMedia.h"
#include "DemoReplies.h"
#include "DemoShorts.h"
#include "DemoTvMedia.h"
#include "DemoUpdate.h"
#include "PosterArt.h"

#include <algorithm>
#include <atomic>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace apiserver {

namespace {

using data::Kind;

// When the cache reaches this size it is emptied completely before the next insert, rather than
// losing a single entry.
constexpr int kMaxCachedPictures = 512;

using demo::envelope;
using demo::formFields;
using demo::intField;
using demo::jsonReply;

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Cartoons and programmes get the bright palette, and every other kind gets the drama palette.
art::Mood moodOf(Kind kind) {
    return kind == Kind::Cartoon || kind == Kind::Programme ? art::Mood::Bright : art::Mood::Drama;
}

// A made-up title for an id the table does not know, so any poster address gives a picture.
art::Caption inventedCaption(int id) {
    static const char *const adjectives[][2] = {{"ئالتۇن", "金色"}, {"قاراڭغۇ", "黑暗"},
                                                {"يىراق", "遥远"},   {"سىرلىق", "神秘"},
                                                {"ئاخىرقى", "最后的"}, {"كۆك", "蓝色"}};
    static const char *const nouns[][2] = {{"يول", "之路"},  {"چۆل", "荒漠"},   {"تاغلار", "群山"},
                                           {"ناخشا", "之歌"}, {"كېچە", "长夜"}, {"شەھەر", "之城"}};
    const auto &a = adjectives[id % 6];
    const auto &n = nouns[(id / 6) % 6];
    return {text(a[0]) + QLatin1Char(' ') + text(n[0]), text(a[1]) + text(n[1]), text(data::kindLabel(Kind::Film)),
            text("سارۋېك فىلىم ئىستۇدىيىسى")};
}

// Demo accounts (DemoAccounts): 1002 has no membership; every other signed-in id has 30 days left.
constexpr qint64 kMemberId = 1001;

// A whole number from a form field, 0 when missing or not one.
qint64 idField(const QHash<QString, QString> &fields, const QString &key) {
    // Whitespace is trimmed first. A missing field or one like "12a" gives 0, and every caller
    // treats 0 or less as absent.
    bool ok = false;
    const qint64 value = fields.value(key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The detail page sends its fields either at the top ("vid") or inside "data" ("data[vid]");
// the request function adds the signed-in user as a top-level "uid".
qint64 detailField(const QHash<QString, QString> &fields, const QString &key) {
    // The "data[...]" form wins when both are present. With {"data[vid]": "1201", "vid": "7"} the
    // result is 1201. An inner value of 0 falls through to the top-level field.
    const qint64 inner = idField(fields, QStringLiteral("data[%1]").arg(key));
    return inner ? inner : idField(fields, key);
}

// At least 1, because setFreeMinutes clamps. It is atomic, so a write from setFreeMinutes and a
// read in titleDetail do not form a data race.
std::atomic<int> freeMinutes{1};

// Title rules of the sample (see the report of the demo server for the ids they pick):
// paid titles with an even id let non-members watch one free minute of a paid episode;
bool hasFreeMinute(const data::Title &t) {
    // Only a priced title with an even id, such as a paid 1202, gives non-members its free minute.
    // All others send VideoFreeTime 0.
    return t.price > 0 && t.id % 2 == 0;
}
// a paid title's episodes are paid except the first two of a series;
bool episodePaid(const data::Title &t, int index) {
    // For a paid single-episode title, episode 0 is paid. For a paid series, indexes 0 and 1 are
    // free and index 2, the third episode, is the first paid one. A free title has no paid
    // episodes.
    return t.price > 0 && (t.episodes == 1 || index >= 2);
}
// every third title offers two qualities, the rest three;
int qualityCount(const data::Title &t) {
    // An id divisible by 3, such as 1203, gets two qualities.
    return t.id % 3 == 0 ? 2 : 3;
}
// multi-episode titles with an odd id stream HLS, everything else MP4;
bool streamsHls(const data::Title &t) {
    // A single-episode title always streams MP4, whatever its id.
    return t.episodes > 1 && t.id % 2 == 1;
}
// multi-episode titles name their full episode count, as the real server does (the title page
// reads it as the total), eight more while still coming out;
int fullEpisodeCount(const data::Title &t) {
    // Returning 0 for single-episode titles makes titleDetail leave out "toluk_qisim" for them. A
    // 20-episode title that is updatedToday reports 28.
    if (t.episodes <= 1)
        return 0;
    return t.updatedToday ? t.episodes + 8 : t.episodes;
}
// ids divisible by seven have no related titles.
bool hasRelated(const data::Title &t) {
    // An id such as 1204, which is 7 × 172, gets an empty related list.
    return t.id % 7 != 0;
}

QJsonObject titleRef(qint64 id, const QString &title, const QString &titleZh) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("title_zh"), titleZh}};
}

art::Caption titleCaption(const data::Title &t) {
    return {text(t.title), text(t.titleZh), text(data::kindLabel(t.kind)),
            text("سارۋېك فىلىم ئىستۇدىيىسى") + QStringLiteral(" · %1").arg(t.year)};
}

}  // namespace

// Values below 1 are raised to 1, so 0 or a negative number still gives one free minute.
void DemoCatalogue::setFreeMinutes(int minutes) {
    freeMinutes = std::max(1, minutes);
}

// The accounts receive the same origin, so their picture addresses point at this server.
DemoCatalogue::DemoCatalogue(const QString &origin) : m_origin(origin), m_accounts(origin) {
    // The member account starts with a few favourites.
    m_favourites.insert(kMemberId, {1201, 1301, 1501});
}

// The accounts, live and TV-media handlers go first and may claim any path. tvmedia gets
// userRecord as a callback, so it sees the same user records as this class.
std::optional<ScriptedReply> DemoCatalogue::answer(const ReceivedRequest &request) {
    const QByteArray &path = request.path;
    if (auto reply = m_accounts.answer(request))
        return reply;
    if (auto live = live::answer(request, m_origin))
        return live;
    if (auto tv = tvmedia::answer(request, m_origin, [this](qint64 id) { return userRecord(id); }))
        return tv;
    if (path == "tv/settings")
        return settings();
    if (path == "tv/userUpdate")
        return userUpdate(request);
    // For "tv/gethome", lists::home gets the first chance. Only when it returns nullopt does
    // home() build the page.
    if (auto listed = path == "tv/gethome" ? lists::home(request, m_origin) : std::nullopt)
        return listed;
    if (path == "tv/gethome")
        return home(request);
    // The same helper serves both paths. The flag is true only for "index/qolpan".
    if (path == "index/toplam" || path == "index/qolpan")
        return lists::collections(path == "index/qolpan", m_origin);
    if (path == "member/GetUserLike")
        return lists::userLikes(request, m_origin, m_favourites);
    if (path == "member/GetUserView")
        return lists::userViews(request, m_origin, m_views);
    if (path == "index/toplaminfo")
        return collectionInfo(request);
    if (path == "tv/KinoCateList" || path == "tv/KinoCate" || path == "Index/sereachInfo")
        return browse::answer(request, m_origin);
    if (path == "Movie/index")
        return titleDetail(request);
    if (path == "member/UserView")
        return viewRecord(request);
    if (path == "show/UserLike")
        return favourite(request);
    if (path == update::kPackagePath)
        return update::packageReply();
    // Any other path starting with "/" is treated as a picture request. When picture() cannot
    // paint it, the result is nullopt and the request is left unanswered.
    if (path.startsWith('/'))
        return picture(QString::fromUtf8(path));
    return std::nullopt;
}

// The background, service-card, download and package addresses all point back at this server under
// m_origin. picture() serves the two images.
ScriptedReply DemoCatalogue::settings() const {
    const QJsonObject info{
        {QStringLiteral("tv_bgimg"), m_origin + QStringLiteral("/pictures/background.png")},
        {QStringLiteral("tv_virsion"), QLatin1String(update::kVersion)},
        {QStringLiteral("tv_dowurl"), m_origin + QLatin1String(update::kPackagePath)},
        {QStringLiteral("tv_dowtext"), update::changeLog()},
        {QStringLiteral("biz"),
         text("سارۋېك TV — ئۆيىڭىزدىكى كىنوخانا. بۇ يەردە كىنو، تېلېۋىزىيە تىياتىرى، قىسقا "
              "تىياتىر ۋە كارتونلارنى ئۇيغۇرچە ۋە خەنزۇچە كۆرەلەيسىز.")},
        {QStringLiteral("biz_zh"),
         text("Sarvek TV —— 您家里的电影院。在这里可以观看维吾尔语和汉语的电影、电视剧、短剧和动漫。")},
        {QStringLiteral("apkUrl"), m_origin + QStringLiteral("/downloads/sarvek-mobile.apk")},
        {QStringLiteral("kefuerwm"), m_origin + QStringLiteral("/pictures/service.png")},
    };
    return envelope(200, QStringLiteral("ok"), info);
}

// A uid that is missing, not a number, zero or negative gets a 400 with null data. Any positive id
// gets a record, because the accounts make one up for ids they have not met.
ScriptedReply DemoCatalogue::userUpdate(const ReceivedRequest &request) const {
    const QString uid = formFields(request).value(QStringLiteral("uid")).trimmed();
    bool ok = false;
    const qint64 id = uid.toLongLong(&ok);
    if (!ok || id <= 0)
        return envelope(400, text("ئىشلەتكۈچى تېپىلمىدى"), QJsonValue::Null);
    return envelope(200, QStringLiteral("ok"), userRecord(id));
}

// User records belong to the accounts object, so membership changes made there show up on title
// pages here.
QJsonObject DemoCatalogue::userRecord(qint64 id) const {
    return m_accounts.userRecord(id);
}

ScriptedReply DemoCatalogue::titleDetail(const ReceivedRequest &request) const {
    const auto fields = formFields(request);
    const qint64 vid = detailField(fields, QStringLiteral("vid"));
    // vid is bounded below 1000000 before the int narrowing, so an out-of-range id can never alias
    // a real one. It becomes a 400 instead.
    const data::Title *t = vid > 0 && vid < 1000000 ? data::findTitle(int(vid)) : nullptr;
    if (!t)
        return envelope(400, text("فىلىم تېپىلمىدى"), QJsonValue::Null);
    const qint64 uid = detailField(fields, QStringLiteral("uid"));

    const data::Genre *genre = data::findGenre(t->genre);
    // Indexed by id % 4, which pairs with the region id id % 4 + 1 sent under "rayun" and with the
    // region the browse filter gives the same title.
    static const char *const regions[][2] = {{"قەشقەر", "喀什"}, {"ئۈرۈمچى", "乌鲁木齐"}, {"ئىلى", "伊犁"}, {"خوتەن", "和田"}};
    const auto &region = regions[t->id % 4];

    // Episodes: the clips are shared round the series, a single-episode title plays the film.
    const QString origin = m_origin;
    // The HLS or MP4 choice is made once per title, so every episode and quality of a title shares
    // one format.
    const auto address = [&](const QString &source, const QString &quality) {
        return origin + (streamsHls(*t) ? media::hlsPath(source, quality) : media::mp4Path(source, quality));
    };
    struct QualityLabel {
        const char *quality;
        const char *name;
        const char *subtitle;
    };
    // 720p comes first, so it becomes each episode's default "url". With two qualities, 1080p is
    // skipped, leaving 720p and 360p. With three, all are sent in this order.
    static constexpr QualityLabel labels[] = {
        {"720p", "720P", "高清"}, {"1080p", "1080P", "超清"}, {"360p", "360P", "流畅"}};
    const int clips = media::Recipe{}.clipCount;
    QJsonArray episodes;
    for (int i = 0; i < t->episodes; ++i) {
        // A series picks clip (id + i) % clips + 1, so consecutive episodes take consecutive clips
        // and wrap around after the last one.
        const QString source = t->episodes == 1 ? QStringLiteral("film")
                                                : QStringLiteral("ep%1").arg((t->id + i) % clips + 1);
        QJsonArray qualities;
        for (const QualityLabel &l : labels) {
            if (qualities.size() == qualityCount(*t))
                break;
            if (qualityCount(*t) == 2 && QByteArrayView(l.quality) == "1080p")
                continue;
            qualities.append(QJsonObject{{QStringLiteral("name"), QLatin1String(l.name)},
                                         {QStringLiteral("HDRtitle"), text(l.subtitle)},
                                         {QStringLiteral("url"), address(source, QLatin1String(l.quality))}});
        }
        // Episode ids are the title id times 1000 plus the episode number. Episode 3 of title 1301
        // is 1301003.
        episodes.append(QJsonObject{
            {QStringLiteral("id"), t->id * 1000 + i + 1},
            {QStringLiteral("vid"), t->id},
            {QStringLiteral("qisim"), i + 1},
            {QStringLiteral("title"), QStringLiteral("%1-قىسىم").arg(i + 1)},
            {QStringLiteral("url"), qualities.first().toObject().value(QStringLiteral("url"))},
            {QStringLiteral("coin"), episodePaid(*t, i) ? 1 : 0},
            {QStringLiteral("UrlHDRlist"), qualities},
        });
    }

    // At most 12 titles of the same genre, in sample order, excluding the title itself. Only
    // sample titles are considered, never the made-up ones.
    QJsonArray related;
    if (hasRelated(*t)) {
        for (const data::Title &other : data::titles()) {
            if (related.size() >= 12)
                break;
            if (other.id == t->id || other.genre != t->genre)
                continue;
            QJsonObject item{{QStringLiteral("id"), other.id},
                             {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(other.id)},
                             {QStringLiteral("title"), text(other.title)},
                             {QStringLiteral("title_zh"), text(other.titleZh)},
                             {QStringLiteral("pul"), other.price}};
            if (other.kind == Kind::ShortDrama)
                item.insert(QStringLiteral("total"), QString::number(other.episodes));
            else if (other.kind != Kind::Film)
                item.insert(QStringLiteral("qisim_count"), other.episodes);
            related.append(item);
        }
    }

    // Notes in both languages; some titles leave one of them blank.
    const QString genreUg = genre ? text(genre->title) : QString();
    const QString genreZh = genre ? text(genre->titleZh) : QString();
    // A title with id % 4 == 3, such as 1203, sends an empty Uyghur note. One with id % 5 == 4,
    // such as 1204, sends two spaces as its Chinese note, so both blank forms reach the page.
    const QString notes = t->id % 4 == 3 ? QString()
                                         : text(t->title) + text(" — ") + QString::number(t->year)
                                               + text("-يىلى ئىشلەنگەن ") + genreUg + text(" ژانىرىدىكى ")
                                               + text(data::kindLabel(t->kind))
                                               + text(". ئائىلىڭىز بىلەن بىللە كۆرۈشكە ماس كېلىدۇ.");
    const QString notesZh = t->id % 5 == 4 ? QStringLiteral("  ")
                                           : text("《") + text(t->titleZh) + text("》是一部") + QString::number(t->year)
                                                 + text("年的") + genreZh + text("作品，适合全家一起观看。");

    // inkas_num is (id × 7919) % 90000 + 1200, so it always lies between 1200 and 91199. For 1201
    // it is 9510719 % 90000 + 1200 = 61919.
    QJsonObject detail{
        {QStringLiteral("id"), t->id},
        {QStringLiteral("title"), text(t->title)},
        {QStringLiteral("title_zh"), text(t->titleZh)},
        {QStringLiteral("name"), text(t->title)},
        {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(t->id)},
        {QStringLiteral("pul"), t->price},
        {QStringLiteral("cate"), titleRef(t->genre, genreUg, genreZh)},
        {QStringLiteral("yil"), titleRef(t->year, QString::number(t->year), QString::number(t->year))},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("notes_zh"), notesZh},
        {QStringLiteral("inkas_num"), (t->id * 7919) % 90000 + 1200},
        {QStringLiteral("VideoFreeTime"), hasFreeMinute(*t) ? freeMinutes.load() : 0},
        {QStringLiteral("qisim"), episodes},
        {QStringLiteral("munasiwatlik"), related},
    };
    // Programmes carry no region, so the information row shows without it.
    if (t->kind != Kind::Programme)
        detail.insert(QStringLiteral("rayun"), titleRef(t->id % 4 + 1, text(region[0]), text(region[1])));
    // Sent only for multi-episode titles, because fullEpisodeCount returns 0 otherwise.
    if (const int full = fullEpisodeCount(*t))
        detail.insert(QStringLiteral("toluk_qisim"), full);
    if (t->kind == Kind::ShortDrama)
        shorts::decorateDetail(*t, m_origin, detail);
    // videolike is 1 when the title is in the user's favourites and 2 otherwise. Without a uid the
    // user block is left out and videolike is always 2.
    if (uid > 0) {
        detail.insert(QStringLiteral("user"), userRecord(uid));
        detail.insert(QStringLiteral("videolike"), m_favourites.value(uid).contains(t->id) ? 1 : 2);
    } else {
        detail.insert(QStringLiteral("videolike"), 2);
    }
    return envelope(200, QStringLiteral("ok"), detail);
}

// An unknown or out-of-range vid gets a 400. Without a uid nothing is recorded, but the reply is
// still 200.
ScriptedReply DemoCatalogue::viewRecord(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const qint64 vid = detailField(fields, QStringLiteral("vid"));
    if (vid <= 0 || vid >= 1000000 || !data::findTitle(int(vid)))
        return envelope(400, text("فىلىم تېپىلمىدى"), QJsonValue::Null);
    if (const qint64 uid = detailField(fields, QStringLiteral("uid")); uid > 0) {
        // Viewing a title moves it to the end, so the most recent view is last. With [5, 7, 9],
        // viewing 7 gives [5, 9, 7]. The list keeps at most 100 entries by dropping the oldest.
        QList<int> &views = m_views[uid];
        views.removeAll(int(vid));
        views.append(int(vid));
        if (views.size() > 100)
            views.removeFirst();
    }
    return envelope(200, QStringLiteral("ok"), QJsonValue::Null);
}

// The checks run in this order: no uid gives 401, an unknown title gives 400, then a status other
// than 1 or 2 gives 400. The reply reads videolike back after the change, so it reports the state
// that now holds.
ScriptedReply DemoCatalogue::favourite(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const qint64 uid = detailField(fields, QStringLiteral("uid"));
    if (uid <= 0)
        return envelope(401, text("ئاۋۋال كىرىڭ"), QJsonValue::Null);
    const qint64 vid = detailField(fields, QStringLiteral("vid"));
    if (vid <= 0 || vid >= 1000000 || !data::findTitle(int(vid)))
        return envelope(400, text("فىلىم تېپىلمىدى"), QJsonValue::Null);
    const qint64 status = detailField(fields, QStringLiteral("status"));
    if (status != 1 && status != 2)
        return envelope(400, text("ھالەت خاتا"), QJsonValue::Null);
    // status 1 adds the title, 2 removes it.
    if (status == 1)
        m_favourites[uid].insert(int(vid));
    else
        m_favourites[uid].remove(int(vid));
    return envelope(200, QStringLiteral("ok"),
                    QJsonObject{{QStringLiteral("videolike"), m_favourites.value(uid).contains(int(vid)) ? 1 : 2}});
}

// The second short-drama channel is answered by the browse helper before anything here. Any other
// channel id, with the front page as the default, is built from the sample data.
ScriptedReply DemoCatalogue::home(const ReceivedRequest &request) const {
    if (auto shortDramas = browse::shortDramaHome(request, m_origin))
        return *shortDramas;
    const auto fields = formFields(request);
    const int page = intField(fields, QStringLiteral("page"), 1);
    const int channelId = intField(fields, QStringLiteral("topactiv"), data::kFrontPage);
    // One page holds the whole sample; later pages are empty so paged lists end.
    const bool firstPage = page <= 1;

    const auto movie = [this](const data::Title &t) {
        QJsonObject item{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(t.id)},
            {QStringLiteral("title"), text(t.title)},
            {QStringLiteral("title_zh"), text(t.titleZh)},
            {QStringLiteral("pul"), t.price},
        };
        // Films carry no episode count; short dramas give theirs as "total".
        if (t.kind == Kind::ShortDrama)
            item.insert(QStringLiteral("total"), QString::number(t.episodes));
        else if (t.kind != Kind::Film)
            item.insert(QStringLiteral("qisim_count"), t.episodes);
        return item;
    };
    const auto slide = [this](const data::Title &t) {
        return QJsonObject{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/banners/%1.png").arg(t.id)},
            {QStringLiteral("url"), t.id},
            {QStringLiteral("title"), text(t.title)},
            {QStringLiteral("title_zh"), text(t.titleZh)},
            {QStringLiteral("Video_Name"), text(t.title)},
            {QStringLiteral("Video_Name_zh"), text(t.titleZh)},
        };
    };
    // Both "image" and "img" carry the same address under the given folder, which picture() paints
    // as a cover or a star portrait.
    const auto collection = [this](const data::Collection &c, const char *folder) {
        const QString picture = m_origin + QStringLiteral("/%1/%2.png").arg(QLatin1String(folder)).arg(c.id);
        return QJsonObject{{QStringLiteral("id"), c.id},
                           {QStringLiteral("image"), picture},
                           {QStringLiteral("img"), picture},
                           {QStringLiteral("title"), text(c.title)},
                           {QStringLiteral("title_zh"), text(c.titleZh)}};
    };
    // On any page after the first this returns an empty array whatever the filter is, which ends
    // paged lists.
    const auto titlesWhere = [&](auto keep) {
        QJsonArray list;
        if (firstPage)
            for (const data::Title &t : data::titles())
                if (keep(t))
                    list.append(movie(t));
        return list;
    };

    // One button per genre the channel's titles have, each opening the category filter.
    const auto genreButtons = [](const data::Channel &channel) {
        // There are four colours, and buttons stop at four, so palette[buttons.size()] is always
        // an index from 0 to 3.
        static const char *const palette[] = {"1E88E5", "43A047", "8E24AA", "F4511E"};
        QJsonArray buttons;
        for (const data::Genre &g : data::genres()) {
            if (buttons.size() >= 4)
                break;
            // A genre gets a button only if some title of the channel's kind uses it. Genres are
            // tried in data order.
            const bool used = std::any_of(data::titles().begin(), data::titles().end(), [&](const data::Title &t) {
                return t.kind == channel.kind && t.genre == g.id;
            });
            if (!used)
                continue;
            buttons.append(QJsonObject{
                {QStringLiteral("icons"), QStringLiteral("tur")},
                {QStringLiteral("bgcolor"), QLatin1String(palette[buttons.size()])},
                {QStringLiteral("focuscolor"), QStringLiteral("FFFFFF")},
                {QStringLiteral("title"), text(g.title)},
                {QStringLiteral("title_zh"), text(g.titleZh)},
                {QStringLiteral("pages"), QStringLiteral("category?qogtur=%1&tur=%2").arg(channel.id).arg(g.id)},
            });
        }
        return buttons;
    };

    QJsonArray channelMenu;
    for (const data::Channel &c : data::channels())
        channelMenu.append(QJsonObject{{QStringLiteral("id"), c.id},
                                       {QStringLiteral("title"), text(c.title)},
                                       {QStringLiteral("title_zh"), text(c.titleZh)}});

    QJsonObject home{{QStringLiteral("qogtur"), channelMenu}};
    // The front page combines up to six recommended slides, the data's buttons, both kinds of
    // collection and one list per kind. Every one of them is empty after the first page.
    if (channelId == data::kFrontPage) {
        QJsonArray swiper;
        QJsonArray cates;
        QJsonArray toplam;
        QJsonArray qolpan;
        if (firstPage) {
            for (const data::Title &t : data::titles())
                if (t.recommended && swiper.size() < 6)
                    swiper.append(slide(t));
            // Counted from 1, so the first button's "bjimg" is /buttons/1.png, which picture()
            // paints from that number.
            int buttonNumber = 0;
            for (const data::CateButton &b : data::cateButtons()) {
                ++buttonNumber;
                QJsonObject button{{QStringLiteral("icons"), text(b.icons)},
                                   {QStringLiteral("bgcolor"), text(b.bgcolor)},
                                   {QStringLiteral("title"), text(b.title)},
                                   {QStringLiteral("title_zh"), text(b.titleZh)},
                                   {QStringLiteral("pages"), text(b.pages)}};
                if (*b.focuscolor)
                    button.insert(QStringLiteral("focuscolor"), text(b.focuscolor));
                if (*b.fontFamly)
                    button.insert(QStringLiteral("fontFamly"), text(b.fontFamly));
                if (b.picture)
                    button.insert(QStringLiteral("bjimg"), m_origin + QStringLiteral("/buttons/%1.png").arg(buttonNumber));
                cates.append(button);
            }
            for (const data::Collection &c : data::compilations())
                toplam.append(collection(c, "covers"));
            for (const data::Collection &c : data::stars())
                qolpan.append(collection(c, "stars"));
        }
        home.insert(QStringLiteral("swiper"), swiper);
        home.insert(QStringLiteral("cates"), cates);
        home.insert(QStringLiteral("tawsiya"), titlesWhere([](const data::Title &t) { return t.recommended; }));
        home.insert(QStringLiteral("toplam"), toplam);
        home.insert(QStringLiteral("jin_yigi"), titlesWhere([](const data::Title &t) { return t.updatedToday; }));
        home.insert(QStringLiteral("qolpan"), qolpan);
        const auto ofKind = [&](Kind kind) {
            return titlesWhere([kind](const data::Title &t) { return t.kind == kind; });
        };
        home.insert(QStringLiteral("kino"), ofKind(Kind::Film));
        home.insert(QStringLiteral("kiska"), ofKind(Kind::ShortDrama));
        home.insert(QStringLiteral("tiyatir"), ofKind(Kind::Series));
        home.insert(QStringLiteral("kartun"), ofKind(Kind::Cartoon));
        return envelope(200, QStringLiteral("ok"), home);
    }

    // Only channels flagged hasTitles are accepted, and a later duplicate id would replace an
    // earlier one. An unknown channel still gets a 200 reply with the menu and empty sections.
    const data::Channel *channel = nullptr;
    for (const data::Channel &c : data::channels())
        if (c.id == channelId && c.hasTitles)
            channel = &c;
    QJsonArray swiper;
    QJsonArray sections;
    QJsonArray recommended;
    QJsonArray cates;
    // The first three titles of the channel's kind become slides, and all of them go into the
    // recommended list.
    if (channel && firstPage) {
        cates = genreButtons(*channel);
        const Kind kind = channel->kind;
        for (const data::Title &t : data::titles()) {
            if (t.kind != kind)
                continue;
            recommended.append(movie(t));
            if (swiper.size() < 3)
                swiper.append(slide(t));
        }
        // One section per genre that the kind actually uses, in genre order. Empty genres are
        // skipped.
        for (const data::Genre &g : data::genres()) {
            QJsonArray list;
            for (const data::Title &t : data::titles())
                if (t.kind == kind && t.genre == g.id)
                    list.append(movie(t));
            if (!list.isEmpty())
                sections.append(QJsonObject{{QStringLiteral("id"), g.id},
                                            {QStringLiteral("title"), text(g.title)},
                                            {QStringLiteral("title_zh"), text(g.titleZh)},
                                            {QStringLiteral("list"), list}});
        }
    }
    home.insert(QStringLiteral("swiper"), swiper);
    home.insert(QStringLiteral("cates"), cates);
    home.insert(QStringLiteral("tawsiya"), recommended);
    home.insert(QStringLiteral("list"), sections);
    return envelope(200, QStringLiteral("ok"), home);
}

// type "qolpan" looks the id up among the stars, and anything else looks it up among the
// compilations. An unknown id gives a 400.
ScriptedReply DemoCatalogue::collectionInfo(const ReceivedRequest &request) const {
    const auto fields = formFields(request);
    const int id = intField(fields, QStringLiteral("id"), 0);
    const bool star = fields.value(QStringLiteral("type")) == QLatin1String("qolpan");
    const data::Collection *c = star ? data::findStar(id) : data::findCompilation(id);
    if (!c)
        return envelope(400, text("توپلام تېپىلمىدى"), QJsonValue::Null);

    QJsonArray movies;
    for (const int titleId : c->titles) {
        // Title ids of 0, and ids with no title record, are skipped without an error.
        const data::Title *t = titleId ? data::findTitle(titleId) : nullptr;
        if (!t)
            continue;
        QJsonObject item{
            {QStringLiteral("id"), t->id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(t->id)},
            {QStringLiteral("title"), text(t->title)},
            {QStringLiteral("title_zh"), text(t->titleZh)},
            {QStringLiteral("pul"), t->price},
        };
        // Unlike the list items built elsewhere, short dramas here also get "qisim_count" rather
        // than "total".
        if (t->kind != Kind::Film)
            item.insert(QStringLiteral("qisim_count"), t->episodes);
        movies.append(item);
    }
    const QString picture =
        m_origin + QStringLiteral("/%1/%2.png").arg(star ? QStringLiteral("stars") : QStringLiteral("covers")).arg(c->id);
    const QJsonObject info{
        {QStringLiteral("id"), c->id},
        {QStringLiteral("image"), picture},
        {QStringLiteral("title"), text(c->title)},
        {QStringLiteral("title_zh"), text(c->titleZh)},
        {QStringLiteral("desc"), text(c->title) + text(" — تاللانغان ئەسەرلەر توپلىمى. ھەر بىر ئەسەرنى "
                                                         "ئۇيغۇرچە ۋە خەنزۇچە كۆرەلەيسىز.")},
        {QStringLiteral("desc_zh"), text(c->titleZh) + text("——精选作品合集，每部作品都可以用维吾尔语和汉语观看。")},
        {QStringLiteral("movie"), movies},
    };
    return envelope(200, QStringLiteral("ok"), info);
}

// The first request for a path paints the image and stores its PNG bytes. Later requests for the
// same path reuse them until the cache is cleared.
std::optional<ScriptedReply> DemoCatalogue::picture(const QString &path) {
    auto cached = m_pictures.constFind(path);
    if (cached == m_pictures.cend()) {
        // Allows at most nine digits, so toInt cannot overflow. Any other folder or file name
        // paints nothing.
        static const QRegularExpression pattern(
            QStringLiteral("^/(posters|banners|covers|stars|avatars|buttons)/([0-9]{1,9})\\.png$"));
        QImage image;
        if (path == QLatin1String("/pictures/background.png")) {
            image = art::background();
        } else if (path == QLatin1String("/pictures/service.png")) {
            image = art::serviceCard();
        } else if (const auto m = pattern.match(path); m.hasMatch()) {
            const QString folder = m.captured(1);
            const int id = m.captured(2).toInt();
            if (folder == QLatin1String("posters") || folder == QLatin1String("banners")) {
                const data::Title *t = data::findTitle(id);
                // An id with no title gets an invented caption and the drama mood, so every poster
                // or banner address yields a picture.
                const art::Caption caption = t ? titleCaption(*t) : inventedCaption(id);
                const art::Mood mood = t ? moodOf(t->kind) : art::Mood::Drama;
                image = folder == QLatin1String("posters") ? art::poster(id, mood, caption)
                                                           : art::banner(id, mood, caption);
            } else if (folder == QLatin1String("covers")) {
                const data::Collection *c = data::findCompilation(id);
                image = art::cover(id, c ? art::Caption{text(c->title), text(c->titleZh), {}, {}}
                                         : inventedCaption(id));
            } else if (folder == QLatin1String("stars")) {
                image = art::portrait(id);
            } else if (folder == QLatin1String("buttons")) {
                // The button number is turned into a different painting seed, drawn bright and
                // without a caption at 480×160.
                image = art::banner(id * 7 + 3, art::Mood::Bright, art::Caption{}, QSize(480, 160));
            } else {
                // The only folder left in the pattern is "avatars".
                image = art::avatar(id);
            }
        }
        // Paths that match neither fixed name nor the pattern end up here with a null image and
        // get no reply.
        if (image.isNull())
            return std::nullopt;
        if (m_pictures.size() >= kMaxCachedPictures)
            m_pictures.clear();
        cached = m_pictures.insert(path, art::toPng(image));
    }
    ScriptedReply reply;
    reply.body = *cached;
    reply.contentType = "image/png";
    // Tells clients they may keep the picture for a day (86400 seconds).
    reply.extraHeaders = {{"Cache-Control", "public, max-age=86400"}};
    return reply;
}

}  // namespace apiserver
