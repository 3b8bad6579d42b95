/*
 * Answers the browse requests from one catalogue that is built on first use: the sample titles,
 * then 80 made-up films and 25 titles of the second short-drama channel. filtered keeps the
 * entries that match every non-zero filter id, and search keeps those that match the query in
 * either script, in a spelling or by word initials. Both cut the matches into pages of kPageSize
 * with pageOf. shortDramaHome builds its home page from the same catalogue. The vector is never
 * changed after it is built, so the Entry pointers collected during one request stay valid.
 */
#include "DemoBrowse.h"

#include "CatalogueData.h"
#include "DemoReplies.h"

#include <QHash>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <vector>

namespace apiserver::browse {

namespace {

using data::Kind;

// Every string table in this file is UTF-8 literals, so all of them pass through here on their way
// into Qt strings.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

using demo::envelope;
using demo::formFields;
using demo::intField;
using demo::jsonReply;

// Latin (Uyghur Latin script) and pinyin spellings of the sample's titles, for search.
struct Spelling {
    int id;
    const char *latin;
    const char *pinyin;
};

// Keyed by title id. A sample title with no row here gets empty Latin and pinyin fields, so search
// can find it only by its own two titles and their initials.
constexpr Spelling kSpellings[] = {
    {1201, "tengritagh burkuti", "tianshan xiongying"},
    {1202, "qeshqer kechiliri", "kashi zhi ye"},
    {1203, "muqam sadasi", "mukamu zhi sheng"},
    {1204, "qumluqtiki iz", "shamo zuji"},
    {1205, "altun alma", "jin pingguo"},
    {1206, "yipek yoli karwini", "silu tuodui"},
    {1207, "ana yurt", "guxiang"},
    {1208, "kulkilik toy", "huanle hunli"},
    {1209, "yoqalghan achquch", "shiluo de yaoshi"},
    {1210, "bahar shamili", "chunfeng"},
    {1211, "qar taghdiki sir", "xueshan zhi mi"},
    {1212, "qedimiy sheher", "gucheng wangshi"},
    {1213, "rawab naxshisi", "rewafu zhi ge"},
    {1214, "ata-ana mehri", "fumu xin"},
    {1215, "bazardiki ish", "baza qiyu"},
    {1216, "ili deryasi", "yili he"},
    {1301, "turpan uzumliri", "tulufan de putao"},
    {1302, "appaq bulutlar", "baiyun shenchu"},
    {1303, "dolan meshripi", "daolang maixilaifu"},
    {1304, "umid qanatliri", "xiwang zhi yi"},
    {1305, "chong a'ile", "da jiating"},
    {1306, "xoten hekayisi", "hetian wangshi"},
    {1307, "yeza doxturi", "xiangcun yisheng"},
    {1308, "tungi qoghdighuchi", "yejian shouhuzhe"},
    {1309, "qoshnilar", "linjumen"},
    {1310, "ashxana igisi", "canguan laoban"},
    {1311, "chegra qoghdighuchiliri", "bianfang weishi"},
    {1312, "naxshichi qiz", "gechang de guniang"},
    {1313, "ozgirish yilliri", "bianqian suiyue"},
    {1314, "karwan sarayi", "yizhan kezhan"},
    {1401, "yoshurun miras", "yinmi de yichan"},
    {1402, "teqdir oyuni", "mingyun de youxi"},
    {1403, "qaytip kelgen melike", "guilai de gongzhu"},
    {1404, "sirliq qoshna", "shenmi linju"},
    {1405, "qarangghu kechidiki awaz", "anye zhi sheng"},
    {1406, "baywechchining qaytishi", "fujiazi guilai"},
    {1407, "uch aka-uka", "san xiongdi"},
    {1408, "aldamchi kuy'oghul", "maopai nuxu"},
    {1409, "on yildin kéyin", "shinian zhihou"},
    {1410, "yipek romal", "sichou toujin"},
    {1411, "anining siri", "muqin de mimi"},
    {1412, "tasadipiy uchrishish", "ouran xiangyu"},
    {1413, "yalghan guwahchi", "jia zhengren"},
    {1414, "qayta tughulush", "chongsheng"},
    {1415, "on ikki kün", "shi er tian"},
    {1501, "ependining sergüzeshtiliri", "afanti de gushi"},
    {1502, "kichik qarlighach", "xiao yanzi"},
    {1503, "eyiq we dostliri", "xiaoxiong he pengyoumen"},
    {1504, "sehirlik dutar", "shenqi de dutaer"},
    {1505, "eqilliq toshqan", "congming de tuzi"},
    {1506, "asmandiki keme", "tiankong zhi chuan"},
    {1507, "müshük we chashqan", "mao he laoshu"},
    {1508, "kichik batur", "xiao yongshi"},
    {1509, "naxshichi qushlar", "hui changge de niao'er"},
    {1510, "qiziqarliq mektep", "youqu de xuexiao"},
    {1511, "bowai we newre", "yeye he sunzi"},
    {1512, "déngiz astidiki dunya", "haidi shijie"},
    {1513, "qedimki epsaniler", "gudai chuanshuo"},
    {1514, "töge we éshek", "luotuo he maolu"},
    {1601, "yéngi yil naxsha kéchilikí", "xinnian gewu wanhui"},
    {1602, "eqil beygisi", "zhili jingsai"},
    {1603, "nawruz konsérti", "nuluzi yinyuehui"},
    {1604, "külke sehnisi", "huanxiao wutai"},
    {1605, "yash naxshichilar", "qingnian geshou dasai"},
    {1606, "a'ile musabiqisi", "jiating tiaozhansai"},
};

// The made-up titles: named as the poster painter names an id it does not know (an
// adjective by id % 6 and a noun by id / 6 % 6), with their spellings.
struct Word {
    // ug and zh make up the displayed titles, while latin and pinyin make up the search spellings
    // of the same made-up name.
    const char *ug;
    const char *zh;
    const char *latin;
    const char *pinyin;
};
// Picked by id % 6, so this table needs exactly six rows. For id 2001, 2001 % 6 = 3 selects row 3.
constexpr Word kAdjectives[] = {{"ئالتۇن", "金色", "altun", "jinse"},        {"قاراڭغۇ", "黑暗", "qarangghu", "hei'an"},
                                {"يىراق", "遥远", "yiraq", "yaoyuan"},       {"سىرلىق", "神秘", "sirliq", "shenmi"},
                                {"ئاخىرقى", "最后的", "axirqi", "zuihou de"}, {"كۆك", "蓝色", "kok", "lanse"}};
// Picked by (id / 6) % 6. For id 2001, 2001 / 6 = 333 and 333 % 6 = 3, so id 2001 pairs adjective
// row 3 with noun row 3.
constexpr Word kNouns[] = {{"يول", "之路", "yol", "zhi lu"},       {"چۆل", "荒漠", "chol", "huangmo"},
                           {"تاغلار", "群山", "taghlar", "qunshan"}, {"ناخشا", "之歌", "naxsha", "zhi ge"},
                           {"كېچە", "长夜", "kéche", "changye"},    {"شەھەر", "之城", "sheher", "zhi cheng"}};

// Films added to the sample's so that the film channel fills more than three pages.
constexpr int kFirstExtraFilm = 2001;
// The extra films take ids 2001 to 2080.
constexpr int kExtraFilms = 80;
// The second short-drama channel's own titles.
constexpr int kFirstChannelDrama = 2401;
// These titles take ids 2401 to 2425. They are listed only under kSecondShortDramaChannel.
constexpr int kChannelDramas = 25;

// One catalogue row. It holds a channel id and a region id that the sample titles do not carry, so
// they are worked out when the catalogue is built.
struct Entry {
    int id;
    Kind kind;
    int channel;
    int genre;
    int region;
    int year;
    int price;
    int episodes;
    QString title;
    QString titleZh;
    QString latin;
    QString pinyin;
};

// Maps each kind to the channel that lists it. The trailing 0 is returned only for a value outside
// the enum, and no filter channel matches it.
int channelOf(Kind kind) {
    switch (kind) {
    case Kind::Film: return 54;
    case Kind::Series: return 55;
    case Kind::Cartoon: return 56;
    case Kind::ShortDrama: return 57;
    case Kind::Programme: return 70;
    }
    return 0;
}

// Every attribute comes from the id. For id 2001: genre 2001 % 7 + 1 = 7, region 2001 % 4 + 1 = 2,
// year 2018 + 1 = 2019, price 3 because 2001 % 3 == 0, and 1 episode as a film. A short drama with
// id 2401 gets 30 + 2401 % 50 = 31 episodes.
Entry madeUp(int id, Kind kind, int channel) {
    const Word &a = kAdjectives[id % 6];
    const Word &n = kNouns[(id / 6) % 6];
    return Entry{id,
                 kind,
                 channel,
                 (id % 7) + 1,
                 // Region ids 1 to 4, as the detail page gives them; 5 is never used.
                 id % 4 + 1,
                 2018 + id % 8,
                 id % 3 == 0 ? 3 : 0,
                 kind == Kind::Film ? 1 : 30 + id % 50,
                 text(a.ug) + QLatin1Char(' ') + text(n.ug),
                 text(a.zh) + text(n.zh),
                 text(a.latin) + QLatin1Char(' ') + text(n.latin),
                 text(a.pinyin) + QLatin1Char(' ') + text(n.pinyin)};
}

// Every title the filter and search know, newest first within the sample's order.
const std::vector<Entry> &catalogue() {
    // This is a function-local static, so the list is built once on the first call, and later
    // calls return the same vector.
    static const std::vector<Entry> entries = [] {
        // The pointers point into the constexpr kSpellings array, so they stay valid for the life
        // of the program.
        QHash<int, const Spelling *> spellings;
        for (const Spelling &s : kSpellings)
            spellings.insert(s.id, &s);
        std::vector<Entry> list;
        // Sample titles keep their data order and get the same id % 4 + 1 region that madeUp and
        // the detail page use. A filter by region therefore agrees with what each title page
        // shows.
        for (const data::Title &t : data::titles()) {
            const Spelling *s = spellings.value(t.id);
            list.push_back(Entry{t.id, t.kind, channelOf(t.kind), t.genre, t.id % 4 + 1, t.year, t.price, t.episodes,
                                 text(t.title), text(t.titleZh), s ? text(s->latin) : QString(),
                                 s ? text(s->pinyin) : QString()});
        }
        // Appended after the sample, so the made-up films come last in film-channel pages and in
        // search results.
        for (int i = 0; i < kExtraFilms; ++i)
            list.push_back(madeUp(kFirstExtraFilm + i, Kind::Film, 54));
        // These are added with channel kSecondShortDramaChannel, not channelOf's 57, which keeps
        // them apart from the sample's short dramas.
        for (int i = 0; i < kChannelDramas; ++i)
            list.push_back(madeUp(kFirstChannelDrama + i, Kind::ShortDrama, kSecondShortDramaChannel));
        return list;
    }();
    return entries;
}

// Builds one list item. Its poster address points back at this server under origin, where the
// picture handler paints it.
QJsonObject movieItem(const Entry &e, const QString &origin) {
    QJsonObject item{
        {QStringLiteral("id"), e.id},
        {QStringLiteral("img"), origin + QStringLiteral("/posters/%1.png").arg(e.id)},
        {QStringLiteral("title"), e.title},
        {QStringLiteral("title_zh"), e.titleZh},
        {QStringLiteral("pul"), e.price},
    };
    // Films carry no episode count; short dramas give theirs as "total".
    if (e.kind == Kind::ShortDrama)
        item.insert(QStringLiteral("total"), QString::number(e.episodes));
    else if (e.kind != Kind::Film)
        item.insert(QStringLiteral("qisim_count"), e.episodes);
    return item;
}

// Page 1 covers indices 0 to 19. With 45 matches, page 3 starts at 40 and returns 5 items, and
// page 4 returns an empty array, which ends a paged list. A page below 1 is also empty. first is
// computed in qsizetype so a very large page number cannot overflow int.
QJsonArray pageOf(const std::vector<const Entry *> &matches, int page, const QString &origin) {
    QJsonArray list;
    if (page < 1)
        return list;
    const qsizetype first = qsizetype(page - 1) * kPageSize;
    for (qsizetype i = first; i < qsizetype(matches.size()) && i < first + kPageSize; ++i)
        list.append(movieItem(*matches[size_t(i)], origin));
    return list;
}

QJsonObject ref(int id, const QString &title, const QString &titleZh) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("title_zh"), titleZh}};
}

