/*
 * Runs the long-form desktop player page. It opens the episode chosen from the title record in the
 * page arguments and forwards the session's events to the view's signals. Bar and popup timing go
 * to WindowsPlayerBars, seeking to SeekPreview and qualities to QualityList. Membership goes
 * through entitlement(): free time running out, a locked episode or a dialog choice can lead to
 * sign-in or "/vip" and then back to setDetail with a reloaded record. m_isInitializing drops a
 * second init until the session reports started or failed, and switchEpisode clears it for its own
 * open. Keys are handled in layers, Space first, then the bars, then the picture.
 */
#include "pages/windows_player/WindowsPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "pages/windows_player/WindowsPlayerChoices.h"
#include "pages/windows_player/WindowsPlayerTexts.h"
#include "platform/DesktopWindow.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "playback/rules/DesktopPlayerTexts.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

using desktopplayer::pick;

WindowsPlayerState::WindowsPlayerState(const QVariantMap &arguments, QObject *parent)
    : DesktopPlayerState(playback::SessionPolicy::desktopLong(),
                         [](int index) {
                             // Stores the episode index in the shared controller when there is
                             // one; the constructor reads that same qisimIndex back below as the
                             // starting episode.
                             if (Controller *controller = Utils::Commoncontroller())
                                 controller->setQisimIndex(index);
                         },
                         parent),
      m_args(arguments),
      m_seek(new SeekPreview(this, session(), {kSeekDebounceMs, kSeekOverlayMs, kSliderSettleMs})),
      m_screenFocus(new FocusHandle(this)),
      m_previousFocus(new FocusHandle(this)),
      m_playPauseFocus(new FocusHandle(this)),
      m_nextFocus(new FocusHandle(this)),
      m_volumeFocus(new FocusHandle(this)),
      m_qualityFocus(new FocusHandle(this)),
      m_qualities(new QualityList(this)),
      m_bars(new WindowsPlayerBars(this, session(), m_screenFocus, m_playPauseFocus,
                                   {kAutoHideMs, kAutoHideDeadlineMs, kPopupCloseMs, kVolumePopupCloseMs,
                                    kVolumePopupOpenMs}))
{
    // Closures rather than values, so whatever calls them later sees the record and index as they
    // are by then, including after setDetail.
    session()->setTitle([this] { return m_detail; }, [this] { return playingIndex(); });
    connect(session(), &PlayerSession::startedChanged, this, [this] {
        // A start ends the init guard, so later opens are no longer dropped.
        if (isStarted())
            m_isInitializing = false;
    });
    connect(session(), &PlayerSession::secondChanged, this, [this] {
        emit secondChanged();
        emit progressChanged();
    });
    connect(session(), &PlayerSession::videoSizeChanged, this, [this](int width, int height) {
        // The ratio is what targetRatio returns in mode 0, the picture's own.
        m_videoAspectRatio = double(width) / double(height);
        emit aspectChanged();
    });
    connect(session(), &PlayerSession::indexCommitted, this, &WindowsPlayerState::titleChanged);
    connect(session(), &PlayerSession::freeTimeChanged, this, &WindowsPlayerState::freeTimeChanged);
    connect(session(), &PlayerSession::stuckHintChanged, this, &WindowsPlayerState::stuckHintChanged);
    connect(session(), &PlayerSession::freeTimeUp, this, &WindowsPlayerState::onFreeTimeUp);
    connect(session(), &PlayerSession::failed, this, &WindowsPlayerState::engineFailed);
    connect(session(), &PlayerSession::completed, this, &WindowsPlayerState::onVideoCompleted);
    connect(m_qualities, &QualityList::changed, this, &WindowsPlayerState::qualityChanged);
    connect(m_seek, &SeekPreview::overlayChanged, this, &WindowsPlayerState::seekOverlayChanged);
    connect(m_seek, &SeekPreview::valueChanged, this, &WindowsPlayerState::progressChanged);
    connect(m_bars, &WindowsPlayerBars::controlsChanged, this, &WindowsPlayerState::controlsChanged);
    // The speed list goes with the bars, as their popups do: drawn on after the bars hid, it
    // would stand without the keys, which the hidden bars hand to the picture.
    connect(m_bars, &WindowsPlayerBars::controlsChanged, this, [this] {
        if (!showControls())
            setSpeedListOpen(false);
    });
    connect(m_bars, &WindowsPlayerBars::popupsChanged, this, &WindowsPlayerState::popupsChanged);

    // handleBack's answer is passed on: true when the page used Back itself (closed a list or
    // popup, left full screen, warned once), false to let the page go back.
    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);
    // The window returns to normal when the player closes in full screen; the engine goes now,
    // not when the page's item is deleted.
    connect(this, &PageState::closed, this, [this] {
        if (m_isFullScreen)
            setWindowFullScreen(false);
        session()->releaseEngine();
    });
    // A sign-in over the player (the one "/vip" opens for a guest's locked episode) reloads the
    // title, so the new user's membership counts.
    entitlement()->reloadOnSignIn([this] { return m_detail.value(QStringLiteral("id")); },
                                  [this](const QVariantMap &detail) { setDetail(detail); });

    // Start-up: the title, the episode (clamped into the list), its first quality, the start.
    m_detail = m_args.value(PlayArgs::detail).toMap();
    // Without a controller the first episode is asked for; either way clampEpisodeIndex fits the
    // stored index to this record.
    Controller *controller = Utils::Commoncontroller();
    const int stored = controller ? controller->qisimIndex() : 0;
    const int index = playback::clampEpisodeIndex(m_detail, stored);
    session()->resetIndex(index);
    const QVariantMap episode = playingEpisode();
    m_qualities->useFirstOf(episode);
    // A preview position above 0 wins; otherwise the episode's saved resume position is the start.
    const qint64 preview = Utils::toInt(m_args.value(PlayArgs::previewPos));
    const qint64 start = preview > 0 ? preview : playback::resumePosition(episode.value(QStringLiteral("id")));
    init(playback::episodeAddress(episode), start, index);
}

