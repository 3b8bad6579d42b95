#include "pages/kanal/KanalState.h"

#include "platform/TimeService.h"
#include "playback/EngineFactory.h"

QList<IjkOption> KanalState::liveOptions()
{
    constexpr int format = IjkMediaPlayer::FormatCategory;
    constexpr int codec = IjkMediaPlayer::CodecCategory;
    constexpr int player = IjkMediaPlayer::PlayerCategory;
    auto number = [](int category, const char *key, qint64 value) {
        return IjkOption{category, QString::fromLatin1(key), QVariant(value)};
    };
    return {
        number(format, "timeout", 8000000),
        number(format, "connect_timeout", 8000000),
        number(format, "listen_timeout", 8000000),
        number(format, "addrinfo_timeout", 3000000),
        number(format, "rw_timeout", 8000000),
        number(format, "analyzeduration", 3000000),
        number(format, "probesize", 131072),
        number(format, "flush_packets", 1),
        number(format, "http-detect-range-support", 0),
        IjkOption{format, QStringLiteral("fflags"), QVariant(QStringLiteral("discardcorrupt"))},
        number(codec, "skip_loop_filter", 48),
        number(codec, "skip_frame", 0),
        number(player, "framedrop", 1),
        number(player, "mediacodec", 1),
        number(player, "mediacodec-hevc", 1),
        number(player, "mediacodec-auto-rotate", 1),
        number(player, "mediacodec-handle-resolution-change", 1),
        number(player, "opensles", 0),
        number(player, "start-on-prepared", 1),
        number(player, "enable-accurate-seek", 0),
        number(player, "soundtouch", 1),
        number(player, "sync", 1),
        number(player, "packet-buffering", 1),
        number(player, "max-buffer-size", 15728640),
        number(player, "min-frames", 5),
        number(player, "max_cached_duration", 10000),
        number(player, "infbuf", 0),
        number(player, "reconnect", 3),
        number(player, "pos-update-interval", 500),
    };
}

KanalState::KanalState(const QVariantMap &, QObject *parent)
    : LivePageState(parent),
      m_hintTimer(makeTimer(true))
{
    m_brokenToastMs = kBrokenToastMs;
    m_allBrokenToastMs = kAllBrokenToastMs;
    m_backWindowMs = kBackWindowMs;
    // The one engine of the page speaks libmpv's own interface (options, states), so it is made
    // here, numbered by the process-wide counter.
    m_player = new IjkMediaPlayer(EngineFactory::nextEngineId(), this);
    connect(m_player, &IjkMediaPlayer::changed, this, &KanalState::onEngineChanged);
    connect(m_hintTimer, &ServiceTimer::timeout, this, [this] {
        if (isOpen())
            setHintVisible(false);
    });
    // A page opened over this one (from the top bar) silences the channel until it is back on top.
    connect(this, &PageState::covered, this, [this] {
        if (m_player && m_player->state() == IjkPlayerState::Started) {
            m_pausedByCover = true;
            m_player->pause();
        }
    });
    connect(this, &PageState::shown, this, [this] {
        if (m_pausedByCover && m_player && !isPaused() && m_player->state() == IjkPlayerState::Paused)
            m_player->start();
        m_pausedByCover = false;
    });
    connect(this, &PageState::closed, this, [this] { disposePlayer(); });
    loadKanalList();
}

KanalState::~KanalState() { disposePlayer(); }

void KanalState::disposePlayer()
{
    cancelRetry();
    m_hintTimer->stop();
    IjkMediaPlayer *player = m_player;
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
    bool ok = true;
    switch (m_player->state()) {
    case IjkPlayerState::Started:
    case IjkPlayerState::Paused:
    case IjkPlayerState::Completed:
    case IjkPlayerState::AsyncPreparing:
    case IjkPlayerState::Prepared:
        m_player->stop();
        break;
    default:
        break;
    }
    m_player->reset();
    for (const IjkOption &option : liveOptions())
        m_player->setOption(option.category, option.key, option.value);
    const QString address = addressOf(index);
    // A channel without an address text fails here.
    ok = !address.isEmpty() && m_player->setDataSource(address, true);
    setPaused(false);
    updateOpening();
    if (!ok)
        armRetry(generation, kRetryMs);
    m_isStarting = false;
}

void KanalState::onEngineChanged()
{
    if (!isOpen() || !m_player)
        return;
    const quint64 generation = m_rule.generation();
    switch (m_player->state()) {
    case IjkPlayerState::Started:
        // The count starts again once a channel plays, whatever its duration says.
        m_rule.started(generation);
        updateOpening();
        break;
    case IjkPlayerState::Error:
    case IjkPlayerState::Completed:
        // A live stream that ends has broken. Each further notification moves the skip on.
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
    if (m_player->state() == IjkPlayerState::Started) {
        m_player->pause();
        setPaused(true);
    } else if (m_player->state() == IjkPlayerState::Paused) {
        m_player->start();
        setPaused(false);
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
