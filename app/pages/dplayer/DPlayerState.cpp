/*
 * The player page's state: it opens one episode of the title given in the route arguments on a
 * PlayerSession engine, shows and hides the control panel, and handles remote keys, taps, Back,
 * and the speed, quality and episode dialogs. Every load goes through loadVideo, which tags the
 * engine's signals with the session's generation, so notifications from a released engine are
 * ignored. A load counts as starting until startPlaying or failLoad clears m_isStarting, and
 * quality or episode switches asked for in between are refused. A reload of the title (after a
 * sign-in, the gate dialog or the membership page) replaces m_detail through takeRecord. The
 * free-time gate lives in the session and answers a play request with showGateDialog.
 */
#include "pages/dplayer/DPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Routes.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/rules/ChoiceRows.h"
#include "playback/rules/PlaybackRules.h"


#include <cmath>

namespace {

const QString kLoadFailed = QStringLiteral("ۋىدېئو يۈكلەش مەغلۇپ بولدى");
const QString kBackOnceMore = QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ");
const QString kNoQualities = QStringLiteral("سۈزۈكلۈك تاللانمىسى يوق");
// A switch asked for while the previous load still runs is refused, and says so.
const QString kStillLoading = QStringLiteral("ۋىدېئو يۈكلىنىۋاتىدۇ، سەل ساقلاڭ");

// The speed dialog's rows, each a label and the rate that chooseSpeed applies.
const QList<playback::SpeedChoice> kSpeeds{{"ئاستا", 0.75}, {"نۇرمال", 1.0}, {"تىز", 1.5}, {"بەك تىز", 2.0}};

// Narrows Utils::toInt's result to int for the small fields read here.
int number(const QVariant &value) { return int(Utils::toInt(value)); }

}  // namespace

const QUrl &DPlayerState::dialogUrl()
{
    // Built on the first call and shared after that.
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/dplayer/DPlayerDialog.qml"));
    return url;
}

const QUrl &DPlayerState::loginDialogUrl() { return EntitlementGate::loginDialogUrl(); }

DPlayerState::DPlayerState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_session(new PlayerSession(this, playback::SessionPolicy::tvAlternative(),
                                  [this](int index) {
                                      if (Controller *controller = Utils::Commoncontroller())
                                          controller->setQisimIndex(index);
                                      emit qualityChanged();
                                  })),
      m_hideTimer(makeTimer(true)),
      m_screenFocus(new FocusHandle(this)),
      m_focus{new FocusHandle(this), new FocusHandle(this), new FocusHandle(this), new FocusHandle(this)},
      m_steps(new EntitlementGate(this, dialogUrl())),
      m_prompt(m_steps)
{
    connect(m_steps, &EntitlementGate::dialogOpened, this, &DPlayerState::dialogOpened);
    // A sign-in over the player (the one "/vip" opens for a guest's locked episode) reloads the
    // title, so the new user's membership counts.
    m_steps->reloadOnSignIn([this] { return m_detail.value(QStringLiteral("id")); },
                            [this](const QVariantMap &detail) { takeRecord(detail); });
    // The panel hides on the timer only while playing, so a paused player keeps its panel up.
    connect(m_hideTimer, &ServiceTimer::timeout, this, [this] {
        if (isOpen() && m_isPlaying)
            setPanelVisible(false);
    });
    // handleBack decides; true consumes the Back press.
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    // Closing the page releases the engine at once instead of waiting for destruction.
    connect(this, &PageState::closed, this, [this] { releasePlayer(); });
    connect(m_session, &PlayerSession::engineChanged, this, &DPlayerState::controllerChanged);
    connect(m_session, &PlayerSession::failed, this, &DPlayerState::onFailed);
    connect(m_session, &PlayerSession::freeTimeChanged, this, &DPlayerState::freeTimeChanged);
    connect(m_session, &PlayerSession::freeTimeUp, this, &DPlayerState::showGateDialog);
    // The gate reads the title as it stands now (a reload counts at once).
    m_session->setTitle([this] { return m_detail; }, [this] { return qisimIndex(); });
    // Without a Controller, qisimIndex() stays 0 and no index signal is forwarded.
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::qisimIndexChanged, this, &DPlayerState::qisimIndexChanged);

    // Start-up: the title, its first quality's name, the start position, the load.
    m_detail = m_args.value(PlayArgs::detail).toMap();
    const QVariantMap episode = currentEpisode();
    m_qualityName = playback::firstQualityName(episode);
    const qint64 preview = Utils::toInt(m_args.value(PlayArgs::previewPos));
    // A preview position above 0 wins: previewPos 42 starts at 42 s, while 0 or an absent value
    // falls back to the resume position stored for the episode's id.
    const qint64 start = preview > 0 ? preview : playback::resumePosition(episode.value(QStringLiteral("id")));
    const QString url = playback::episodeAddress(episode);
    // An index outside the list, an empty list or an episode without an address: no player.
    if (episode.isEmpty() || url.trimmed().isEmpty()) {
        // Queued with guard() as context, so the toast shows after the constructor returns, and
        // not at all if that object is gone by then.
        QMetaObject::invokeMethod(guard(), [] { LoadingService::toast(kLoadFailed); }, Qt::QueuedConnection);
        return;
    }
    loadVideo(url, start);
}