// After close the closed handler has already restored the window, so only a page deleted while
// still open does it here.
WindowsPlayerState::~WindowsPlayerState()
{
    if (m_isFullScreen && isOpen())
        setWindowFullScreen(false);
    // Runs at close too; this covers a page deleted without being closed.
    session()->releaseEngine();
    // Each of the six focus handles made in the constructor is disposed here.
    for (FocusHandle *handle :
         {m_screenFocus, m_previousFocus, m_playPauseFocus, m_nextFocus, m_volumeFocus, m_qualityFocus})
        handle->dispose();
}

// ---- texts ----------------------------------------------------------------------------------

bool WindowsPlayerState::isZh() const { return desktopplayer::isZh(); }

QVariantMap WindowsPlayerState::texts() const { return windowsplayer::texts(); }

QString WindowsPlayerState::title() const { return windowsplayer::titleLine(m_detail, episodeCount(), currentIndex()); }

QString WindowsPlayerState::episodeLabel(int index) const { return windowsplayer::episodeLabel(index); }

QString WindowsPlayerState::formatDuration(qint64 ms) { return windowsplayer::formatDuration(ms); }

QSizeF WindowsPlayerState::aspectBox(qreal targetRatio, qreal windowWidth, qreal windowHeight)
{
    return windowsplayer::aspectBox(targetRatio, windowWidth, windowHeight);
}

QString WindowsPlayerState::positionText() const { return formatDuration(m_seek->shownPositionMs()); }

qreal WindowsPlayerState::targetRatio() const { return windowsplayer::aspectRatio(m_aspectIndex, m_videoAspectRatio); }

QString WindowsPlayerState::freeTimeText() const { return windowsplayer::freeTimeText(freeTimeLeft()); }

QString WindowsPlayerState::seekStripText() const { return formatDuration(m_seek->stripPositionMs()); }

// Volume clamped to 0..1, scaled and rounded: 0.456 shows 46.
int WindowsPlayerState::volumePercent() const { return int(std::lround(std::clamp(volume(), 0.0, 1.0) * 100)); }

QString WindowsPlayerState::hdButtonText() const { return windowsplayer::qualityButtonText(m_qualities->currentName()); }

void WindowsPlayerState::updateQualities() { m_qualities->setEpisode(playingEpisode()); }

