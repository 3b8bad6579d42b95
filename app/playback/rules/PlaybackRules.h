// The rules every player shares: who may watch what (entitlement), the resume record, and the
// free-time countdown and gate. Records are read field by field with the one integer reader,
// so a missing or unreadable number counts as 0.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace playback {

// --- Entitlement ---------------------------------------------------------------------------

// An episode is paid when its "coin" is 1 or more.
bool isPaidEpisode(const QVariant &episode);
// A user is a member when "end_time" (days left) is 1 or more.
bool isMember(const QVariant &user);
// The title's free minutes, "VideoFreeTime".
int freeMinutes(const QVariant &detail);
// A title offers a trial when its free minutes are above 0.
bool offersTrial(const QVariant &detail);
// The title's episodes, "qisim" (records only).
int episodeCount(const QVariant &detail);
// "qisim"[index], or an empty record when the index is outside the list.
QVariantMap episodeAt(const QVariant &detail, int index);
// The index a player starts with: kept when inside the list, else 0.
int clampEpisodeIndex(const QVariant &detail, int index);
// Whether episode `index` of the title plays without the gate: free, or the title record's
// "user" is a member.
bool mayPlayFreely(const QVariant &detail, int index);
// Whether a viewer may choose episode `index` in a player's episode list: the title offers a
// trial (the free-time gate judges it once it plays), or the episode plays freely. Otherwise
// the choice leads to the membership page.
bool mayChooseEpisode(const QVariant &detail, int index);
// The address an episode opens: the first quality's "url", else the episode's own "url".
QString episodeAddress(const QVariantMap &episode);
// The first quality's "name", else "".
QString firstQualityName(const QVariantMap &episode);

// --- Resume record ---------------------------------------------------------------------------

// "mv" followed by the episode's id.
QString resumeKey(const QVariant &episodeId);

// When a player files the position it has reached. A whole-second position s of a media of D
// whole seconds is saved when s is a multiple of everySeconds and margin < s < D - margin, where
// the margin is longTitleMargin for media longer than longTitleSeconds (when that is above 0)
// and margin otherwise. Every player writes what it saves in the one format of encodeResume.
struct ResumePolicy {
    int everySeconds = 30;
    int margin = 30;
    int longTitleSeconds = 0;
    int longTitleMargin = 0;

    // Every 30 s, 30 s kept clear at both ends: the desktop players and most television ones.
    static constexpr ResumePolicy standard() { return {}; }
    // The same, with 5 minutes kept clear at both ends of media over 10 minutes.
    static constexpr ResumePolicy longTitles() { return {30, 30, 600, 300}; }
    // Nothing is saved (live streams).
    static constexpr ResumePolicy never() { return {0, 0, 0, 0}; }

    bool saves() const { return everySeconds > 0; }
    int marginFor(qint64 durationSeconds) const
    {
        return longTitleSeconds > 0 && durationSeconds > longTitleSeconds ? longTitleMargin : margin;
    }
    bool shouldSave(qint64 seconds, qint64 durationSeconds) const;
    // A start position is used only clear of the tail margin: a start there would show only
    // the end and move on at once, so the media starts from 0. An unknown length keeps it.
    qint64 usableStart(qint64 seconds, qint64 durationSeconds) const;
};

// The one stored format of a resume record: {"pos":s}.
QString encodeResume(qint64 seconds);
// The standard policy's rule.
bool shouldSaveResume(qint64 seconds, qint64 durationSeconds);
// Writes encodeResume(s) under the episode's key when the policy allows; true when written.
bool saveResume(const QVariant &episodeId, qint64 seconds, qint64 durationSeconds,
                const ResumePolicy &policy = ResumePolicy::standard());
// Where a player starts the episode: the stored position for a member, else 0. Membership is
// that of the user stored at start-up; with the title record, also that of its "user" or of the
// user stored now, so a viewer who became a member since start-up has positions of his own.
int resumePosition(const QVariant &episodeId, const QVariantMap &detail = {});

// --- Free time -------------------------------------------------------------------------------

// Free seconds left at whole-second position s, or -1 when no countdown is shown (a free
// episode, a member, no free minutes, or nothing left).
int freeTimeLeft(bool paid, bool member, int freeMinutes, qint64 seconds);
// Whether the gate stops playback at this position: a paid episode, a non-member, and whole
// minutes played not below the free minutes (so a title without free time stops at once).
bool freeTimeUsedUp(bool paid, bool member, int freeMinutes, qint64 positionMs);
// "mm:ss" of a countdown.
QString formatCountdown(int seconds);
// The countdown turns red at 30 s or less.
bool countdownUrgent(int seconds);

// Whether the countdown is refreshed at whole second s when it is refreshed every everySeconds.
bool countdownDue(qint64 seconds, int everySeconds);

// What the free time of the playing episode depends on, as the title's record says it: the
// episode's "coin", the record's "user", the title's free minutes ("VideoFreeTime"; 0 for a
// player whose free minutes do not count).
struct FreeTerms {
    bool paid = false;
    bool member = false;
    int minutes = 0;
    static FreeTerms of(const QVariantMap &detail, int episodeIndex, bool freeMinutesCount = true);
    // Free seconds left at whole second s, -1 when no countdown shows.
    int leftAt(qint64 seconds) const { return freeTimeLeft(paid, member, minutes, seconds); }
};

// The gate of one opened episode: fires once, until the next open or quality change resets it.
class FreeTimeGate {
public:
    // True when the gate fires now (and from then on stays shut until reset()).
    bool check(bool paid, bool member, int freeMinutes, qint64 positionMs);
    // The same on a record's terms. A title without free minutes stops a paid episode at once
    // when withoutFreeMinutes, and never when not (that player refuses such an episode before
    // it opens).
    bool check(const FreeTerms &terms, qint64 positionMs, bool withoutFreeMinutes);
    bool isBlocked() const { return m_blocked; }
    // A check after sign-in or a reload found the user may watch.
    void reset() { m_blocked = false; }

private:
    bool m_blocked = false;
};

}  // namespace playback
