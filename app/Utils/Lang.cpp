/*
 * Serves interface texts in two languages, "ug" and "zh", from one constant array of rows that is
 * turned into per-language maps on first use. tableFor picks a map for a locale, translate looks a
 * key up in it and falls back to the key itself, and substitute fills the "%s" slots of the result
 * in order. The tr overloads use the locale Translator reports at the moment of each call, so a
 * language switch takes effect on the next lookup.
 */
#include "Lang.h"

#include "Translator.h"

namespace {

// One key and its text in each of the two languages, as UTF-16 literals.
struct Row {
    const char16_t *key;
    const char16_t *ug;
    const char16_t *zh;
};

// Texts are exact, spaces included: the Chinese "no_network" ends with a space, the Uyghur
// "aliaza" starts with one, and the Chinese "yigilangini" uses the Arabic comma.
constexpr Row kRows[] = {
    {u"title", u"ياخشىمۇسىز %s", u"你好 %s ， 欢迎光临 %s"},
    {u"no_network", u"ئۈسكۈنە تورغا ئۇلىنالمىدى ، تورغا ئۇلاپ قايتا سىناڭ", u"设备无法连接网络，请连接网络重试 "},
    {u"fanhui", u"قايتىش", u"返回"},
    {u"baxbat", u"باشبەت", u"首页"},
    {u"denglu", u"كىرىش كۆزنىكى", u"登录"},
    {u"fenlei", u"تۈرلەر", u"分类"},
    {u"Refresh", u"يىڭىلاش", u"刷新"},
    {u"gerenzongxin", u"ئەزا مەركىزى", u"个人中心"},
    {u"guankan", u"كۆرگەنلىرىم", u"观看"},
    {u"shochang", u"ساقلىغىنىم", u"收藏"},
    {u"izdax", u"ئىزدەش", u"搜索"},
    {u"kaivip", u"ئەزالىق", u"VIP"},
    {u"kehu", u"مىھمان", u"客户"},
    {u"langtips", u"مەزمۇنلار سىز تاللىغان تىلدا كۆرىنىدۇ", u"请选择语言 ， 内容显示你选语言"},
    {u"remindianying", u"تەۋىسىيە", u"热门"},
    {u"gengdo", u"تىخىمۇ كۆپ", u"更多"},
    {u"toplam", u"توپلاملار", u"聚合"},
    {u"qikinix", u"چىكىنىمەن", u"退出登录"},
    {u"qolpan", u"چولپانلار", u"明星"},
    {u"play", u"قۇيۇش", u"播放"},
    {u"saklanma", u"ساقلىۋىلىش", u"收藏"},
    {u"issaklanma", u"ساقلىۋىلىندى", u"已收藏"},
    {u"jinregengxin", u"بۈگۈن يىڭىلانغانلىرى", u"今日更新"},
    {u"zuixinzjia", u"ئەڭ يىڭى يوللانغانلىرى", u"最新增加"},
    {u"zuixindianying", u"ئەڭ يىڭى كىنو فىلىملەر", u"最新电影"},
    {u"zuixinduanju", u"ئەڭ يىڭى قىسقا تىياتىرلار", u"最新短剧"},
    {u"zuixindianshiju", u"ئەڭ يىڭى قىسىملىق تىياتىرلار", u"最新电视剧"},
    {u"zuixinsannat", u"قىقاس پىروگىراممىلار", u"热门节目"},
    {u"zuixinkarton", u"ئەڭ يىڭى كارتونلار", u"最新动漫"},
    {u"undidardaskanirlag", u"ئۈندىداردا سىكانىرلاڭ", u"请微信扫码"},
    {u"dinglucinggong", u"كىرىش مۇۋەپپىقيەتلىك بولدى", u"登录成功"},
    {u"erwimagoqu", u"ئىككىلىك كودنىڭ ۋاقتى ئۆتۈپ كەتتى", u"二维码已过期 ， 请刷新二维码"},
    {u"denglushijian", u"تىزىملىتىپ كىرىش ۋاقتىڭىز بىر مىنۇت", u"登录时间 ： 一分钟"},
    {u"munasiwatlik", u"مۇناسىۋەتلىك مەزمۇنلار", u"关系内容"},
    {u"qisimliri", u"قىسىملىرى", u"集数"},
    {u"yigilangini", u"جەمئى قىسىمى %s قىسىم ، يىڭىلانغىنى %s قىسىم", u"共有 %s 集 ، 更新到 %s 集"},
    {u"munasiwatlikkinoliri", u"مۇناۋەتلىك كىنولار %s دانە", u"相关 %s 个电影"},
    {u"adattikiaza", u"ئادەتتىكى ئەزا", u"普通会员"},
    {u"aliaza", u" ئالى ئەزلىقىڭىز %s كۈن قالدى", u"你的会员 %s 天到期"},
    {u"munasiwatlikkinolar", u"مۇناۋەتلىك كىنولار", u"相关电影"},
    {u"munasiwatlikmazmunyok", u"مۇناسىۋەتلىك مەزمۇن يوق", u"没有相关电影"},
    {u"yardam", u"ياردەم مەركىزى", u"帮助中心"},
    {u"tilalmaxturux", u"تىل ئالماشتۇرۇش", u"切换语言"},
    {u"koyguqalmaxturux", u"قويغۇچ ئالماشتۇرۇش", u"切换播放器"},
    {u"bizhakkida", u"بىز ھەققىدە", u"关于我们"},
    {u"naxiryegilax", u"نەشىر يىڭىلاش", u"更新版本"},
    {u"sojiban", u"يانفۇن نۇسخىسى", u"安卓版"},
    {u"viptime", u"ئىناۋەتلىك مۇددىتى : %s كۈن", u"有效期限 : %s 天"},
    {u"nowattikikoyguq", u"نۆۋەتتىكى قويغۇچ", u"当前的播放器"},
    {u"koyguqsuriti", u"قۇيۇش سۈرئىتى", u"播放速度"},
    {u"yaisguqi", u"مۇلازىم", u"客服"},
    {u"suzukliki", u"سۈزۈكلۈكى", u"高清"},
    {u"phonelogin", u"تېلېفون نومۇرى بىلەن كىرىش", u"手机号登录"},
    {u"phonetips", u"تېلېفون نومۇرىڭىزنى كىرگۈزۈپ دەلىللەش كودى ئېلىڭ", u"请输入手机号获取验证码"},
    {u"phonenumber", u"تېلېفون نومۇرى", u"手机号"},
    {u"phoneerror", u"تېلېفون نومۇرىنى توغرا كىرگۈزۈڭ", u"请输入正确的手机号"},
    {u"verifycode", u"دەلىللەش كودى", u"验证码"},
    {u"codeerror", u"دەلىللەش كودىنى كىرگۈزۈڭ", u"请输入验证码"},
    {u"codesent", u"دەلىللەش كودى ئەۋەتىلدى", u"验证码已发送"},
    {u"codesendfail", u"دەلىللەش كودى ئەۋەتىلمىدى", u"验证码发送失败"},
    {u"getcode", u"كودقا ئىرىشىش", u"获取验证码"},
    {u"loginfail", u"كىرىش مەغلۇپ بولدى", u"登录失败"},
    {u"networkerror", u"تور خاتالىقى", u"网络错误"},
    {u"loginbtn", u"كىرىش", u"登录"},
    {u"refreshqr", u"ئىككىلىك كودنى يېڭىلاش", u"刷新二维码"},
    {u"cancel", u"بىكار قىلىش", u"取消"},
    {u"confirm", u"جەزىملەش", u"确定"},
    {u"shoujihao", u"تېلېفون", u"手机"},
    {u"echish", u"ئېچىش", u"展开"},
    {u"yighish", u"يىغىش", u"收起"},
    {u"address_empty", u"فىلىم ئادرېسى قۇرۇق", u"播放地址为空"},
    {u"address_kind", u"بۇ خىل ئادرېسنى قويغىلى بولمايدۇ", u"不支持此类播放地址"},
    {u"address_invalid", u"فىلىم ئادرېسى توغرا ئەمەس", u"播放地址无效"},
    {u"no_episode", u"قىسىم يوق", u"没有剧集"},
    {u"not_played", u"فىلىم قويۇلماي ئاخىرلاشتى", u"视频未能播放"},
    {u"tiximukopcholpanlar", u"تېخىمۇ كۆپ چولپانلار", u"更多明星"},
};

const QString kPlaceholder = QStringLiteral("%s");

}  // namespace

