#include "pages/video_play/VideoPlayState.h"

#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Routes.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/rules/AssignChanged.h"
#include "playback/rules/TvDialogRows.h"
#include "playback/rules/TvEpisodes.h"
#include "playback/session/TvPlayerSwitch.h"
#include "playback/rules/TvPlayerTexts.h"
#include "playback/session/TvSettingDialog.h"
#include "playback/rules/TvSettingRows.h"
#include "playback/session/TvTitleStart.h"

#include <QDebug>

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

using tvplay::pick;

}  // namespace

VideoPlayState::VideoPlayState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_session(new PlayerSession(this, playback::SessionPolicy::tvSecond(), tvplay::commitIndex)),
      m_remote(new TvRemote(this, {[this] { return m_report.positionMs; }, [this] { return m_report.durationMs; },
                                   [this](qint64 ms) {
                                       m_session->seek(ms);
                                   }})),
      m_screenFocus(new FocusHandle(this)),
      m_steps(new EntitlementGate(this, dialogUrl())),
      m_gate(new TvFreeTimeGate(this, m_steps,
                                {[this] { return m_detail; }, [this] { return playingIndex(); }, [this] {
                                     if (m_report.playing)
                                         pause();
                                 },
                                 [this] {
                                     if (!m_report.playing)
                                         play();
                                 },
                                 [this](const QVariantMap &detail) { setDetail(detail); },
                                 [this] { return openDialog(QStringLiteral("vip"), true); }})),
      m_bar(new TvPanelTimer(this, [] { return TimeService::now().toMSecsSinceEpoch(); })),
      m_switch(new TvSourceSwitch(m_session, this))
{
    connect(m_switch, &TvSourceSwitch::shownQualityChanged, this, &VideoPlayState::qualityNameChanged);
    connect(m_bar, &TvPanelTimer::visibleChanged, this, [this](bool on) {
        emit barVisibleChanged();
        if (!on && isOpen())
            m_screenFocus->requestFocus();
    });
    connect(m_steps, &EntitlementGate::dialogOpened, this, &VideoPlayState::dialogOpened);
    // A sign-in over the player (the one "/vip" opens for a guest's locked episode) reloads the
    // title, so the new user's membership counts.
    m_steps->reloadOnSignIn([this] { return m_detail.value(QStringLiteral("id")); },
                            [this](const QVariantMap &detail) { setDetail(detail); });
    for (int i = 0; i < 7; ++i)
        m_barFocusNodes.append(new FocusHandle(this));

    connect(m_remote, &TvRemote::previewChanged, this, &VideoPlayState::seekPreviewChanged);
    connect(m_remote, &TvRemote::dragEnded, this, &VideoPlayState::showState);
    connect(m_session, &PlayerSession::engineChanged, this, [this] {
        if (isOpen())
            emit controllerChanged();
    });
    connect(m_session, &PlayerSession::indexCommitted, this, &VideoPlayState::headingChanged);

    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    connect(this, &PageState::closed, this, [this] { releasePlayer(); });

    const tvplay::TitleStart start = tvplay::titleStart(m_args);
    m_detail = start.detail;
    m_session->resetIndex(start.index);
    const QString quality = start.handedQuality.isEmpty() ? playback::firstQualityName(currentEpisode()) : start.handedQuality;
    m_switch->reset(start.index, quality, quality);
    // The start of the first source is made once the page is on the stack, so that a
    // hand-over on an address refused at once replaces this page and not the one beneath.
    QMetaObject::invokeMethod(guard(), [this, start] {
        init(start.address, start.startSeconds, std::nullopt, start.index, m_switch->shownQuality());
    }, Qt::QueuedConnection);
}

VideoPlayState::~VideoPlayState()
{
    releasePlayer();
    m_screenFocus->dispose();
    for (FocusHandle *handle : std::as_const(m_barFocusNodes))
        handle->dispose();
}

