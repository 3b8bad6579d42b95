// Where a television player starts the title it was opened with: the stored episode index
// clamped into the title's list (and stored so), the quality the other player handed over with
// the title (else the episode's first), and the start position ("previewPos", else the position
// stored for a member).
#pragma once

#include "Utils/Local.h"
#include "Utils/Records.h"
#include "playback/PlaybackRules.h"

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

// The stored resume position of an episode for a member. Membership is the one the title
// record carries or that of the user stored now: a member who signed in after the program
// started has positions of his own, written by the players while he watched.
inline qint64 resumePosition(const QVariant &episodeId, const QVariantMap &detail)
{
    const qint64 id = Utils::toInt(episodeId);
    const auto record = Utils::local(QStringLiteral("mv") + QString::number(id));
    if (!record)
        return 0;
    const qint64 pos = Utils::toInt(QJsonDocument::fromJson(record->toUtf8()).toVariant().toMap().value(QStringLiteral("pos")));
    if (pos <= 0 || pos > std::numeric_limits<int>::max())
        return 0;
    const auto stored = Utils::local(QStringLiteral("Userinfo"));
    const QVariant storedUser = stored ? QJsonDocument::fromJson(stored->toUtf8()).toVariant() : QVariant();
    const bool member = playback::isMember(detail.value(QStringLiteral("user"))) || playback::isMember(storedUser);
    return member ? pos : 0;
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
