#include "pages/dplayer/DPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/EngineFactory.h"
#include "playback/PlaybackRules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QString kLoadFailed = QStringLiteral("ۋىدېئو يۈكلەش مەغلۇپ بولدى");
const QString kBackOnceMore = QStringLiteral("يەنە بىر قېتىم بېسىپ چېكىنىڭ");
const QString kNoQualities = QStringLiteral("سۈزۈكلۈك تاللانمىسى يوق");
// A switch asked for while the previous load still runs is refused, and says so.
const QString kStillLoading = QStringLiteral("ۋىدېئو يۈكلىنىۋاتىدۇ، سەل ساقلاڭ");

struct Speed {
    const char *label;
    double value;
};
constexpr Speed kSpeeds[] = {{"ئاستا", 0.75}, {"نۇرمال", 1.0}, {"تىز", 1.5}, {"بەك تىز", 2.0}};

int number(const QVariant &value) { return int(Utils::toInt(value)); }

}  // namespace

const QUrl &DPlayerState::dialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/dplayer/DPlayerDialog.qml"));
    return url;
}

const QUrl &DPlayerState::loginDialogUrl() { return EntitlementGate::loginDialogUrl(); }

DPlayerState::DPlayerState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_hideTimer(makeTimer(true)),
      m_screenFocus(new FocusHandle(this)),
      m_focus{new FocusHandle(this), new FocusHandle(this), new FocusHandle(this), new FocusHandle(this)},
      m_steps(new EntitlementGate(this, dialogUrl()))
{
    connect(m_steps, &EntitlementGate::dialogOpened, this, &DPlayerState::dialogOpened);
    connect(m_hideTimer, &ServiceTimer::timeout, this, [this] {
        if (isOpen() && m_isPlaying)
            setPanelVisible(false);
    });
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    connect(this, &PageState::closed, this, [this] { releasePlayer(); });
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::qisimIndexChanged, this, &DPlayerState::qisimIndexChanged);

    // Start-up: the title, its first quality's name, the start position, the load.
    m_detail = m_args.value(PlayArgs::detail).toMap();
    const QVariantMap episode = currentEpisode();
    m_qualityName = playback::firstQualityName(episode);
    const qint64 preview = Utils::toInt(m_args.value(PlayArgs::previewPos));
    const qint64 start = preview > 0 ? preview : Utils::getSeekTime(Utils::toInt(episode.value(QStringLiteral("id"))));
    const QString url = playback::episodeAddress(episode);
    // An index outside the list, an empty list or an episode without an address: no player.
    if (episode.isEmpty() || url.trimmed().isEmpty()) {
        QMetaObject::invokeMethod(guard(), [] { LoadingService::toast(kLoadFailed); }, Qt::QueuedConnection);
        return;
    }
    loadVideo(url, start);
}

DPlayerState::~DPlayerState()
{
    releasePlayer();
    m_screenFocus->dispose();
    for (FocusHandle *handle : m_focus)
        handle->dispose();
}

// ---- reading the title ------------------------------------------------------------------------

int DPlayerState::qisimIndex() const
{
    Controller *controller = Utils::Commoncontroller();
    return controller ? controller->qisimIndex() : 0;
}

int DPlayerState::episodeCount() const { return playback::episodeCount(m_detail); }

QVariantMap DPlayerState::currentEpisode() const { return playback::episodeAt(m_detail, qisimIndex()); }

int DPlayerState::coin() const { return number(currentEpisode().value(QStringLiteral("coin"))); }

int DPlayerState::endTime() const
{
    return number(m_detail.value(QStringLiteral("user")).toMap().value(QStringLiteral("end_time")));
}

int DPlayerState::freeMinutes() const { return number(m_detail.value(QStringLiteral("VideoFreeTime"))); }

qint64 DPlayerState::positionSeconds() const { return m_positionMs / 1000; }

qint64 DPlayerState::durationSeconds() const { return m_lengthMs / 1000; }

QString DPlayerState::collectedText() const
{
    return QStringLiteral("يىغىلغىنى: ") + QString::number(episodeCount()) + QStringLiteral(" / ")
           + QString::number(Utils::toInt(m_detail.value(QStringLiteral("toluk_qisim"))));
}