// Only channels flagged hasTitles are offered. The year list runs from 2025 down to 2018, which is
// the range madeUp produces, and vip 1 and vip 2 match the price tests in filtered.
ScriptedReply filterLists() {
    QJsonArray channels;
    for (const data::Channel &c : data::channels())
        if (c.hasTitles)
            channels.append(ref(c.id, text(c.title), text(c.titleZh)));
    QJsonArray genres;
    for (const data::Genre &g : data::genres())
        genres.append(ref(g.id, text(g.title), text(g.titleZh)));
    // There are five regions, but every title's region is id % 4 + 1. Region 5 is therefore
    // offered yet matches nothing (kEmptyRegion).
    static const char *const regions[][2] = {
        {"قەشقەر", "喀什"}, {"ئۈرۈمچى", "乌鲁木齐"}, {"ئىلى", "伊犁"}, {"خوتەن", "和田"}, {"قۇمۇل", "哈密"}};
    QJsonArray regionList;
    for (int i = 0; i < 5; ++i)
        regionList.append(ref(i + 1, text(regions[i][0]), text(regions[i][1])));
    QJsonArray years;
    for (int year = 2025; year >= 2018; --year)
        years.append(ref(year, QString::number(year), QString::number(year)));
    const QJsonArray vip{ref(1, text("ھەقسىز"), text("免费")), ref(2, QStringLiteral("VIP"), QStringLiteral("VIP"))};
    // The lists stand at the top level beside "code".
    return jsonReply(QJsonObject{{QStringLiteral("code"), 200},
                                 {QStringLiteral("msg"), QStringLiteral("ok")},
                                 {QStringLiteral("qogtur"), channels},
                                 {QStringLiteral("tur"), genres},
                                 {QStringLiteral("rayun"), regionList},
                                 {QStringLiteral("yil"), years},
                                 {QStringLiteral("vip"), vip}});
}