// The row checked is the one matching the session's current speed().
QVariantList WindowsPlayerState::speedEntries() const { return windowsplayer::speedEntries(speed()); }

QString WindowsPlayerState::posterUrl() const { return Utils::toText(m_detail.value(QStringLiteral("img"))); }

QString WindowsPlayerState::infoTitle() const { return windowsplayer::infoTitle(m_detail); }

QString WindowsPlayerState::infoCategory() const { return windowsplayer::infoCategory(m_detail); }

QString WindowsPlayerState::infoNotes() const { return windowsplayer::infoNotes(m_detail); }

// ---- opening an episode ---------------------------------------------------------------------

void WindowsPlayerState::init(const QString &url, qint64 startSeconds, int index)
{
    // An open still in flight makes this a no-op; switchEpisode clears the flag first so its own
    // call always gets through.
    if (m_isInitializing)
        return;
    // A title without the episode or without an address text: say so, and make no engine.
    if (url.trimmed().isEmpty() || playback::episodeAt(m_detail, index).isEmpty()) {
        // The flag is left false, so the next init after a broken episode is not dropped.
        session()->pause();
        showBrokenUrlDialog();
        return;
    }
    m_isInitializing = true;
    // The qualities follow the index just opened.
    session()->openEpisode(index, url, startSeconds);
    updateQualities();
}

void WindowsPlayerState::engineFailed()
{
    // The open failed or the stream broke: the old episode stays the current one, no other
    // engine is made, and the user is told.
    m_isInitializing = false;
    // Clearing the flag lets the next switch or init proceed; showBrokenUrlDialog keeps this to
    // one dialog at a time.
    showBrokenUrlDialog();
}

// ---- end ------------------------------------------------------------------------------------

void WindowsPlayerState::onVideoCompleted()
{
    // With 5 episodes, the end of index 3 opens 4 with a toast; the end of 4 shows the completed
    // dialog.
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
    // An out-of-range index is ignored, with no dialog.
    if (index < 0 || index >= episodeCount())
        return;
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    const QString url = playback::episodeAddress(episode);
    // An episode without an address keeps the quality of the one still shown.
    if (!url.trimmed().isEmpty())
        m_qualities->useFirstOf(episode);
    // A switch overrides any open still pending, otherwise init would drop it.
    m_isInitializing = false;
    // Each episode starts at its own saved position, looked up by its id.
    init(url, playback::resumePosition(episode.value(QStringLiteral("id"))), index);
    // Needed when init returned early on a broken address, before its own updateQualities.
    updateQualities();
}

// ---- free time ------------------------------------------------------------------------------

void WindowsPlayerState::onFreeTimeUp()
{
    // A real user is judged on the record already held; anyone else goes through sign-in, whose
    // reload lands in reloaded.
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
    // Reached from sign-in and reload callbacks that may answer after the page closed.
    if (!isOpen())
        return;
    // Allowed: the gate is lifted and playback resumes unless it already runs. Not allowed: the
    // membership dialog, whose choice comes back through dialogChosen.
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
    // The playing-index check runs again only while the gate still blocks; an unblocked session is
    // left as it is.
    if (session()->gateBlocked())
        afterLoginCheck();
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
    entitlement()->openVipThenReload(m_detail.value(QStringLiteral("id")), kAfterMembership,
                                     {[this](const QVariantMap &detail) { setDetail(detail); },
                                      [this](const QVariantMap &detail) {
                                          // The reload resumes playback when nothing blocks or the
                                          // new record lets the playing episode play freely.
                                          return !session()->gateBlocked()
                                                 || playback::mayPlayFreely(detail, playingIndex());
                                      },
                                      [this](bool clearGate) {
                                          // The gate is lifted only when the decision asks for it;
                                          // playback is resumed either way unless it already runs.
                                          if (clearGate)
                                              session()->clearGate();
                                          if (!isPlaying())
                                              session()->play();
                                      }});
}

// ---- dialogs --------------------------------------------------------------------------------

void WindowsPlayerState::showCompletedDialog() { entitlement()->openDialog(QStringLiteral("end"), false); }

void WindowsPlayerState::showBrokenUrlDialog()
{
    // While one broken-address dialog stays open, further failures open no second one.
    if (m_brokenDialog && m_brokenDialog->isOpen())
        return;
    m_brokenDialog = entitlement()->openDialog(QStringLiteral("broken"), true);
}