// The five settings, the gate's membership offer and the broken address.
const QUrl &VideoPlayState::dialogUrl()
{
    static const QUrl dialogs(QStringLiteral("qrc:/Sarvek/pages/video_play/VideoPlayDialog.qml"));
    return dialogs;
}

// ---- texts ----------------------------------------------------------------------------------

bool VideoPlayState::isZh() const { return tvplay::isZh(); }

QVariantMap VideoPlayState::texts() const { return tvplay::secondPlayerTexts(); }

QString VideoPlayState::heading() const
{
    // A film has no episodes to number, as on the main player's panel.
    if (playback::episodeCount(m_detail) <= 1)
        return Utils::toText(m_detail.value(QStringLiteral("title")));
    return tvplay::episodeHeading(m_detail, currentIndex());
}

// The episode this player has started, which its heading names: the program-wide current
// episode is written by others too (the title page beneath, the other player).
int VideoPlayState::currentIndex() const { return m_session->committedIndex(); }

int VideoPlayState::playingIndex() const
{
    // A reloaded title with fewer episodes plays from its first.
    const int index = m_session->playingIndex();
    return index < std::max(1, playback::episodeCount(m_detail)) ? index : 0;
}

QVariantMap VideoPlayState::currentEpisode() const { return playback::episodeAt(m_detail, playingIndex()); }

QString VideoPlayState::formatTime(qint64 seconds) { return tvplay::clockText(seconds); }

QSizeF VideoPlayState::pictureBox(qreal ratio, qreal screenWidth, qreal screenHeight)
{
    return tvplay::pictureBox(ratio, screenWidth, screenHeight);
}

qreal VideoPlayState::boxRatio(qreal screenWidth, qreal screenHeight) const
{
    return tvplay::modeRatio(m_aspectIndex, m_report.videoRatio, screenWidth, screenHeight);
}

qreal VideoPlayState::sliderValue() const { return tvplay::shareOf(m_report.positionMs, m_report.durationMs); }

qreal VideoPlayState::seekPreviewShare() const
{
    return seekPreview() >= 0 ? std::clamp(seekPreview(), 0.0, 1.0) : tvplay::shareOf(m_report.positionMs, m_report.durationMs);
}

QString VideoPlayState::seekPreviewText() const
{
    if (seekPreview() >= 0)
        return formatTime(tvplay::secondAt(seekPreview(), m_report.durationMs / 1000));
    return formatTime(m_report.positionMs / 1000);
}

// ---- starting a stream ----------------------------------------------------------------------

void VideoPlayState::init(const QString &url, qint64 startSeconds, std::optional<qint64> startMs, int index,
                          std::optional<QString> qualityName)
{
    if (!isOpen())
        return;
    if (m_switch->isStarting()) {
        // The player that is starting stays; what the user asked for is not taken.
        LoadingService::toast(pick("ئالدىنقى قىسىم ئېچىلىۋاتىدۇ، سەل ساقلاڭ", "正在加载，请稍候"));
        return;
    }
    if (playback::episodeAt(m_detail, index).isEmpty()) {
        // No episode to play: say so, and make no player.
        showBrokenDialog(pick("قىسىم يوق", "没有剧集"));
        return;
    }
    // A new source arms the gate again; one started past the free time trips it at once.
    m_gate->reset();
    m_errorHandled = false;
    m_report.clear();
    m_switch->begin(index, qualityName, startMs ? *startMs : startSeconds * 1000);
    emit statusChanged();

    // The old player goes (it may already be gone); the new one is held until the start
    // position is set: the screen starts it once it has opened.
    const bool opening = m_session->openEpisodeSource(index, url, {}, [this, startSeconds, startMs](PlayerEngine *player) {
        const quint64 generation = m_session->generation().current();
        connect(player, &PlayerEngine::positionChanged, this, [this, generation] { onNotification(generation); });
        connect(player, &PlayerEngine::videoSizeChanged, this, [this, generation] { onNotification(generation); });
        connect(player, &PlayerEngine::playbackChanged, this, [this, generation](PlayerEngine::Playback playback) {
            onNotification(generation);
            if (playback == PlayerEngine::Playback::Completed)
                onCompleted(generation);
        });
        connect(player, &PlayerEngine::opened, this,
                [this, generation, startSeconds, startMs] { onInitialized(generation, startSeconds, startMs); });
        connect(player, &PlayerEngine::failed, this, [this, generation](const QString &error) {
            if (m_report.initialized)
                onNotification(generation, error);
            else
                onInitFailed(generation, error);
        });
        if (m_playbackRate > 0)
            player->setRate(m_playbackRate);
    });
    if (opening && controller())
        controller()->pause();
}

