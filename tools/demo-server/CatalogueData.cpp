/*
 * Serves a fixed sample catalogue from constexpr tables with static storage: genres, titles,
 * channels, front-page buttons, compilations and stars. The tables are joined only by ids: a title
 * names its genre, and compilations and stars list title ids. Callers read a whole table through
 * the span accessors or look up one row by id with the find functions. Those functions scan
 * linearly and return a pointer into the table, or null. kindLabel gives the poster line for a
 * title's Kind. Nothing here is ever written, so every caller sees the same data.
 */
#include "CatalogueData.h"

#include <algorithm>
#include <iterator>

namespace apiserver::data {

namespace {

// Ids run from 1 to 7, and every Title's genre field refers to one of them. A genre id missing
// from this table gets null from findGenre. Each row gives the id, then the Uyghur name, then the
// Chinese name, in Genre's field order.
constexpr Genre kGenres[] = {
    {1, "دراما", "剧情"},
    {2, "سەرگۈزەشت", "冒险"},
    {3, "كومېدىيە", "喜剧"},
    {4, "ئائىلە", "家庭"},
    {5, "تارىخ", "历史"},
    {6, "سىرلىق", "悬疑"},
    {7, "مۇزىكا", "音乐"},
};

// Newest first: the rows list them in this order.
constexpr Title kTitles[] = {
    // Films
    {1201, Kind::Film, 2, "تەڭرىتاغ بۈركۈتى", "天山雄鹰", 0, 1, 2025, true, true},
    {1202, Kind::Film, 6, "قەشقەر كېچىلىرى", "喀什之夜", 5, 1, 2025, true, true},
    {1203, Kind::Film, 7, "مۇقام ساداسى", "木卡姆之声", 0, 1, 2024, false, true},
    {1204, Kind::Film, 2, "قۇملۇقتىكى ئىز", "沙漠足迹", 3, 1, 2024, true, false},
    {1205, Kind::Film, 4, "ئالتۇن ئالما", "金苹果", 0, 1, 2023, false, false},
    {1206, Kind::Film, 5, "يىپەك يولى كارۋىنى", "丝路驼队", 5, 1, 2023, false, true},
    {1207, Kind::Film, 1, "ئانا يۇرت", "故乡", 0, 1, 2022, false, false},
    {1208, Kind::Film, 3, "كۈلكىلىك توي", "欢乐婚礼", 0, 1, 2024, false, true},
    {1209, Kind::Film, 6, "يوقالغان ئاچقۇچ", "失落的钥匙", 5, 1, 2024, true, false},
    {1210, Kind::Film, 1, "باھار شامىلى", "春风", 0, 1, 2023, true, false},
    {1211, Kind::Film, 2, "قار تاغدىكى سىر", "雪山之谜", 3, 1, 2023, false, true},
    {1212, Kind::Film, 5, "قەدىمىي شەھەر", "古城往事", 0, 1, 2022, false, false},
    {1213, Kind::Film, 7, "راۋاب ناخشىسى", "热瓦甫之歌", 0, 1, 2022, false, false},
    {1214, Kind::Film, 4, "ئاتا-ئانا مېھرى", "父母心", 5, 1, 2021, false, true},
    {1215, Kind::Film, 3, "بازاردىكى ئىش", "巴扎奇遇", 0, 1, 2021, false, false},
    {1216, Kind::Film, 2, "ئىلى دەرياسى", "伊犁河", 3, 1, 2020, false, false},
    // Series
    {1301, Kind::Series, 4, "تۇرپان ئۈزۈملىرى", "吐鲁番的葡萄", 0, 24, 2025, true, true},
    {1302, Kind::Series, 1, "ئاپئاق بۇلۇتلار", "白云深处", 5, 32, 2025, true, false},
    {1303, Kind::Series, 7, "دولان مەشرىپى", "刀郎麦西来甫", 0, 16, 2024, false, true},
    {1304, Kind::Series, 1, "ئۈمىد قاناتلىرى", "希望之翼", 3, 40, 2024, false, false},
    {1305, Kind::Series, 3, "چوڭ ئائىلە", "大家庭", 0, 28, 2023, false, false},
    {1306, Kind::Series, 5, "خوتەن ھېكايىسى", "和田往事", 0, 30, 2023, true, false},
    {1307, Kind::Series, 1, "يېزا دوختۇرى", "乡村医生", 5, 36, 2023, false, true},
    {1308, Kind::Series, 6, "تۈنگى قوغدىغۇچى", "夜间守护者", 3, 24, 2023, false, false},
    {1309, Kind::Series, 4, "قوشنىلار", "邻居们", 0, 20, 2022, false, false},
    {1310, Kind::Series, 3, "ئاشخانا ئىگىسى", "餐馆老板", 0, 26, 2022, false, true},
    {1311, Kind::Series, 2, "چېگرا قوغدىغۇچىلىرى", "边防卫士", 5, 40, 2022, false, false},
    {1312, Kind::Series, 7, "ناخشىچى قىز", "歌唱的姑娘", 0, 18, 2021, false, false},
    {1313, Kind::Series, 1, "ئۆزگىرىش يىللىرى", "变迁岁月", 3, 45, 2021, false, false},
    {1314, Kind::Series, 5, "كارۋان سارايى", "驿站客栈", 0, 32, 2020, false, false},
    // Short dramas
    {1401, Kind::ShortDrama, 6, "يوشۇرۇن مىراس", "隐秘的遗产", 2, 60, 2025, true, true},
    {1402, Kind::ShortDrama, 1, "تەقدىر ئويۇنى", "命运的游戏", 2, 80, 2025, true, false},
    {1403, Kind::ShortDrama, 4, "قايتىپ كەلگەن مەلىكە", "归来的公主", 0, 72, 2025, false, true},
    {1404, Kind::ShortDrama, 6, "سىرلىق قوشنا", "神秘邻居", 2, 50, 2024, false, false},
    {1405, Kind::ShortDrama, 6, "قاراڭغۇ كېچىدىكى ئاۋاز", "暗夜之声", 2, 60, 2025, true, false},
    {1406, Kind::ShortDrama, 1, "بايۋەچچىنىڭ قايتىشى", "富家子归来", 2, 90, 2025, false, true},
    {1407, Kind::ShortDrama, 4, "ئۈچ ئاكا-ئۇكا", "三兄弟", 0, 45, 2025, false, false},
    {1408, Kind::ShortDrama, 3, "ئالدامچى كۈيئوغۇل", "冒牌女婿", 2, 80, 2024, false, true},
    {1409, Kind::ShortDrama, 6, "ئون يىلدىن كېيىن", "十年之后", 2, 70, 2024, false, false},
    {1410, Kind::ShortDrama, 1, "يىپەك رومال", "丝绸头巾", 0, 50, 2024, false, false},
    {1411, Kind::ShortDrama, 4, "ئانىنىڭ سىرى", "母亲的秘密", 2, 66, 2024, false, false},
    {1412, Kind::ShortDrama, 3, "تاسادىپىي ئۇچرىشىش", "偶然相遇", 0, 40, 2023, false, false},
    {1413, Kind::ShortDrama, 6, "يالغان گۇۋاھچى", "假证人", 2, 55, 2023, false, false},
    {1414, Kind::ShortDrama, 1, "قايتا تۇغۇلۇش", "重生", 2, 100, 2023, false, false},
    {1415, Kind::ShortDrama, 6, "ئون ئىككى كۈن", "十二天", 2, 12, 2025, false, false},
    // Cartoons
    {1501, Kind::Cartoon, 3, "ئەپەندىنىڭ سەرگۈزەشتىلىرى", "阿凡提的故事", 0, 26, 2025, true, true},
    {1502, Kind::Cartoon, 2, "كىچىك قارلىغاچ", "小燕子", 0, 20, 2024, false, false},
    {1503, Kind::Cartoon, 4, "ئېيىق ۋە دوستلىرى", "小熊和朋友们", 3, 52, 2024, false, true},
    {1504, Kind::Cartoon, 2, "سېھىرلىك دۇتار", "神奇的都塔尔", 0, 13, 2023, false, false},
    {1505, Kind::Cartoon, 3, "ئەقىللىق توشقان", "聪明的兔子", 0, 26, 2025, true, false},
    {1506, Kind::Cartoon, 2, "ئاسماندىكى كېمە", "天空之船", 0, 24, 2025, false, true},
    {1507, Kind::Cartoon, 4, "مۈشۈك ۋە چاشقان", "猫和老鼠", 3, 52, 2024, false, false},
    {1508, Kind::Cartoon, 2, "كىچىك باتۇر", "小勇士", 0, 20, 2024, false, false},
    {1509, Kind::Cartoon, 7, "ناخشىچى قۇشلار", "会唱歌的鸟儿", 0, 13, 2024, false, false},
    {1510, Kind::Cartoon, 3, "قىزىقارلىق مەكتەپ", "有趣的学校", 3, 30, 2023, false, true},
    {1511, Kind::Cartoon, 4, "بوۋاي ۋە نەۋرە", "爷爷和孙子", 0, 26, 2023, false, false},
    {1512, Kind::Cartoon, 2, "دېڭىز ئاستىدىكى دۇنيا", "海底世界", 0, 22, 2023, false, false},
    {1513, Kind::Cartoon, 5, "قەدىمكى ئەپسانىلەر", "古代传说", 3, 40, 2022, false, false},
    {1514, Kind::Cartoon, 3, "تۆگە ۋە ئېشەك", "骆驼和毛驴", 0, 18, 2022, false, false},
    // Programmes
    {1601, Kind::Programme, 7, "يېڭى يىل ناخشا كېچىلىكى", "新年歌舞晚会", 0, 1, 2025, false, true},
    {1602, Kind::Programme, 3, "ئەقىل بەيگىسى", "智力竞赛", 0, 11, 2024, false, false},
    {1603, Kind::Programme, 7, "ناۋرۇز كونسېرتى", "诺鲁孜音乐会", 0, 1, 2025, true, false},
    {1604, Kind::Programme, 3, "كۈلكە سەھنىسى", "欢笑舞台", 0, 20, 2024, false, true},
    {1605, Kind::Programme, 7, "ياش ناخشىچىلار", "青年歌手大赛", 0, 2, 2024, false, false},
    {1606, Kind::Programme, 4, "ئائىلە مۇسابىقىسى", "家庭挑战赛", 0, 10, 2023, false, false},
};

// The server's order; the application moves the short-drama channel behind the cartoons.
constexpr Channel kChannels[] = {
    {kFrontPage, "باش بەت", "首页", Kind::Film, false},
    {54, "كىنو", "电影", Kind::Film, true},
    {57, "قىسقا تىياتىر", "短剧", Kind::ShortDrama, true},
    {55, "تېلېۋىزىيە تىياتىرى", "电视剧", Kind::Series, true},
    {56, "كارتون", "动漫", Kind::Cartoon, true},
    {70, "پىروگرامما", "综艺节目", Kind::Programme, true},
};

// The front page's buttons; the other channels get one button per genre of their titles.
constexpr CateButton kCateButtons[] = {
    {"kanal", "C2185B", "FFFFFF", "جانلىق", "直播", "kanal", "", false},
    {"toplam", "5E35B1", "FFD54F", "توپلاملار", "合集", "qolpantoplam?type=toplam", "", false},
    {"qolpan", "00897B", "FFFFFF", "چولپانلار", "明星", "qolpantoplam?type=qolpan", "", true},
    {"kiska", "EF6C00", "FFFFFF", "قىسقا كىنو", "短剧", "shortfilms?topactiv=57", "", false},
    {"tur", "1565C0", "FFFFFF", "كومېدىيە", "喜剧电影", "category?qogtur=54&tur=3", "Qaruvel", false},
};

// Each titles list names Title ids from kTitles in the order the collection shows them, and a
// title may appear in several collections. The array holds 16 slots, and aggregate initialisation
// fills the unused ones with 0, which ends the list. The longest list here, 308, has 15 entries,
// so every row still ends in at least one 0. A list of 16 would fill the array, so a reader must
// also stop after the 16th slot.
constexpr Collection kCompilations[] = {
    {301, "ئائىلە كىنولىرى", "家庭电影合集", {1205, 1301, 1305, 1503, 1403, 1214, 1309, 1407, 1411, 1511, 1606}},
    {302, "تارىخىي فىلىملەر", "历史电影", {1206, 1201, 1207, 1212, 1306, 1314, 1513}},
    {303, "كۈلكە دۇنياسى", "喜剧合集", {1305, 1501, 1602, 1208, 1215, 1310, 1408, 1505, 1514, 1604}},
    {304, "بالىلار دۇنياسى", "儿童世界", {1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512}},
    {305, "مۇزىكىلىق فىلىملەر", "音乐电影", {1203, 1303, 1601, 1213, 1312, 1509, 1603, 1605}},
    {306, "سەرگۈزەشت ھېكايىلىرى", "冒险故事", {1201, 1204, 1502, 1504, 1211, 1216, 1311, 1506, 1512}},
    {307, "سىرلىق ۋەقەلەر", "悬疑故事", {1202, 1401, 1404}},
    // Enough to scroll the collection list, with film counts in every star band (1 to 5).
    {308, "يىلنىڭ ئەڭ ياخشىلىرى", "年度精选", {1201, 1202, 1203, 1301, 1302, 1303, 1401, 1402, 1501, 1502, 1601, 1603, 1206, 1306, 1506}},
    {309, "دەم ئېلىش كۈنى", "周末放松", {1208, 1215, 1305, 1505, 1604}},
    {310, "تىياتىر ئالىمى", "剧集天地", {1301, 1302, 1303, 1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314}},
    {311, "تاغ ۋە دەريا", "山河之间", {1201, 1211, 1216, 1311}},
    {312, "قىسقا ۋە قىزىق", "短小精彩", {1401, 1402, 1405, 1406, 1408, 1412}},
    {313, "يېڭى ئەسەرلەر", "新片速递", {1201, 1202, 1301, 1302, 1401, 1402, 1403, 1405, 1406, 1407, 1501, 1505, 1506}},
};

// Stars share the Collection layout and the zero-ended titles list with compilations, but live in
// their own table. So findStar and findCompilation never return each other's rows. Lists range
// from 14 titles (411) down to none (412), whose array is all zeros and so reads as empty.
constexpr Collection kStars[] = {
    {401, "ئابدۇرېھىم ئەخمەت", "阿不都热依木·艾合买提", {1201, 1206, 1302}},
    {402, "گۈلنار تۇرسۇن", "古丽娜尔·吐尔逊", {1202, 1301, 1403}},
    {403, "مەمەتجان قادىر", "买买提江·卡德尔", {1203, 1303}},
    {404, "نۇرگۈل ياسىن", "努尔古丽·亚森", {1205, 1304, 1402}},
    {405, "ئەركىن ھېسام", "艾尔肯·合萨木", {1204, 1207, 1305}},
    {406, "ئايگۈل ئابلىمىت", "阿依古丽·阿布力米提", {1401, 1404}},
    {407, "دىلمۇرات ئىسلام", "迪里木拉提·伊斯兰", {1601, 1602, 1303}},
    // Stars with more films, and one with none yet, so every star band shows.
    {408, "پەرىدە مەمەت", "帕丽达·买买提", {1204, 1209, 1304, 1308, 1409}},
    {409, "ئەنۋەر قاسىم", "安外尔·卡斯木", {1206, 1212, 1306, 1314, 1513, 1207, 1216, 1311}},
    {410, "مەرھابا سالىھ", "麦尔哈巴·萨力", {1301, 1305, 1309, 1403, 1407, 1411, 1503, 1507, 1511, 1205, 1214}},
    {411, "تاھىر ئوسمان", "塔依尔·奥斯曼", {1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214}},
    {412, "زۆھرە ئابدۇللا", "祖拉·阿不都拉", {}},
    {413, "ئالىم تۇرسۇن", "阿里木·吐尔逊", {1303, 1312, 1509, 1601, 1603, 1605}},
};

// Returns the first element whose id equals id, in table order. It returns nullptr when no element
// matches or the span is empty. If two rows share an id, the later one is never found. The pointer
// addresses an element of a static table, so it stays valid for the whole run. T is deduced from
// the span and needs an id member comparable with int.
template <typename T>
const T *findById(std::span<const T> items, int id) {
    const auto it = std::find_if(items.begin(), items.end(), [id](const T &t) { return t.id == id; });
    // The end check must come first, because dereferencing end() is undefined.
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

// Each accessor wraps a whole static array in a dynamic-extent span, so size() is the table's row
// count: for example 7 for genres() and 65 for titles().
std::span<const Genre> genres() { return kGenres; }
std::span<const Title> titles() { return kTitles; }
std::span<const Channel> channels() { return kChannels; }
std::span<const CateButton> cateButtons() { return kCateButtons; }
std::span<const Collection> compilations() { return kCompilations; }
std::span<const Collection> stars() { return kStars; }

// Each lookup is a linear scan of its own table, and null means no row has that id.
const Title *findTitle(int id) { return findById(titles(), id); }
const Genre *findGenre(int id) { return findById(genres(), id); }
// Compilation ids start at 301 and star ids at 401, but each function searches only its own table.
// For example, findCompilation(401) gives null.
const Collection *findCompilation(int id) { return findById(compilations(), id); }
const Collection *findStar(int id) { return findById(stars(), id); }

// Maps each of the five Kind values to a string literal with static lifetime, so the caller may
// keep the pointer.
const char *kindLabel(Kind kind) {
    switch (kind) {
    case Kind::Film: return "فىلىم";
    case Kind::Series: return "تېلېۋىزىيە تىياتىرى";
    case Kind::ShortDrama: return "قىسقا تىياتىر";
    case Kind::Cartoon: return "كارتون فىلىم";
    case Kind::Programme: return "سەنئەت پىروگراممىسى";
    }
    // Reached only for a value outside the enumerators, such as an out-of-range int cast to Kind.
    // The empty string can still be printed without a null check.
    return "";
}

}  // namespace apiserver::data
