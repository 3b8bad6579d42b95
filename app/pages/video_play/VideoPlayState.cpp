#include "pages/video_play/VideoPlayState.h"

#include "Utils/Controller.h"
#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/AssignChanged.h"
#include "playback/EngineFactory.h"
#include "playback/TvSettingRows.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

using tvplay::pick;

qint64 roundHalfAway(double value) { return std::llround(value); }

}  // namespace

VideoPlayState::VideoPlayState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_session(new PlayerSession(this, playback::SessionPolicy::tvSecond(),
                                  [](int index) {
                                      if (Controller *controller = Utils::Commoncontroller())
                                          controller->setQisimIndex(index);
                                  })),
      m_remote(new TvRemote(this, {[this] { return m_positionMs; }, [this] { return m_durationMs; },
                                   [this](qint64 ms) {
                                       m_session->seek(ms);
                                   }})),
      m_screenFocus(new FocusHandle(this)),
      m_steps(new EntitlementGate(this, dialogUrl())),
      m_gate(new TvFreeTimeGate(this, m_steps,
                                {[this] { return m_detail; }, [this] { return playingIndex(); }, [this] {
                                     if (m_playing)
                                         pause();
                                 },
                                 [this] {
                                     if (!m_playing)
                                         play();
                                 },
                                 [this](const QVariantMap &detail) { setDetail(detail); },
                                 [this] { return openDialog(QStringLiteral("vip"), true); }}))
{
    connect(m_steps, &EntitlementGate::dialogOpened, this, &VideoPlayState::dialogOpened);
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
    m_qualityName = start.handedQuality.isEmpty() ? playback::firstQualityName(currentEpisode()) : start.handedQuality;
    // The start of the first source is made once the page is on the stack, so that a
    // hand-over on an address refused at once replaces this page and not the one beneath.
    QMetaObject::invokeMethod(guard(), [this, start] {
        init(start.address, start.startSeconds, std::nullopt, start.index, m_qualityName);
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

QVariantMap VideoPlayState::texts() const
{
    return {
        {QStringLiteral("speed"), QStringLiteral("تىزلىكى")},
        {QStringLiteral("episodes"), QStringLiteral("قىسىملىرى")},
        {QStringLiteral("quality"), Lang::tr(QStringLiteral("suzukliki"))},
        {QStringLiteral("aspect"), pick("ئېكران نىسپىتى", "画面比例")},
        {QStringLiteral("player"), pick("قويغۇچ تاللاش", "切换播放器")},
        {QStringLiteral("speedTitle"), Lang::tr(QStringLiteral("koyguqsuriti"))},
        {QStringLiteral("episodesTitle"), Lang::tr(QStringLiteral("qisimliri"))},
        {QStringLiteral("playerTitle"), pick("قويغۇچ تاللاش", "选择播放器")},
        {QStringLiteral("firstPlayer"), pick("بىرىنچى قويغۇچ", "第一播放器")},
        {QStringLiteral("secondPlayer"), pick("ئىككىنچى قويغۇچ(ھازىرقى)", "第二播放器(当前)")},
        {QStringLiteral("remind"), pick("ئەسكەرتىش", "提醒")},
        {QStringLiteral("vipMessage"), pick("ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ",
                                          "免费试看时间已到，请开通VIP继续观看")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا", "开通VIP")},
        {QStringLiteral("back"), pick("قايتىش", "返回")},
        {QStringLiteral("brokenButton"), pick("قايتىش", "好吧")},
        {QStringLiteral("countdown"), QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: ")},
    };
}

QString VideoPlayState::heading() const
{
    return text(m_detail, "title") + QLatin1Char(' ') + QString::number(currentIndex() + 1) + QStringLiteral(" قىسىم");
}

int VideoPlayState::currentIndex() const
{
    Controller *controller = Utils::Commoncontroller();
    return controller ? controller->qisimIndex() : m_session->committedIndex();
}

int VideoPlayState::playingIndex() const
{
    // A reloaded title with fewer episodes plays from its first.
    const int index = m_session->playingIndex();
    return index < std::max(1, playback::episodeCount(m_detail)) ? index : 0;
}

QVariantMap VideoPlayState::currentEpisode() const { return playback::episodeAt(m_detail, playingIndex()); }

QString VideoPlayState::formatTime(qint64 seconds)
{
    const qint64 total = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QSizeF VideoPlayState::pictureBox(qreal ratio, qreal screenWidth, qreal screenHeight)
{
    if (ratio <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return QSizeF(std::max<qreal>(0, screenWidth), std::max<qreal>(0, screenHeight));
    if (screenWidth / screenHeight > ratio)
        return QSizeF(screenHeight * ratio, screenHeight);
    return QSizeF(screenWidth, screenWidth / ratio);
}

qreal VideoPlayState::boxRatio(qreal screenWidth, qreal screenHeight) const
{
    switch (m_aspectIndex) {
    case 1: return screenHeight > 0 ? screenWidth / screenHeight : 16.0 / 9.0;
    case 2: return 16.0 / 9.0;
    default: return m_videoAspectRatio;
    }
}

qreal VideoPlayState::sliderValue() const
{
    const qint64 duration = m_durationMs / 1000;
    return duration >= 1 ? std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0) : 0.0;
}

qreal VideoPlayState::seekPreviewShare() const
{
    if (seekPreview() >= 0)
        return std::clamp(seekPreview(), 0.0, 1.0);
    return m_durationMs >= 1000 ? std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0) : 0.0;
}

QString VideoPlayState::seekPreviewText() const
{
    if (seekPreview() >= 0)
        return formatTime(roundHalfAway(std::clamp(seekPreview(), 0.0, 1.0) * double(m_durationMs / 1000)));
    return formatTime(m_positionMs / 1000);
}

qint64 VideoPlayState::nowMs() const { return TimeService::now().toMSecsSinceEpoch(); }

// ---- starting a stream ----------------------------------------------------------------------

void VideoPlayState::init(const QString &url, qint64 startSeconds, std::optional<qint64> startMs, int index,
                          std::optional<QString> qualityName)
{
    if (!isOpen())
        return;
    if (m_isStarting) {
        // The player that is starting stays; what the user asked for is not taken.
        LoadingService::toast(pick("ئالدىنقى قىسىم ئېچىلىۋاتىدۇ، سەل ساقلاڭ", "正在加载，请稍候"));
        return;
    }
    if (playback::episodeAt(m_detail, index).isEmpty()) {
        // No episode to play: say so, and make no player.
        showBrokenDialog(pick("قىسىم يوق", "没有剧集"));
        return;
    }
    m_isStarting = true;
    m_isFirstStart = false;
    // A new source arms the gate again; one started past the free time trips it at once.
    m_gate->reset();
    m_errorHandled = false;
    m_initialized = false;
    m_playing = false;
    m_positionMs = 0;
    m_durationMs = 0;
    m_error.clear();
    m_pendingQuality = qualityName;
    emit statusChanged();

    m_progress.begin(startMs ? *startMs : startSeconds * 1000);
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
            if (m_initialized)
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
    m_initialized = true;
    if (startMs && *startMs > 0)
        player->seek(*startMs);
    else if (!startMs && startSeconds >= 1)
        player->seek(startSeconds * 1000);
    markStarted();
    emit statusChanged();
    // The gate may have tripped on the start position already; then it keeps the pause.
    if (m_gate->isBlocked() && !m_gate->entitled())
        return;
    player->play();
}

void VideoPlayState::markStarted()
{
    m_isStarting = false;
    m_session->markOpened();
    if (const std::optional<QString> quality = std::exchange(m_pendingQuality, std::nullopt))
        setQualityName(*quality);
}

void VideoPlayState::onInitFailed(quint64 generation, const QString &error)
{
    if (!m_session->generation().isCurrent(generation))
        return;
    m_isStarting = false;
    dropSwitch();
    if (!isOpen())
        return;
    m_error = error.isEmpty() ? QStringLiteral("initialize failed") : error;
    releasePlayer();
    handOver(0);
}

void VideoPlayState::onNotification(quint64 generation, const QString &error)
{
    PlayerEngine *player = controller();
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !player)
        return;
    m_playing = player->isPlaying();
    m_positionMs = player->position();
    m_durationMs = player->length();
    const QSize size = player->videoSize();
    if (size.width() > 0 && size.height() > 0)
        m_videoAspectRatio = double(size.width()) / double(size.height());
    if (!error.isEmpty())
        m_error = error;
    m_progress.position(m_positionMs);
    emit statusChanged();
    if (seekPreview() < 0 && seekPreviewVisible())
        emit seekPreviewChanged();

    if (m_initialized)
        m_gate->check(m_positionMs);
    m_gate->updateCountdown(m_positionMs / 1000);
    if (!m_error.isEmpty() && !m_errorHandled) {
        m_errorHandled = true;
        releasePlayer();
        m_isStarting = false;
        dropSwitch();
        handOver(0);
    }
}

void VideoPlayState::onCompleted(quint64 generation)
{
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !controller())
        return;
    // An end without anything shown is a refused stream, not a watched episode.
    if (m_progress.played() || controller()->hasPlayed())
        return;
    m_isStarting = false;
    dropSwitch();
    showBrokenDialog(pick("فىلىم قويۇلماي ئاخىرلاشتى", "视频未能播放"));
}

void VideoPlayState::releasePlayer() { m_session->releaseEngine(); }

void VideoPlayState::dropSwitch()
{
    m_pendingQuality.reset();
    m_session->abandonOpen();
}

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
    QVariantMap args = PlayArgs::make(m_detail, previewPos);
    args.insert(tvplay::kQualityArg, m_qualityName);
    QMetaObject::invokeMethod(guard(), [this, args, previewPos] {
        Navigator *nav = navigator();
        if (!nav || !isOpen())
            return;
        // Close what lies over this page first, so the replace acts on the page.
        while (isOpen() && !isOnTop() && nav->depth() > 0 && nav->currentRoute() && nav->currentRoute()->isDialog)
            nav->back();
        if (!isOnTop()) {
            // A page lies over this one ("/vip"): the hand-over waits until it has gone.
            m_handedOver = false;
            connect(this, &PageState::shown, guard(), [this, previewPos] { handOver(previewPos); },
                    Qt::SingleShotConnection);
            return;
        }
        qInfo().noquote() << QStringLiteral("videoplay: the title goes to /ruvikplayer with previewPos %1")
                                 .arg(args.value(PlayArgs::previewPos).toLongLong());
        if (!nav->replace(QStringLiteral("/ruvikplayer"), args))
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
    if (m_barVisible)
        return false;
    return m_remote->handleKey(qtKey, autoRepeat, kKeySeekStep, [this] { doubleTap(); }, [this] { showState(); });
}

bool VideoPlayState::handleBack()
{
    if (!isOnTop())
        return false;
    return m_error.isEmpty() && m_remote->firstBack();
}

void VideoPlayState::arrowSeek(int step) { m_remote->step(step); }

void VideoPlayState::tap()
{
    if (m_barVisible)
        setBarVisible(false);
    else
        showState();
}

void VideoPlayState::doubleTap()
{
    if (m_playing)
        pause();
    else
        requestPlay();
}

// ---- the bar --------------------------------------------------------------------------------

void VideoPlayState::showState()
{
    setBarVisible(true);
    const qint64 now = nowMs();
    if (m_playing && m_barHideDeadline < now) {
        m_barHideDeadline = now + kShowDeadlineMs;
        singleShot(kShowHideMs, [this] {
            if (m_playing && m_barHideDeadline < nowMs())
                setBarVisible(false);
        });
    }
    focusLater(PlayPausePlace);
}

void VideoPlayState::armBarCheck()
{
    m_barHideDeadline = nowMs() + kBarCheckDeadlineMs;
    singleShot(kBarCheckMs, [this] {
        if (m_playing && m_barHideDeadline < nowMs())
            setBarVisible(false);
    });
}

void VideoPlayState::focusLater(int place)
{
    QMetaObject::invokeMethod(guard(), [this, place] {
        if (m_barVisible && m_barFocusNodes.size() > 1)
            m_barFocusNodes.at(place)->requestFocus();
    }, Qt::QueuedConnection);
}

void VideoPlayState::playPauseSelected()
{
    if (m_playing)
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
    const qint64 duration = m_durationMs / 1000;
    if (duration <= 0 || !controller()) {
        if (direction < 0)
            armBarCheck();
        return;
    }
    const qint64 target = std::clamp<qint64>(m_positionMs / 1000 + (direction < 0 ? -kSliderStep : kSliderStep), 0, duration);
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
    const qint64 duration = m_durationMs / 1000;
    if (duration <= 0 || !controller())
        return;
    m_session->seek(roundHalfAway(std::clamp(fraction, 0.0, 1.0) * double(duration)) * 1000);
}

// ---- dialogs --------------------------------------------------------------------------------

DialogHandle *VideoPlayState::openDialog(const QString &kind, bool modal, const QString &description)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return nullptr;
    DialogHandle *handle = nav->showDialog(PageSpec{dialogUrl(), {}}, modal,
                                           {{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(this)},
                                            {QStringLiteral("kind"), kind},
                                            {QStringLiteral("description"), description}});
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
    emit dialogOpened(kind);
    return handle;
}

void VideoPlayState::SetSeek()
{
    pause();
    openDialog(QStringLiteral("speed"), false);
}

void VideoPlayState::Setqisim()
{
    pause();
    openDialog(QStringLiteral("episodes"), false);
}

void VideoPlayState::sethd()
{
    if (Utils::recordList(currentEpisode().value(QStringLiteral("UrlHDRlist"))).isEmpty()) {
        LoadingService::toast(pick("سۈزۈكلۈك تاللانمىسى يوق", "暂无清晰度选项"));
        return;
    }
    pause();
    openDialog(QStringLiteral("quality"), false);
}

void VideoPlayState::setAspectRatio()
{
    pause();
    openDialog(QStringLiteral("aspect"), false);
}

void VideoPlayState::setplayer()
{
    pause();
    openDialog(QStringLiteral("player"), false);
}

QVariantList VideoPlayState::dialogRows(const QString &kind, int page) const
{
    QVariantList rows;
    if (kind == QLatin1String("speed")) {
        rows = tvplay::speedRows(QStringLiteral("value"), m_playbackRate);
    } else if (kind == QLatin1String("quality")) {
        const QVariantList list = Utils::recordList(currentEpisode().value(QStringLiteral("UrlHDRlist")));
        int first = 0;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!m_qualityName.isEmpty() && text(list.at(i).toMap(), "name") == m_qualityName) {
                first = int(i);
                break;
            }
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap entry = list.at(i).toMap();
            rows.append(QVariantMap{{QStringLiteral("label"), text(entry, "HDRtitle")},
                                    {QStringLiteral("name"), text(entry, "name")},
                                    {QStringLiteral("first"), i == first}});
        }
    } else if (kind == QLatin1String("aspect")) {
        const QStringList labels = tvplay::fitLabels();
        for (int i = 0; i < labels.size(); ++i)
            rows.append(QVariantMap{{QStringLiteral("label"), labels.at(i)}, {QStringLiteral("first"), i == m_aspectIndex}});
    } else if (kind == QLatin1String("episodes")) {
        const int n = playback::episodeCount(m_detail);
        const int from = n <= kEpisodesPerPage ? 0 : page * kEpisodesPerPage;
        const int to = n <= kEpisodesPerPage ? n : std::min(from + kEpisodesPerPage, n);
        for (int i = from; i < to; ++i)
            rows.append(QVariantMap{{QStringLiteral("index"), i},
                                    {QStringLiteral("number"), i + 1},
                                    {QStringLiteral("current"), i == currentIndex()}});
    } else if (kind == QLatin1String("tabs")) {
        const QStringList labels = tvplay::episodeTabLabels(playback::episodeCount(m_detail), kEpisodesPerPage);
        for (int i = 0; i < labels.size(); ++i)
            rows.append(QVariantMap{{QStringLiteral("page"), i}, {QStringLiteral("label"), labels.at(i)}});
    }
    return rows;
}

int VideoPlayState::episodeStartPage() const { return std::max(0, currentIndex()) / kEpisodesPerPage; }

QString VideoPlayState::episodeCountLine() const
{
    const QVariant total = m_detail.value(QStringLiteral("toluk_qisim"));
    const QString totalText = total.isValid() && !total.isNull() ? Utils::toText(total) : QStringLiteral("0");
    return Lang::tr(QStringLiteral("yigilangini"),
                    QVariantList{totalText, QString::number(playback::episodeCount(m_detail))});
}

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
        || kind == QLatin1String("aspect"))
        closeDialogPlays(kind);
    else if (kind == QLatin1String("broken"))
        leave();
    // The player-choice dialog leaves the player paused and the bar shown; the membership
    // dialog leaves it paused and tripped.
}

