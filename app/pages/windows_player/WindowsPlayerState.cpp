#include "pages/windows_player/WindowsPlayerState.h"

#include "PluginRegistry.h"
#include "WindowControlInterface.h"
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

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

#include <cmath>

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

struct AspectMode {
    const char *label;
    const char *labelZh;
    double ratio;  // 0: the picture's own; -1: fill the window
};
constexpr AspectMode kAspectModes[] = {
    {"ئەسلى نىسپەت", "原始比例", 0},
    {"تولدۇرۇش", "填充", -1.0},
    {"16:9", "16:9", 16.0 / 9.0},
};

struct SpeedEntry {
    double rate;
    const char *label;
    const char *labelZh;
};
constexpr SpeedEntry kSpeeds[] = {
    {0.75, "0.75x ئاستا", "0.75x 慢"},
    {1.0, "1.0x نۇرمال", "1.0x 正常"},
    {1.5, "1.5x تىز", "1.5x 快"},
    {2.0, "2.0x بەك تىز", "2.0x 最快"},
};

}  // namespace

WindowsPlayerState::WindowsPlayerState(const QVariantMap &arguments, QObject *parent)
    : DesktopPlayerState(playback::SessionPolicy::desktopLong(),
                         [](int index) {
                             if (Controller *controller = Utils::Commoncontroller())
                                 controller->setQisimIndex(index);
                         },
                         parent),
      m_args(arguments),
      m_seek(new SeekPreview(this, session(), {kSeekDebounceMs, kSeekOverlayMs, kSliderSettleMs})),
      m_clickTimer(makeTimer(true)),
      m_episodePopupTimer(makeTimer(true)),
      m_infoPopupTimer(makeTimer(true)),
      m_hdPopupTimer(makeTimer(true)),
      m_volumePopupTimer(makeTimer(true)),
      m_screenFocus(new FocusHandle(this)),
      m_previousFocus(new FocusHandle(this)),
      m_playPauseFocus(new FocusHandle(this)),
      m_nextFocus(new FocusHandle(this)),
      m_volumeFocus(new FocusHandle(this)),
      m_qualityFocus(new FocusHandle(this)),
      m_qualityModel(new RecordListModel({"name", "subtitle", "vip", "current"}, this))
{
    session()->setTitle([this] { return m_detail; }, [this] { return playingIndex(); });
    connect(session(), &PlayerSession::startedChanged, this, [this] {
        if (isStarted())
            m_isInitializing = false;
    });
    connect(session(), &PlayerSession::secondChanged, this, [this] {
        emit secondChanged();
        emit progressChanged();
    });
    connect(session(), &PlayerSession::playingChanged, this, [this] {
        if (isPlaying() && m_playHideCheckPending) {
            // The hide check waited for the engine to report that it plays.
            m_playHideCheckPending = false;
            resetAutoHide();
        }
    });
    connect(session(), &PlayerSession::videoSizeChanged, this, [this](int width, int height) {
        m_videoAspectRatio = double(width) / double(height);
        emit aspectChanged();
    });
    connect(session(), &PlayerSession::indexCommitted, this, &WindowsPlayerState::titleChanged);
    connect(session(), &PlayerSession::freeTimeChanged, this, &WindowsPlayerState::freeTimeChanged);
    connect(session(), &PlayerSession::stuckHintChanged, this, &WindowsPlayerState::stuckHintChanged);
    connect(session(), &PlayerSession::freeTimeUp, this, &WindowsPlayerState::onFreeTimeUp);
    connect(session(), &PlayerSession::failed, this, &WindowsPlayerState::engineFailed);
    connect(session(), &PlayerSession::completed, this, &WindowsPlayerState::onVideoCompleted);
    connect(m_seek, &SeekPreview::overlayChanged, this, &WindowsPlayerState::seekOverlayChanged);
    connect(m_seek, &SeekPreview::valueChanged, this, &WindowsPlayerState::progressChanged);
    connect(m_clickTimer, &ServiceTimer::timeout, this, [this] {
        if (m_showVolumePopup)
            setPopup(VolumePopup, false);
        else if (m_showControls)
            setShowControls(false);
        else
            showControlBar();
    });
    for (Popup popup : {EpisodePopup, InfoPopup, HdPopup, VolumePopup})
        connect(popupTimer(popup), &ServiceTimer::timeout, this, [this, popup] { setPopup(popup, false); });

    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    // The window returns to normal when the player closes in full screen; the engine goes now,
    // not when the page's item is deleted.
    connect(this, &PageState::closed, this, [this] {
        if (m_isFullScreen)
            setWindowFullScreen(false);
        session()->releaseEngine();
    });

    // Start-up: the title, the episode (clamped into the list), its first quality, the start.
    m_detail = m_args.value(PlayArgs::detail).toMap();
    Controller *controller = Utils::Commoncontroller();
    const int stored = controller ? controller->qisimIndex() : 0;
    const int index = playback::clampEpisodeIndex(m_detail, stored);
    session()->resetIndex(index);
    const QVariantMap episode = playingEpisode();
    m_currentHdName = playback::firstQualityName(episode);
    const qint64 preview = Utils::toInt(m_args.value(PlayArgs::previewPos));
    const qint64 start = preview > 0 ? preview : playback::resumePosition(episode.value(QStringLiteral("id")));
    init(playback::episodeAddress(episode), start, index);
}

