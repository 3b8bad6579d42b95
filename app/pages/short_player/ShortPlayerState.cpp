/*
 * Runs the short-drama player screen: it holds one title, plays its episodes one engine at a time
 * through a PlayerSession, and sends sign-in, membership and broken-address cases to an
 * EntitlementGate. A start always goes requestStart, then initPlayer, then openEngine, then
 * finishStart, and m_isStarting keeps a second start from running beside the first. The title
 * record goes through m_window, so m_detail and the episode tiles show only the window's part of
 * "qisim" until it grows or shows all. The session reports ticks, failures, completion and
 * committed indexes back here, and the keys, flings and dialog buttons call the same episode
 * actions.
 */
#include "pages/short_player/ShortPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "platform/FocusHandle.h"
#include "platform/FocusSystem.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/session/ShortTitleRequest.h"


#include <algorithm>

namespace {

// Reads one field of a record as text through Utils::toText, so a missing key goes through the
// same conversion as any other value.
QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

}  // namespace

// Built once on first call and returned by reference, so every caller shares the same QUrl.
const QUrl &ShortPlayerState::dialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/short_player/ShortPlayerDialog.qml"));
    return url;
}

const QUrl &ShortPlayerState::loginDialogUrl() { return EntitlementGate::loginDialogUrl(); }

// m_prompt is built from m_steps, which the class declares just before it, so the gate already
// exists when the prompt takes it; the session gets commitIndex as its commit callback.
ShortPlayerState::ShortPlayerState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_episodeModel(new RecordListModel({"number", "locked"}, this)),
      m_session(new PlayerSession(this, playback::SessionPolicy::tvShort(), [this](int index) { commitIndex(index); })),
      m_hideTimer(makeTimer(true)),
      m_prevFocus(new FocusHandle(this)),
      m_playFocus(new FocusHandle(this)),
      m_nextFocus(new FocusHandle(this)),
      m_videoFocus(new FocusHandle(this)),
      m_steps(new EntitlementGate(this, dialogUrl())),
      m_prompt(m_steps)
{
    connect(m_steps, &EntitlementGate::dialogOpened, this, &ShortPlayerState::dialogOpened);
    connect(m_hideTimer, &ServiceTimer::timeout, this, [this] {
        // Does nothing once the screen has closed or the controls are already hidden, so no extra
        // change signal goes out.
        if (!isOpen() || !m_controlsVisible)
            return;
        m_controlsVisible = false;
        emit controlsVisibleChanged();
    });
    // The engine goes when the screen leaves the stack (the session's own), not when its item is
    // deleted.
    connect(m_session, &PlayerSession::engineChanged, this, &ShortPlayerState::engineChanged);
    connect(m_session, &PlayerSession::openingChanged, this, &ShortPlayerState::preparingChanged);
    connect(m_session, &PlayerSession::playingChanged, this, [this] {
        // Between two engines the button keeps what it showed.
        if (engine())
            setPlaying(m_session->isPlaying());
    });
    // The display follows the engine once a second.
    connect(m_session, &PlayerSession::ticked, this, [this] {
        // A tick without a known length leaves the last shown position and length in place instead
        // of dropping the bar to zero.
        if (m_session->durationMs() <= 0)
            return;
        m_durationMs = m_session->durationMs();
        m_positionMs = m_session->positionMs();
        emit progressChanged();
    });
    // A stream that does not play, or ends without ever playing: the engine goes, the episode
    // stays where it was.
    connect(m_session, &PlayerSession::failed, this, &ShortPlayerState::failStart);
    connect(m_session, &PlayerSession::completed, this, &ShortPlayerState::playNext);
    // A paid episode of a non-member that plays after all (the held record changed).
    m_session->setTitle([this] { return m_detail; }, [this] { return playingIndex(); });
    connect(m_session, &PlayerSession::freeTimeUp, this, &ShortPlayerState::showVipDialog);

    // A title record opens at once; a bare id loads the record first. The start index comes from
    // the controller's qisimIndex, or 0 without a controller.
    if (m_args.contains(PlayArgs::detail)) {
        const QVariantMap record = m_args.value(PlayArgs::detail).toMap();
        Controller *controller = Utils::Commoncontroller();
        const int start = controller ? controller->qisimIndex() : 0;
        // The title shows at once; its first start (which may open a dialog) waits until the
        // page stands on the stack.
        prepareTitle(record, start);
        // Queued on the event loop with guard() as its context, so it runs after the constructor
        // has returned.
        QMetaObject::invokeMethod(guard(), [this, start] { startFirst(start); }, Qt::QueuedConnection);
    } else if (m_args.contains(TitleArgs::id)) {
        loadAndPlay(m_args.value(TitleArgs::id));
    }
    // The controls start visible, so this sets them to hide after kHideControlsMs (5 s) unless a
    // key or action restarts the timer.
    startHideTimer();
}

