// Where a television player starts the title it was opened with: the stored episode index
// clamped into the title's list (and stored so), the quality the other player handed over with
// the title (else the episode's first), and the start position ("previewPos", else the position
// stored for a member).
#pragma once

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "playback/rules/PlaybackRules.h"

#include <QJsonDocument>
#include <QString>
#include <QVariantMap>

#include <limits>

namespace tvplay {

// The route argument that carries the quality shown by the player handing a title over, so
// that the other player keeps it ("previewPos" and "detail" alone fell back to the first).
inline const QString kQualityArg = QStringLiteral("qualityName");
// The route argument that carries the episode playing in the player handing a title over: the
// other player starts that episode, whatever the rest of the program last stored as current.
inline const QString kEpisodeArg = QStringLiteral("episodeIndex");

struct Quality {
    QString name;
    QString url;
};

// The episode's quality of that name with an address; empty when there is none.
inline Quality qualityNamed(const QVariantMap &episode, const QString &name)
{
    if (name.isEmpty())
        return {};
    for (const QVariant &entry : Utils::recordList(episode.value(QStringLiteral("UrlHDRlist")))) {
        const QVariantMap item = entry.toMap();
        const QString url = Utils::toText(item.value(QStringLiteral("url")));
        if (Utils::toText(item.value(QStringLiteral("name"))) == name && !url.trimmed().isEmpty())
            return {name, url};
    }
    return {};
}

struct TitleStart {
    QVariantMap detail;
    int index = 0;
    // The quality handed over, empty when none came or the episode has no such one.
    QString handedQuality;
    // The handed quality's address, else the episode's first.
    QString address;
    qint64 startSeconds = 0;
};

// From a player route's arguments ("detail", "previewPos", the handed episode and quality);
// without a handed episode, the one stored as current (the title page's choice).
TitleStart titleStart(const QVariantMap &arguments);

}  // namespace tvplay