WindowsPlayerState::~WindowsPlayerState()
{
    if (m_isFullScreen && isOpen())
        setWindowFullScreen(false);
    session()->releaseEngine();
    for (FocusHandle *handle :
         {m_screenFocus, m_previousFocus, m_playPauseFocus, m_nextFocus, m_volumeFocus, m_qualityFocus})
        handle->dispose();
}

// ---- texts ----------------------------------------------------------------------------------

bool WindowsPlayerState::isZh() const { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

QString WindowsPlayerState::pick(const char *ug, const char *zh) const
{
    return QString::fromUtf8(isZh() ? zh : ug);
}

QVariantMap WindowsPlayerState::texts() const
{
    return {
        {QStringLiteral("back"), pick("قايتىش", "返回")},
        {QStringLiteral("stuckHint"), pick("فىلىم قىتىۋالدىمۇ؟ سەل ساقلاڭ ياكى سۈزۈكلۈك ئالماشتۇرۇپ سىناڭ",
                                         "播放卡顿？请稍候或尝试切换清晰度")},
        {QStringLiteral("episodes"), pick("قىسىملىرى", "选集")},
        {QStringLiteral("quality"), pick("سۈزۈكلۈكى", "清晰度")},
        {QStringLiteral("remind"), pick("ئەسكەرتىش", "提醒")},
        {QStringLiteral("endMessage"), pick("فىلىم ئاخىرلاشتى", "电影结束了")},
        {QStringLiteral("endButton"), pick("قايتىش", "好吧")},
        {QStringLiteral("vipMessage"), pick("ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ",
                                          "免费试看时间已到，请开通VIP继续观看")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا", "开通VIP")},
        {QStringLiteral("brokenMessage"), pick("بۇ فىلىمنىڭ ئادرېسىدا مەسىلە بار، باشقا فىلىم تاللاڭ",
                                             "该影片地址有问题，请选择其他影片")},
    };
}

QString WindowsPlayerState::title() const
{
    QString name = text(m_detail, "name");
    if (episodeCount() >= 2) {
        const int n = currentIndex() + 1;
        name += isZh() ? QStringLiteral(" 第%1集").arg(n) : QStringLiteral(" %1-قىسىم").arg(n);
    }
    return name;
}

QString WindowsPlayerState::episodeLabel(int index) const
{
    return QString::number(index + 1) + (isZh() ? QStringLiteral("-集") : QStringLiteral("-قىسىم"));
}

QString WindowsPlayerState::formatDuration(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    const QString ms2 = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + ms2 : ms2;
}

QSizeF WindowsPlayerState::aspectBox(qreal targetRatio, qreal windowWidth, qreal windowHeight)
{
    if (targetRatio <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return QSizeF(std::max<qreal>(0, windowWidth), std::max<qreal>(0, windowHeight));
    const qreal windowRatio = windowWidth / windowHeight;
    if (std::abs(targetRatio - windowRatio) < 0.01)
        return QSizeF(windowWidth, windowHeight);
    if (windowRatio <= targetRatio)
        return QSizeF(windowWidth, windowWidth / targetRatio);
    return QSizeF(windowHeight * targetRatio, windowHeight);
}

QString WindowsPlayerState::positionText() const { return formatDuration(m_seek->shownPositionMs()); }

qreal WindowsPlayerState::targetRatio() const
{
    const double ratio = kAspectModes[m_aspectIndex].ratio;
    return ratio == 0 ? m_videoAspectRatio : ratio;
}

QString WindowsPlayerState::freeTimeText() const
{
    if (freeTimeLeft() < 0)
        return {};
    return pick("سىناق كۈرۈش ۋاقتىڭىز: ", "试看剩余: ") + playback::formatCountdown(freeTimeLeft());
}

QString WindowsPlayerState::seekStripText() const { return formatDuration(m_seek->stripPositionMs()); }

int WindowsPlayerState::volumePercent() const { return int(std::lround(std::clamp(volume(), 0.0, 1.0) * 100)); }

QString WindowsPlayerState::hdButtonText() const
{
    return m_currentHdName.isEmpty() ? pick("HD", "清晰度") : m_currentHdName;
}

void WindowsPlayerState::updateQualities()
{
    const QVariantMap episode = playingEpisode();
    const QVariantList list = Utils::recordList(episode.value(QStringLiteral("UrlHDRlist")));
    const bool paid = playback::isPaidEpisode(episode);
    QVariantList rows;
    rows.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap entry = list.at(i).toMap();
        const QString name = text(entry, "name");
        rows.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("subtitle"), text(entry, "HDRtitle")},
            {QStringLiteral("vip"), paid && i > 0},
            {QStringLiteral("current"), name == m_currentHdName || (i == 0 && m_currentHdName.isEmpty())},
        });
    }
    m_qualityModel->setRecords(rows);
    emit qualityChanged();
}

