/*
 * Builds the television players' episode heading and count lines, and hands a chosen index to the
 * common controller. The total count is read from "toluk_qisim", and the count received so far is
 * playback::episodeCount of the record.
 */
#include "playback/rules/TvEpisodes.h"

#include "Utils/Controller.h"
#include "Utils/Lang.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/rules/TvSettingRows.h"

namespace tvplay {

namespace {

const QString kTotal = QStringLiteral("toluk_qisim");

}  // namespace

void commitIndex(int index)
{
    // With no controller, the index is not passed anywhere.
    if (Controller *controller = Utils::Commoncontroller())
        controller->setQisimIndex(index);
}

QString episodeHeading(const QVariantMap &detail, int index)
{
    // The heading numbers episodes from 1.
    return Utils::toText(detail.value(QStringLiteral("title"))) + QLatin1Char(' ') + QString::number(index + 1)
           + QStringLiteral(" قىسىم");
}

QString episodeHeader(const QVariantMap &detail)
{
    const QString total = detail.contains(kTotal) ? Utils::toText(detail.value(kTotal)) : QStringLiteral("0");
    QString line = pick("جەمئى قىسىمى %s قىسىم ، يىڭىلانغىنى %s قىسىم", "共有 %s 集 ، 更新到 %s 集");
    // Each indexOf finds the first "%s" still left, so the total fills the first placeholder and
    // the received count the second.
    line.replace(line.indexOf(QLatin1String("%s")), 2, total);
    line.replace(line.indexOf(QLatin1String("%s")), 2, QString::number(playback::episodeCount(detail)));
    return line;
}

QString episodeCountLine(const QVariantMap &detail)
{
    const QVariant total = detail.value(kTotal);
    // A missing key or a null value reads "0", whereas episodeHeader uses "0" only when the key is
    // absent.
    const QString totalText = total.isValid() && !total.isNull() ? Utils::toText(total) : QStringLiteral("0");
    return Lang::tr(QStringLiteral("yigilangini"), QVariantList{totalText, QString::number(playback::episodeCount(detail))});
}

}  // namespace tvplay