void WindowsPlayerState::dialogChosen(const QString &dialogKind, const QString &choice)
{
    // Choices that arrive after the page closed are ignored.
    if (!isOpen())
        return;
    // "end" leaves after kEndLeaveDelayMs; "vip" opens the membership page only for the "vip"
    // choice and leaves on any other; "broken" leaves. Unknown kinds do nothing.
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
    // Space plays and pauses from wherever the focus stands: no control of the bar takes it.
    if (qtKey == Qt::Key_Space) {
        // A held Space is still taken (true), so no control acts on the repeats, but only the
        // first press toggles.
        if (autoRepeat)
            return true;
        togglePlay();
        if (showControls())
            resetAutoHide();
        else
            showControlBar();
        return true;
    }
    // Keys other than Space go on to the bar's controls while it shows.
    if (showControls()) {
        // Moving along the bars is activity: they stay until 6 s after the last key.
        resetAutoHide();
        return false;
    }
    // Bars hidden: Left and Right seek by kKeySeekStep, and repeats count, so holding the key
    // keeps adding to the pending seek.
    const RemoteKey key = FocusSystem::remoteKey(qtKey);
    if (key == RemoteKey::Right || key == RemoteKey::Left) {
        accumulateSeek(key == RemoteKey::Right ? kKeySeekStep : -kKeySeekStep);
        return true;
    }
    // Every other repeated key is left unhandled.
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
        // Steps of 0.1, clamped: 0.95 goes to 1.0.
        adjustVolume(0.1);
        return true;
    case RemoteKey::VolumeDown:
        adjustVolume(-0.1);
        return true;
    default:
        break;
    }
    return false;
}

bool WindowsPlayerState::handleBack()
{
    // Under another page or dialog, Back is swallowed only while the membership dialog is open on
    // a still-open page; otherwise it goes on.
    if (!isOnTop()) {
        // The membership dialog closes only through its buttons.
        return entitlement()->isVipDialogOpen() && isOpen();
    }
    // An open list or panel closes first, the keys back on its button.
    if (m_speedListOpen) {
        setSpeedListOpen(false);
        // -1 tells the view that the speed list closed rather than a bar popup.
        emit popupClosedByBack(-1);
        return true;
    }
    // The popup drawn on top closes first, and the view is told which one so the keys return to
    // its button.
    if (const int popup = m_bars->openPopup(); popup >= 0) {
        m_bars->closeByBack(WindowsPlayerBars::Popup(popup));
        emit popupClosedByBack(popup);
        return true;
    }
    if (m_isFullScreen) {
        toggleFullScreen();
        return true;
    }
    // After the start, the first Back only toasts and opens a kBackWindowMs window; a second Back
    // inside it returns false and the page goes back. Before the start, Back leaves at once.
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
    // The title bar's back button navigates only while the page is on top.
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
    // The first report has no earlier point, so it is only recorded; only a change from a recorded
    // point counts as movement.
    const bool moved = m_pointer && *m_pointer != at;
    m_pointer = at;
    if (moved && !showControls())
        showControlBar();
}

void WindowsPlayerState::pointerClicked()
{
    m_bars->pointerClicked();
}

void WindowsPlayerState::pointerDoubleClicked()
{
    m_bars->pointerDoubleClicked();
    // Stopping the pending single click keeps the double click from also toggling the bars.
    toggleFullScreen();
}

void WindowsPlayerState::wheel(int angleDeltaY)
{
    // Each wheel event moves by 0.05 whatever its size; a zero delta changes nothing.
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
    // The bar shows after a drag so the new position can be seen.
    showControlBar();
}

void WindowsPlayerState::setSpeedListOpen(bool open)
{
    if (m_speedListOpen == open)
        return;
    // The list goes with the bars (hiding them closes it), so opening it shows them first.
    if (open && !showControls())
        showControlBar();
    m_speedListOpen = open;
    emit speedListOpenChanged();
}

void WindowsPlayerState::setSpeed(qreal rate)
{
    // Rates of zero or below are ignored.
    if (rate <= 0)
        return;
    session()->setRate(rate);
    emit speedChanged();
}

