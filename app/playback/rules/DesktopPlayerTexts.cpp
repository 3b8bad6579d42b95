/*
 * Chooses each dialog text by the stored "lang" setting, which is read again on every call.
 */
#include "playback/rules/DesktopPlayerTexts.h"

#include "Utils/Local.h"

namespace desktopplayer {

// A missing setting reads as empty, so the text falls to Uyghur.
bool isZh() { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

QString pick(const char *ug, const char *zh) { return QString::fromUtf8(isZh() ? zh : ug); }

QVariantMap commonDialogTexts()
{
    return {
        {QStringLiteral("remind"), pick("ئەسكەرتىش", "提醒")},
        {QStringLiteral("back"), pick("قايتىش", "返回")},
        {QStringLiteral("brokenMessage"), pick("بۇ فىلىمنىڭ ئادرېسىدا مەسىلە بار، باشقا فىلىم تاللاڭ",
                                             "该影片地址有问题，请选择其他影片")},
    };
}

}  // namespace desktopplayer