void VideoPlayState::closeDialogPlays(const QString &kind)
{
    setBarVisible(false);
    if (kind == QLatin1String("aspect")) {
        m_session->generation().later(guard(), tvplay::kFitRestartMs, [this] {
            if (m_initialized)
                requestPlay();
        });
        return;
    }
    if (m_initialized)
        requestPlay();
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
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    const int coin = int(Utils::toInt(episode.value(QStringLiteral("coin"))));
    const int endTime = int(Utils::toInt(m_detail.value(QStringLiteral("user")).toMap().value(QStringLiteral("end_time"))));
    if (playback::freeMinutes(m_detail) > 0 || coin < 1 || endTime > 0)
        return true;
    // Locked: the membership page over the dialog, which stays open.
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/vip"));
    return false;
}

void VideoPlayState::chooseEpisode(int index)
{
    if (episodeSelected(index)) {
        const QVariantMap episode = playback::episodeAt(m_detail, index);
        // The episode's own address; the quality name stays as it was.
        init(text(episode, "url"), Utils::getSeekTime(Utils::toInt(episode.value(QStringLiteral("id")))), std::nullopt,
             index, std::nullopt);
        closeDialogPlays(QStringLiteral("episodes"));
    }
}

void VideoPlayState::chooseQuality(int row)
{
    const QVariantList list = Utils::recordList(currentEpisode().value(QStringLiteral("UrlHDRlist")));
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    const qint64 positionMs = m_positionMs;
    pause();
    const bool wasStarting = m_isStarting;
    init(text(entry, "url"), 0, positionMs, playingIndex(), text(entry, "name"));
    if (!wasStarting)
        LoadingService::toast(pick("تەڭشەلدى", "设置成功"));
    // Play when initialised (the old player is gone; the new one plays once ready); the bar goes.
    setBarVisible(false);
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
    Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), QStringLiteral("1"));
    LoadingService::toast(pick("قويغۇچ ئالماشتۇرۇلۇۋاتىدۇ...", "切换播放器中..."));
    const qint64 position = m_positionMs / 1000;
    releasePlayer();
    handOver(position);
}

