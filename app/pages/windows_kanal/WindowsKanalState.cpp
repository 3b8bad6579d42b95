#include "pages/windows_kanal/WindowsKanalState.h"

#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/ObservableValue.h"
#include "Utils/Request.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/VlcPlayer.h"

#include <QDebug>
#include <QGuiApplication>
#include <QStyleHints>

namespace {

int g_playerIdCounter = 0;

WindowsKanalState::EngineFactory &engineFactory()
{
    static WindowsKanalState::EngineFactory factory;
    return factory;
}

}  // namespace

void WindowsKanalState::setEngineFactory(EngineFactory factory) { engineFactory() = std::move(factory); }

int WindowsKanalState::playerIdCounter() { return g_playerIdCounter; }

WindowsKanalState::WindowsKanalState(const QVariantMap &, QObject *parent)
    : PageState(parent),
      m_retryTimer(makeTimer(true)),
      m_clickTimer(makeTimer(true)),
      m_playerFocusNode(new FocusHandle(this)),
      m_backFocusNode(new FocusHandle(this))
{
    connect(m_retryTimer, &ServiceTimer::timeout, this, [this] { skipToNextChannel(m_retryGeneration); });
    connect(m_clickTimer, &ServiceTimer::timeout, this, [this] {
        if (!isOpen())
            return;
        focusPlayer();
        if (m_isFullscreen)
            toggleChannelOverlay();
        else
            toggleFullscreen();
    });
    connect(m_playerFocusNode, &FocusHandle::focusChanged, this,
            [this] { setPlayerFocused(m_playerFocusNode->hasFocus()); });
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::storeChanged, this, &WindowsKanalState::userCardChanged);
    connect(Utils::currentTime(), &ObservableValue::valueChanged, this, &WindowsKanalState::dateTextChanged);
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    // A page opened over this one (from the top bar) silences the channel until it is back on top.
    connect(this, &PageState::covered, this, [this] {
        if (m_player && m_isPlaying) {
            m_pausedByCover = true;
            m_player->pause();
        }
    });
    connect(this, &PageState::shown, this, [this] {
        if (m_pausedByCover && m_player && !m_isPaused)
            m_player->play();
        m_pausedByCover = false;
    });
    connect(this, &PageState::closed, this, [this] { releasePlayer(); });
    loadKanalList();
}

WindowsKanalState::~WindowsKanalState()
{
    releasePlayer();
    m_playerFocusNode->dispose();
    m_backFocusNode->dispose();
    for (FocusHandle *handle : std::as_const(m_channelFocusNodes))
        handle->dispose();
}

QVariantMap WindowsKanalState::userCard() const
{
    Controller *controller = Utils::Commoncontroller();
    return live::userCard(controller ? (*controller)[QStringLiteral("userInfo")] : QVariant());
}

QString WindowsKanalState::dateText() const
{
    const QDateTime shown = Utils::currentTime()->value().toDateTime();
    return live::dateLine(shown.isValid() ? shown : TimeService::now());
}

bool WindowsKanalState::retryPending() const { return m_retryTimer->isActive(); }

FocusHandle *WindowsKanalState::channelFocus(int index) const
{
    return index >= 0 && index < m_channelFocusNodes.size() ? m_channelFocusNodes.at(index) : nullptr;
}

// ---- the list and the start attempts ---------------------------------------------------------

void WindowsKanalState::loadKanalList()
{
    Utils::Krequest(guard(), QStringLiteral("tv/kanal"), [this](const QVariant &reply) {
        m_channels = live::channelsFromReply(reply);
        m_rule.setChannelCount(int(m_channels.size()));
        for (FocusHandle *handle : std::as_const(m_channelFocusNodes))
            handle->dispose();
        m_channelFocusNodes.clear();
        for (qsizetype i = 0; i < m_channels.size(); ++i)
            m_channelFocusNodes.append(new FocusHandle(this));
        emit channelsChanged();
        emit currentIndexChanged();
        if (m_channels.isEmpty())
            return;
        init(0);
        // After the rows exist.
        QMetaObject::invokeMethod(guard(), [this] {
            if (!m_channelFocusNodes.isEmpty())
                focusChannel(0);
        }, Qt::QueuedConnection);
    });
}