DPlayerState::~DPlayerState()
{
    // The engine goes first, then every focus handle is disposed.
    releasePlayer();
    m_screenFocus->dispose();
    for (FocusHandle *handle : m_focus)
        handle->dispose();
}

// ---- reading the title ------------------------------------------------------------------------

int DPlayerState::qisimIndex() const
{
    Controller *controller = Utils::Commoncontroller();
    // 0 without a Controller, so every read then falls on the first episode.
    return controller ? controller->qisimIndex() : 0;
}

int DPlayerState::episodeCount() const { return playback::episodeCount(m_detail); }

QVariantMap DPlayerState::currentEpisode() const { return playback::episodeAt(m_detail, qisimIndex()); }

int DPlayerState::endTime() const
{
    // A missing "user" or "end_time" reads as 0, which the reload path treats as no member.
    return number(m_detail.value(QStringLiteral("user")).toMap().value(QStringLiteral("end_time")));
}


QString DPlayerState::collectedText() const
{
    // For example, 12 episodes of 40 gives "يىغىلغىنى: 12 / 40".
    return QStringLiteral("يىغىلغىنى: ") + QString::number(episodeCount()) + QStringLiteral(" / ")
           + QString::number(Utils::toInt(m_detail.value(QStringLiteral("toluk_qisim"))));
}

QVariantList DPlayerState::qualityChoices() const { return playback::qualityRows(currentEpisode(), m_qualityName); }

QVariantList DPlayerState::speedChoices() const { return playback::speedRows(kSpeeds, m_playbackRate); }

// ---- texts ------------------------------------------------------------------------------------

QString DPlayerState::formatTime(qint64 seconds)
{
    // Negative input clamps to 0; hours are not padded, so 3725 gives "1:02:05".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DPlayerState::formatCountdown(int seconds) { return playback::formatCountdown(seconds); }

// The slider fraction times the duration, rounded: 0.5 of 125 s is 62.5, which rounds to 63 and
// shows as "0:01:03".
QString DPlayerState::elapsedText() const { return formatTime(std::llround(m_progress * double(durationSeconds()))); }

QString DPlayerState::durationText() const { return formatTime(durationSeconds()); }

QString DPlayerState::freeTimeText() const
{
    // A negative free-time value hides the line.
    if (freeTimeLeft() < 0)
        return {};
    return QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: ") + formatCountdown(freeTimeLeft());
}


// ---- loading ----------------------------------------------------------------------------------

bool DPlayerState::loadVideo(const QString &url, qint64 startSeconds, int index)
{
    // Refused while an earlier load is still starting or the page is closed; false says nothing
    // was loaded.
    if (m_isStarting || !isOpen())
        return false;
    setStarting(true);
    // Every load re-arms the free-time gate; the player opens held, until its start is set.
    m_session->openEpisode(index < 0 ? qisimIndex() : index, url);
    PlayerEngine *player = m_session->engine();
    if (!player)
        return true;
    // Each connection captures this load's generation; a call whose generation is no longer
    // current is dropped, so an engine released by a later switch cannot touch the page.
    const quint64 generation = m_session->generation().current();
    connect(player, &PlayerEngine::positionChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::bufferingChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::videoSizeChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::playbackChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::opened, this, [this, generation, startSeconds] {
        PlayerEngine *player = controller();
        if (!isOpen() || !m_session->generation().isCurrent(generation) || !player)
            return;
        // The picture now shows this player at its own ratio.
        m_viewPlayer = player;
        m_aspectRatio = engineRatio();
        emit viewChanged();
        player->setRate(m_playbackRate);
        // With a start position, playing waits for the seek to finish over a one-shot connection;
        // startSeconds 90 first seeks to 90000 ms.
        if (startSeconds > 0) {
            connect(player, &PlayerEngine::seekFinished, this, [this, generation] { startPlaying(generation); },
                    Qt::SingleShotConnection);
            player->seek(startSeconds * 1000);
        } else {
            startPlaying(generation);
        }
    });
    // The engine is held paused until its opened handler sets the rate and the start.
    player->pause();
    return true;
}

double DPlayerState::engineRatio() const
{
    const QSize size = controller() ? controller()->videoSize() : QSize();
    // Falls back to 16:9 until the engine reports a size; 1280x720 gives about 1.78 and 720x1280
    // gives 0.5625.
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / double(size.height()) : 16.0 / 9.0;
}

void DPlayerState::startPlaying(quint64 generation)
{
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !controller())
        return;
    m_session->play();
    setPlaying(true);
    // The switch that asked for this load is made now that its source plays.
    if (m_hasPendingQuality) {
        m_hasPendingQuality = false;
        // qualityChanged fires only when the name really changes.
        if (m_qualityName != m_pendingQuality) {
            m_qualityName = m_pendingQuality;
            emit qualityChanged();
        }
    }
    m_session->declareStarted();
    // Clearing m_isStarting here lets quality and episode switches through again.
    setStarting(false);
    emit loadFinished(true);
}

