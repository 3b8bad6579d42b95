#include "playback/session/PlayerSession.h"

#include "platform/PageState.h"
#include "platform/TimeService.h"

PlayerSession::PlayerSession(PageState *host, const playback::SessionPolicy &policy, std::function<void(int)> commitIndex)
    : QObject(host),
      m_host(host),
      m_policy(policy),
      m_episodes(0, std::move(commitIndex)),
      m_tickTimer(new ServiceTimer(this)),
      m_stallTimer(new ServiceTimer(this))
{
    m_stallTimer->setSingleShot(true);
    connect(m_tickTimer, &ServiceTimer::timeout, this, &PlayerSession::tick);
    connect(m_stallTimer, &ServiceTimer::timeout, this, &PlayerSession::onStall);
    if (m_host) {
        connect(m_host, &PageState::closed, this, [this] {
            m_tickTimer->stop();
            m_stallTimer->stop();
            releaseEngine();
        });
    }
}

PlayerSession::~PlayerSession() { releaseEngine(); }

bool PlayerSession::hostOpen() const { return !m_host || m_host->isOpen(); }

void PlayerSession::resetIndex(int index)
{
    m_episodes.reset(index);
    m_playingIndex = index;
}

void PlayerSession::keepWithin(int count)
{
    if (m_playingIndex >= count)
        m_playingIndex = 0;
    if (committedIndex() >= count || committedIndex() < 0)
        m_episodes.reset(0);
}

// ---- opening --------------------------------------------------------------------------------

void PlayerSession::resetSource()
{
    m_switchingQuality = false;
    m_lastTickSecond = -1;
    m_stallTimer->stop();
    m_tickTimer->stop();
    m_gate.reset();
    m_completionHandled = false;
    m_failed = false;
    const bool wasStarted = m_started;
    m_started = false;
    m_positionMs = 0;
    m_durationMs = 0;
    setPlaying(false);
    setFreeTimeLeft(-1);
    setStuckHint(false);
    if (wasStarted)
        emit startedChanged();
}

bool PlayerSession::makeEngine(const QString &url, const QStringList &options,
                               const std::function<void(PlayerEngine *)> &beforeOpen)
{
    const bool reuse = m_policy.reusesEngine && m_engine;
    if (!reuse)
        releaseEngine();
    const quint64 generation = m_generation.advance();
    if (!reuse) {
        PlayerEngine *engine = EngineFactory::create(m_policy.backend, this);
        m_engine = engine;
        const quint64 bound = generation;
        connect(engine, &PlayerEngine::positionChanged, this,
                [this, bound](qint64 p, qint64 d) { onPosition(eventGeneration(bound), p, d); });
        connect(engine, &PlayerEngine::playbackChanged, this, [this, bound](PlayerEngine::Playback playback) {
            onPlayback(eventGeneration(bound), playback);
        });
        connect(engine, &PlayerEngine::videoSizeChanged, this,
                [this, bound](int w, int h) { onVideoSize(eventGeneration(bound), w, h); });
    }
    PlayerEngine *engine = m_engine;
    m_settingsApplied = false;
    applySettings();
    setOpening(true);
    if (!reuse)
        emit engineChanged();
    emit secondChanged();
    emit progressChanged();
    if (beforeOpen)
        beforeOpen(engine);
    return engine->open(url, options);
}

PlayerEngine *PlayerSession::openEpisode(int index, const QString &url, qint64 startSeconds, const QStringList &options)
{
    resetSource();
    m_playingIndex = index;
    // The switch learns of the open before the engine can report anything.
    m_episodes.begin(index, m_generation.current() + 1);
    makeEngine(url, options, {});
    PlayerEngine *engine = m_engine;
    if (startSeconds > 0) {
        m_generation.later(m_host ? m_host->guard() : this, m_policy.startSeekDelayMs, [this, startSeconds] {
            if (!m_completionHandled && m_engine)
                m_engine->seek(startSeconds * 1000);
        });
    }
    return engine;
}

bool PlayerSession::openEpisodeSource(int index, const QString &url, const QStringList &options,
                                      const std::function<void(PlayerEngine *)> &beforeOpen)
{
    resetSource();
    m_playingIndex = index;
    m_episodes.begin(index, m_generation.current() + 1);
    return makeEngine(url, options, beforeOpen);
}

void PlayerSession::markOpened()
{
    if (!m_started && m_engine)
        markStarted(m_generation.current());
}