void VideoPlayState::onInitialized(quint64 generation, qint64 startSeconds, std::optional<qint64> startMs)
{
    PlayerEngine *player = controller();
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !player)
        return;
    m_report.initialized = true;
    if (startMs && *startMs > 0)
        player->seek(*startMs);
    else if (!startMs && startSeconds >= 1)
        player->seek(startSeconds * 1000);
    m_switch->commit();
    emit statusChanged();
    // The gate may have tripped on the start position already; then it keeps the pause.
    if (m_gate->isBlocked() && !m_gate->entitled())
        return;
    player->play();
}

void VideoPlayState::onInitFailed(quint64 generation, const QString &error)
{
    if (!m_session->generation().isCurrent(generation))
        return;
    m_switch->drop();
    if (!isOpen())
        return;
    m_report.error = error.isEmpty() ? QStringLiteral("initialize failed") : error;
    releasePlayer();
    handOver(0);
}

void VideoPlayState::onNotification(quint64 generation, const QString &error)
{
    PlayerEngine *player = controller();
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !player)
        return;
    m_report.read(*player, error);
    m_switch->progress().position(m_report.positionMs);
    emit statusChanged();
    if (seekPreview() < 0 && seekPreviewVisible())
        emit seekPreviewChanged();

    if (m_report.initialized)
        m_gate->check(m_report.positionMs);
    m_gate->updateCountdown(m_report.positionMs / 1000);
    if (!m_report.error.isEmpty() && !m_errorHandled) {
        m_errorHandled = true;
        releasePlayer();
        m_switch->drop();
        handOver(0);
    }
}

void VideoPlayState::onCompleted(quint64 generation)
{
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !controller())
        return;
    // An end without anything shown is a refused stream, not a watched episode.
    if (m_switch->progress().played() || controller()->hasPlayed())
        return;
    m_switch->drop();
    showBrokenDialog(pick("فىلىم قويۇلماي ئاخىرلاشتى", "视频未能播放"));
}

void VideoPlayState::releasePlayer() { m_session->releaseEngine(); }

void VideoPlayState::handOver(qint64 previewPos)
{
    if (m_handedOver || !isOpen())
        return;
    Navigator *nav = navigator();
    if (!nav)
        return;
    m_handedOver = true;
    releasePlayer();
    emit handedOver(previewPos);
    const QVariantMap args = tvplay::handOverArgs(m_detail, playingIndex(), previewPos, m_switch->shownQuality());
    QMetaObject::invokeMethod(guard(), [this, args, previewPos] {
        Navigator *nav = navigator();
        if (!nav || !isOpen())
            return;
        tvplay::closeDialogsOver(this);
        if (!isOnTop()) {
            // A page lies over this one ("/vip"): the hand-over waits until it has gone.
            m_handedOver = false;
            connect(this, &PageState::shown, guard(), [this, previewPos] { handOver(previewPos); },
                    Qt::SingleShotConnection);
            return;
        }
        qInfo().noquote() << QStringLiteral("videoplay: the title goes to /ruvikplayer with previewPos %1")
                                 .arg(args.value(PlayArgs::previewPos).toLongLong());
        if (!nav->replace(tvplay::kMainPlayerRoute, args))
            m_handedOver = false;
    }, Qt::QueuedConnection);
}

