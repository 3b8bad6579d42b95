/*
 * Builds the fixed texts of both television players as key-to-text maps for their QML, choosing
 * each text by the stored language through pick at the moment of the call. The reminder,
 * membership offer and back texts come from shared helpers, so both maps word them alike. The two
 * toasts go straight to the loading service.
 */
#include "playback/rules/TvPlayerTexts.h"

#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "playback/rules/TvSettingRows.h"

namespace tvplay {

namespace {

// Each helper calls pick anew, so a map built after the stored language changes carries the new
// language. A map already handed out keeps its old texts.
QString remind() { return pick("ئەسكەرتىش", "提醒"); }
QString vipMessage()
{
    return pick("ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ", "免费试看时间已到，请开通VIP继续观看");
}
QString vipButton() { return pick("ئالى ئەزا", "开通VIP"); }
QString backButton() { return pick("قايتىش", "返回"); }
// The one button of a reminder that leaves.
QString okButton() { return pick("قايتىش", "好吧"); }
QString fitHeader() { return pick("ئېكران نىسپىتى", "画面比例"); }

}  // namespace

// "brokenMessage" and "episodeWord" are single fixed strings, the same in either language.
QVariantMap mainPlayerTexts()
{
    return {
        {QStringLiteral("remind"), remind()},
        {QStringLiteral("endMessage"), pick("فىلىم ئاخىرلاشتى", "电影结束了")},
        {QStringLiteral("okButton"), okButton()},
        {QStringLiteral("errorMessage"),
         pick("فىلىم يۈكلەش مەغلۇب بولدى  ، قويغۇچ ئالماشتۇرۇپ سىناڭ", "视频播放失败 ， 请切换播放器测试")},
        {QStringLiteral("brokenMessage"), QStringLiteral("فىلىم ئادرىسىدا مەسىلە بار ياكى فورماتى توغرا ئەمەس")},
        {QStringLiteral("vipMessage"), vipMessage()},
        {QStringLiteral("vipButton"), vipButton()},
        {QStringLiteral("backButton"), backButton()},
        {QStringLiteral("stallHint"), pick("فىلىم قىتىۋالدىمۇ؟ قويغۇچ ئالماشتۇرۇپ سىناڭ", "播放卡顿？请尝试切换播放器")},
        {QStringLiteral("speedHeader"), pick("قۇيۇش سۈرئىتى", "播放速度")},
        {QStringLiteral("episodesHeader"), pick("قىسىملىرى", "集数")},
        {QStringLiteral("playerHeader"), pick("قويغۇچ ئالماشتۇرۇش", "切换播放器")},
        {QStringLiteral("qualityHeader"), pick("سۈزۈكلۈكى", "高清")},
        {QStringLiteral("fitHeader"), fitHeader()},
        {QStringLiteral("episodeWord"), QStringLiteral("قىسىم")},
    };
}

// Mixes three sources: pick for texts given in both languages, Lang::tr lookups by translator key
// for the quality and the speed and episode titles, and fixed strings. "brokenButton" reuses the
// text of the button that leaves.
QVariantMap secondPlayerTexts()
{
    return {
        {QStringLiteral("speed"), QStringLiteral("تىزلىكى")},
        {QStringLiteral("episodes"), QStringLiteral("قىسىملىرى")},
        {QStringLiteral("quality"), Lang::tr(QStringLiteral("suzukliki"))},
        {QStringLiteral("aspect"), fitHeader()},
        {QStringLiteral("player"), pick("قويغۇچ تاللاش", "切换播放器")},
        {QStringLiteral("speedTitle"), Lang::tr(QStringLiteral("koyguqsuriti"))},
        {QStringLiteral("episodesTitle"), Lang::tr(QStringLiteral("qisimliri"))},
        {QStringLiteral("playerTitle"), pick("قويغۇچ تاللاش", "选择播放器")},
        {QStringLiteral("firstPlayer"), pick("بىرىنچى قويغۇچ", "第一播放器")},
        {QStringLiteral("secondPlayer"), pick("ئىككىنچى قويغۇچ(ھازىرقى)", "第二播放器(当前)")},
        {QStringLiteral("remind"), remind()},
        {QStringLiteral("vipMessage"), vipMessage()},
        {QStringLiteral("vipButton"), vipButton()},
        {QStringLiteral("back"), backButton()},
        {QStringLiteral("brokenButton"), okButton()},
        {QStringLiteral("countdown"), QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: ")},
    };
}

void toastSettingDone() { LoadingService::toast(pick("تەڭشەلدى", "设置成功")); }

void toastSwitchingPlayer() { LoadingService::toast(pick("قويغۇچ ئالماشتۇرۇلۇۋاتىدۇ...", "切换播放器中...")); }

}  // namespace tvplay