ShortPlayerState::~ShortPlayerState()
{
    // The engine is released here as well, and each of the four focus handles is disposed.
    m_session->releaseEngine();
    for (FocusHandle *handle : {m_prevFocus, m_playFocus, m_nextFocus, m_videoFocus})
        handle->dispose();
}

QString ShortPlayerState::formatTime(qint64 ms) { return playback::ShortEpisodes::formatTime(ms); }

// ---- texts and the information panel --------------------------------------------------------

bool ShortPlayerState::isZh() const { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

// Chooses the Chinese string only when the stored "lang" is "zh"; either one is read as UTF-8.
QString ShortPlayerState::pick(const char *ug, const char *zh) const { return QString::fromUtf8(isZh() ? zh : ug); }

QVariantMap ShortPlayerState::texts() const
{
    // Only the first five entries depend on the language; the rest are fixed Uyghur strings.
    return {
        {QStringLiteral("remind"), pick("ئەسكەرتىش", "提醒")},
        {QStringLiteral("vipMessage"), pick("ھەقسىز قىسمى تامام بولدى، بارلىق مەزمۇننى كۈرۈش ئۈچۈن ئالى ئەزا بولۇڭ",
                                          "免费部分已看完，请开通VIP会员继续观看全部内容")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا بولۇڭ", "开通VIP")},
        {QStringLiteral("brokenMessage"), pick("بۇ فىلىمنىڭ ئادرېسىدا مەسىلە بار، باشقا فىلىم تاللاڭ",
                                             "该影片地址有问题，请选择其他影片")},
        {QStringLiteral("back"), pick("قايتىش", "返回")},
        // The panels are Uyghur in both languages.
        {QStringLiteral("episodes"), QStringLiteral("قىسىملىرى")},
        {QStringLiteral("expand"), QStringLiteral("بارلىق قىسىملىرى")},
        {QStringLiteral("collapse"), QStringLiteral("يىغىش")},
        {QStringLiteral("hint"), QStringLiteral("تىزگىنەكتىن ئاستى ئۈستىنى باسىڭىز قىسىم ئالىشىدۇ")},
        {QStringLiteral("switchLegend"), QStringLiteral("قىسىم ئالماشتۇرۇش")},
        {QStringLiteral("seekLegend"), QStringLiteral("سىيرىش")},
    };
}

QString ShortPlayerState::titleText() const
{
    const Translator *translator = Translator::instance();
    // Uyghur when there is no translator or its code is "ug"; any other code reads "title_zh".
    const bool uyghur = !translator || translator->languageCode() == QLatin1String("ug");
    return text(m_detail, uyghur ? "title" : "title_zh");
}

QString ShortPlayerState::posterUrl() const { return text(m_detail, "img"); }

QStringList ShortPlayerState::tags() const
{
    const Translator *translator = Translator::instance();
    const bool uyghur = !translator || translator->languageCode() == QLatin1String("ug");
    QStringList out;
    // Each key adds a label only when its value is a map with a non-empty title, so the list holds
    // 0 to 3 labels in this key order.
    for (const char *key : {"cate", "rayun", "lang_type"}) {
        const QVariant ref = m_detail.value(QLatin1String(key));
        if (ref.typeId() != QMetaType::QVariantMap)
            continue;
        const QString label = text(ref.toMap(), uyghur ? "title" : "title_zh");
        if (!label.isEmpty())
            out << label;
    }
    return out;
}

bool ShortPlayerState::hasScore() const { return !scoreText().isEmpty(); }

QString ShortPlayerState::scoreText() const { return text(m_detail, "score"); }

// Zero until a title is held, so the tile grid stays empty before then.
int ShortPlayerState::heldCount() const { return m_hasDetail ? m_window.shownCount() : 0; }

qreal ShortPlayerState::progress() const
{
    if (m_durationMs <= 0)
        return 0;
    // For example 30000 ms of 120000 ms gives 0.25; a position past the length is clamped to 1.
    return std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0);
}

QVariantMap ShortPlayerState::heldEpisode(int index) const
{
    // An index outside the shown window gives an empty map, which initPlayer treats as a broken
    // address.
    if (!m_hasDetail || index < 0 || index >= m_window.shownCount())
        return {};
    return m_window.all().at(index).toMap();
}

// ---- the title --------------------------------------------------------------------------------

void ShortPlayerState::loadAndPlay(const QVariant &id)
{
    // The first callback takes the loaded record: the window restarts, the session index goes to 0
    // without a store write, and the controller's "qisim" is set to 0. The second callback starts
    // episode 0, with m_previewIndex 0 so a route "previewPos" applies to it.
    playback::openShortTitleById(
        this, id,
        [this](const QVariantMap &record) {
            m_record = record;
            m_window.reset(record.value(QStringLiteral("qisim")).toList());
            // While m_quietCommit is set, commitIndex writes nothing to the controller.
            m_quietCommit = true;
            m_session->resetIndex(0);
            m_quietCommit = false;
            setHeld(record);
            if (Controller *controller = Utils::Commoncontroller())
                controller->set(QStringLiteral("qisim"), 0);
            emit currentIndexChanged();
        },
        [this] {
            m_previewIndex = 0;
            requestStart(0);
        });
}

void ShortPlayerState::prepareTitle(const QVariantMap &record, int startIndex)
{
    m_record = record;
    m_window.reset(record.value(QStringLiteral("qisim")).toList());
    // With 40 episodes, a start of 25 widens the window to 25 and sets the index to 25; a start of
    // 50 sets 0, and startFirst then shows the broken dialog.
    const bool inside = startIndex >= 0 && startIndex < m_window.total();
    // The first window reaches the starting episode.
    if (inside)
        m_window.containIndex(startIndex);
    m_quietCommit = true;
    m_session->resetIndex(inside ? startIndex : 0);
    m_quietCommit = false;
    setHeld(record);
    emit currentIndexChanged();
}

void ShortPlayerState::startFirst(int startIndex)
{
    if (startIndex < 0 || startIndex >= m_window.total()) {
        // No episodes, or an index another title left behind: nothing to open.
        showBrokenUrlDialog();
        return;
    }
    m_previewIndex = startIndex;
    requestStart(startIndex);
}

void ShortPlayerState::setHeld(const QVariantMap &record)
{
    // m_detail is the record with "qisim" cut to the window; the tiles are rebuilt on each call.
    m_detail = m_window.apply(record);
    m_hasDetail = true;
    updateEpisodeModel();
    emit detailChanged();
}

void ShortPlayerState::updateEpisodeModel()
{
    const bool member = playback::isMember(m_detail.value(QStringLiteral("user")));
    // Collapsed with 40 held shows 15 tiles, expanded shows all 40; tiles are numbered from 1 and
    // locked for paid episodes of a non-member.
    const int shown = m_expanded ? heldCount() : std::min(heldCount(), kCollapsedTiles);
    QVariantList tiles;
    tiles.reserve(shown);
    for (int i = 0; i < shown; ++i)
        tiles.append(QVariantMap{{QStringLiteral("number"), i + 1},
                                 {QStringLiteral("locked"), !member && playback::isPaidEpisode(heldEpisode(i))}});
    m_episodeModel->setRecords(tiles);
}

void ShortPlayerState::commitIndex(int index)
{
    // The first start makes m_startRequests 1, so its commit writes nothing; from the second start
    // on, each commit stores the index in the controller.
    if (!m_quietCommit && m_startRequests > 1)
        if (Controller *controller = Utils::Commoncontroller())
            controller->set(QStringLiteral("qisim"), index);
    emit currentIndexChanged();
    updateEpisodeModel();
}

// ---- starting an episode ----------------------------------------------------------------------

void ShortPlayerState::requestStart(int index)
{
    // Every start that is not dropped counts towards m_startRequests, including those later
    // refused or broken.
    if (m_isStarting) {
        // One start at a time: this one is dropped, and the viewer is told.
        LoadingService::toast(pick("قىسىم ئېچىلىۋاتىدۇ، سەل ساقلاڭ", "正在打开剧集，请稍候"));
        return;
    }
    m_isStarting = true;
    ++m_startRequests;
    // An engine that exists is released first, and the new one is opened only kReleasePauseMs (200
    // ms) later.
    if (engine()) {
        // Steps still waiting for the old engine (a start seek) find none.
        releaseEngine();
        singleShot(kReleasePauseMs, [this, index] { initPlayer(index); });
        return;
    }
    initPlayer(index);
}

void ShortPlayerState::initPlayer(int index)
{
    // Runs only while the screen is open (its waits die with it), so it never makes an engine
    // that nobody would release.
    m_session->clearGate();
    const QVariantMap episode = heldEpisode(index);
    const QString url = text(episode, "url").trimmed();
    // m_isStarting is cleared on each early return so the next request is not dropped.
    if (episode.isEmpty() || url.isEmpty()) {
        m_isStarting = false;
        showBrokenUrlDialog();
        return;
    }
    // The refused index is kept so that a passing check after sign-in or purchase starts this
    // episode.
    if (!checkEpisodeAccess(index)) {
        m_isStarting = false;
        m_refusedIndex = index;
        showVipDialog();
        return;
    }
    m_refusedIndex.reset();
    openEngine(index, url);
}

void ShortPlayerState::openEngine(int index, const QString &url)
{
    // The display is zeroed before the new engine opens, so the old episode's time does not
    // linger.
    m_positionMs = 0;
    m_durationMs = 0;
    emit progressChanged();
    // The route's start position belongs to the episode the title page previewed, once.
    const qint64 preview = Utils::toInt(m_args.value(PlayArgs::previewPos));
    // The preview position is used only on the episode it belongs to and only once: with
    // m_previewIndex 3 and previewPos 45000, opening 3 starts at 45000 ms, and a later open of 3
    // starts at 0.
    const bool seeks = m_previewIndex && *m_previewIndex == index && preview > 0;
    m_previewIndex.reset();
    m_session->openEpisode(index, url, seeks ? preview : 0, engineOptionTexts());
    if (!engine()) {
        // A refused address: the engine went before it could play.
        m_isStarting = false;
        return;
    }
    if (seeks) {
        // With a start seek, finishStart waits kPreviewSeekDelayMs (500 ms) on the engine's
        // generation, and m_isStarting stays set until then, so starts asked for meanwhile are
        // dropped.
        m_session->generation().later(guard(), kPreviewSeekDelayMs, [this] { finishStart(); });
        return;
    }
    finishStart();
}

void ShortPlayerState::finishStart()
{
    // The start counts as finished at once; the video area takes focus kFocusDelayMs (300 ms)
    // later.
    singleShot(kFocusDelayMs, [this] { m_videoFocus->requestFocus(); });
    m_isStarting = false;
}

void ShortPlayerState::releaseEngine() { m_session->releaseEngine(); }

void ShortPlayerState::failStart()
{
    // The episode does not become the current one; the engine goes and is never used again.
    releaseEngine();
    setPlaying(false);
    showBrokenUrlDialog();
}

void ShortPlayerState::setPlaying(bool playing)
{
    // Emits only on a real change.
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit playingChanged();
}

// ---- access and the membership gate ---------------------------------------------------------

bool ShortPlayerState::checkEpisodeAccess(int index) const
{
    // With no title held yet, nothing is refused.
    if (!m_hasDetail)
        return true;
    return !playback::isPaidEpisode(heldEpisode(index)) || playback::isMember(m_detail.value(QStringLiteral("user")));
}

void ShortPlayerState::showVipDialog()
{
    // A reload from this prompt counts as after sign-in, so afterLoginCheck runs next.
    m_prompt.ask(m_detail.value(QStringLiteral("id")), [this](const QVariantMap &record) { onReloaded(record, true); });
}

void ShortPlayerState::onReloaded(const QVariantMap &record, bool afterLogin)
{
    // The reloaded title is held whole.
    m_record = record;
    // The reloaded title shows its whole episode list, not a window.
    m_window.reset(record.value(QStringLiteral("qisim")).toList());
    m_window.showAll();
    setHeld(record);
    if (afterLogin)
        afterLoginCheck();
}

void ShortPlayerState::afterLoginCheck()
{
    if (!isOpen())
        return;
    // The refused episode comes first, else the playing one; with neither (-1) the dialog opens
    // again.
    const int asked = m_refusedIndex.value_or(playingIndex());
    if (asked >= 0 && checkEpisodeAccess(asked)) {
        resumeEntitled();
        return;
    }
    showVipDialog();
}

void ShortPlayerState::resumeEntitled()
{
    m_session->clearGate();
    // The episode the viewer asked for, when the engine does not hold it.
    if (m_refusedIndex) {
        const int index = *m_refusedIndex;
        // The asked-for episode is started when no engine exists or it plays another one;
        // otherwise the refusal is cleared and playback resumes.
        if (!engine() || index != playingIndex()) {
            requestStart(index);
            return;
        }
        m_refusedIndex.reset();
    }
    m_session->play();
}

// ---- dialogs ----------------------------------------------------------------------------------

void ShortPlayerState::showBrokenUrlDialog()
{
    // At most one broken dialog at a time; the QPointer goes null once that dialog is destroyed.
    if (!isOpen() || (m_brokenDialog && m_brokenDialog->isOpen()))
        return;
    m_brokenDialog = m_steps->openDialog(QStringLiteral("broken"), true);
}

void ShortPlayerState::dialogChosen(const QString &kind, const QString &choice)
{
    if (!isOpen())
        return;
    // "vip" on the membership dialog opens the membership page with kAfterMembership; "back" from
    // any dialog leaves the screen.
    if (kind == QLatin1String("vip") && choice == QLatin1String("vip"))
        m_steps->openVipThenReload(m_detail.value(QStringLiteral("id")), kAfterMembership,
                                   {[this](const QVariantMap &record) { onReloaded(record, false); }, {},
                                    [this](bool) { resumeEntitled(); }});
    else if (choice == QLatin1String("back"))
        leave();
}

void ShortPlayerState::leave() { m_steps->leave(); }

// ---- episodes -----------------------------------------------------------------------------------

void ShortPlayerState::playNext()
{
    const int base = m_session->baseIndex();
    // The last held episode has no next one: with 15 held and base 14 nothing happens.
    if (base >= heldCount() - 1)
        return;
    const int next = base + 1;
    // A refused next episode pauses the current one and opens the gate's dialog instead of
    // starting.
    if (!checkEpisodeAccess(next)) {
        m_session->pause();
        m_refusedIndex = next;
        showVipDialog();
        return;
    }
    // While a start runs, the request is only dropped with its toast, so the window does not grow
    // for it.
    if (m_isStarting) {
        requestStart(next);  // dropped, with a word
        return;
    }
    loadMoreIfNeeded(next);
    requestStart(next);
}

void ShortPlayerState::playPrev()
{
    const int base = m_session->baseIndex();
    // Nothing before the first episode.
    if (base > 0)
        requestStart(base - 1);
}

void ShortPlayerState::selectEpisode(int index)
{
    // Only tiles of the held episodes can be chosen.
    if (index < 0 || index >= heldCount())
        return;
    requestStart(index);
}

void ShortPlayerState::loadMoreIfNeeded(int index)
{
    // The held record is rebuilt only when the window actually grew.
    if (m_window.growFor(index))
        setHeld(m_record);
}

void ShortPlayerState::toggleExpanded()
{
    // Expanding shows the whole list; collapsing keeps the window as it is and only cuts the tiles
    // back to 15.
    if (!m_expanded && m_window.total() > 0)
        m_window.showAll();
    m_expanded = !m_expanded;
    setHeld(m_record);
    emit expandedChanged();
}

// ---- play, seek, controls, keys -----------------------------------------------------------------

void ShortPlayerState::togglePlay()
{
    // A refused episode answers every play request with the gate's dialog.
    if ((isBlocked() && !checkEpisodeAccess(playingIndex())) || (!engine() && m_refusedIndex)) {
        showVipDialog();
        return;
    }
    if (!engine())
        return;
    if (engine()->isPlaying())
        m_session->pause();
    else
        m_session->play();
    startHideTimer();
}

void ShortPlayerState::seekForward()
{
    if (!engine())
        return;
    // For example 95000 ms of 100000 ms seeks to 100000, not 105000.
    const qint64 length = m_session->durationMs();
    // Without a known length there is nothing to clamp forward to.
    if (length <= 0)
        return;
    m_session->seek(std::clamp<qint64>(m_session->positionMs() + kSeekStepMs, 0, length));
    startHideTimer();
}

void ShortPlayerState::seekBackward()
{
    if (!engine())
        return;
    const qint64 length = m_session->durationMs();
    // 4000 ms seeks to 0; with no known length the backward seek still happens.
    const qint64 target = std::max<qint64>(m_session->positionMs() - kSeekStepMs, 0);
    m_session->seek(length > 0 ? std::min(target, length) : target);
    startHideTimer();
}

void ShortPlayerState::startHideTimer()
{
    // Stopping first makes each call restart the full 5 s.
    m_hideTimer->stop();
    m_hideTimer->start(kHideControlsMs);
}

void ShortPlayerState::showControls()
{
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        emit controlsVisibleChanged();
    }
}