// Each filter id defaults to 0, which means no constraint, and page defaults to 1. For example,
// qogid=54 with vip=2 keeps only films priced above 0, sample and made-up alike.
ScriptedReply filtered(const ReceivedRequest &request, const QString &origin) {
    const auto fields = formFields(request);
    const int page = intField(fields, QStringLiteral("page"), 1);
    const int channel = intField(fields, QStringLiteral("qogid"), 0);
    const int genre = intField(fields, QStringLiteral("turid"), 0);
    const int region = intField(fields, QStringLiteral("rayunid"), 0);
    const int year = intField(fields, QStringLiteral("yil_id"), 0);
    const int vip = intField(fields, QStringLiteral("vip"), 0);
    std::vector<const Entry *> matches;
    for (const Entry &e : catalogue()) {
        // The second short-drama channel lists only in its own channel.
        if (e.channel == kSecondShortDramaChannel && channel != kSecondShortDramaChannel)
            continue;
        // vip 1 keeps free titles (price 0 or less) and vip 2 keeps paid ones. Any other vip value
        // does not filter at all.
        if ((channel && e.channel != channel) || (genre && e.genre != genre) || (region && e.region != region)
            || (year && e.year != year) || (vip == 1 && e.price > 0) || (vip == 2 && e.price <= 0))
            continue;
        matches.push_back(&e);
    }
    // The page array is the reply's data itself, whereas search wraps its array in a "list"
    // object.
    return envelope(200, QStringLiteral("ok"), pageOf(matches, page, origin));
}

