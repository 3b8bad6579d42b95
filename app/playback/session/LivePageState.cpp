#include "playback/session/LivePageState.h"

#include "Utils/Controller.h"
#include "Utils/Helpers.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/ObservableValue.h"
#include "Utils/Request.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"

#include <QDebug>
#include <QGuiApplication>
#include <QStyleHints>

LivePageState::LivePageState(QObject *parent)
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
        if (m_isFullscreen)
            fullscreenClick();
        else
            toggleFullscreen();
    });
    connect(m_playerFocusNode, &FocusHandle::focusChanged, this,
            [this] { setPlayerFocused(m_playerFocusNode->hasFocus()); });
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::storeChanged, this, &LivePageState::userCardChanged);
    connect(Utils::currentTime(), &ObservableValue::valueChanged, this, &LivePageState::dateTextChanged);
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
}

LivePageState::~LivePageState()
{
    m_playerFocusNode->dispose();
    m_backFocusNode->dispose();
    for (FocusHandle *handle : std::as_const(m_channelFocusNodes))
        handle->dispose();
}

bool LivePageState::retryPending() const { return m_retryTimer->isActive(); }

QVariantMap LivePageState::userCard() const
{
    Controller *controller = Utils::Commoncontroller();
    return live::userCard(controller ? (*controller)[QStringLiteral("userInfo")] : QVariant());
}

QString LivePageState::dateText() const
{
    const QDateTime shown = Utils::currentTime()->value().toDateTime();
    return live::dateLine(shown.isValid() ? shown : TimeService::now());
}

FocusHandle *LivePageState::channelFocus(int index) const
{
    return index >= 0 && index < m_channelFocusNodes.size() ? m_channelFocusNodes.at(index) : nullptr;
}

QString LivePageState::addressOf(int index) const
{
    return index >= 0 && index < m_channels.size() ? live::channelAddress(m_channels.at(index).toMap()) : QString();
}

// ---- the list and the skip rule --------------------------------------------------------------

void LivePageState::loadKanalList()
{
    Utils::Krequest(guard(), QStringLiteral("tv/kanal"), [this](const QVariant &reply) { setChannels(reply); });
}

void LivePageState::setChannels(const QVariant &reply)
{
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
    startChannel(0);
    // Once the rows exist.
    QMetaObject::invokeMethod(guard(), [this] {
        if (!m_channelFocusNodes.isEmpty())
            focusChannel(0);
    }, Qt::QueuedConnection);
}

void LivePageState::armRetry(quint64 generation, int retryMs)
{
    if (!isOpen() || !m_rule.isCurrent(generation))
        return;
    m_retryGeneration = generation;
    m_retryTimer->start(retryMs);
}

void LivePageState::cancelRetry() { m_retryTimer->stop(); }

void LivePageState::skipToNextChannel(quint64 generation)
{
    if (!isOpen() || m_channels.isEmpty())
        return;
    const live::SkipRule::Outcome outcome = m_rule.fail(generation);
    switch (outcome.step) {
    case live::SkipRule::Step::Ignored:
        return;
    case live::SkipRule::Step::AllBroken:
        // The failed channel stays the current one; nothing more starts until the user chooses.
        m_isStarting = false;
        updateOpening();
        qInfo().noquote() << "kanal: all channels broken";
        LoadingService::toast(live::allBrokenToast(), m_allBrokenToastMs);
        return;
    case live::SkipRule::Step::Next:
        break;
    }
    qInfo().noquote() << "kanal: channel" << outcome.failedIndex << "broken, next" << outcome.nextIndex;
    LoadingService::toast(live::brokenChannelToast(live::channelTitle(m_channels.at(outcome.failedIndex).toMap())),
                          m_brokenToastMs);
    m_isStarting = false;
    startChannel(outcome.nextIndex);
    emit currentIndexChanged();
    // In full screen with the overlay hidden the rows are out of view: the focus stays put.
    if (!m_isFullscreen || m_showChannelOverlay)
        focusChannel(outcome.nextIndex);
}

void LivePageState::updateOpening()
{
    const bool opening = isOpen() && m_rule.generation() > 0 && !m_rule.hasStarted() && !m_rule.hasFailed();
    if (opening == m_opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void LivePageState::setPaused(bool paused)
{
    if (m_isPaused == paused)
        return;
    m_isPaused = paused;
    emit pausedChanged();
}

// ---- the user's choices ----------------------------------------------------------------------

void LivePageState::selectChannel(int index)
{
    if (!isOpen() || !m_rule.select(index))
        return;
    cancelRetry();
    m_isStarting = false;
    startChannel(index);
    emit currentIndexChanged();
}

void LivePageState::toggleFullscreen()
{
    m_isFullscreen = !m_isFullscreen;
    m_showChannelOverlay = false;
    emit layoutChanged();
    focusPlayer();
    fullscreenChanged();
}

void LivePageState::toggleChannelOverlay()
{
    m_showChannelOverlay = !m_showChannelOverlay;
    emit layoutChanged();
    if (m_showChannelOverlay && !m_channelFocusNodes.isEmpty())
        focusChannel(currentIndex() < m_channelFocusNodes.size() ? currentIndex() : 0);
    else
        focusPlayer();
}

void LivePageState::hideChannelOverlay()
{
    if (!m_showChannelOverlay)
        return;
    m_showChannelOverlay = false;
    emit layoutChanged();
    focusPlayer();
}

void LivePageState::backButton()
{
    if (isOnTop())
        if (Navigator *nav = navigator())
            nav->back();
}

void LivePageState::focusPlayer() { m_playerFocusNode->requestFocus(); }

void LivePageState::focusChannel(int index)
{
    FocusHandle *handle = channelFocus(index);
    if (!handle)
        return;
    emit revealChannel(index);
    handle->requestFocus();
}

void LivePageState::setPlayerFocused(bool focused)
{
    if (m_playerFocused == focused)
        return;
    m_playerFocused = focused;
    emit playerFocusedChanged();
}

// ---- keys, pointer, Back ---------------------------------------------------------------------

bool LivePageState::handleKey(int qtKey, bool autoRepeat)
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

void LivePageState::pointerClicked()
{
    focusPlayer();
    // A second click within the interval makes it a double click, which wins.
    m_clickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void LivePageState::pointerDoubleClicked()
{
    m_clickTimer->stop();
    toggleFullscreen();
}

bool LivePageState::handleBack()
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
    singleShot(m_backWindowMs, [this] { m_backPressedOnce = false; });
    return true;
}
