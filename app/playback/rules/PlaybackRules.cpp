/*
 * Reads the playback rules from an episode detail record: paid episodes, membership, trial
 * minutes, and the address and quality an episode starts with. Resume positions are kept as a
 * small JSON record per episode id and restored only for members. FreeTimeGate reports once when a
 * non-member's free minutes on a paid episode run out.
 */
#include "playback/rules/PlaybackRules.h"

#include "Utils/Local.h"
#include "Utils/Records.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace playback {

namespace {

qint64 field(const QVariant &record, const char *key)
{
    return Utils::toInt(record.toMap().value(QLatin1String(key)));
}

}  // namespace

bool isPaidEpisode(const QVariant &episode) { return field(episode, "coin") >= 1; }

bool isMember(const QVariant &user) { return field(user, "end_time") >= 1; }

int freeMinutes(const QVariant &detail)
{
    // Kept within -1 to 1,000,000 so that the value fits an int.
    return int(std::clamp<qint64>(field(detail, "VideoFreeTime"), -1, 1'000'000));
}

bool offersTrial(const QVariant &detail) { return freeMinutes(detail) > 0; }

int episodeCount(const QVariant &detail)
{
    return int(Utils::recordList(detail.toMap().value(QStringLiteral("qisim"))).size());
}

QVariantMap episodeAt(const QVariant &detail, int index)
{
    const QVariant list = detail.toMap().value(QStringLiteral("qisim"));
    // Only a variant list is read; any other value, or an index outside the list, gives an empty
    // map.
    if (list.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList episodes = list.toList();
    if (index < 0 || index >= episodes.size())
        return {};
    return episodes.at(index).toMap();
}

int clampEpisodeIndex(const QVariant &detail, int index)
{
    const QVariant list = detail.toMap().value(QStringLiteral("qisim"));
    const int count = list.typeId() == QMetaType::QVariantList ? int(list.toList().size()) : 0;
    // An out-of-range index falls back to 0, not to the last episode: with 5 episodes, 7 gives 0.
    // With none, only 0 passes.
    const int n = count > 0 ? count : 1;
    return index < 0 || index >= n ? 0 : index;
}

bool mayChooseEpisode(const QVariant &detail, int index) { return offersTrial(detail) || mayPlayFreely(detail, index); }

bool mayPlayFreely(const QVariant &detail, int index)
{
    return !isPaidEpisode(episodeAt(detail, index)) || isMember(detail.toMap().value(QStringLiteral("user")));
}

QString episodeAddress(const QVariantMap &episode)
{
    const QVariantList qualities = episode.value(QStringLiteral("UrlHDRlist")).toList();
    // The first quality's url is taken even when it is empty; the episode's own "url" is used only
    // when there are no qualities.
    if (!qualities.isEmpty())
        return Utils::toText(qualities.first().toMap().value(QStringLiteral("url")));
    return Utils::toText(episode.value(QStringLiteral("url")));
}

QString firstQualityName(const QVariantMap &episode)
{
    const QVariantList qualities = episode.value(QStringLiteral("UrlHDRlist")).toList();
    return qualities.isEmpty() ? QString() : Utils::toText(qualities.first().toMap().value(QStringLiteral("name")));
}

QString resumeKey(const QVariant &episodeId) { return QStringLiteral("mv") + QString::number(Utils::toInt(episodeId)); }

bool ResumePolicy::shouldSave(qint64 seconds, qint64 durationSeconds) const
{
    if (!saves())
        return false;
    const qint64 m = marginFor(durationSeconds);
    // With a margin of 10, a step of 5 and a length of 100 seconds, saves happen at 15, 20 … 85,
    // never inside the margin at either end.
    return seconds % everySeconds == 0 && seconds > m && seconds < durationSeconds - m;
}

qint64 ResumePolicy::usableStart(qint64 seconds, qint64 durationSeconds) const
{
    if (seconds <= 0)
        return 0;
    // Until the length is known only the head margin can be judged.
    if (durationSeconds <= 0)
        return seconds;
    const qint64 m = marginFor(durationSeconds);
    // A position inside the tail margin gives 0, so playback starts over.
    return seconds < durationSeconds - m ? seconds : 0;
}

QString encodeResume(qint64 seconds)
{
    const QJsonObject record{{QStringLiteral("pos"), seconds}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

bool shouldSaveResume(qint64 seconds, qint64 durationSeconds)
{
    return ResumePolicy::standard().shouldSave(seconds, durationSeconds);
}

bool saveResume(const QVariant &episodeId, qint64 seconds, qint64 durationSeconds, const ResumePolicy &policy)
{
    if (!policy.shouldSave(seconds, durationSeconds))
        return false;
    Utils::local(resumeKey(episodeId), QStringLiteral("get"), encodeResume(seconds));
    return true;
}

int resumePosition(const QVariant &episodeId, const QVariantMap &detail)
{
    const qint64 id = Utils::toInt(episodeId);
    const int forStartUpMember = Utils::getSeekTime(id);
    // A positive seek time wins. Without detail that value is returned as it is, even when it is
    // zero or below.
    if (forStartUpMember > 0 || detail.isEmpty())
        return forStartUpMember;
    const auto record = Utils::local(resumeKey(episodeId));
    if (!record)
        return 0;
    const qint64 pos = Utils::toInt(QJsonDocument::fromJson(record->toUtf8()).toVariant().toMap().value(QStringLiteral("pos")));
    // A pos at or below zero, or beyond int's range, gives 0.
    if (pos <= 0 || pos > std::numeric_limits<int>::max())
        return 0;
    const auto stored = Utils::local(QStringLiteral("Userinfo"));
    const QVariant storedUser = stored ? QJsonDocument::fromJson(stored->toUtf8()).toVariant() : QVariant();
    // Only members resume: either the detail's user or the stored "Userinfo" record must have an
    // end_time of 1 or more.
    return isMember(detail.value(QStringLiteral("user"))) || isMember(storedUser) ? int(pos) : 0;
}

int freeTimeLeft(bool paid, bool member, int minutes, qint64 seconds)
{
    if (!paid || member || minutes <= 0)
        return -1;
    // Example: 5 free minutes at 250 seconds leaves 50. At 300 or later it gives -1, the same as
    // no limit.
    const qint64 left = qint64(minutes) * 60 - seconds;
    return left > 0 ? int(left) : -1;
}

bool freeTimeUsedUp(bool paid, bool member, int minutes, qint64 positionMs)
{
    if (!paid || member)
        return false;
    // Whole minutes are compared: with 2 free minutes, 119,999 ms counts as 1 and passes, while
    // 120,000 ms stops. Zero minutes stops a non-member's paid episode at once.
    return positionMs / 60000 >= minutes;
}

QString formatCountdown(int seconds)
{
    seconds = std::max(0, seconds);
    // Example: 125 gives "02:05", and a negative count shows "00:00".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool countdownUrgent(int seconds) { return seconds >= 0 && seconds <= 30; }

bool countdownDue(qint64 seconds, int everySeconds) { return everySeconds <= 1 || seconds % everySeconds == 0; }

FreeTerms FreeTerms::of(const QVariantMap &detail, int episodeIndex, bool freeMinutesCount)
{
    // When free minutes do not count, minutes is 0.
    return {isPaidEpisode(episodeAt(detail, episodeIndex)), isMember(detail.value(QStringLiteral("user"))),
            freeMinutesCount ? freeMinutes(detail) : 0};
}

bool FreeTimeGate::check(const FreeTerms &terms, qint64 positionMs, bool withoutFreeMinutes)
{
    // Without free minutes the gate stays open, unless withoutFreeMinutes asks that a paid episode
    // stop a non-member at once.
    if (terms.minutes <= 0 && !withoutFreeMinutes)
        return false;
    return check(terms.paid, terms.member, terms.minutes, positionMs);
}

bool FreeTimeGate::check(bool paid, bool member, int minutes, qint64 positionMs)
{
    // Fires once: after the first true, m_blocked keeps every later check at false.
    if (m_blocked || !freeTimeUsedUp(paid, member, minutes, positionMs))
        return false;
    m_blocked = true;
    return true;
}

}  // namespace playback