const QMap<QString, Lang::Table> &Lang::keys()
{
    // The lambda runs once, on the first call, and both maps are filled in a single pass over
    // kRows.
    static const QMap<QString, Table> tables = [] {
        Table ug;
        Table zh;
        for (const Row &row : kRows) {
            // QMap::insert replaces an existing key, so if two rows shared a key the later row
            // would win.
            ug.insert(QString::fromUtf16(row.key), QString::fromUtf16(row.ug));
            zh.insert(QString::fromUtf16(row.key), QString::fromUtf16(row.zh));
        }
        // The map keys are bare language codes, so tableFor's exact language_country lookup never
        // matches them and a locale reaches a table only by its language part.
        return QMap<QString, Table>{{QStringLiteral("ug"), ug}, {QStringLiteral("zh"), zh}};
    }();
    return tables;
}

const QStringList &Lang::keyOrder()
{
    // A QMap iterates its keys sorted, so this list is the one place that keeps the array's order.
    static const QStringList order = [] {
        QStringList list;
        for (const Row &row : kRows)
            list << QString::fromUtf16(row.key);
        return list;
    }();
    return order;
}

const Lang::Table *Lang::tableFor(const QString &locale)
{
    // Locales arrive as "zh_CN" from the store and sometimes as "zh-CN" from the system.
    const QString normalized = QString(locale).replace(QLatin1Char('-'), QLatin1Char('_'));
    // An empty locale finds no table, and translate then returns the key unchanged.
    if (normalized.isEmpty())
        return nullptr;
    const QMap<QString, Table> &all = keys();
    // section returns the whole text for part 0 when there is no '_', and an empty country; "ug"
    // gives language "ug" and no exact lookup.
    const QString language = normalized.section(QLatin1Char('_'), 0, 0);
    const QString country = normalized.section(QLatin1Char('_'), 1, 1);
    if (!country.isEmpty()) {
        auto exact = all.constFind(language + QLatin1Char('_') + country);
        if (exact != all.constEnd())
            return &exact.value();
    }
    // Example: "zh_CN" misses the exact lookup, and this loop finds "zh". "en_US" matches nothing
    // and yields nullptr.
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().section(QLatin1Char('_'), 0, 0) == language)
            return &it.value();
    }
    return nullptr;
}

