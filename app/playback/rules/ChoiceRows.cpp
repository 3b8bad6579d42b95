/*
 * Turns an episode's quality list and a list of speeds into the row maps the dialogs show, one map
 * per entry, with the entry in use marked.
 */
#include "playback/rules/ChoiceRows.h"

#include "Utils/Records.h"

namespace playback {

QVariantList qualityRows(const QVariantMap &episode, const QString &currentName)
{
    QVariantList rows;
    const QVariantList list = episode.value(QStringLiteral("UrlHDRlist")).toList();
    for (const QVariant &entry : list) {
        const QVariantMap quality = entry.toMap();
        const QString name = Utils::toText(quality.value(QStringLiteral("name")));
        const QVariant title = quality.value(QStringLiteral("HDRtitle"));
        // A present "HDRtitle" wins even when its text is empty; only an absent or null one falls
        // back to the name.
        const QString label = title.isValid() && !title.isNull() ? Utils::toText(title) : name;
        rows.append(QVariantMap{{QStringLiteral("label"), label},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("current"), name == currentName}});
    }
    return rows;
}

QVariantList speedRows(const QList<SpeedChoice> &speeds, double currentRate)
{
    QVariantList rows;
    // The rate is compared exactly, so a row is current only when currentRate equals one of the
    // listed values.
    for (const SpeedChoice &speed : speeds)
        rows.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(speed.label)},
                                {QStringLiteral("value"), speed.value},
                                {QStringLiteral("current"), speed.value == currentRate}});
    return rows;
}

}  // namespace playback
