#include "playback/rules/TvSettingRows.h"

#include "Utils/Local.h"
#include "playback/rules/PlaybackRules.h"

#include <QVariantMap>

#include <algorithm>

namespace tvplay {

namespace {

// The rates and their names, Uyghur then Chinese.
constexpr double kRates[] = {0.75, 1.0, 1.5, 2.0};
constexpr const char *kRateNames[][2] = {{"ئاستا", "慢"}, {"نۇرمال", "正常"}, {"تىز", "快"}, {"بەك تىز", "最快"}};

struct Fit {
    const char *label;
    const char *fit;
};
constexpr Fit kFits[] = {
    {"ئەسلى نىسپەت", "contain"},
    {"تولدۇرۇش", "fill"},
    {"16:9", "cover"},
};

}  // namespace

bool isZh() { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

QString pick(const char *ug, const char *zh) { return QString::fromUtf8(isZh() ? zh : ug); }

QVariantList speedRows(const QString &valueKey, double chosen)
{
    QVariantList rows;
    for (int i = 0; i < 4; ++i) {
        const bool marked = chosen > 0 && qFuzzyCompare(chosen, kRates[i]);
        // Until a rate is chosen the picture plays at normal speed, so the dialog opens there:
        // the entry that takes the focus reads as the speed playing, and a reflexive OK keeps it.
        const bool focused = chosen > 0 ? marked : qFuzzyCompare(kRates[i], 1.0);
        rows.append(QVariantMap{{valueKey, kRates[i]},
                                {QStringLiteral("label"), pick(kRateNames[i][0], kRateNames[i][1])},
                                {QStringLiteral("marked"), marked},
                                {QStringLiteral("focused"), focused}});
    }
    return rows;
}

QStringList fitLabels()
{
    QStringList labels;
    for (const Fit &fit : kFits)
        labels << QString::fromUtf8(fit.label);
    return labels;
}

QString fitName(int index) { return QString::fromLatin1(kFits[std::clamp(index, 0, 2)].fit); }

QStringList episodeTabLabels(int episodeCount, int perPage)
{
    QStringList tabs;
    if (episodeCount <= perPage)
        return tabs;
    for (int k = 0; k * perPage < episodeCount; ++k)
        tabs << QStringLiteral("%1-%2  قىسىملىرى").arg(k * perPage + 1).arg(std::min(k * perPage + perPage, episodeCount));
    return tabs;
}

QString countdownText(int secondsLeft)
{
    if (secondsLeft < 0)
        return {};
    return QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: ") + playback::formatCountdown(secondsLeft);
}

}  // namespace tvplay
