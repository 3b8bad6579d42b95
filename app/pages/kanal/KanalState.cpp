#include "pages/kanal/KanalState.h"

#include "platform/TimeService.h"
#include "playback/engines/EngineFactory.h"

QStringList KanalState::liveOptions()
{
    // Categories as the libmpv engine numbers them: 1 format (network and demuxer), 2 codec,
    // 4 player.
    return {
        QStringLiteral("1:timeout=8000000"),
        QStringLiteral("1:connect_timeout=8000000"),
        QStringLiteral("1:listen_timeout=8000000"),
        QStringLiteral("1:addrinfo_timeout=3000000"),
        QStringLiteral("1:rw_timeout=8000000"),
        QStringLiteral("1:analyzeduration=3000000"),
        QStringLiteral("1:probesize=131072"),
        QStringLiteral("1:flush_packets=1"),
        QStringLiteral("1:http-detect-range-support=0"),
        QStringLiteral("1:fflags=discardcorrupt"),
        QStringLiteral("2:skip_loop_filter=48"),
        QStringLiteral("2:skip_frame=0"),
        QStringLiteral("4:framedrop=1"),
        QStringLiteral("4:mediacodec=1"),
        QStringLiteral("4:mediacodec-hevc=1"),
        QStringLiteral("4:mediacodec-auto-rotate=1"),
        QStringLiteral("4:mediacodec-handle-resolution-change=1"),
        QStringLiteral("4:opensles=0"),
        QStringLiteral("4:start-on-prepared=1"),
        QStringLiteral("4:enable-accurate-seek=0"),
        QStringLiteral("4:soundtouch=1"),
        QStringLiteral("4:sync=1"),
        QStringLiteral("4:packet-buffering=1"),
        QStringLiteral("4:max-buffer-size=15728640"),
        QStringLiteral("4:min-frames=5"),
        QStringLiteral("4:max_cached_duration=10000"),
        QStringLiteral("4:infbuf=0"),
        QStringLiteral("4:reconnect=3"),
        QStringLiteral("4:pos-update-interval=500"),
    };
}

KanalState::KanalState(const QVariantMap &, QObject *parent)
    : LivePageState(parent),
      m_hintTimer(makeTimer(true))
{
    m_brokenToastMs = kBrokenToastMs;
    m_allBrokenToastMs = kAllBrokenToastMs;
    m_backWindowMs = kBackWindowMs;
    // One engine for the page's whole life: each channel replaces the source of the last.
    m_player = EngineFactory::create(EngineFactory::Backend::LibMpv, this);
    connect(m_player, &PlayerEngine::playbackChanged, this, &KanalState::onPlayback);
    connect(m_hintTimer, &ServiceTimer::timeout, this, [this] {
        if (isOpen())
            setHintVisible(false);
    });
    // A page opened over this one (from the top bar) silences the channel until it is back on top.
    connect(this, &PageState::covered, this, [this] {
        if (m_player && m_player->playback() == PlayerEngine::Playback::Playing) {
            m_pausedByCover = true;
            m_player->pause();
        }
    });
    // Back on top it starts again at the live edge: played on from where it was silenced, a
    // live channel would run as far behind as the other page was open.
    connect(this, &PageState::shown, this, [this] {
        const bool restart = m_pausedByCover && m_player && !isPaused() && m_player->playback() == PlayerEngine::Playback::Paused;
        m_pausedByCover = false;
        if (restart)
            restartChannel();
    });
    connect(this, &PageState::closed, this, [this] { disposePlayer(); });
    loadKanalList();
}

KanalState::~KanalState() { disposePlayer(); }

void KanalState::disposePlayer()
{
    cancelRetry();
    m_hintTimer->stop();
    PlayerEngine *player = m_player;
    if (!player)
        return;
    m_player = nullptr;
    disconnect(player, nullptr, this, nullptr);
    player->stop();
    player->release();
    player->deleteLater();
}

void KanalState::startChannel(int index)
{
    if (m_isStarting || !m_player || index < 0 || index >= channels().size())
        return;
    m_isStarting = true;
    cancelRetry();
    const quint64 generation = m_rule.begin(index);
    // A refused address (none, or not http(s)) reports its Error at once, which arms the skip.
    const bool accepted = m_player->open(addressOf(index), liveOptions());
    setPaused(false);
    updateOpening();
    if (!accepted)
        armRetry(generation, kRetryMs);
    m_isStarting = false;
}

void KanalState::restartChannel()
{
    if (!isOpen())
        return;
    cancelRetry();
    m_isStarting = false;
    startChannel(currentIndex());
}

void KanalState::onPlayback(PlayerEngine::Playback playback)
{
    if (!isOpen() || !m_player)
        return;
    // The engine plays one channel at a time and drops what an earlier source reports, so its
    // events belong to the current attempt.
    const quint64 generation = m_rule.generation();
    switch (playback) {
    case PlayerEngine::Playback::Playing:
        // The count starts again once a channel plays, whatever its duration says.
        m_rule.started(generation);
        updateOpening();
        break;
    case PlayerEngine::Playback::Error:
    case PlayerEngine::Playback::Completed:
        // A live stream that ends has broken.
        armRetry(generation, kRetryMs);
        break;
    default:
        break;
    }
}

void KanalState::togglePlayPause()
{
    if (!m_player)
        return;
    // A pause the page has shown is undone whatever the engine last told: a second OK can come
    // before the engine has reported the first.
    if (isPaused()) {
        m_player->play();
        setPaused(false);
    } else if (m_player->playback() == PlayerEngine::Playback::Playing) {
        m_player->pause();
        setPaused(true);
    }
}

void KanalState::fullscreenChanged()
{
    if (isFullscreen()) {
        setHintVisible(true);
        m_hintTimer->start(kHintMs);
    } else {
        setHintVisible(false);
        m_hintTimer->stop();
    }
}

void KanalState::setHintVisible(bool on)
{
    if (m_hintVisible == on)
        return;
    m_hintVisible = on;
    emit hintVisibleChanged();
}