void DPlayerState::onFailed()
{
    // A source that never opened, or ended without ever playing, fails its load; a later
    // failure shows in what the player reports.
    PlayerEngine *player = controller();
    // m_viewPlayer differs from the engine until its opened handler has run, which marks a source
    // that never opened.
    if (player && (m_viewPlayer != player || player->playback() == PlayerEngine::Playback::Completed))
        failLoad();
}

void DPlayerState::failLoad()
{
    // A failed player is not operated again; another quality or episode can still be chosen.
    releasePlayer();
    // The pending name is dropped, so m_qualityName keeps the last quality that played.
    m_hasPendingQuality = false;
    setStarting(false);
    setPlaying(false);
    if (m_isBuffering) {
        m_isBuffering = false;
        emit bufferingChanged();
    }
    LoadingService::toast(kLoadFailed);
    emit loadFinished(false);
}

void DPlayerState::setStarting(bool on)
{
    if (m_isStarting == on)
        return;
    m_isStarting = on;
    emit startingChanged();
}

void DPlayerState::releasePlayer()
{
    // The picture is detached before the session releases its engine, and viewChanged fires only
    // when a picture was attached.
    const bool hadView = m_viewPlayer;
    m_viewPlayer = nullptr;
    if (hadView)
        emit viewChanged();
    m_session->releaseEngine();
}

// ---- player notifications ---------------------------------------------------------------------

void DPlayerState::onPlayerUpdate(quint64 generation)
{
    PlayerEngine *player = controller();
    if (!isOpen() || !m_session->generation().isCurrent(generation) || !player)
        return;
    // Mirrors the engine's playing and buffering state.
    setPlaying(player->isPlaying());
    if (m_isBuffering != player->isBuffering()) {
        m_isBuffering = player->isBuffering();
        emit bufferingChanged();
    }
    const qint64 d = durationSeconds();
    // Progress updates only with a known duration, so nothing is divided by zero: 30 s of 120
    // gives 0.25.
    if (d > 0) {
        const double progress = double(positionSeconds()) / double(d);
        if (progress != m_progress) {
            m_progress = progress;
            emit progressChanged();
        }
    }
    // The ratio is read again only for the engine the picture shows, because its video size can
    // arrive after opened.
    if (m_viewPlayer == player && engineRatio() != m_aspectRatio) {
        m_aspectRatio = engineRatio();
        emit viewChanged();
    }
    m_session->judge();
}

void DPlayerState::showGateDialog()
{
    // Asks with the title's id; the reloaded record comes back to onReloaded.
    m_prompt.ask(m_detail.value(QStringLiteral("id")), [this](const QVariantMap &detail) { onReloaded(detail); });
}

void DPlayerState::onReloaded(const QVariantMap &detail)
{
    takeRecord(detail);
    // Only a record whose user has an end_time above 0 clears the gate and resumes; otherwise
    // judge() runs on the new record as it stands.
    if (endTime() > 0) {
        m_session->clearGate();
        m_session->play();
    }
    m_session->judge();
}

void DPlayerState::takeRecord(const QVariantMap &detail)
{
    m_detail = detail;
    emit detailChanged();
    emit qualityChanged();
}

// ---- keys, pointer, Back ----------------------------------------------------------------------