void PlayerSession::abandonOpen() { m_episodes.failed(m_generation.current()); }

bool PlayerSession::openSource(const QString &url, const QStringList &options,
                               const std::function<void(PlayerEngine *)> &beforeOpen)
{
    resetSource();
    return makeEngine(url, options, beforeOpen);
}

void PlayerSession::switchQuality(const QString &url, qint64 seconds)
{
    if (!m_engine)
        return;
    m_switchingQuality = true;
    m_completionHandled = false;
    const bool wasStarted = m_started;
    m_started = false;
    m_gate.reset();
    m_lastTickSecond = -1;
    m_stallTimer->stop();
    m_tickTimer->stop();
    m_settingsApplied = false;
    // The new quality opens where the old one was: a seek after the open would show the start
    // of the episode first.
    QStringList options;
    if (seconds > 0)
        options << QStringLiteral(":start-time=%1").arg(seconds);
    m_engine->open(url, options);
    if (wasStarted)
        emit startedChanged();
    m_generation.later(m_host ? m_host->guard() : this, m_policy.qualitySettleMs, [this] {
        m_switchingQuality = false;
        if (!m_started) {
            m_started = true;
            emit startedChanged();
        }
        startTicking();
    });
}

void PlayerSession::suspend()
{
    m_completionHandled = false;
    m_tickTimer->stop();
    m_stallTimer->stop();
    if (m_started) {
        m_started = false;
        emit startedChanged();
    }
}

void PlayerSession::releaseEngine()
{
    PlayerEngine *old = m_engine;
    if (!old)
        return;
    m_engine = nullptr;
    disconnect(old, nullptr, this, nullptr);
    // The engine lets go of its media in the background; the object goes once its view lets go.
    old->release();
    old->deleteLater();
    setPlaying(false);
    setOpening(false);
    emit engineReleased();
    emit engineChanged();
}

// ---- engine events --------------------------------------------------------------------------

void PlayerSession::onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs)
{
    if (!hostOpen() || !m_generation.isCurrent(generation))
        return;
    const bool newSecond = positionMs / 1000 != m_positionMs / 1000 || lengthMs / 1000 != m_durationMs / 1000;
    m_positionMs = positionMs;
    m_durationMs = lengthMs;
    if (lengthMs > 0 && !m_started && !m_policy.screenMarksStart)
        markStarted(generation);
    emit progressChanged();
    if (newSecond)
        emit secondChanged();
}

void PlayerSession::onVideoSize(quint64 generation, int width, int height)
{
    if (!hostOpen() || !m_generation.isCurrent(generation) || width <= 0 || height <= 0)
        return;
    emit videoSizeChanged(width, height);
    if (!m_started && !m_policy.screenMarksStart)
        markStarted(generation);
}

void PlayerSession::markStarted(quint64 generation)
{
    m_started = true;
    setOpening(false);
    startTicking();
    if (m_episodes.started(generation))
        emit indexCommitted(m_episodes.committedIndex());
    emit startedChanged();
}

void PlayerSession::onPlayback(quint64 generation, PlayerEngine::Playback playback)
{
    if (!hostOpen() || !m_generation.isCurrent(generation))
        return;
    if (playback == PlayerEngine::Playback::Error) {
        fail(generation);
        return;
    }
    const bool playing = playback == PlayerEngine::Playback::Playing;
    if (playing && !m_settingsApplied) {
        // Some outputs take volume and rate only once audio runs; the viewer's choice holds.
        m_settingsApplied = true;
        applySettings();
    }
    setPlaying(playing);
    if (playback != PlayerEngine::Playback::Completed || m_completionHandled || m_switchingQuality)
        return;
    // A source that ends without ever showing a picture or moving (every segment refused) did
    // not play to its end: a broken address, not the next episode.
    if (m_engine && !m_engine->hasPlayed()) {
        fail(generation);
        return;
    }
    if (m_started) {
        m_completionHandled = true;
        emit completed();
    }
}

void PlayerSession::fail(quint64 generation)
{
    // The committed episode stays; no other engine is made here.
    m_failed = true;
    m_completionHandled = true;
    m_episodes.failed(generation);
    m_tickTimer->stop();
    m_stallTimer->stop();
    setOpening(false);
    setPlaying(false);
    emit failed();
}

// ---- playback -------------------------------------------------------------------------------

void PlayerSession::play()
{
    if (m_engine)
        m_engine->play();
}