QVariantList DPlayerState::qualityChoices() const
{
    QVariantList rows;
    const QVariantList list = currentEpisode().value(QStringLiteral("UrlHDRlist")).toList();
    for (const QVariant &entry : list) {
        const QVariantMap quality = entry.toMap();
        const QString name = Utils::toText(quality.value(QStringLiteral("name")));
        QString label = Utils::toText(quality.value(QStringLiteral("HDRtitle")));
        if (!quality.contains(QStringLiteral("HDRtitle")) || quality.value(QStringLiteral("HDRtitle")).isNull())
            label = name;
        rows.append(QVariantMap{{QStringLiteral("label"), label},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("current"), name == m_qualityName}});
    }
    return rows;
}

QVariantList DPlayerState::speedChoices() const
{
    QVariantList rows;
    for (const Speed &speed : kSpeeds)
        rows.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(speed.label)},
                                {QStringLiteral("value"), speed.value},
                                {QStringLiteral("current"), speed.value == m_playbackRate}});
    return rows;
}

// ---- texts ------------------------------------------------------------------------------------

QString DPlayerState::formatTime(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DPlayerState::formatCountdown(int seconds)
{
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DPlayerState::elapsedText() const { return formatTime(std::llround(m_progress * double(durationSeconds()))); }

QString DPlayerState::durationText() const { return formatTime(durationSeconds()); }

QString DPlayerState::freeTimeText() const
{
    if (m_freeTimeLeft < 0)
        return {};
    return QStringLiteral("سىناق كۆرۈش ۋاقتىڭىز: ") + formatCountdown(m_freeTimeLeft);
}


// ---- loading ----------------------------------------------------------------------------------

bool DPlayerState::loadVideo(const QString &url, qint64 startSeconds)
{
    if (m_isStarting || !isOpen())
        return false;
    setStarting(true);
    // Every load re-arms the free-time gate.
    m_isBlocked = false;
    const quint64 generation = m_generation.advance();
    PlayerEngine *player = EngineFactory::create(EngineFactory::Backend::QtMultimedia, this);
    m_controller = player;
    m_positionMs = 0;
    m_lengthMs = 0;
    connect(player, &PlayerEngine::positionChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::bufferingChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::videoSizeChanged, this, [this, generation] { onPlayerUpdate(generation); });
    connect(player, &PlayerEngine::playbackChanged, this, [this, generation](PlayerEngine::Playback playback) {
        onPlayerUpdate(generation);
        // An end without anything shown is a refused stream, not a watched episode.
        if (playback == PlayerEngine::Playback::Completed && isOpen() && m_generation.isCurrent(generation)
            && m_controller && !m_sourceProgress.played() && !m_controller->hasPlayed())
            failLoad(generation);
    });
    // A source that never opened is dropped; a later failure shows in what the engine reports.
    connect(player, &PlayerEngine::failed, this, [this, generation] {
        if (isOpen() && m_generation.isCurrent(generation) && m_controller && m_viewPlayer != m_controller)
            failLoad(generation);
    });
    connect(player, &PlayerEngine::opened, this, [this, generation, startSeconds] {
        if (!isOpen() || !m_generation.isCurrent(generation) || !m_controller)
            return;
        // The picture now shows this player at its own ratio.
        m_viewPlayer = m_controller;
        m_aspectRatio = engineRatio();
        emit viewChanged();
        m_controller->setRate(m_playbackRate);
        if (startSeconds > 0) {
            connect(m_controller, &PlayerEngine::seekFinished, this, [this, generation] { startPlaying(generation); },
                    Qt::SingleShotConnection);
            m_controller->seek(startSeconds * 1000);
        } else {
            startPlaying(generation);
        }
    });
    m_sourceProgress.begin(startSeconds * 1000);
    emit controllerChanged();
    // Held until the start position is set: the screen starts it.
    if (player->open(url))
        player->pause();
    return true;
}

double DPlayerState::engineRatio() const
{
    const QSize size = m_controller ? m_controller->videoSize() : QSize();
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / double(size.height()) : 16.0 / 9.0;
}

void DPlayerState::startPlaying(quint64 generation)
{
    if (!isOpen() || !m_generation.isCurrent(generation) || !m_controller)
        return;
    m_controller->play();
    setPlaying(true);
    // The switch that asked for this load is made now that its source plays.
    if (m_hasPendingQuality) {
        m_hasPendingQuality = false;
        if (m_qualityName != m_pendingQuality) {
            m_qualityName = m_pendingQuality;
            emit qualityChanged();
        }
    }
    if (m_pendingIndex >= 0) {
        const int index = m_pendingIndex;
        m_pendingIndex = -1;
        if (Controller *controller = Utils::Commoncontroller())
            controller->setQisimIndex(index);
        emit qualityChanged();
    }
    setStarting(false);
    emit loadFinished(true);
}

void DPlayerState::failLoad(quint64 generation)
{
    if (!m_generation.isCurrent(generation))
        return;
    // A failed player is not operated again; another quality or episode can still be chosen.
    releasePlayer();
    m_pendingIndex = -1;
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
    PlayerEngine *old = m_controller;
    m_controller = nullptr;
    const bool hadView = m_viewPlayer;
    m_viewPlayer = nullptr;
    if (hadView)
        emit viewChanged();
    if (!old)
        return;
    disconnect(old, nullptr, this, nullptr);
    old->release();
    old->deleteLater();
    emit controllerChanged();
}

// ---- player notifications ---------------------------------------------------------------------

void DPlayerState::onPlayerUpdate(quint64 generation)
{
    if (!isOpen() || !m_generation.isCurrent(generation) || !m_controller)
        return;
    m_positionMs = m_controller->position();
    m_lengthMs = m_controller->length();
    m_sourceProgress.position(m_positionMs);
    setPlaying(m_controller->isPlaying());
    if (m_isBuffering != m_controller->isBuffering()) {
        m_isBuffering = m_controller->isBuffering();
        emit bufferingChanged();
    }
    const qint64 d = durationSeconds();
    if (d > 0) {
        const double progress = double(positionSeconds()) / double(d);
        if (progress != m_progress) {
            m_progress = progress;
            emit progressChanged();
        }
    }
    if (m_viewPlayer == m_controller && engineRatio() != m_aspectRatio) {
        m_aspectRatio = engineRatio();
        emit viewChanged();
    }
    checkFreeTime();
    updateFreeTimeCountdown();
    saveProgress();
}

void DPlayerState::saveProgress()
{
    // Nothing is stored for a source that has not played.
    if (!m_sourceProgress.played())
        return;
    playback::saveResume(currentEpisode().value(QStringLiteral("id")), positionSeconds(), durationSeconds(),
                         tvplay::kAlternativeResume);
}

void DPlayerState::updateFreeTimeCountdown()
{
    if (coin() < 1 || endTime() > 0 || freeMinutes() < 1) {
        setFreeTimeLeft(-1);
        return;
    }
    const qint64 r = qint64(freeMinutes()) * 60 - positionSeconds();
    setFreeTimeLeft(r > 0 ? int(r) : -1);
}

void DPlayerState::checkFreeTime()
{
    if (m_isBlocked || coin() <= 0 || endTime() >= 1 || freeMinutes() <= 0)
        return;
    if (positionSeconds() / 60 < freeMinutes())
        return;
    m_isBlocked = true;
    if (m_controller)
        m_controller->pause();
    showGateDialog();
}

void DPlayerState::showGateDialog()
{
    if (EntitlementGate::isRealUser())
        showVipDialog();
    else
        showLoginDialog();
}

void DPlayerState::showVipDialog() { m_steps->showVipDialog(); }

void DPlayerState::showLoginDialog()
{
    m_signIn.show(
        this, m_steps, m_detail.value(QStringLiteral("id")), [this](const QVariantMap &detail) { onReloaded(detail); },
        [this] { showVipDialog(); });
}

void DPlayerState::reloadDetail()
{
    m_steps->reloadTitle(m_detail.value(QStringLiteral("id")), [this](const QVariantMap &detail) { onReloaded(detail); });
}

void DPlayerState::onReloaded(const QVariantMap &detail)
{
    m_detail = detail;
    emit detailChanged();
    emit qualityChanged();
    if (endTime() > 0) {
        m_isBlocked = false;
        if (m_controller)
            m_controller->play();
    }
    updateFreeTimeCountdown();
}

// ---- keys, pointer, Back ----------------------------------------------------------------------

bool DPlayerState::handleKey(int qtKey)
{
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
    if (m_backPressedOnce)
        return false;
    LoadingService::toast(kBackOnceMore);
    m_backPressedOnce = true;
    emit backPressedOnceChanged();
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
    // After the panel's next frame its speed button takes the focus.
    QMetaObject::invokeMethod(guard(), [this] {
        if (isOpen() && m_panelVisible)
            m_focus[1]->requestFocus();
    }, Qt::QueuedConnection);
}

void DPlayerState::togglePlayPause()
{
    if (!m_controller)
        return;
    if (m_controller->isPlaying() || m_isPlaying) {
        m_controller->pause();
        setPlaying(false);
        return;
    }
    // A tripped gate answers a play request with its dialog, until the title says member.
    if (m_isBlocked) {
        showGateDialog();
        return;
    }
    m_controller->play();
    setPlaying(true);
}

void DPlayerState::seekRelative(int seconds)
{
    const qint64 d = durationSeconds();
    if (d <= 0 || !m_controller)
        return;
    const qint64 target = std::clamp<qint64>(positionSeconds() + seconds, 0, d);
    m_controller->seek(target * 1000);
}

void DPlayerState::panelBack()
{
    if (isOnTop())
        leave();
}

void DPlayerState::leave()
{
    QMetaObject::invokeMethod(guard(), [this] {
        if (isOnTop())
            if (Navigator *nav = navigator())
                nav->back();
    }, Qt::QueuedConnection);
}

void DPlayerState::sliderChanged(double value)
{
    const double v = std::clamp(value, 0.0, 1.0);
    if (v != m_progress) {
        m_progress = v;
        emit progressChanged();
    }
    if (m_controller)
        m_controller->seek(std::llround(v * double(durationSeconds())) * 1000);
}

// ---- dialogs ----------------------------------------------------------------------------------

void DPlayerState::openDialog(const QString &kind)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return;
    if (m_controller)
        m_controller->pause();
    m_dialog = nav->showDialog(PageSpec{dialogUrl(), {}}, false,
                               {{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(this)},
                                {QStringLiteral("kind"), kind}});
    if (!m_dialog)
        return;
    connect(m_dialog, &DialogHandle::closed, guard(), [this] { onDialogClosed(); });
    emit dialogOpened(kind);
}

void DPlayerState::onDialogClosed()
{
    if (!isOpen() || !m_controller)
        return;
    if (m_isBlocked) {
        showGateDialog();
        return;
    }
    m_controller->play();
}

void DPlayerState::showSpeedDialog() { openDialog(QStringLiteral("speed")); }

void DPlayerState::showEpisodeDialog() { openDialog(QStringLiteral("episodes")); }

void DPlayerState::showHdDialog()
{
    if (currentEpisode().value(QStringLiteral("UrlHDRlist")).toList().isEmpty()) {
        LoadingService::toast(kNoQualities);
        return;
    }
    openDialog(QStringLiteral("hd"));
}

void DPlayerState::chooseSpeed(double value)
{
    if (!(value > 0.0))
        return;
    if (m_controller)
        m_controller->setRate(value);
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
    const qint64 p = positionSeconds();
    releasePlayer();
    m_pendingQuality = name;
    m_hasPendingQuality = true;
    m_pendingIndex = -1;
    if (url.trimmed().isEmpty()) {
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
    if (index < 0 || index >= episodeCount() || entry.isEmpty()) {
        LoadingService::toast(kLoadFailed);
        return;
    }
    const int coinOf = number(entry.value(QStringLiteral("coin")));
    if (freeMinutes() <= 0 && coinOf >= 1 && endTime() <= 0) {
        if (Navigator *nav = navigator())
            nav->pushRoute(QStringLiteral("/vip"));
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
    releasePlayer();
    m_pendingIndex = index;
    // The new episode plays its first quality, under that quality's name.
    m_pendingQuality = playback::firstQualityName(entry);
    m_hasPendingQuality = true;
    loadVideo(url, 0);
}

void DPlayerState::vipChosen(const QString &choice)
{
    if (!isOpen())
        return;
    if (choice == QLatin1String("vip")) {
        m_steps->openVipPage([this] { reloadDetail(); });
        return;
    }
    leave();
}

// ---- small setters ----------------------------------------------------------------------------

void DPlayerState::setPanelVisible(bool on)
{
    if (m_panelVisible == on)
        return;
    m_panelVisible = on;
    emit panelVisibleChanged();
    if (!on)
        QMetaObject::invokeMethod(guard(), [this] {
            if (isOpen() && !m_panelVisible)
                m_screenFocus->requestFocus();
        }, Qt::QueuedConnection);
}

void DPlayerState::setPlaying(bool on)
{
    if (m_isPlaying == on)
        return;
    m_isPlaying = on;
    emit playingChanged();
}

void DPlayerState::setFreeTimeLeft(int left)
{
    if (m_freeTimeLeft == left)
        return;
    m_freeTimeLeft = left;
    emit freeTimeChanged();
}
