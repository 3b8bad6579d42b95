/*
 * Builds the live pages' channel fields, toasts, date line and user card from reply records, and
 * keeps SkipRule's count of failed start attempts. begin opens an attempt with a new generation,
 * started and fail answer only for that generation, and select or setChannelCount reset the count.
 */
#include "playback/rules/LiveChannels.h"

#include "Utils/Lang.h"
#include "Utils/Records.h"

#include <algorithm>

namespace live {

namespace {

constexpr const char *kMonths[] = {"يانۋار", "فېۋرال", "مارت", "ئاپرېل", "ماي", "ئىيۇن",
                                   "ئىيۇل", "ئاۋغۇست", "سېنتەبىر", "ئۆكتەبىر", "نويابىر", "دېكابىر"};
constexpr const char *kWeekdays[] = {"دۈشەنبە", "سەيشەنبە", "چارشەنبە", "پەيشەنبە", "جۈمە", "شەنبە", "يەكشەنبە"};
constexpr qint64 kChinaOffsetSeconds = 8 * 3600;

QString field(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

}  // namespace

QVariantList channelsFromReply(const QVariant &reply)
{
    const QVariant kanal = reply.toMap().value(QStringLiteral("kanal"));
    // A string list is let through as well; anything else, a missing key included, gives no
    // channels.
    if (kanal.typeId() != QMetaType::QVariantList && kanal.typeId() != QMetaType::QStringList)
        return {};
    return Utils::recordList(kanal);
}

QString channelTitle(const QVariantMap &channel) { return field(channel, "title"); }
QString channelAddress(const QVariantMap &channel) { return field(channel, "urls").trimmed(); }
QString channelLogo(const QVariantMap &channel) { return field(channel, "img").trimmed(); }

QString brokenChannelToast(const QString &title)
{
    return QStringLiteral("«") + title + QStringLiteral("» قانىلى بۇزۇلغان، كېيىنكى قانالغا ئاتلاۋاتىدۇ...");
}

QString allBrokenToast() { return QStringLiteral("بارلىق قاناللار بۇزۇلغان، سىنىيالمىدى"); }

QString backAgainToast() { return QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ"); }

QString dateLine(const QDateTime &time)
{
    // Shifted by hand in UTC, so the computer's zone and its summer time play no part.
    const QDateTime beijing = time.toUTC().addSecs(kChinaOffsetSeconds);
    // Example: 06:05 UTC gives 14:05 on the same date, while 20:00 UTC moves on to the next day's
    // date and weekday.
    const QDate date = beijing.date();
    const QTime clock = beijing.time();
    // Months count from 1 and weekdays run from Monday 1 to Sunday 7, hence the -1 into the
    // twelve- and seven-entry tables.
    return QString::number(date.year()) + QStringLiteral("-يىل ") + QString::fromUtf8(kMonths[date.month() - 1])
           + QStringLiteral("نىڭ ") + QString::number(date.day()) + QStringLiteral("-كۈنى  ")
           + QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1]) + QStringLiteral("  ")
           + QStringLiteral("%1:%2").arg(clock.hour(), 2, 10, QLatin1Char('0')).arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QVariantMap userCard(const QVariant &userInfo)
{
    const QVariantMap user = userInfo.toMap();
    // An empty map, which any non-map value also becomes, gives only "present" false.
    if (user.isEmpty())
        return {{QStringLiteral("present"), false}};
    const qint64 days = Utils::toInt(user.value(QStringLiteral("end_time")));
    return {
        {QStringLiteral("present"), true},
        {QStringLiteral("avatarUrl"), field(user, "avatarUrl").trimmed()},
        {QStringLiteral("idText"), QStringLiteral("ID: ") + field(user, "id")},
        {QStringLiteral("memberLine"), days > 0 ? Lang::tr(QStringLiteral("aliaza"), {QString::number(days)}) : QString()},
    };
}

void SkipRule::setChannelCount(int count)
{
    // A negative count is taken as zero. The generation and the current attempt's flags are left
    // as they are.
    m_count = std::max(0, count);
    m_currentIndex = 0;
    m_failCount = 0;
}

quint64 SkipRule::begin(int index)
{
    // With no channels the index is 0. Bumping the generation makes every earlier attempt's
    // reports stale.
    m_currentIndex = m_count > 0 ? std::clamp(index, 0, m_count - 1) : 0;
    m_started = false;
    m_failed = false;
    return ++m_generation;
}

bool SkipRule::select(int index)
{
    if (index < 0 || index >= m_count)
        return false;
    // No generation is opened here; only begin makes one.
    m_failCount = 0;
    m_currentIndex = index;
    return true;
}

bool SkipRule::started(quint64 generation)
{
    // Answers true once per generation, so a repeated start report of the same attempt is refused.
    if (!isCurrent(generation) || m_started)
        return false;
    m_started = true;
    return true;
}

SkipRule::Outcome SkipRule::fail(quint64 generation)
{
    if (!isCurrent(generation) || m_failed || m_count <= 0)
        return {};
    m_failed = true;
    Outcome outcome;
    outcome.failedIndex = m_currentIndex;
    // Example with three channels: failures at indices 2 and 0 give Next with nextIndex 0, then 1
    // (wrapping past the end). The third failure gives AllBroken with no nextIndex, and the count
    // is back at 0.
    if (++m_failCount >= m_count) {
        m_failCount = 0;
        outcome.step = Step::AllBroken;
        return outcome;
    }
    outcome.step = Step::Next;
    outcome.nextIndex = m_currentIndex + 1 < m_count ? m_currentIndex + 1 : 0;
    return outcome;
}

}  // namespace live