void WindowsKanalState::init(int index)
{
    if (m_isStarting || index < 0 || index >= m_channels.size())
        return;
    m_isStarting = true;
    m_retryTimer->stop();
    const quint64 generation = m_rule.begin(index);
    m_firstPositionMs = -1;
    releasePlayer();
    m_noPlayer = false;
    const int id = ++g_playerIdCounter;
    const EngineFactory &factory = engineFactory();
    PlayerEngine *engine = factory ? factory(id, this) : new VlcPlayer(id, this);
    m_player = engine;
    connect(engine, &PlayerEngine::positionChanged, this,
            [this, generation](qint64 p, qint64 d) { onPosition(generation, p, d); });
    connect(engine, &PlayerEngine::playbackChanged, this,
            [this, generation](PlayerEngine::Playback playback) { onPlayback(generation, playback); });
    connect(engine, &PlayerEngine::videoSizeChanged, this, [this, generation] { markStarted(generation); });
    emit engineChanged();
    setPaused(false);
    // An address no engine opens fails at once (an Error event follows), which arms the retry.
    if (!engine->open(live::channelAddress(m_channels.at(index).toMap())))
        armRetry(generation);
    singleShot(kStartCheckMs, [this, generation] {
        if (!m_rule.isCurrent(generation) || !m_isStarting || m_rule.hasStarted())
            return;
        m_isStarting = false;
        skipToNextChannel(generation);
    });
}

void WindowsKanalState::armRetry(quint64 generation)
{
    if (!isOpen() || !m_rule.isCurrent(generation))
        return;
    m_retryGeneration = generation;
    m_retryTimer->start(kRetryMs);
}

void WindowsKanalState::skipToNextChannel(quint64 generation)
{
    if (!isOpen() || m_channels.isEmpty())
        return;
    const live::SkipRule::Outcome outcome = m_rule.fail(generation);
    switch (outcome.step) {
    case live::SkipRule::Step::Ignored:
        return;
    case live::SkipRule::Step::AllBroken:
        // The failed attempt's engine stays; nothing more starts until the user chooses.
        m_isStarting = false;
        qInfo().noquote() << "kanal: all channels broken";
        LoadingService::toast(live::allBrokenToast(), kAllBrokenToastMs);
        return;
    case live::SkipRule::Step::Next:
        break;
    }
    qInfo().noquote() << "kanal: channel" << outcome.failedIndex << "broken, next" << outcome.nextIndex;
    LoadingService::toast(live::brokenChannelToast(live::channelTitle(m_channels.at(outcome.failedIndex).toMap())),
                          kBrokenToastMs);
    m_isStarting = false;
    init(outcome.nextIndex);
    emit currentIndexChanged();
    // In full screen with the overlay hidden the rows are out of view: the focus stays put.
    if (!m_isFullscreen || m_showChannelOverlay)
        focusChannel(outcome.nextIndex);
}

void WindowsKanalState::onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs)
{
    if (!isOpen() || !m_rule.isCurrent(generation) || m_rule.hasStarted())
        return;
    // libVLC tells no length for a live stream: there a moving time counts as started.
    if (lengthMs > 0) {
        markStarted(generation);
    } else if (m_firstPositionMs < 0) {
        m_firstPositionMs = positionMs;
    } else if (positionMs > m_firstPositionMs) {
        markStarted(generation);
    }
}

void WindowsKanalState::markStarted(quint64 generation)
{
    if (!isOpen() || !m_rule.started(generation))
        return;
    m_isStarting = false;
}

void WindowsKanalState::onPlayback(quint64 generation, PlayerEngine::Playback playback)
{
    if (!isOpen() || !m_rule.isCurrent(generation))
        return;
    const bool playing = playback == PlayerEngine::Playback::Playing;
    if (playing != m_isPlaying)
        m_isPlaying = playing;
    // An open that fails, or a stream that breaks: one second later the next channel.
    if (playback == PlayerEngine::Playback::Error)
        armRetry(generation);
    // An end before the start is the start check's to judge.
    else if (playback == PlayerEngine::Playback::Completed && m_rule.hasStarted())
        armRetry(generation);
}

