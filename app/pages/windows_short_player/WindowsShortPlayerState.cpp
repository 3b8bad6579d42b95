/*
 * Runs the short-form desktop player: one title record, the episode in play, a window that limits
 * how many of its episodes are listed, and a grid model that reads its cells back from this state.
 * The constructor either takes the caller's record and opens once the page is shown, or fetches
 * the title by id and opens after that. Every episode change moves the index, stores it in the
 * controller, widens the window and calls initPlayer. initPlayer checks the address and the
 * entitlement before the session opens the engine. Session signals lead into the same paths:
 * completion plays the next episode, failure shows the broken-address dialog, and free time
 * running out shows the membership gate. Sign-in or membership replaces the record with a
 * reloaded, complete one and then opens or resumes playback.
 */
#include "pages/windows_short_player/WindowsShortPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Translator.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/MemoryTrim.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/rules/DesktopPlayerTexts.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/session/ShortTitleRequest.h"

#include <algorithm>

using desktopplayer::pick;

namespace {

// The key of the episode list inside a title record, and also the key under which the controller
// stores the current episode.
const QString kQisim = QStringLiteral("qisim");
const QString kUser = QStringLiteral("user");

// Anything other than a list under the key gives an empty list, so the counts below treat a
// malformed record as having no episodes.
QVariantList qisimOf(const QVariantMap &record)
{
    const QVariant list = record.value(kQisim);
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
}

}  // namespace

// ---- the grid's model -----------------------------------------------------------------------

ShortEpisodeGridModel::ShortEpisodeGridModel(WindowsShortPlayerState *player)
    : QAbstractListModel(player), m_player(player)
{
}

