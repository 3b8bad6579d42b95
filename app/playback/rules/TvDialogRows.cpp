/*
 * Builds the television setting dialogs' rows as lists of maps. Qualities are read from the
 * episode's "UrlHDRlist", and the player choice from the stored "bofag". Labels come in two
 * languages through pick, and the fit and episode-tab labels come from TvSettingRows. Every
 * function builds a fresh list and keeps no state; storePlayer writes the stored choice that
 * playerRows reads back.
 */
#include "playback/rules/TvDialogRows.h"

#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "playback/rules/TvSettingRows.h"

#include <algorithm>

namespace tvplay {

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

// One engine choice: the key that is stored, and the two labels pick chooses between.
struct PlayerChoice {
    const char *key;
    const char *ug;
    const char *zh;
};
constexpr PlayerChoice kPlayers[] = {
    {"0", "ئاپتۇماتىك", "自动"},
    {"1", "بىرىنچى قويغۇچ", "第一播放器"},
    {"2", "ئىككىنچى قويغۇچ", "第二播放器"},
};

}  // namespace

QVariantList qualities(const QVariantMap &episode) { return Utils::recordList(episode.value(QStringLiteral("UrlHDRlist"))); }

bool offersQualities(const QVariantMap &episode)
{
    if (!qualities(episode).isEmpty())
        return true;
    // The toast is a side effect of every false result, so each call on an episode without
    // qualities shows one.
    LoadingService::toast(pick("سۈزۈكلۈك تاللانمىسى يوق", "暂无清晰度选项"));
    return false;
}

QVariantList qualityEntries(const QVariantMap &episode, const QString &inUse)
{
    QVariantList out;
    for (const QVariant &entry : qualities(episode)) {
        const QVariantMap item = entry.toMap();
        // With no name in use, only the first row is focused, since out is still empty at that
        // point. With a name, every row of that name is focused, and a name that matches no row
        // leaves none focused.
        const bool focused = inUse.isEmpty() ? out.isEmpty() : text(item, "name") == inUse;
        out.append(QVariantMap{{QStringLiteral("label"), text(item, "HDRtitle")}, {QStringLiteral("focused"), focused}});
    }
    return out;
}

QVariantList qualityChoices(const QVariantMap &episode, const QString &inUse)
{
    const QVariantList list = qualities(episode);
    // first stays 0 when the name is empty or matches nothing, and the break keeps the earliest
    // match.
    qsizetype first = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!inUse.isEmpty() && text(list.at(i).toMap(), "name") == inUse) {
            first = i;
            break;
        }
    QVariantList rows;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap entry = list.at(i).toMap();
        rows.append(QVariantMap{{QStringLiteral("label"), text(entry, "HDRtitle")},
                                {QStringLiteral("name"), text(entry, "name")},
                                {QStringLiteral("first"), i == first}});
    }
    return rows;
}

QVariantList fitRows(const QString &markKey, int index)
{
    const QStringList labels = fitLabels();
    QVariantList rows;
    for (int i = 0; i < labels.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("label"), labels.at(i)}, {markKey, i == index}});
    return rows;
}

QVariantList playerRows()
{
    // No stored value, or any value but "1" or "2", is treated as "0".
    QString stored = Utils::local(QStringLiteral("bofag")).value_or(QStringLiteral("0"));
    if (stored != QLatin1String("1") && stored != QLatin1String("2"))
        stored = QStringLiteral("0");
    QVariantList out;
    for (const PlayerChoice &choice : kPlayers)
        out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(choice.key)},
                               {QStringLiteral("label"), pick(choice.ug, choice.zh)},
                               {QStringLiteral("focused"), stored == QLatin1String(choice.key)}});
    return out;
}

void storePlayer(const QString &key) { Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), key); }

QVariantList episodeRows(int episodeCount, int page, int perPage, int current)
{
    // With 45 episodes and 20 per page, page 1 gives indices 20..39 and page 2 gives 40..44. With
    // 15 episodes every page gives 0..14, and a page past the end gives no rows. Numbers count
    // from 1, indices from 0.
    const int from = episodeCount <= perPage ? 0 : page * perPage;
    const int to = episodeCount <= perPage ? episodeCount : std::min(from + perPage, episodeCount);
    QVariantList rows;
    for (int i = from; i < to; ++i)
        rows.append(QVariantMap{{QStringLiteral("index"), i}, {QStringLiteral("number"), i + 1},
                                {QStringLiteral("current"), i == current}});
    return rows;
}

QVariantList episodeTabRows(int episodeCount, int perPage)
{
    const QStringList labels = episodeTabLabels(episodeCount, perPage);
    QVariantList rows;
    for (int i = 0; i < labels.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("page"), i}, {QStringLiteral("label"), labels.at(i)}});
    return rows;
}

}  // namespace tvplay