QString Lang::translate(const QString &locale, const QString &key)
{
    const Table *table = tableFor(locale);
    if (!table)
        return key;
    auto it = table->constFind(key);
    // A key missing from the table comes back as itself, so an untranslated text shows its key.
    return it == table->constEnd() ? key : it.value();
}

QString Lang::translate(const QString &locale, const QString &key, const QVariantList &args)
{
    return substitute(translate(locale, key), args);
}

// Fills each "%s" with the next argument, left to right. Extra arguments are dropped by the break,
// and slots left without an argument keep their "%s". Example: "共有 %s 集 ، 更新到 %s 集" with [40, 12]
// finds the first slot, puts in "40", and sets from just past it. The second search then finds the
// next slot and gives "共有 40 集 ، 更新到 12 集".
QString Lang::substitute(const QString &text, const QVariantList &args)
{
    QString result = text;
    qsizetype from = 0;
    for (const QVariant &arg : args) {
        const qsizetype at = result.indexOf(kPlaceholder, from);
        if (at < 0)
            break;
        // QVariant::toString gives an empty string for a value with no text form, so such an
        // argument empties its slot.
        const QString value = arg.toString();
        result.replace(at, kPlaceholder.size(), value);
        // Continue after the inserted value: a user name containing "%s" must not swallow
        // the next argument.
        from = at + value.size();
    }
    return result;
}

QString Lang::tr(const QString &key)
{
    return translate(Translator::instance()->locale(), key);
}

QString Lang::tr(const QString &key, const QVariantList &args)
{
    // Same lookup as above, with the arguments put into the translated text.
    return translate(Translator::instance()->locale(), key, args);
}