// The model is a flat list. Only the invisible root has rows, and their count is the cached m_rows
// that refresh() sets, not the record's current length.
int ShortEpisodeGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant ShortEpisodeGridModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the cached count give no data; only refresh() changes that count.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    switch (role) {
    // Cells are numbered from one: row 0 reads 1.
    case NumberRole: return index.row() + 1;
    // Current and locked are read live from the player, so a new index or record needs only a
    // dataChanged, not a reset.
    case CurrentRole: return index.row() == m_player->currentIndex();
    case LockedRole: return m_player->isLocked(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> ShortEpisodeGridModel::roleNames() const
{
    return {{NumberRole, "number"}, {CurrentRole, "current"}, {LockedRole, "locked"}};
}

void ShortEpisodeGridModel::refresh()
{
    const int shown = m_player->shownCount();
    // Collapsed, the grid shows at most kCollapsedCells of the listed episodes; expanded, it shows
    // all of them. With 3 listed, both show 3 whenever kCollapsedCells is at least 3.
    const int rows = m_player->isExpanded() ? shown : std::min(shown, WindowsShortPlayerState::kCollapsedCells);
    // A changed row count resets the model. With the same count, only the current and locked roles
    // are refreshed, and an empty grid signals nothing.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (m_rows > 0) {
        emit dataChanged(index(0), index(m_rows - 1), {CurrentRole, LockedRole});
    }
}

// ---- start-up -------------------------------------------------------------------------------

WindowsShortPlayerState::WindowsShortPlayerState(const QVariantMap &arguments, QObject *parent)
    : DesktopPlayerState(playback::SessionPolicy::desktopShort(), {}, parent),
      m_args(arguments),
      m_hideTimer(makeTimer(true)),
      m_grid(new ShortEpisodeGridModel(this)),
      m_keyFocus(new FocusHandle(this)),
      m_backFocus(new FocusHandle(this)),
      m_playPauseFocus(new FocusHandle(this)),
      m_nextFocus(new FocusHandle(this)),
      m_prevFocus(new FocusHandle(this)),
      m_firstEpisodeFocus(new FocusHandle(this))
{
    // A timeout after the screen has closed leaves the controls as they are.
    connect(m_hideTimer, &ServiceTimer::timeout, this, [this] {
        if (isOpen())
            setShowControls(false);
    });
    // The record's user decides, not the stored one; there are no free minutes.
    session()->setTitle([this] { return m_detail; }, [this] { return m_currentIndex; });
    // The decoder threads' pools of the engines that episode changes let go are handed back once
    // a change has settled (the new episode plays, or no new one came); glibc keeps them
    // otherwise, and each change adds some.
    connect(session(), &PlayerSession::startedChanged, this, [this] {
        // Only a change into the started state counts. It ends the opening and asks for the memory
        // trim.
        if (!isStarted())
            return;
        m_isOpening = false;
        MemoryTrim::soon();
    });
    connect(session(), &PlayerSession::engineReleased, this, [] { MemoryTrim::soon(); });
    connect(session(), &PlayerSession::progressChanged, this, &WindowsShortPlayerState::progressChanged);
    // The stream does not play, or it ended without ever showing a picture or moving: the same
    // answer as an episode without an address, not the next one.
    connect(session(), &PlayerSession::failed, this, &WindowsShortPlayerState::showBrokenUrlDialog);
    // A finished episode goes on to the next one. playNext stops at the last listed episode and
    // sends a locked one to the gate.
    connect(session(), &PlayerSession::completed, this, &WindowsShortPlayerState::playNext);
    // When free time runs out, the same gate as a locked episode opens: sign-in first for anyone
    // not a real user.
    connect(session(), &PlayerSession::freeTimeUp, this, &WindowsShortPlayerState::showVipDialog);
    // The engine goes when the screen closes, not when its item is deleted (the session's own).
    connect(this, &PageState::closed, this, [this] { m_hideTimer->stop(); });

    Controller *controller = Utils::Commoncontroller();
    // The start index is the one the controller has stored; without a controller it is the first
    // episode.
    m_currentIndex = controller ? controller->qisimIndex() : 0;
    const QVariant detail = m_args.value(QStringLiteral("detail"));
    if (detail.typeId() == QMetaType::QVariantMap) {
        // The caller's record: the episode it chose, kept inside the title and the shown list.
        m_received = detail.toMap();
        m_window.reset(qisimOf(m_received));
        m_currentIndex = m_window.containIndex(m_currentIndex);
        setShownRecord();
        // Opened once the page stands on the stack, so a dialog it may need goes over the page.
        connect(this, &PageState::shown, this, &WindowsShortPlayerState::initPlayer, Qt::SingleShotConnection);
    } else if (m_args.contains(QStringLiteral("id"))) {
        // With neither a record nor an id nothing loads, and handleKey then takes only Back and
        // Escape.
        loadAndPlay(m_args.value(QStringLiteral("id")));
    }
    // The hide countdown starts at once, so the controls go kHideMs after opening unless input
    // restarts it.
    startHideTimer();
}

WindowsShortPlayerState::~WindowsShortPlayerState()
{
    // The engine is released before the six focus handles are disposed.
    session()->releaseEngine();
    for (FocusHandle *handle : {m_keyFocus, m_backFocus, m_playPauseFocus, m_nextFocus, m_prevFocus, m_firstEpisodeFocus})
        handle->dispose();
}

void WindowsShortPlayerState::loadAndPlay(const QVariant &id)
{
    // The view is reported before playing; its answer does not matter.
    playback::openShortTitleById(
        this, id,
        [this](const QVariantMap &record) {
            // The fetched record replaces the received one, and the window starts over from its
            // episode list.
            m_received = record;
            m_window.reset(qisimOf(m_received));
            setShownRecord();
            // A title opened by id starts at its first episode.
            if (Controller *controller = Utils::Commoncontroller())
                controller->set(kQisim, 0);
            // The index is set to 0 through setCurrentIndex, so the grid is refreshed even when
            // the index already was 0.
            setCurrentIndex(0);
        },
        [this] { initPlayer(); });
}

// ---- the shown list -------------------------------------------------------------------------

int WindowsShortPlayerState::shownCount() const { return int(qisimOf(m_detail).size()); }

void WindowsShortPlayerState::setShownRecord()
{
    // After a reload, the full record stays and only its list may change. The window's list is
    // taken only when it is at least as long as the reloaded one: a 30-episode reload is not cut
    // down to a 10-episode window.
    if (m_reloaded)
        m_detail.insert(kQisim, m_window.shown().size() >= qisimOf(m_detail).size() ? m_window.shown() : qisimOf(m_detail));
    else
        m_detail = m_window.apply(m_received);
    m_grid->refresh();
    emit detailChanged();
}

void WindowsShortPlayerState::growShownList()
{
    // A reloaded record already holds every episode.
    if (m_reloaded)
        return;
    // The record is rebuilt only when the window says it grew to take in the current index.
    if (m_window.growFor(m_currentIndex))
        setShownRecord();
}

void WindowsShortPlayerState::toggleExpanded()
{
    // Expanding a title that has not been reloaded first asks the window to list every episode and
    // rebuilds the record if it did. Collapsing only shrinks the grid's rows; the window stays
    // wide.
    if (!m_isExpanded && m_window.total() > 0 && !m_reloaded) {
        if (m_window.showAll())
            m_detail = m_window.apply(m_received);
    }
    m_isExpanded = !m_isExpanded;
    m_grid->refresh();
    emit detailChanged();
    emit expandedChanged();
}

bool WindowsShortPlayerState::isLocked(int index) const
{
    return !playback::mayPlayFreely(m_detail, index);
}

QVariantMap WindowsShortPlayerState::currentEpisode() const { return playback::episodeAt(m_detail, m_currentIndex); }

// ---- opening an episode ---------------------------------------------------------------------

void WindowsShortPlayerState::initPlayer()
{
    // Re-entry guard: while an open is under way, or after the screen has closed, a second call
    // does nothing.
    if (m_isOpening || !isOpen())
        return;
    m_isOpening = true;
    session()->suspend();
    const QVariantMap episode = currentEpisode();
    const QString url = Utils::toText(episode.value(QStringLiteral("url"))).trimmed();
    // Trimming first means an address of spaces alone counts as missing and gets the
    // broken-address dialog.
    if (url.isEmpty()) {
        m_isOpening = false;
        session()->pause();
        showBrokenUrlDialog();
        return;
    }
    // A locked episode is not opened. m_refusedBeforeOpen tells goOnAfterPassedCheck to open it
    // after a passed check instead of resuming the engine already there.
    if (!playback::mayPlayFreely(m_detail, m_currentIndex)) {
        m_isOpening = false;
        m_refusedBeforeOpen = true;
        session()->pause();
        showVipDialog();
        return;
    }
    m_refusedBeforeOpen = false;
    // The caller's start applies to the first episode opened only; later ones resume.
    qint64 start = m_firstOpen ? Utils::toInt(m_args.value(QStringLiteral("previewPos"))) : 0;
    // The flag is cleared only after both checks pass, so a first episode refused at the gate
    // still starts from previewPos once it opens.
    m_firstOpen = false;
    if (start < 1)
        start = playback::resumePosition(episode.value(QStringLiteral("id")));
    session()->openEpisode(m_currentIndex, url, start);
    m_isOpening = false;
}

qreal WindowsShortPlayerState::progress() const
{
    // An unknown or zero length gives 0. Otherwise the share is clamped: 45000 of 90000 ms gives
    // 0.5, and a position past the end gives 1.
    if (durationMs() <= 0)
        return 0;
    return std::clamp(double(positionMs()) / double(durationMs()), 0.0, 1.0);
}

// ---- episodes -------------------------------------------------------------------------------

void WindowsShortPlayerState::setCurrentIndex(int index)
{
    // The same index still refreshes the grid, because its locked cells may have changed with the
    // record, but the index signal is not sent.
    if (m_currentIndex == index) {
        m_grid->refresh();
        return;
    }
    m_currentIndex = index;
    m_grid->refresh();
    emit currentIndexChanged();
}

void WindowsShortPlayerState::playNext()
{
    if (m_detail.isEmpty())
        return;
    const int next = m_currentIndex + 1;
    // Next stops at the end of the listed episodes, not of the title: an episode beyond the window
    // is not reached this way.
    if (next >= shownCount())
        return;
    // A locked next episode leaves the index where it was and pauses the current one before the
    // gate.
    if (!playback::mayPlayFreely(m_detail, next)) {
        session()->pause();
        showVipDialog();
        return;
    }
    setCurrentIndex(next);
    // Stored where the constructor reads its start index from.
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(kQisim, next);
    growShownList();
    initPlayer();
}

void WindowsShortPlayerState::playPrev()
{
    if (m_detail.isEmpty() || m_currentIndex <= 0)
        return;
    // No lock check here: initPlayer refuses a locked episode itself, after the index has already
    // moved. The min keeps the target inside the list: index 12 with 10 listed goes to 9.
    const int previous = std::min(m_currentIndex, shownCount()) - 1;
    setCurrentIndex(previous);
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(kQisim, previous);
    initPlayer();
}

void WindowsShortPlayerState::chooseEpisode(int index)
{
    // Indices outside the listed episodes, and any choice before a record has arrived, are
    // ignored.
    if (m_detail.isEmpty() || index < 0 || index >= shownCount())
        return;
    setCurrentIndex(index);
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(kQisim, index);
    growShownList();
    initPlayer();
}

void WindowsShortPlayerState::swipeEnded(qreal velocityY)
{
    // A fast upward swipe (velocity below -300) goes forward, and a fast downward one goes back;
    // -300 and 300 themselves do nothing.
    if (velocityY < -300)
        playNext();
    else if (velocityY > 300)
        playPrev();
}

// ---- play, pause, seek, controls ------------------------------------------------------------

void WindowsShortPlayerState::togglePlay()
{
    // Before the engine has started there is nothing to toggle, and the hide countdown is not
    // restarted either.
    if (!isStarted())
        return;
    session()->togglePlay();
    startHideTimer();
}

void WindowsShortPlayerState::seekForward()
{
    seekBy(kSeekStepMs);
    startHideTimer();
}

void WindowsShortPlayerState::seekBackward()
{
    seekBy(-kSeekStepMs);
    startHideTimer();
}

void WindowsShortPlayerState::seekBy(qint64 ms)
{
    // The target is clamped between 0 and the length, so a step back from 3000 ms by more than
    // 3000 lands on 0. An unknown length of 0 or less pins every seek to 0.
    if (isStarted() && engine())
        session()->seek(std::clamp<qint64>(positionMs() + ms, 0, std::max<qint64>(durationMs(), 0)));
}

void WindowsShortPlayerState::startHideTimer()
{
    // Stopping, then starting, restarts the countdown from full, so each input pushes the hide
    // back.
    m_hideTimer->stop();
    m_hideTimer->start(kHideMs);
}

void WindowsShortPlayerState::setShowControls(bool on)
{
    if (m_showControls == on)
        return;
    m_showControls = on;
    emit showControlsChanged();
}

void WindowsShortPlayerState::toggleControls()
{
    setShowControls(!m_showControls);
    // Only showing restarts the countdown. Hiding leaves the timer running, and its timeout then
    // finds the controls already hidden.
    if (m_showControls)
        startHideTimer();
}

bool WindowsShortPlayerState::handleKey(int qtKey, bool autoRepeat)
{
    // Held-key repeats are not taken, so each press steps one episode or one seek.
    if (autoRepeat)
        return false;
    const RemoteKey key = FocusSystem::remoteKey(qtKey);
    // Back and Escape leave even before a record has loaded.
    if (key == RemoteKey::Back || qtKey == Qt::Key_Escape) {
        leave();
        return true;
    }
    // Everything else acts on a shown record only.
    if (m_detail.isEmpty())
        return false;
    switch (key) {
    // Up and Down change episode and show the bar with a fresh countdown. Left and Right seek and
    // show it, and the seek itself restarts the countdown.
    case RemoteKey::Up:
        playPrev();
        setShowControls(true);
        startHideTimer();
        return true;
    case RemoteKey::Down:
        playNext();
        setShowControls(true);
        startHideTimer();
        return true;
    case RemoteKey::Left:
        seekBackward();
        setShowControls(true);
        return true;
    case RemoteKey::Right:
        seekForward();
        setShowControls(true);
        return true;
    case RemoteKey::Select:
    case RemoteKey::Enter:
        togglePlay();
        return true;
    default:
        break;
    }
    // Space is checked only after the remote mapping, so it toggles play only when it maps to none
    // of the keys above.
    if (qtKey == Qt::Key_Space) {
        togglePlay();
        return true;
    }
    return false;
}

// ---- the gate -------------------------------------------------------------------------------

void WindowsShortPlayerState::showBrokenUrlDialog()
{
    // At most one broken-address dialog: while one is open, or after the screen has closed, no new
    // one opens.
    if (!isOpen() || (m_brokenDialog && m_brokenDialog->isOpen()))
        return;
    // A tap beside it closes it and the screen stays, so another episode can be chosen.
    m_brokenDialog = entitlement()->openDialog(QStringLiteral("broken"), false);
}

void WindowsShortPlayerState::showVipDialog()
{
    // Anyone who is not a real user goes to sign-in first; only a real user sees the membership
    // dialog straight away.
    if (!isRealUser()) {
        showLoginThenCheck();
        return;
    }
    entitlement()->showVipDialog();
}

void WindowsShortPlayerState::showLoginThenCheck()
{
    // Closed without a sign-in: the membership dialog, whose Back leaves the player.
    entitlement()->signInThenReload(m_detail.value(QStringLiteral("id")),
                                    [this](const QVariantMap &record) {
                                        setReloadedRecord(record);
                                        afterLoginCheck();
                                    },
                                    [this] { entitlement()->showVipDialog(); });
}

void WindowsShortPlayerState::setReloadedRecord(const QVariantMap &record)
{
    // The reloaded record comes whole, with every episode.
    m_reloaded = true;
    // The reloaded record replaces the listed one outright, and the window no longer applies. The
    // index is clamped to the new list: index 7 with 5 episodes becomes 4, and an empty list gives
    // 0.
    m_detail = record;
    m_currentIndex = std::clamp(m_currentIndex, 0, std::max(0, shownCount() - 1));
    m_grid->refresh();
    emit detailChanged();
    emit currentIndexChanged();
}

void WindowsShortPlayerState::afterLoginCheck()
{
    // If the screen closed during sign-in, nothing follows.
    if (!isOpen())
        return;
    if (playback::mayPlayFreely(m_detail, m_currentIndex))
        goOnAfterPassedCheck();
    else
        showVipDialog();
}

void WindowsShortPlayerState::goOnAfterPassedCheck()
{
    // The gate is cleared before playback goes on, whichever branch runs.
    session()->clearGate();
    // An episode refused before it opened is opened now; the previous episode's engine stays put.
    if (m_refusedBeforeOpen) {
        initPlayer();
        return;
    }
    // An episode that was already open is resumed only if it is not playing.
    if (!isPlaying())
        session()->play();
}

void WindowsShortPlayerState::dialogChosen(const QString &dialogKind, const QString &choice)
{
    if (!isOpen())
        return;
    // Only the membership choice in the membership dialog keeps the player. It reloads the record,
    // and the last callback goes on whatever its bool holds. Every other button of every dialog,
    // the broken-address one's included, leaves.
    if (dialogKind == QLatin1String("vip") && choice == QLatin1String("vip"))
        entitlement()->openVipThenReload(m_detail.value(QStringLiteral("id")), kAfterMembership,
                                         {[this](const QVariantMap &record) { setReloadedRecord(record); }, {},
                                          [this](bool) { goOnAfterPassedCheck(); }});
    else
        leave();
}

// ---- texts ----------------------------------------------------------------------------------

bool WindowsShortPlayerState::isZh() const { return desktopplayer::isZh(); }

QVariantMap WindowsShortPlayerState::dialogTexts() const
{
    // The shared dialog texts, with this player's membership message and button replacing any of
    // the same key.
    QVariantMap out = desktopplayer::commonDialogTexts();
    out.insert(QVariantMap{
        {QStringLiteral("vipMessage"), pick("ھەقسىز قىسمى تامام بولدى، بارلىق مەزمۇننى كۈرۈش ئۈچۈن ئالى ئەزا بولۇڭ",
                                          "免费部分已看完，请开通VIP会员继续观看全部内容")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا بولۇڭ", "开通VIP")},
    });
    return out;
}

QVariantMap WindowsShortPlayerState::texts() const
{
    return {
        {QStringLiteral("hint"), pick("تىزگىنەكتىن ئاستى ئۈستىنى باسىڭىز قىسىم ئالىشىدۇ", "按上下键切换集数，左右键快进快退")},
        {QStringLiteral("switchEpisodes"), pick("قىسىم ئالماشتۇرۇش", "切换集数")},
        {QStringLiteral("seek"), pick("سىيرىش", "快进快退")},
        {QStringLiteral("episodes"), pick("قىسىملىرى", "选集")},
        {QStringLiteral("expand"), pick("بارلىق قىسىملىرى", "全部集数")},
        {QStringLiteral("collapse"), pick("يىغىش", "收起")},
    };
}

QString WindowsShortPlayerState::titleText() const
{
    // The language comes from the translator's code, not from isZh: any code other than "ug" reads
    // the _zh field.
    const bool ug = Translator::instance()->languageCode() == QLatin1String("ug");
    return Utils::toText(m_detail.value(ug ? QStringLiteral("title") : QStringLiteral("title_zh")));
}

QStringList WindowsShortPlayerState::tags() const
{
    const bool ug = Translator::instance()->languageCode() == QLatin1String("ug");
    QStringList out;
    // Tags come in a fixed order from three nested records. Keys that do not hold a map, and
    // titles that are empty, are skipped.
    for (const char *key : {"cate", "rayun", "lang_type"}) {
        const QVariant ref = m_detail.value(QLatin1String(key));
        if (ref.typeId() != QMetaType::QVariantMap)
            continue;
        const QString text = Utils::toText(ref.toMap().value(ug ? QStringLiteral("title") : QStringLiteral("title_zh")));
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

QString WindowsShortPlayerState::score() const { return Utils::toText(m_detail.value(QStringLiteral("score"))); }

QString WindowsShortPlayerState::posterUrl() const { return Utils::toText(m_detail.value(QStringLiteral("img"))); }