bool DPlayerState::handleKey(int qtKey)
{
    // While the panel is up its buttons own the keys; false leaves them to the focus system.
    if (m_panelVisible)
        return false;
    switch (FocusSystem::remoteKey(qtKey)) {
    case RemoteKey::Up:
        showMenu();
        return true;
    case RemoteKey::Select:
    case RemoteKey::Enter:
        togglePlayPause();
        showMenu();
        return true;
    case RemoteKey::Right:
        // Right and Left seek by kSeekStep seconds, clamped in seekRelative.
        seekRelative(kSeekStep);
        return true;
    case RemoteKey::Left:
        seekRelative(-kSeekStep);
        return true;
    default:
        return false;
    }
}

bool DPlayerState::handleBack()
{
    // A dialog on top takes the Back step itself.
    if (!isOnTop())
        return false;
    // A second Back within the window is not consumed, so the navigator handles it; the first one
    // only warns.
    if (m_backPressedOnce)
        return false;
    LoadingService::toast(kBackOnceMore);
    m_backPressedOnce = true;
    emit backPressedOnceChanged();
    // When the window closes, a later Back starts over with the warning.
    singleShot(kBackWindowMs, [this] {
        m_backPressedOnce = false;
        emit backPressedOnceChanged();
    });
    return true;
}

void DPlayerState::tap()
{
    if (m_panelVisible)
        setPanelVisible(false);
    else
        showMenu();
}

void DPlayerState::doubleTap() { togglePlayPause(); }

void DPlayerState::showMenu()
{
    if (!isOpen())
        return;
    setPanelVisible(true);
    m_hideTimer->start(kPanelHideMs);
    // The panel shows as it turns visible, so its speed button takes the focus at once: keys
    // queued behind Up in the same burst (a slow frame gathers a quick remote's keys) then move
    // along the panel instead of reaching the page, which no longer hears arrows. Only a
    // button not made yet takes it once it is.
    if (m_focus[1]->requestFocus())
        return;
    // Tried again once on the next turn of the event loop, and only while the panel is still up.
    QMetaObject::invokeMethod(guard(), [this] {
        if (isOpen() && m_panelVisible)
            m_focus[1]->requestFocus();
    }, Qt::QueuedConnection);
}

void DPlayerState::togglePlayPause()
{
    if (!controller())
        return;
    // The engine's state or the page's own flag counts as playing, so a play that the engine does
    // not show yet still pauses.
    if (controller()->isPlaying() || m_isPlaying) {
        controller()->pause();
        setPlaying(false);
        return;
    }
    // A tripped gate answers a play request with its dialog, until the title says member.
    if (isBlocked()) {
        showGateDialog();
        return;
    }
    controller()->play();
    setPlaying(true);
}

void DPlayerState::seekRelative(int seconds)
{
    const qint64 d = durationSeconds();
    if (d <= 0 || !controller())
        return;
    // Clamped to the title: at 5 s a step back of 10 s targets 0, and near the end the target
    // stops at the duration.
    const qint64 target = std::clamp<qint64>(positionSeconds() + seconds, 0, d);
    controller()->seek(target * 1000);
}

void DPlayerState::panelBack()
{
    // Leaves only when no dialog is on top.
    if (isOnTop())
        leave();
}

void DPlayerState::leave() { m_steps->leave(); }

void DPlayerState::sliderChanged(double value)
{
    // Values outside 0..1 are clamped; 0.25 of 200 s seeks to 50000 ms.
    const double v = std::clamp(value, 0.0, 1.0);
    if (v != m_progress) {
        m_progress = v;
        emit progressChanged();
    }
    if (controller())
        controller()->seek(std::llround(v * double(durationSeconds())) * 1000);
}

// ---- dialogs ----------------------------------------------------------------------------------

void DPlayerState::openDialog(const QString &kind)
{
    if (!navigator() || !isOpen())
        return;
    // The session pauses under the dialog; onDialogClosed resumes it unless the gate has tripped.
    m_session->pause();
    m_dialog = m_steps->openDialog(kind, false);
    // With guard() as context, the close handler is dropped if that object is gone.
    if (m_dialog)
        connect(m_dialog, &DialogHandle::closed, guard(), [this] { onDialogClosed(); });
}

void DPlayerState::onDialogClosed()
{
    if (!isOpen() || !controller())
        return;
    if (isBlocked()) {
        showGateDialog();
        return;
    }
    controller()->play();
}

void DPlayerState::showSpeedDialog() { openDialog(QStringLiteral("speed")); }