void PlayerSession::pause()
{
    if (m_engine)
        m_engine->pause();
}

void PlayerSession::togglePlay()
{
    if (m_playing)
        pause();
    else
        play();
}

void PlayerSession::seek(qint64 ms)
{
    if (m_engine)
        m_engine->seek(ms);
}

void PlayerSession::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_engine)
        m_engine->setVolume(m_volume);
}

void PlayerSession::setRate(double rate)
{
    if (rate <= 0)
        return;
    m_rate = rate;
    if (m_engine)
        m_engine->setRate(rate);
}

void PlayerSession::applySettings()
{
    if (!m_engine || !m_policy.carriesSettings)
        return;
    m_engine->setVolume(m_volume);
    m_engine->setRate(m_rate);
}

// ---- the tick: resume, gate, countdown, watchdog --------------------------------------------

void PlayerSession::setTitle(std::function<QVariantMap()> detail, std::function<int()> episodeIndex,
                             std::function<bool()> played)
{
    m_detail = std::move(detail);
    m_episodeIndex = std::move(episodeIndex);
    m_played = std::move(played);
}

void PlayerSession::blockGate() { m_gate.check(true, false, 0, 0); }

void PlayerSession::startTicking()
{
    if (!m_policy.ticks)
        return;
    m_tickTimer->stop();
    m_tickTimer->start(1000);
}

void PlayerSession::tick()
{
    if (!hostOpen()) {
        m_tickTimer->stop();
        return;
    }
    if (!m_started)
        return;
    const qint64 s = positionSeconds();
    const QVariantMap detail = m_detail ? m_detail() : QVariantMap();
    const QVariantMap episode = playback::episodeAt(detail, m_episodeIndex ? m_episodeIndex() : m_playingIndex);
    if (!episode.isEmpty() && (!m_played || m_played()))
        playback::saveResume(episode.value(QStringLiteral("id")), s, durationSeconds(), m_policy.resume);
    if (m_policy.gates) {
        const auto terms = playback::FreeTerms::of(detail, m_episodeIndex ? m_episodeIndex() : m_playingIndex,
                                                   m_policy.freeMinutes);
        if (!detail.isEmpty() && m_gate.check(terms, m_positionMs, m_policy.gatesWithoutFreeMinutes)) {
            if (m_playing)
                pause();
            emit freeTimeUp();
        }
        if (playback::countdownDue(s, m_policy.countdownEverySeconds))
            setFreeTimeLeft(terms.leftAt(s));
    }

    if (m_policy.stallMs > 0) {
        if (m_lastTickSecond < 0 || s != m_lastTickSecond || !m_playing) {
            m_stallTimer->stop();
            setStuckHint(false);
        } else if (!m_stallTimer->isActive() && !m_stuckHint) {
            m_stuckSecond = s;
            m_stallTimer->start(m_policy.stallMs);
        }
    }
    m_lastTickSecond = s;
    emit ticked(s);
}

void PlayerSession::onStall()
{
    if (!hostOpen())
        return;
    const qint64 k = m_stuckSecond;
    if (positionSeconds() != k || !m_playing || !m_engine)
        return;
    if (m_policy.nudgesFromPosition)
        m_engine->seek(m_positionMs <= 1000 ? m_positionMs : m_positionMs - 1000);
    else
        m_engine->seek((k > 1 ? k - 1 : k) * 1000);
    QObject *context = m_host ? m_host->guard() : this;
    m_generation.later(context, m_policy.stallHintDelayMs, [this, k, context] {
        if (positionSeconds() != k || !m_playing)
            return;
        setStuckHint(true);
        EngineGeneration::later(m_generation, m_generation.current(), context, m_policy.stallHintMs,
                                [this] { setStuckHint(false); });
    });
}

// ---- small setters --------------------------------------------------------------------------

void PlayerSession::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

void PlayerSession::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void PlayerSession::setFreeTimeLeft(int left)
{
    if (m_freeTimeLeft == left)
        return;
    m_freeTimeLeft = left;
    emit freeTimeChanged();
}

void PlayerSession::setStuckHint(bool on)
{
    if (m_stuckHint == on)
        return;
    m_stuckHint = on;
    emit stuckHintChanged();
}

// ---- players with their own start step or judging rhythm ------------------------------------

void PlayerSession::declareStarted()
{
    if (hostOpen() && m_engine && !m_started && !m_failed)
        markStarted(m_generation.current());
}

void PlayerSession::judge() { tick(); }
