/*
 * Builds the long-form desktop player's words. It layers the player's fixed texts over the shared
 * dialog texts, makes the title line with an episode suffix and the episode cell labels, reads the
 * information popup's lines from the title record, and formats the free-time countdown, the
 * quality button label and the bar's times. Each call chooses its language through isZh or pick,
 * so a stored-language change shows on the next call.
 */
#include "pages/windows_player/WindowsPlayerTexts.h"

#include "Utils/Records.h"
#include "playback/rules/DesktopPlayerTexts.h"
#include "playback/rules/PlaybackRules.h"

#include <algorithm>

using desktopplayer::isZh;
using desktopplayer::pick;

namespace windowsplayer {

namespace {

// Reads one key of a record as text, so every lookup below goes through the same conversion.
QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

}  // namespace

QVariantMap texts()
{
    // Starts from the shared dialog texts. Inserting a whole map then adds these keys, and a key
    // already in the shared set takes the value given here.
    QVariantMap out = desktopplayer::commonDialogTexts();
    out.insert(QVariantMap{
        {QStringLiteral("stuckHint"), pick("فىلىم قىتىۋالدىمۇ؟ سەل ساقلاڭ ياكى سۈزۈكلۈك ئالماشتۇرۇپ سىناڭ",
                                         "播放卡顿？请稍候或尝试切换清晰度")},
        {QStringLiteral("episodes"), pick("قىسىملىرى", "选集")},
        {QStringLiteral("quality"), pick("سۈزۈكلۈكى", "清晰度")},
        {QStringLiteral("endMessage"), pick("فىلىم ئاخىرلاشتى", "电影结束了")},
        {QStringLiteral("endButton"), pick("قايتىش", "好吧")},
        {QStringLiteral("vipMessage"), pick("ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ",
                                          "免费试看时间已到，请开通VIP继续观看")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا", "开通VIP")},
    });
    return out;
}

QString titleLine(const QVariantMap &detail, int episodeCount, int index)
{
    QString name = text(detail, "name");
    if (episodeCount >= 2) {
        // Episodes are counted from zero but shown from one: index 2 of a five-episode title gives
        // the name followed by episode 3. A one-episode title keeps the bare name.
        const int n = index + 1;
        name += isZh() ? QStringLiteral(" 第%1集").arg(n) : QStringLiteral(" %1-قىسىم").arg(n);
    }
    return name;
}

QString episodeLabel(int index)
{
    return QString::number(index + 1) + (isZh() ? QStringLiteral("-集") : QStringLiteral("-قىسىم"));
}

QString infoTitle(const QVariantMap &detail)
{
    const QString own = text(detail, isZh() ? "title_zh" : "title");
    return own.isEmpty() ? text(detail, "name") : own;
}

QString infoCategory(const QVariantMap &detail)
{
    const char *key = isZh() ? "title_zh" : "title";
    // Both halves read the same language key from the nested category and region maps, and the
    // separator is added whether or not either half is empty.
    return text(detail.value(QStringLiteral("cate")).toMap(), key) + QStringLiteral(" / ")
           + text(detail.value(QStringLiteral("rayun")).toMap(), key);
}

QString infoNotes(const QVariantMap &detail) { return text(detail, isZh() ? "notes_zh" : "notes"); }

QString freeTimeText(int secondsLeft)
{
    // A negative count means no countdown runs, so the line is empty; zero still shows a time.
    if (secondsLeft < 0)
        return {};
    return pick("سىناق كۈرۈش ۋاقتىڭىز: ", "试看剩余: ") + playback::formatCountdown(secondsLeft);
}

QString qualityButtonText(const QString &qualityName)
{
    return qualityName.isEmpty() ? pick("HD", "清晰度") : qualityName;
}

QString formatDuration(qint64 ms)
{
    // Negative input counts as zero, and the rest is cut to whole seconds: 307999 ms is 307 s,
    // which gives "05:07". 3600000 ms gives "1:00:00", with the hour unpadded and left out when it
    // is zero.
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    const QString ms2 = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms2 : ms2;
}

}  // namespace windowsplayer
