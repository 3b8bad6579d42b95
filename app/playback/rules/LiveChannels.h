// What the two live-channel pages share (the desktop page on libVLC, the television page on
// libmpv): the channel records of "tv/kanal", the skip rule with its start attempts, the
// toasts' texts, the UTC+8 date line with Uyghur names and the user card. Each page keeps its
// own timings and drives its own engine; these pieces only decide.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace live {

// The channels of a "tv/kanal" reply: its top-level "kanal" list. A missing value, one that is
// no list, or a reply that is no map gives none; entries that are not records are left out.
QVariantList channelsFromReply(const QVariant &reply);
// A channel's name for lists and toasts (absent: empty) and its one stream address as text
// (absent: empty, which no engine opens).
QString channelTitle(const QVariantMap &channel);
QString channelAddress(const QVariantMap &channel);
QString channelLogo(const QVariantMap &channel);

// The toasts. Both pages keep their texts in Uyghur whatever the chosen language.
QString brokenChannelToast(const QString &title);
QString allBrokenToast();
QString backAgainToast();

// "2024-يىل مارتنىڭ 5-كۈنى  سەيشەنبە  14:05": the time as it is in UTC+8, whatever the
// computer's time zone.
QString dateLine(const QDateTime &time);

// The user card's values for a "userInfo" record (none, or no record: "present" false):
// "present", "avatarUrl", "idText" ("ID: " + id), "memberLine" (the "aliaza" text for an
// "end_time" above 0, else empty).
QVariantMap userCard(const QVariant &userInfo);

// Which channel plays and how many have failed since the count was last reset. Every start
// attempt gets a generation of its own; a failure or a start reported for an attempt that is
// no longer the current one changes nothing, and one attempt fails at most once, so a late
// start check, a retry or a repeated error of a superseded start is never counted.
class SkipRule {
public:
    enum class Step {
        Ignored,      // a superseded or already counted attempt, or no channels
        Next,         // tell brokenChannelToast(failed title) and start nextIndex
        AllBroken,    // tell allBrokenToast(); nothing more starts until a selection
    };
    struct Outcome {
        Step step = Step::Ignored;
        int failedIndex = -1;
        int nextIndex = -1;
    };

    void setChannelCount(int count);
    int channelCount() const { return m_count; }
    int currentIndex() const { return m_currentIndex; }
    int failCount() const { return m_failCount; }
    quint64 generation() const { return m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // Whether the current attempt's channel has started.
    bool hasStarted() const { return m_started; }
    // Whether the current attempt has been counted as failed.
    bool hasFailed() const { return m_failed; }

    // A new start attempt of channel index (kept in range); returns its generation.
    quint64 begin(int index);
    // The user chose index: the count starts again. False (nothing changes) outside the list.
    bool select(int index);
    // The attempt started. The count stays: every automatic skip since the user last chose a
    // channel (or since the last all-broken stop) counts, so channels that each play a while
    // and then break still end in the all-broken stop. False for a superseded attempt.
    bool started(quint64 generation);
    // The attempt failed (never started in time, failed to open, broke or ended).
    Outcome fail(quint64 generation);

private:
    int m_count = 0;
    int m_currentIndex = 0;
    int m_failCount = 0;
    quint64 m_generation = 0;
    bool m_started = false;
    bool m_failed = false;
};

}  // namespace live