QVariantList WindowsPlayerState::speedEntries() const
{
    QVariantList entries;
    for (const SpeedEntry &entry : kSpeeds)
        entries.append(QVariantMap{{QStringLiteral("rate"), entry.rate},
                                   {QStringLiteral("label"), pick(entry.label, entry.labelZh)},
                                   {QStringLiteral("checked"), qFuzzyCompare(entry.rate, speed())}});
    return entries;
}

QString WindowsPlayerState::posterUrl() const { return text(m_detail, "img"); }

QString WindowsPlayerState::infoTitle() const
{
    const QString own = text(m_detail, isZh() ? "title_zh" : "title");
    return own.isEmpty() ? text(m_detail, "name") : own;
}

QString WindowsPlayerState::infoCategory() const
{
    const char *key = isZh() ? "title_zh" : "title";
    return text(m_detail.value(QStringLiteral("cate")).toMap(), key) + QStringLiteral(" / ")
           + text(m_detail.value(QStringLiteral("rayun")).toMap(), key);
}

QString WindowsPlayerState::infoNotes() const { return text(m_detail, isZh() ? "notes_zh" : "notes"); }

// ---- opening an episode ---------------------------------------------------------------------

void WindowsPlayerState::init(const QString &url, qint64 startSeconds, int index)
{
    if (m_isInitializing)
        return;
    // A title without the episode or without an address text: say so, and make no engine.
    if (url.trimmed().isEmpty() || playback::episodeAt(m_detail, index).isEmpty()) {
        session()->pause();
        showBrokenUrlDialog();
        return;
    }
    m_isInitializing = true;
    session()->openEpisode(index, url, startSeconds);
    updateQualities();
}

void WindowsPlayerState::engineFailed()
{
    // The open failed or the stream broke: the old episode stays the current one, no other
    // engine is made, and the user is told.
    m_isInitializing = false;
    showBrokenUrlDialog();
}

// ---- end ------------------------------------------------------------------------------------

void WindowsPlayerState::onVideoCompleted()
{
    const int next = session()->baseIndex() + 1;
    if (next < episodeCount()) {
        switchEpisode(next);
        LoadingService::toast(pick("كىيىنكى قىسىمغا يۆتكەلدى", "已转移到下一集"));
        return;
    }
    showCompletedDialog();
}

void WindowsPlayerState::switchEpisode(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    const QString url = playback::episodeAddress(episode);
    // An episode without an address keeps the quality of the one still shown.
    if (!url.trimmed().isEmpty())
        m_currentHdName = playback::firstQualityName(episode);
    m_isInitializing = false;
    init(url, playback::resumePosition(episode.value(QStringLiteral("id"))), index);
    updateQualities();
}

// ---- free time ------------------------------------------------------------------------------

