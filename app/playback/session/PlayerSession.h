// What every player screen does with its engine, whatever it draws: it makes the engine through
// EngineFactory and speaks to it as a PlayerEngine only; it counts engine generations so that a
// delayed step never lands on a later engine; it commits an episode change only once the new
// source has started; it ticks once a second while a source has started, and on each tick files
// the resume position (one policy, one format), runs the free-time gate and its countdown, and
// watches for a picture stuck on one second. The screen's state owns one session, gives it to
// its page as "session", and decides what each outcome means (a dialog, the next episode).
//
// Every engine event is taken only from the engine of the current generation and only while the
// screen is open; the screen's guard is the context of every delayed step.
#pragma once

#include "playback/engines/EngineFactory.h"
#include "playback/session/EngineGeneration.h"
#include "playback/session/EpisodeSwitch.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/engines/PlayerEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PageState;
class ServiceTimer;

namespace playback {

// How one player uses its session. The values of each player are named below; a player that
// needs another rule adds a value here, not a branch in the session.
struct SessionPolicy {
    EngineFactory::Backend backend = EngineFactory::Backend::LibVlc;
    ResumePolicy resume = ResumePolicy::standard();
    // The 1 s tick once a source has started (resume, gate, countdown, stall watchdog).
    bool ticks = true;
    // Free minutes count; false: a paid episode of a non-member is stopped at its first tick.
    bool freeMinutes = true;
    // The countdown is refreshed on seconds that are multiples of this.
    int countdownEverySeconds = 1;
    // A playing position stuck on one second this long is nudged back a second; if still stuck
    // stallHintDelayMs later the hint shows for stallHintMs. 0: no watchdog.
    int stallMs = 5000;
    int stallHintDelayMs = 3000;
    int stallHintMs = 5000;
    // Volume and rate are given to every new engine and again once it plays.
    bool carriesSettings = true;
    // The start position is sought this long after the open.
    int startSeekDelayMs = 800;
    // A quality change on the same engine counts as started at the latest after this.
    int qualitySettleMs = 2000;
    // The screen says when its source has started (markOpened): a length or a picture reported
    // before then does not commit the episode.
    bool screenMarksStart = false;
    // A title without free minutes stops a paid episode at once; false: it stops nothing (the
    // player refuses such an episode before it opens).
    bool gatesWithoutFreeMinutes = true;
    // The session runs the free-time gate and its countdown; false: the screen keeps them beside
    // the session (its own dialogs), and the tick only files and watches.
    bool gates = true;
    // One engine for the screen's life, opened again for every episode and quality; false: a
    // new engine for every source.
    bool reusesEngine = false;
    // The stall watchdog nudges back a second from the reported position; false: from the start
    // of the stuck second.
    bool nudgesFromPosition = false;

    // The desktop long-form player: libVLC, free minutes, the stall watchdog.
    static SessionPolicy desktopLong() { return {}; }
    // The desktop short-drama player: libVLC, no free minutes, no watchdog.
    static SessionPolicy desktopShort()
    {
        SessionPolicy policy;
        policy.freeMinutes = false;
        policy.stallMs = 0;
        policy.carriesSettings = false;
        return policy;
    }
    // The desktop live page: an engine per attempt, nothing saved, no tick.
    static SessionPolicy desktopLive()
    {
        SessionPolicy policy;
        policy.resume = ResumePolicy::never();
        policy.ticks = false;
        policy.stallMs = 0;
        policy.carriesSettings = false;
        return policy;
    }
    // The main television player: libmpv, one engine opened again for every source, positions
    // filed every 30 s clear of the long-title margins, judged at every report of the engine;
    // free minutes with the countdown refreshed every 5 s, kept by the screen; the screen says
    // when a source has started; the stall watchdog nudges back from the reported position.
    static SessionPolicy tvMain()
    {
        SessionPolicy policy;
        policy.backend = EngineFactory::Backend::LibMpv;
        policy.resume = ResumePolicy::longTitles();
        policy.ticks = false;
        policy.countdownEverySeconds = 5;
        policy.carriesSettings = false;
        policy.screenMarksStart = true;
        policy.gates = false;
        policy.reusesEngine = true;
        policy.nudgesFromPosition = true;
        return policy;
    }
    // The second television player: the platform's own player, a new one per source; it
    // writes no resume record, checks the gate at every report of its own, has no watchdog,
    // and counts a source as started once it has opened.
    static SessionPolicy tvSecond()
    {
        SessionPolicy policy;
        policy.backend = EngineFactory::Backend::QtMultimedia;
        policy.resume = ResumePolicy::never();
        policy.ticks = false;
        policy.stallMs = 0;
        policy.carriesSettings = false;
        policy.screenMarksStart = true;
        return policy;
    }
    // The television short-drama player: libmpv, nothing saved, no free minutes, no watchdog;
    // the start position is sought 500 ms after the open.
    static SessionPolicy tvShort()
    {
        SessionPolicy policy;
        policy.backend = EngineFactory::Backend::LibMpv;
        policy.resume = ResumePolicy::never();
        policy.freeMinutes = false;
        policy.stallMs = 0;
        policy.carriesSettings = false;
        policy.startSeekDelayMs = 500;
        return policy;
    }
    // The alternative television player: Qt Multimedia, the resume record every 10 s, resume,
    // gate and countdown judged at every report of the engine rather than on a tick.
    static SessionPolicy tvAlternative()
    {
        SessionPolicy policy;
        policy.backend = EngineFactory::Backend::QtMultimedia;
        policy.resume = ResumePolicy{10, 30, 0, 0};
        policy.ticks = false;
        policy.stallMs = 0;
        policy.carriesSettings = false;
        policy.gatesWithoutFreeMinutes = false;
        return policy;
    }
};

}  // namespace playback

class PlayerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state owns its session")

    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(int engineId READ engineId NOTIFY engineChanged)
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    // A source is being opened: asked for, not yet started, not failed.
    Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
    // Free seconds left, -1 while no countdown shows.
    Q_PROPERTY(int freeTimeLeft READ freeTimeLeft NOTIFY freeTimeChanged)
    Q_PROPERTY(bool freeTimeUrgent READ freeTimeUrgent NOTIFY freeTimeChanged)
    Q_PROPERTY(bool stuckHint READ stuckHint NOTIFY stuckHintChanged)

public:
    // host: the screen whose guard bounds every step; commitIndex writes a committed episode
    // index where the rest of the program reads it (may be empty).
    PlayerSession(PageState *host, const playback::SessionPolicy &policy,
                  std::function<void(int)> commitIndex = {});
    ~PlayerSession() override;

    const playback::SessionPolicy &policy() const { return m_policy; }

    PlayerEngine *engine() const { return m_engine; }
    int engineId() const { return m_engine ? m_engine->engineId() : 0; }
    const EngineGeneration &generation() const { return m_generation; }
    bool isStarted() const { return m_started; }
    bool isPlaying() const { return m_playing; }
    bool isOpening() const { return m_opening; }
    bool hasFailed() const { return m_failed; }
    bool isSwitchingQuality() const { return m_switchingQuality; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    qint64 positionSeconds() const { return m_positionMs / 1000; }
    qint64 durationSeconds() const { return m_durationMs / 1000; }
    int freeTimeLeft() const { return m_freeTimeLeft; }
    bool freeTimeUrgent() const { return playback::countdownUrgent(m_freeTimeLeft); }
    bool stuckHint() const { return m_stuckHint; }

    // --- Episodes: the index changes only once the new source has started ---------------------
    int committedIndex() const { return m_episodes.committedIndex(); }
    // Where next and previous count from: the episode being opened, else the committed one.
    int baseIndex() const { return m_episodes.baseIndex(); }
    // The episode whose source the current engine plays.
    int playingIndex() const { return m_playingIndex; }
    // Sets the committed (and playing) index without an engine: start-up, a shorter record.
    void resetIndex(int index);
    // A record of count episodes came in its place: indices outside it go back to 0.
    void keepWithin(int count);

    // --- Opening ------------------------------------------------------------------------------
    // Each open below makes a new engine, or with reusesEngine opens the one there is again;
    // engineChanged tells only of a new one.
    // A new engine for episode index: the old one goes, the generation advances, the gate opens
    // again, and startSeconds (above 0) is sought once the open has had startSeekDelayMs.
    PlayerEngine *openEpisode(int index, const QString &url, qint64 startSeconds = 0,
                              const QStringList &options = {});
    // A new engine for a source that is no episode (a live channel). beforeOpen sees the engine
    // before it opens (to hear a refusal reported at once). False when the engine refused the
    // address.
    bool openSource(const QString &url, const QStringList &options = {},
                    const std::function<void(PlayerEngine *)> &beforeOpen = {});
    // As openEpisode for a screen that seeks and starts the source itself: beforeOpen sees the
    // engine before it opens (to hear a refusal reported at once). False when the engine
    // refused the address.
    bool openEpisodeSource(int index, const QString &url, const QStringList &options,
                           const std::function<void(PlayerEngine *)> &beforeOpen);
    // The screen counts its source as started now (screenMarksStart): the episode being opened
    // becomes the committed one.
    void markOpened();
    // The open under way is given up (refused, handed elsewhere): the committed episode stays.
    void abandonOpen();
    // Another quality of the playing episode on the same engine, opened at seconds.
    void switchQuality(const QString &url, qint64 seconds);
    // The source counts as not started and the tick stops until the next open (an open about to
    // be refused or replaced).
    void suspend();
    // The engine goes (released in the background, deleted later); nothing more is reported.
    void releaseEngine();

    // --- Playback ---------------------------------------------------------------------------
    void play();
    void pause();
    void togglePlay();
    void seek(qint64 ms);
    // Kept across engines and applied again once a new engine plays.
    void setVolume(double volume);
    double volume() const { return m_volume; }
    void setRate(double rate);
    double rate() const { return m_rate; }

    // --- Free time ----------------------------------------------------------------------------
    // Where the session reads, at each tick, the title's record ("user", "VideoFreeTime") and the
    // index of the playing episode in its "qisim" (its "id" files the resume record, its "coin"
    // makes it paid). Read afresh each time, so a reloaded record counts at once.
    // played (may be empty) says whether the playing source has played yet: nothing is filed
    // before it has.
    void setTitle(std::function<QVariantMap()> detail, std::function<int()> episodeIndex,
                  std::function<bool()> played = {});
    bool gateBlocked() const { return m_gate.isBlocked(); }
    // A check found the viewer may watch now: the gate may fire again.
    void clearGate() { m_gate.reset(); }
    // The episode was refused before it played.
    void blockGate();

signals:
    void engineChanged();
    // An engine was let go (the screen may hand back memory once changes settle).
    void engineReleased();
    void startedChanged();
    void playingChanged();
    void openingChanged();
    // Every reported position; secondChanged only when a new whole second of position or
    // length arrives.
    void progressChanged();
    void secondChanged();
    void videoSizeChanged(int width, int height);
    // The episode being opened has started and is now the committed one.
    void indexCommitted(int index);
    // The source of the current engine failed, or ended without ever playing.
    void failed();
    // The source played to its end (once per source).
    void completed();
    // The gate shut: the engine has been paused; the screen asks the viewer.
    void freeTimeUp();
    void freeTimeChanged();
    void stuckHintChanged();
    // After each tick's own work, with the whole second.
    void ticked(qint64 seconds);

private:
    bool makeEngine(const QString &url, const QStringList &options, const std::function<void(PlayerEngine *)> &beforeOpen);
    // The generation an event of the engine made for bound belongs to: the current one when the
    // engine is opened again for every source.
    quint64 eventGeneration(quint64 bound) const { return m_policy.reusesEngine ? m_generation.current() : bound; }
    void resetSource();
    void onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs);
    void onVideoSize(quint64 generation, int width, int height);
    void onPlayback(quint64 generation, PlayerEngine::Playback playback);
    void markStarted(quint64 generation);
    void fail(quint64 generation);
    void startTicking();
    void tick();
    void onStall();
    void setPlaying(bool playing);
    void setOpening(bool opening);
    void setFreeTimeLeft(int left);
    void setStuckHint(bool on);
    void applySettings();
    bool hostOpen() const;

    PageState *m_host;
    playback::SessionPolicy m_policy;
    QPointer<PlayerEngine> m_engine;
    EngineGeneration m_generation;
    EpisodeSwitch m_episodes;
    int m_playingIndex = 0;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_started = false;
    bool m_playing = false;
    bool m_opening = false;
    bool m_failed = false;
    bool m_completionHandled = false;
    bool m_switchingQuality = false;
    bool m_settingsApplied = false;
    double m_volume = 1.0;
    double m_rate = 1.0;

    std::function<QVariantMap()> m_detail;
    std::function<int()> m_episodeIndex;
    std::function<bool()> m_played;
    playback::FreeTimeGate m_gate;
    int m_freeTimeLeft = -1;

    qint64 m_lastTickSecond = -1;
    qint64 m_stuckSecond = 0;
    bool m_stuckHint = false;
    ServiceTimer *m_tickTimer;
    ServiceTimer *m_stallTimer;

public:
    // For players that hold the source until their own start step (the start position set)
    // has run: the source counts as started now, if it had not already.
    void declareStarted();
    // The tick's work (resume, gate, countdown) now, for players that judge at every report of
    // the engine rather than once a second.
    void judge();
};