void ShortPlayerState::toggleControls()
{
    // Hiding does not stop the timer; its timeout finds the controls hidden and does nothing.
    m_controlsVisible = !m_controlsVisible;
    emit controlsVisibleChanged();
    if (m_controlsVisible)
        startHideTimer();
}

bool ShortPlayerState::handleKey(int qtKey)
{
    // Up and Down also restart the hide timer; Left and Right rely on the seek to restart it,
    // which it does only when an engine exists. Unknown keys return false and go on to focus
    // movement.
    switch (FocusSystem::remoteKey(qtKey)) {
    case RemoteKey::Up:
        playPrev();
        showControls();
        startHideTimer();
        return true;
    case RemoteKey::Down:
        playNext();
        showControls();
        startHideTimer();
        return true;
    case RemoteKey::Left:
        seekBackward();
        showControls();
        return true;
    case RemoteKey::Right:
        seekForward();
        showControls();
        return true;
    case RemoteKey::Select:
    case RemoteKey::Enter:
        togglePlay();
        return true;
    case RemoteKey::Back:
        leave();
        return true;
    default:
        return false;
    }
}

void ShortPlayerState::verticalDragEnded(qreal velocityY)
{
    // Upward speed is negative: -450 plays the next episode, 450 the previous one, and -200 does
    // nothing.
    if (velocityY < -kFlingSpeed)
        playNext();
    else if (velocityY > kFlingSpeed)
        playPrev();
}