void DPlayerState::showEpisodeDialog() { openDialog(QStringLiteral("episodes")); }

void DPlayerState::showHdDialog()
{
    // Without a quality list on the current episode, a toast shows instead of an empty dialog.
    if (currentEpisode().value(QStringLiteral("UrlHDRlist")).toList().isEmpty()) {
        LoadingService::toast(kNoQualities);
        return;
    }
    openDialog(QStringLiteral("hd"));
}

void DPlayerState::chooseSpeed(double value)
{
    // !(value > 0) also rejects NaN along with 0 and negative rates.
    if (!(value > 0.0))
        return;
    // The rate goes to the engine at once; a later load applies m_playbackRate again in its opened
    // handler.
    if (controller())
        controller()->setRate(value);
    if (m_playbackRate != value) {
        m_playbackRate = value;
        emit rateChanged();
    }
}

void DPlayerState::chooseQuality(int row)
{
    const QVariantList list = currentEpisode().value(QStringLiteral("UrlHDRlist")).toList();
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    // toText reads a missing name or url as text; an empty url is refused in changeHd.
    changeHd(Utils::toText(entry.value(QStringLiteral("name"))), Utils::toText(entry.value(QStringLiteral("url"))));
}

void DPlayerState::chooseEpisode(int index) { changeEpisode(index); }

void DPlayerState::changeHd(const QString &name, const QString &url)
{
    if (!isOpen())
        return;
    if (m_isStarting) {
        LoadingService::toast(kStillLoading);
        return;
    }
    // The position is read before the release, so the new quality starts where the old one was.
    const qint64 p = positionSeconds();
    releasePlayer();
    m_pendingQuality = name;
    m_hasPendingQuality = true;
    if (url.trimmed().isEmpty()) {
        // For an empty address the pending name is cleared again, and m_qualityName keeps the old
        // one.
        m_hasPendingQuality = false;
        LoadingService::toast(kLoadFailed);
        return;
    }
    loadVideo(url, p);
}

void DPlayerState::changeEpisode(int index)
{
    if (!isOpen())
        return;
    const QVariantMap entry = playback::episodeAt(m_detail, index);
    // The range check comes first, so an index outside the list gets the failure toast, not the
    // membership page.
    if (index < 0 || index >= episodeCount() || entry.isEmpty()) {
        LoadingService::toast(kLoadFailed);
        return;
    }
    // A locked episode opens the membership page instead of loading.
    if (!playback::mayChooseEpisode(m_detail, index)) {
        m_steps->openVipPage([] {});
        return;
    }
    if (m_isStarting) {
        LoadingService::toast(kStillLoading);
        return;
    }
    const QString url = playback::episodeAddress(entry);
    if (url.trimmed().isEmpty()) {
        LoadingService::toast(kLoadFailed);
        return;
    }
    // The engine is released only once the new address is known, so a refused switch keeps the
    // current episode playing.
    releasePlayer();
    // The new episode plays its first quality, under that quality's name.
    m_pendingQuality = playback::firstQualityName(entry);
    m_hasPendingQuality = true;
    // The explicit index tells the session which episode opens, instead of the Controller's
    // current one.
    loadVideo(url, 0, index);
}

void DPlayerState::vipChosen(const QString &choice)
{
    if (!isOpen())
        return;
    if (choice == QLatin1String("vip")) {
        // The last callback ignores its flag: it always clears the gate, resumes and judges again.
        m_steps->openVipThenReload(m_detail.value(QStringLiteral("id")), kAfterMembership,
                                   {[this](const QVariantMap &detail) { takeRecord(detail); }, {},
                                    [this](bool) {
                                        m_session->clearGate();
                                        m_session->play();
                                        m_session->judge();
                                    }});
        return;
    }
    // Any choice other than "vip" leaves the player.
    leave();
}

// ---- small setters ----------------------------------------------------------------------------

void DPlayerState::setPanelVisible(bool on)
{
    if (m_panelVisible == on)
        return;
    m_panelVisible = on;
    emit panelVisibleChanged();
    // The keys leave the hidden buttons at once: a key that comes before the program's next turn
    // is the picture's (a seek, Up shows the panel again), never a hidden button's. Beneath a
    // dialog the picture only becomes where the focus returns once the dialog has gone.
    if (!on && isOpen())
        m_screenFocus->requestFocus();
}

void DPlayerState::setPlaying(bool on)
{
    if (m_isPlaying == on)
        return;
    m_isPlaying = on;
    emit playingChanged();
}