void VideoPlayState::play() { m_session->play(); }

void VideoPlayState::pause() { m_session->pause(); }

void VideoPlayState::requestPlay()
{
    if (!controller() || !isOpen())
        return;
    // A tripped gate on an episode the user may not watch answers with its dialog.
    if (!m_gate->holds())
        play();
}

// ---- keys, Back, gestures -------------------------------------------------------------------

bool VideoPlayState::handleKey(int qtKey, bool autoRepeat)
{
    if (m_bar->isVisible()) {
        // A key the bar's places leave to the screen (an arrow moving along the buttons) is
        // the viewer at work on the bar: it keeps its full time. Otherwise an arrow that came
        // as the time ran out would move the focus on a bar that vanishes a moment later, and
        // nothing would be seen to happen.
        restartBarTime();
        return false;
    }
    return m_remote->handleKey(qtKey, autoRepeat, kKeySeekStep, [this] { doubleTap(); }, [this] { showState(); });
}

bool VideoPlayState::handleBack()
{
    if (!isOnTop())
        return false;
    return m_report.error.isEmpty() && m_remote->firstBack();
}

void VideoPlayState::arrowSeek(int step) { m_remote->step(step); }

void VideoPlayState::tap()
{
    if (m_bar->isVisible())
        m_bar->setVisible(false);
    else
        showState();
}

void VideoPlayState::doubleTap()
{
    if (m_report.playing)
        pause();
    else
        requestPlay();
}

// ---- the bar --------------------------------------------------------------------------------

void VideoPlayState::showState()
{
    m_bar->setVisible(true);
    if (m_report.playing && m_bar->isPast())
        m_bar->hold(kShowDeadlineMs, kShowHideMs, barTimeOver());
    focusLater(PlayPausePlace);
}

void VideoPlayState::armBarCheck() { m_bar->hold(kBarCheckDeadlineMs, kBarCheckMs, barTimeOver()); }

void VideoPlayState::restartBarTime()
{
    // The looks armed before are dropped: one of them, armed before a dialog opened, would
    // judge the bar on the time that ran while the dialog was open.
    ++m_barRestarts;
    m_bar->hold(kShowDeadlineMs, kShowHideMs, barTimeOver());
}

std::function<bool()> VideoPlayState::barTimeOver() const
{
    return [this, restarts = m_barRestarts] {
        return restarts == m_barRestarts && m_report.playing && m_bar->isPast();
    };
}

void VideoPlayState::focusLater(int place)
{
    // The bar's loader builds its buttons as it turns visible, so the focus can move at once:
    // keys that came in the same burst as Up (a slow frame queues them together) then move along
    // the bar from play/pause. Only a bar not built yet gets the focus once it is.
    if (m_bar->isVisible() && place < m_barFocusNodes.size() && m_barFocusNodes.at(place)->requestFocus())
        return;
    QMetaObject::invokeMethod(guard(), [this, place] {
        if (m_bar->isVisible() && m_barFocusNodes.size() > 1)
            m_barFocusNodes.at(place)->requestFocus();
    }, Qt::QueuedConnection);
}

void VideoPlayState::playPauseSelected()
{
    if (m_report.playing)
        pause();
    else
        requestPlay();
    armBarCheck();
}

void VideoPlayState::upFromButtons()
{
    focusLater(SliderPlace);
    armBarCheck();
}

void VideoPlayState::sliderStep(int direction)
{
    const qint64 duration = m_report.durationMs / 1000;
    if (duration <= 0 || !controller()) {
        if (direction < 0)
            armBarCheck();
        return;
    }
    const qint64 target = std::clamp<qint64>(m_report.positionMs / 1000 + (direction < 0 ? -kSliderStep : kSliderStep), 0, duration);
    m_session->seek(target * 1000);
    armBarCheck();
}