// The first letter of every word of a title, without spaces.
QString initials(const QString &title) {
    // A word that begins with U+0626 contributes its first two characters, and every other word
    // contributes one. Splitting on spaces drops empty parts, so runs of spaces add nothing.
    QString letters;
    for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        letters += word.left(word.startsWith(QChar(0x0626)) ? 2 : 1);
    return letters;
}

// There are two kinds of test. First, the query as typed is looked for inside the four title
// fields, ignoring case. Second, the query with its spaces removed is tested against the pinyin
// with its spaces removed, and against the start of the initials of each of the three
// space-separated fields. For example, "kashizhi" matches "kashi zhi ye", and so does "kz" through
// the initials "kzy". The Uyghur-script initials are compared with case.
bool matches(const Entry &e, const QString &query) {
    const QString compact = QString(query).remove(QLatin1Char(' '));
    const auto has = [&query](const QString &field) { return field.contains(query, Qt::CaseInsensitive); };
    return has(e.title) || has(e.titleZh) || has(e.latin) || has(e.pinyin)
        || QString(e.pinyin).remove(QLatin1Char(' ')).contains(compact, Qt::CaseInsensitive)
        || initials(e.title).startsWith(compact) || initials(e.latin).startsWith(compact, Qt::CaseInsensitive)
        || initials(e.pinyin).startsWith(compact, Qt::CaseInsensitive);
}