void WindowsKanalState::releasePlayer()
{
    PlayerEngine *old = m_player;
    if (!old)
        return;
    m_player = nullptr;
    m_isPlaying = false;
    disconnect(old, nullptr, this, nullptr);
    old->release();
    old->deleteLater();
    emit engineChanged();
}

void WindowsKanalState::setPaused(bool paused)
{
    if (m_isPaused == paused)
        return;
    m_isPaused = paused;
    emit pausedChanged();
}

// ---- the user's choices ----------------------------------------------------------------------

void WindowsKanalState::selectChannel(int index)
{
    if (!isOpen() || !m_rule.select(index))
        return;
    m_retryTimer->stop();
    m_isStarting = false;
    init(index);
    emit currentIndexChanged();
}

void WindowsKanalState::togglePlayPause()
{
    if (!m_rule.hasStarted() || !m_player)
        return;
    if (m_isPlaying) {
        m_player->pause();
        setPaused(true);
    } else {
        m_player->play();
        setPaused(false);
    }
}

void WindowsKanalState::toggleFullscreen()
{
    m_isFullscreen = !m_isFullscreen;
    m_showChannelOverlay = false;
    emit layoutChanged();
    focusPlayer();
}

void WindowsKanalState::toggleChannelOverlay()
{
    m_showChannelOverlay = !m_showChannelOverlay;
    emit layoutChanged();
    if (m_showChannelOverlay && !m_channelFocusNodes.isEmpty())
        focusChannel(currentIndex() < m_channelFocusNodes.size() ? currentIndex() : 0);
    else
        focusPlayer();
}

void WindowsKanalState::hideChannelOverlay()
{
    if (!m_showChannelOverlay)
        return;
    m_showChannelOverlay = false;
    emit layoutChanged();
    focusPlayer();
}

void WindowsKanalState::backButton()
{
    if (isOnTop())
        if (Navigator *nav = navigator())
            nav->back();
}

void WindowsKanalState::focusPlayer() { m_playerFocusNode->requestFocus(); }

void WindowsKanalState::focusChannel(int index)
{
    FocusHandle *handle = channelFocus(index);
    if (!handle)
        return;
    emit revealChannel(index);
    handle->requestFocus();
}

void WindowsKanalState::setPlayerFocused(bool focused)
{
    if (m_playerFocused == focused)
        return;
    m_playerFocused = focused;
    emit playerFocusedChanged();
}

// ---- keys, pointer, Back ---------------------------------------------------------------------

bool WindowsKanalState::handleKey(int qtKey, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    switch (FocusSystem::remoteKey(qtKey)) {
    case RemoteKey::Select:
    case RemoteKey::Enter:
    case RemoteKey::GameA:
        if (m_isFullscreen)
            togglePlayPause();
        else
            toggleFullscreen();
        return true;
    case RemoteKey::Right:
        if (m_isFullscreen)
            toggleChannelOverlay();
        return true;
    case RemoteKey::Left:
        if (m_isFullscreen)
            hideChannelOverlay();
        else if (!m_channelFocusNodes.isEmpty())
            focusChannel(currentIndex() < m_channelFocusNodes.size() ? currentIndex() : 0);
        return true;
    default:
        return false;
    }
}

void WindowsKanalState::pointerClicked()
{
    focusPlayer();
    // A second click within the interval makes it a double click, which wins.
    m_clickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void WindowsKanalState::pointerDoubleClicked()
{
    m_clickTimer->stop();
    toggleFullscreen();
}

bool WindowsKanalState::handleBack()
{
    if (!isOnTop())
        return false;
    if (m_isFullscreen) {
        if (m_showChannelOverlay)
            hideChannelOverlay();
        else
            toggleFullscreen();
        return true;
    }
    if (m_backPressedOnce)
        return false;
    LoadingService::toast(live::backAgainToast());
    m_backPressedOnce = true;
    singleShot(kBackWindowMs, [this] { m_backPressedOnce = false; });
    return true;
}