void VideoPlayState::downFromSlider()
{
    focusLater(PlayPausePlace);
    armBarCheck();
}

void VideoPlayState::sliderDragged(qreal fraction)
{
    const qint64 duration = m_report.durationMs / 1000;
    if (duration <= 0 || !controller())
        return;
    m_session->seek(tvplay::secondAt(fraction, duration) * 1000);
}

// ---- dialogs --------------------------------------------------------------------------------

DialogHandle *VideoPlayState::openDialog(const QString &kind, bool modal, const QString &description)
{
    DialogHandle *handle = m_steps->openDialog(kind, modal, {{QStringLiteral("description"), description}});
    if (!handle)
        return nullptr;
    // A choice closes the dialog with {"choice": value}; Back or a tap beside it with nothing.
    connect(handle, &DialogHandle::closed, guard(), [this, kind](const QVariant &result) {
        const QVariantMap map = result.toMap();
        if (map.contains(QStringLiteral("choice")))
            dialogChosen(kind, map.value(QStringLiteral("choice")));
        else
            dialogDismissed(kind);
    });
    return handle;
}

void VideoPlayState::openSetting(const QString &kind)
{
    pause();
    openDialog(kind, false);
}

void VideoPlayState::SetSeek() { openSetting(QStringLiteral("speed")); }

void VideoPlayState::Setqisim() { openSetting(QStringLiteral("episodes")); }

void VideoPlayState::sethd()
{
    if (tvplay::offersQualities(currentEpisode()))
        openSetting(QStringLiteral("quality"));
}

void VideoPlayState::setAspectRatio() { openSetting(QStringLiteral("aspect")); }

void VideoPlayState::setplayer() { openSetting(QStringLiteral("player")); }

QVariantList VideoPlayState::dialogRows(const QString &kind, int page) const
{
    const int episodes = playback::episodeCount(m_detail);
    if (kind == QLatin1String("speed"))
        return tvplay::speedRows(QStringLiteral("value"), m_playbackRate);
    if (kind == QLatin1String("quality"))
        return tvplay::qualityChoices(currentEpisode(), m_switch->shownQuality());
    if (kind == QLatin1String("aspect"))
        return tvplay::fitRows(QStringLiteral("first"), m_aspectIndex);
    if (kind == QLatin1String("episodes"))
        return tvplay::episodeRows(episodes, page, kEpisodesPerPage, currentIndex());
    if (kind == QLatin1String("tabs"))
        return tvplay::episodeTabRows(episodes, kEpisodesPerPage);
    return {};
}

int VideoPlayState::episodeStartPage() const { return std::max(0, currentIndex()) / kEpisodesPerPage; }

QString VideoPlayState::episodeCountLine() const { return tvplay::episodeCountLine(m_detail); }

void VideoPlayState::dialogChosen(const QString &kind, const QVariant &choice)
{
    if (!isOpen())
        return;
    if (kind == QLatin1String("speed")) {
        chooseSpeed(choice.toDouble());
    } else if (kind == QLatin1String("episodes")) {
        chooseEpisode(choice.toInt());
    } else if (kind == QLatin1String("quality")) {
        chooseQuality(choice.toInt());
    } else if (kind == QLatin1String("aspect")) {
        chooseAspect(choice.toInt());
    } else if (kind == QLatin1String("player")) {
        if (choice.toInt() == 1)
            chooseFirstPlayer();
        else
            requestPlay();
    } else if (kind == QLatin1String("vip")) {
        if (choice.toString() == QLatin1String("vip"))
            openVip();
        else
            leave();
    } else if (kind == QLatin1String("broken")) {
        singleShot(tvplay::kLeaveDelayMs, [this] { leave(); });
    }
}