// A query that is empty after trimming skips matching altogether, so every page of it is an empty
// list.
ScriptedReply search(const ReceivedRequest &request, const QString &origin) {
    const auto fields = formFields(request);
    const int page = intField(fields, QStringLiteral("page"), 1);
    const QString query = fields.value(QStringLiteral("value")).trimmed();
    std::vector<const Entry *> found;
    if (!query.isEmpty()) {
        for (const Entry &e : catalogue())
            if (matches(e, query))
                found.push_back(&e);
    }
    return envelope(200, QStringLiteral("ok"), QJsonObject{{QStringLiteral("list"), pageOf(found, page, origin)}});
}

}  // namespace

// Compares request.path exactly. Any other path gives nullopt, which leaves the request to the
// caller.
std::optional<ScriptedReply> answer(const ReceivedRequest &request, const QString &origin) {
    if (request.path == "tv/KinoCateList")
        return filterLists();
    if (request.path == "tv/KinoCate")
        return filtered(request, origin);
    if (request.path == "Index/sereachInfo")
        return search(request, origin);
    return std::nullopt;
}

// Declines every channel except kSecondShortDramaChannel, which lets the caller fall back to its
// own home page. Pages after the first get empty arrays, so paged lists end.
std::optional<ScriptedReply> shortDramaHome(const ReceivedRequest &request, const QString &origin) {
    const auto fields = formFields(request);
    if (intField(fields, QStringLiteral("topactiv"), 0) != kSecondShortDramaChannel)
        return std::nullopt;
    const bool firstPage = intField(fields, QStringLiteral("page"), 1) <= 1;
    QJsonArray recommended;
    QJsonArray sections;
    if (firstPage) {
        // Groups the channel's titles by genre. order records each genre the first time it
        // appears, so each genre gets exactly one section.
        QHash<int, QJsonArray> byGenre;
        QList<int> order;
        for (const Entry &e : catalogue()) {
            if (e.channel != kSecondShortDramaChannel)
                continue;
            recommended.append(movieItem(e, origin));
            if (!byGenre.contains(e.genre))
                order.append(e.genre);
            byGenre[e.genre].append(movieItem(e, origin));
        }
        // Sections come out by ascending genre id, not in catalogue order.
        std::sort(order.begin(), order.end());
        for (const int genre : order) {
            // When a genre id has no record, the section title falls back to the number itself in
            // both languages.
            const data::Genre *g = data::findGenre(genre);
            sections.append(QJsonObject{{QStringLiteral("id"), genre},
                                        {QStringLiteral("title"), g ? text(g->title) : QString::number(genre)},
                                        {QStringLiteral("title_zh"), g ? text(g->titleZh) : QString::number(genre)},
                                        {QStringLiteral("list"), byGenre.value(genre)}});
        }
    }
    return envelope(200, QStringLiteral("ok"),
                    QJsonObject{{QStringLiteral("tawsiya"), recommended}, {QStringLiteral("list"), sections}});
}

}  // namespace apiserver::browse