void WindowsPlayerState::onFreeTimeUp()
{
    if (isRealUser())
        afterLoginCheck();
    else
        // Signed in: reload and judge again. Otherwise the membership dialog, whose Back leaves.
        entitlement()->signInThenReload(m_detail.value(QStringLiteral("id")),
                                        [this](const QVariantMap &detail) { reloaded(detail); },
                                        [this] { entitlement()->showVipDialog(); });
}

void WindowsPlayerState::afterLoginCheck()
{
    if (!isOpen())
        return;
    if (playback::mayPlayFreely(m_detail, playingIndex())) {
        session()->clearGate();
        if (!isPlaying())
            session()->play();
        return;
    }
    entitlement()->showVipDialog();
}

void WindowsPlayerState::reloaded(const QVariantMap &detail)
{
    setDetail(detail);
    if (session()->gateBlocked())
        afterLoginCheck();
}

void WindowsPlayerState::reloadDetail()
{
    entitlement()->reloadTitle(m_detail.value(QStringLiteral("id")),
                               [this](const QVariantMap &detail) { reloaded(detail); });
}

void WindowsPlayerState::setDetail(const QVariantMap &detail)
{
    m_detail = detail;
    // The new record may hold fewer episodes.
    session()->keepWithin(std::max(1, episodeCount()));
    emit detailChanged();
    emit titleChanged();
    updateQualities();
}

void WindowsPlayerState::openVip()
{
    // Back from "/vip" (or from the sign-in page its guard opened instead): reload the title.
    entitlement()->openVipPage([this] { reloadDetail(); });
}

// ---- dialogs --------------------------------------------------------------------------------

void WindowsPlayerState::showCompletedDialog() { entitlement()->openDialog(QStringLiteral("end"), false); }

void WindowsPlayerState::showBrokenUrlDialog()
{
    if (m_brokenDialog && m_brokenDialog->isOpen())
        return;
    m_brokenDialog = entitlement()->openDialog(QStringLiteral("broken"), true);
}

void WindowsPlayerState::dialogChosen(const QString &dialogKind, const QString &choice)
{
    if (!isOpen())
        return;
    if (dialogKind == QLatin1String("end")) {
        singleShot(kEndLeaveDelayMs, [this] { leave(); });
    } else if (dialogKind == QLatin1String("vip")) {
        if (choice == QLatin1String("vip"))
            openVip();
        else
            leave();
    } else if (dialogKind == QLatin1String("broken")) {
        leave();
    }
}

// ---- keys and Back --------------------------------------------------------------------------

bool WindowsPlayerState::handleKey(int qtKey, bool autoRepeat)
{
    if (m_showControls) {
        // Moving along the bars is activity: they stay until 6 s after the last key.
        resetAutoHide();
        return false;
    }
    const RemoteKey key = FocusSystem::remoteKey(qtKey);
    if (key == RemoteKey::Right || key == RemoteKey::Left) {
        accumulateSeek(key == RemoteKey::Right ? kKeySeekStep : -kKeySeekStep);
        return true;
    }
    if (autoRepeat)
        return false;
    switch (key) {
    case RemoteKey::Menu:
    case RemoteKey::Up:
        showControlBar();
        return true;
    case RemoteKey::Select:
    case RemoteKey::Enter:
    case RemoteKey::GameA:
        togglePlay();
        showControlBar();
        return true;
    case RemoteKey::VolumeUp:
        adjustVolume(0.1);
        return true;
    case RemoteKey::VolumeDown:
        adjustVolume(-0.1);
        return true;
    default:
        break;
    }
    if (qtKey == Qt::Key_Space) {
        togglePlay();
        showControlBar();
        return true;
    }
    return false;
}

bool WindowsPlayerState::handleBack()
{
    if (!isOnTop()) {
        // The membership dialog closes only through its buttons.
        return entitlement()->isVipDialogOpen() && isOpen();
    }
    if (m_isFullScreen) {
        toggleFullScreen();
        return true;
    }
    if (!m_backPressedOnce && isStarted()) {
        LoadingService::toast(pick("يەنە بىر قېتىم بېسىپ چېكىنىڭ", "再按一次返回"));
        m_backPressedOnce = true;
        singleShot(kBackWindowMs, [this] { m_backPressedOnce = false; });
        return true;
    }
    return false;
}