void VideoPlayState::dialogDismissed(const QString &kind)
{
    if (!isOpen())
        return;
    if (kind == QLatin1String("speed") || kind == QLatin1String("episodes") || kind == QLatin1String("quality")
        || kind == QLatin1String("aspect")) {
        // Back (or a tap beside it) only closes the dialog: the bar stays with the focus on the
        // button that opened it, so the next arrow moves along the bar and does not seek. The
        // picture plays on as before the dialog, and the bar has its full time again from now.
        closeDialogPlays(kind, false);
        restartBarTime();
    } else if (kind == QLatin1String("broken"))
        leave();
    // The player-choice dialog leaves the player paused and the bar shown; the membership
    // dialog leaves it paused and tripped.
}

void VideoPlayState::closeDialogPlays(const QString &kind, bool hideBar)
{
    TvSettingDialog::resume({[this, hideBar] {
                                 if (hideBar)
                                     m_bar->setVisible(false);
                             },
                             [this] {
                                 if (m_report.initialized)
                                     requestPlay();
                             },
                             [this](int delayMs, std::function<void()> step) {
                                 m_session->generation().later(guard(), delayMs, std::move(step));
                             }},
                            kind == QLatin1String("aspect"));
}

void VideoPlayState::seek(double speed)
{
    if (controller())
        controller()->setRate(speed);
}

void VideoPlayState::chooseSpeed(double speed)
{
    m_playbackRate = speed;
    emit playbackRateChanged();
    seek(speed);
    closeDialogPlays(QStringLiteral("speed"));
}

bool VideoPlayState::episodeSelected(int index)
{
    if (index < 0 || index >= playback::episodeCount(m_detail))
        return false;
    if (playback::mayChooseEpisode(m_detail, index))
        return true;
    // Locked: the membership page over the dialog, which stays open; nothing follows it.
    m_steps->openVipPage([] {});
    return false;
}

void VideoPlayState::chooseEpisode(int index)
{
    if (episodeSelected(index)) {
        const QVariantMap episode = playback::episodeAt(m_detail, index);
        // The episode's own address; the quality name stays as it was.
        init(text(episode, "url"), playback::resumePosition(episode.value(QStringLiteral("id"))), std::nullopt,
             index, std::nullopt);
        closeDialogPlays(QStringLiteral("episodes"));
    }
}

void VideoPlayState::chooseQuality(int row)
{
    const QVariantList list = tvplay::qualities(currentEpisode());
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    const qint64 positionMs = m_report.positionMs;
    pause();
    const bool wasStarting = m_switch->isStarting();
    init(text(entry, "url"), 0, positionMs, playingIndex(), text(entry, "name"));
    if (!wasStarting)
        tvplay::toastSettingDone();
    // Play when initialised (the old player is gone; the new one plays once ready); the bar goes.
    m_bar->setVisible(false);
}

void VideoPlayState::chooseAspect(int index)
{
    if (index < 0 || index > 2)
        return;
    closeDialogPlays(QStringLiteral("aspect"));
    singleShot(tvplay::kFitApplyMs, [this, index] {
        if (playback::assignChanged(m_aspectIndex, index))
            emit aspectIndexChanged();
    });
}

void VideoPlayState::chooseFirstPlayer()
{
    tvplay::storePlayer(QStringLiteral("1"));
    tvplay::toastSwitchingPlayer();
    const qint64 position = m_report.positionMs / 1000;
    releasePlayer();
    handOver(position);
}

void VideoPlayState::showBrokenDialog(const QString &description)
{
    if (m_brokenDialog && m_brokenDialog->isOpen())
        return;
    m_report.error = description;
    m_brokenDialog = openDialog(QStringLiteral("broken"), false, description);
}

void VideoPlayState::leave() { m_steps->leave(); }

// ---- the gate -------------------------------------------------------------------------------

void VideoPlayState::openVip()
{
    m_gate->openVipThenReload(kAfterMembership);
}

// ---- small setters --------------------------------------------------------------------------

void VideoPlayState::setDetail(const QVariantMap &detail)
{
    m_detail = detail;
    emit detailChanged();
    emit headingChanged();
}