// ---- the bar --------------------------------------------------------------------------------

void WindowsPlayerState::togglePlay()
{
    // Before any engine exists there is nothing to toggle.
    if (!engine())
        return;
    if (isPlaying()) {
        session()->pause();
    } else {
        session()->play();
        // The auto-hide waits for the session to report playing before its check runs.
        m_bars->playRequested();
    }
}

void WindowsPlayerState::previousEpisode()
{
    // On the first episode nothing switches, but the press still counts as activity.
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
    // Without the plug-in (tests, a bare view) the page's own window switches.
    QQuickItem *item = page();
    // With no page item the window passed on is null.
    DesktopWindow().setFullScreen(on, item ? item->window() : nullptr);
}

void WindowsPlayerState::cycleAspect()
{
    // The mode cycles 0, 1, 2, 0, with its label toasted each time.
    m_aspectIndex = (m_aspectIndex + 1) % windowsplayer::kAspectModeCount;
    emit aspectChanged();
    LoadingService::toast(windowsplayer::aspectLabel(m_aspectIndex));
    resetAutoHide();
}

void WindowsPlayerState::selectPopupButton(Popup popup) { m_bars->selectButton(WindowsPlayerBars::Popup(popup)); }

void WindowsPlayerState::hoverPopupButton(Popup popup, bool entered)
{
    m_bars->hoverButton(WindowsPlayerBars::Popup(popup), entered);
}

void WindowsPlayerState::hoverPopup(Popup popup, bool entered) { m_bars->hoverPopup(WindowsPlayerBars::Popup(popup), entered); }

void WindowsPlayerState::pointerInPopup()
{
    // Pointer activity inside a popup keeps the bars only while they show; it never brings them
    // back.
    if (showControls())
        resetAutoHide();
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

bool WindowsPlayerState::sliderKey(int direction)
{
    resetAutoHide();
    // Direction 0 counts only as activity.
    if (direction == 0)
        return true;
    // Compared in whole seconds: length 600, position 595 and 5 pending give a target of 600, so
    // Right is left unhandled. With an unknown length (0) no bound applies.
    const qint64 length = durationMs() / 1000;
    const qint64 target = positionMs() / 1000 + pendingSeekSeconds();
    if (length > 0 && (direction > 0 ? target >= length : target <= 0))
        return false;
    accumulateSeek(direction > 0 ? kKeySeekStep : -kKeySeekStep);
    return true;
}

void WindowsPlayerState::showControlBar() { m_bars->showBar(); }

void WindowsPlayerState::resetAutoHide() { m_bars->resetAutoHide(); }

void WindowsPlayerState::watchInput(QQuickItem *page) { m_bars->watchInputOf(page); }

// ---- popups ---------------------------------------------------------------------------------

void WindowsPlayerState::chooseEpisode(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    // An allowed episode closes the episode popup and plays; a locked one opens the membership
    // page instead.
    if (playback::mayChooseEpisode(m_detail, index)) {
        m_bars->setPopupShown(WindowsPlayerBars::EpisodePopup, false);
        switchEpisode(index);
        return;
    }
    // The popup stays open under the membership page; nothing is reloaded when it closes, so
    // the same cell decides again from the same record, unless a sign-in there reloaded it.
    entitlement()->openVipPage([] {});
}

void WindowsPlayerState::chooseQuality(int row)
{
    // An empty address from choose leaves everything as it was, popup included.
    const QString url = m_qualities->choose(row);
    if (url.isEmpty())
        return;
    // The new quality opens at the current position in whole seconds.
    switchHd(url, positionMs() / 1000);
    m_bars->setPopupShown(WindowsPlayerBars::HdPopup, false);
    LoadingService::toast(pick("تەڭشەلدى", "设置成功"));
}

void WindowsPlayerState::switchHd(const QString &url, qint64 seconds) { session()->switchQuality(url, seconds); }

void WindowsPlayerState::setVolume(qreal volume)
{
    session()->setVolume(volume);
    emit volumeChanged();
}

// Any volume above 0 mutes; unmuting sets full volume, not the level before.
void WindowsPlayerState::toggleMute() { setVolume(volume() > 0 ? 0.0 : 1.0); }