void WindowsPlayerState::titleBack()
{
    if (m_isFullScreen) {
        toggleFullScreen();
        return;
    }
    if (isOnTop())
        if (Navigator *nav = navigator())
            nav->back();
}

void WindowsPlayerState::accumulateSeek(int seconds) { m_seek->step(seconds); }

void WindowsPlayerState::adjustVolume(qreal delta) { setVolume(std::clamp(volume() + delta, 0.0, 1.0)); }

// ---- pointer --------------------------------------------------------------------------------

void WindowsPlayerState::pointerMoved(qreal x, qreal y)
{
    // A window that appears under a resting pointer reports where it is: that is no movement.
    const QPointF at(x, y);
    const bool moved = m_pointer && *m_pointer != at;
    m_pointer = at;
    if (moved && !m_showControls)
        showControlBar();
}

void WindowsPlayerState::pointerClicked()
{
    // A click counts once the double-click interval has passed without a second one.
    m_clickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void WindowsPlayerState::pointerDoubleClicked()
{
    m_clickTimer->stop();
    toggleFullScreen();
}

void WindowsPlayerState::wheel(int angleDeltaY)
{
    if (angleDeltaY > 0)
        adjustVolume(0.05);
    else if (angleDeltaY < 0)
        adjustVolume(-0.05);
}

void WindowsPlayerState::dragStart(qreal x) { m_seek->dragStart(x); }

void WindowsPlayerState::dragUpdate(qreal x) { m_seek->dragUpdate(x); }

void WindowsPlayerState::dragEnd()
{
    m_seek->dragEnd();
    showControlBar();
}

void WindowsPlayerState::setSpeed(qreal rate)
{
    if (rate <= 0)
        return;
    session()->setRate(rate);
    emit speedChanged();
}

// ---- the bar --------------------------------------------------------------------------------

void WindowsPlayerState::togglePlay()
{
    if (!engine())
        return;
    if (isPlaying()) {
        session()->pause();
    } else {
        session()->play();
        // The hide check waits for the engine to report that it plays.
        m_playHideCheckPending = true;
    }
}

void WindowsPlayerState::previousEpisode()
{
    const int base = session()->baseIndex();
    if (base > 0)
        switchEpisode(base - 1);
    resetAutoHide();
}

void WindowsPlayerState::nextEpisode()
{
    const int base = session()->baseIndex();
    if (base < episodeCount() - 1)
        switchEpisode(base + 1);
    resetAutoHide();
}

void WindowsPlayerState::toggleFullScreen()
{
    m_isFullScreen = !m_isFullScreen;
    setWindowFullScreen(m_isFullScreen);
    emit fullScreenChanged();
}

void WindowsPlayerState::setWindowFullScreen(bool on)
{
    auto *control = PluginRegistry::instance().plugin<WindowControlInterface>(QStringLiteral("WindowControlLibrary"));
    if (control && control->ensureInitialized()) {
        control->setFullScreen(on);
        return;
    }
    // Without the plug-in (tests, a bare view): the page's own window.
    QQuickItem *item = page();
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    if (on)
        window->showFullScreen();
    else
        window->showNormal();
}

void WindowsPlayerState::cycleAspect()
{
    m_aspectIndex = (m_aspectIndex + 1) % 3;
    emit aspectChanged();
    const AspectMode &mode = kAspectModes[m_aspectIndex];
    LoadingService::toast(pick(mode.label, mode.labelZh));
    resetAutoHide();
}

bool WindowsPlayerState::popupFlag(Popup popup) const
{
    switch (popup) {
    case EpisodePopup: return m_showEpisodePopup;
    case InfoPopup: return m_showMovieInfoPopup;
    case HdPopup: return m_showHdPopup;
    case VolumePopup: return m_showVolumePopup;
    }
    return false;
}

ServiceTimer *WindowsPlayerState::popupTimer(Popup popup) const
{
    switch (popup) {
    case EpisodePopup: return m_episodePopupTimer;
    case InfoPopup: return m_infoPopupTimer;
    case HdPopup: return m_hdPopupTimer;
    case VolumePopup: return m_volumePopupTimer;
    }
    return m_episodePopupTimer;
}

void WindowsPlayerState::setPopup(Popup popup, bool on)
{
    bool *flag = popup == EpisodePopup ? &m_showEpisodePopup
                 : popup == InfoPopup  ? &m_showMovieInfoPopup
                 : popup == HdPopup    ? &m_showHdPopup
                                       : &m_showVolumePopup;
    if (*flag == on)
        return;
    *flag = on;
    emit popupsChanged();
}

void WindowsPlayerState::startPopupTimer(Popup popup, int ms)
{
    ServiceTimer *timer = popupTimer(popup);
    timer->stop();
    timer->start(ms);
}

void WindowsPlayerState::selectPopupButton(Popup popup)
{
    const bool on = !popupFlag(popup);
    setPopup(popup, on);
    if (popup == VolumePopup && on)
        startPopupTimer(VolumePopup, kVolumePopupOpenMs);
    resetAutoHide();
}

void WindowsPlayerState::hoverPopupButton(Popup popup, bool entered)
{
    if (entered) {
        popupTimer(popup)->stop();
        setPopup(popup, true);
    } else {
        startPopupTimer(popup, popup == VolumePopup ? kVolumePopupCloseMs : kPopupCloseMs);
    }
}

void WindowsPlayerState::hoverPopup(Popup popup, bool entered)
{
    if (entered)
        popupTimer(popup)->stop();
    else
        startPopupTimer(popup, popup == VolumePopup ? kVolumePopupCloseMs : kPopupCloseMs);
}

void WindowsPlayerState::sliderPressed(qreal value)
{
    m_seek->sliderPressed(value);
    resetAutoHide();
}

void WindowsPlayerState::sliderMoved(qreal value)
{
    m_seek->sliderMoved(value);
    resetAutoHide();
}

void WindowsPlayerState::sliderReleased(qreal value)
{
    m_seek->sliderReleased(value);
    resetAutoHide();
}

void WindowsPlayerState::upOnBar() { resetAutoHide(); }

void WindowsPlayerState::sliderKey(int direction)
{
    if (direction != 0)
        accumulateSeek(direction > 0 ? kKeySeekStep : -kKeySeekStep);
    resetAutoHide();
}

void WindowsPlayerState::setShowControls(bool on)
{
    if (m_showControls == on)
        return;
    m_showControls = on;
    emit controlsChanged();
    // Hidden bars give the keys back to the picture, so the next OK or Up shows them again
    // instead of acting on a control nobody sees.
    if (!on)
        m_screenFocus->requestFocus();
}

void WindowsPlayerState::showControlBar()
{
    setShowControls(true);
    resetAutoHide();
    QMetaObject::invokeMethod(guard(), [this] {
        if (m_showControls)
            m_playPauseFocus->requestFocus();
    }, Qt::QueuedConnection);
}

void WindowsPlayerState::resetAutoHide()
{
    m_autoHideDeadline = TimeService::monotonicMs() + kAutoHideDeadlineMs;
    if (!isPlaying())
        return;
    singleShot(kAutoHideMs, [this] {
        if (!isPlaying() || m_autoHideDeadline >= TimeService::monotonicMs())
            return;
        setShowControls(false);
        for (Popup popup : {VolumePopup, HdPopup, InfoPopup, EpisodePopup})
            setPopup(popup, false);
    });
}

// ---- popups ---------------------------------------------------------------------------------

void WindowsPlayerState::chooseEpisode(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    if (playback::offersTrial(m_detail) || !playback::isPaidEpisode(episode)
        || playback::isMember(m_detail.value(QStringLiteral("user")))) {
        setPopup(EpisodePopup, false);
        switchEpisode(index);
        return;
    }
    openVip();
}

void WindowsPlayerState::chooseQuality(int row)
{
    const QVariantList list = Utils::recordList(playingEpisode().value(QStringLiteral("UrlHDRlist")));
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    const QString url = text(entry, "url");
    // A row without an address has nothing to switch to.
    if (url.trimmed().isEmpty())
        return;
    m_currentHdName = text(entry, "name");
    updateQualities();
    switchHd(url, positionMs() / 1000);
    setPopup(HdPopup, false);
    LoadingService::toast(pick("تەڭشەلدى", "设置成功"));
}

void WindowsPlayerState::switchHd(const QString &url, qint64 seconds) { session()->switchQuality(url, seconds); }

void WindowsPlayerState::setVolume(qreal volume)
{
    session()->setVolume(volume);
    emit volumeChanged();
}

void WindowsPlayerState::toggleMute() { setVolume(volume() > 0 ? 0.0 : 1.0); }