void VideoPlayState::showBrokenDialog(const QString &description)
{
    if (m_brokenDialog && m_brokenDialog->isOpen())
        return;
    m_error = description;
    m_brokenDialog = openDialog(QStringLiteral("broken"), false, description);
}

void VideoPlayState::leave()
{
    if (!isOpen())
        return;
    QMetaObject::invokeMethod(guard(), [this] {
        if (isOnTop())
            if (Navigator *nav = navigator())
                nav->back();
    }, Qt::QueuedConnection);
}

// ---- the gate -------------------------------------------------------------------------------

void VideoPlayState::openVip()
{
    m_steps->openVipPage([this] {
        m_steps->reloadTitle(m_detail.value(QStringLiteral("id")), [this](const QVariantMap &detail) {
            setDetail(detail);
            // Back from the membership page: playback resumes only for a member now.
            if (!playback::isMember(m_detail.value(QStringLiteral("user"))))
                return;
            m_gate->reset();
            if (!m_playing)
                play();
        });
    });
}

// ---- small setters --------------------------------------------------------------------------

void VideoPlayState::setDetail(const QVariantMap &detail)
{
    m_detail = detail;
    emit detailChanged();
    emit headingChanged();
}

void VideoPlayState::setBarVisible(bool on)
{
    if (!playback::assignChanged(m_barVisible, on))
        return;
    emit barVisibleChanged();
    if (!on && isOpen())
        m_screenFocus->requestFocus();
}

void VideoPlayState::setQualityName(const QString &name)
{
    if (playback::assignChanged(m_qualityName, name))
        emit qualityNameChanged();
}
