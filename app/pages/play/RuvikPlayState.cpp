#include "pages/play/RuvikPlayState.h"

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
#include "playback/AssignChanged.h"
#include "playback/PlaybackRules.h"
#include "playback/TvSettingRows.h"

#include <QLoggingCategory>

#include <utility>

// Every seek the screen makes, for the end-to-end checks (QT_LOGGING_RULES="sarvek.player.info=true").
Q_LOGGING_CATEGORY(lcPlayer, "sarvek.player", QtWarningMsg)

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

using tvplay::pick;

struct PlayerChoice {
    const char *key;
    const char *ug;
    const char *zh;
};
constexpr PlayerChoice kPlayers[] = {
    {"0", "ئاپتۇماتىك", "自动"},
    {"1", "بىرىنچى قويغۇچ", "第一播放器"},
    {"2", "ئىككىنچى قويغۇچ", "第二播放器"},
};

// A started episode is the current one where the rest of the program reads it.
void commitIndex(int index)
{
    if (Controller *controller = Utils::Commoncontroller())
        controller->setQisimIndex(index);
}

constexpr int kFormat = 1;
constexpr int kCodec = 2;
constexpr int kPlayer = 4;

}  // namespace

QStringList RuvikPlayState::engineOptions()
{
    struct Option {
        int category;
        const char *key;
        QVariant value;
    };
    const Option options[] = {
        {kPlayer, "mediacodec", 1},
        {kPlayer, "mediacodec-hevc", 1},
        {kPlayer, "mediacodec-auto-rotate", 1},
        {kPlayer, "mediacodec-handle-resolution-change", 1},
        {kPlayer, "framedrop", 1},
        {kPlayer, "packet-buffering", 1},
        {kPlayer, "opensles", 0},
        {kPlayer, "soundtouch", 1},
        {kPlayer, "sync", 1},
        {kPlayer, "pos-update-interval", 500},
        {kPlayer, "start-on-prepared", 1},
        {kPlayer, "enable-accurate-seek", 0},
        {kPlayer, "reconnect", 5},
        {kPlayer, "max_cached_duration", 30000},
        {kPlayer, "max-buffer-size", 83886080},
        {kPlayer, "min-frames", 10},
        {kPlayer, "infbuf", 0},
        {kFormat, "analyzemaxduration", 1000000},
        {kFormat, "probesize", 1048576},
        {kFormat, "http-detect-range-support", 0},
        {kFormat, "flush_packets", 1},
        {kFormat, "fflags", QStringLiteral("fastseek")},
        {kCodec, "skip_loop_filter", 48},
        {kCodec, "skip_frame", 0},
    };
    QStringList texts;
    for (const Option &o : options)
        texts << QStringLiteral("%1:%2=%3").arg(o.category).arg(QLatin1String(o.key), o.value.toString());
    return texts;
}

bool RuvikPlayState::shouldSaveProgress(qint64 s, qint64 d)
{
    return playback::SessionPolicy::tvMain().resume.shouldSave(s, d);
}

// The reminders (end, failure, broken address, membership) and the five settings.
const QUrl &RuvikPlayState::dialogUrl()
{
    static const QUrl reminders(QStringLiteral("qrc:/Sarvek/pages/play/RuvikDialog.qml"));
    return reminders;
}

const QUrl &RuvikPlayState::settingDialogUrl()
{
    static const QUrl settings(QStringLiteral("qrc:/Sarvek/pages/play/RuvikSettingDialog.qml"));
    return settings;
}

RuvikPlayState::RuvikPlayState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_session(new PlayerSession(this, playback::SessionPolicy::tvMain(), commitIndex)),
      m_remote(new TvRemote(this, {[this] { return engine() ? engine()->position() : 0; },
                                   [this] { return engine() ? engine()->length() : 0; },
                                   [this](qint64 ms) { seekEngine(ms); },
                                   // A gathered seek belongs to the source playing now.
                                   [this]() -> std::function<bool()> {
                                       return [this, generation = m_session->generation().current()] {
                                           return engine() && m_session->generation().isCurrent(generation);
                                       };
                                   }})),
      m_screenFocus(new FocusHandle(this)),
      m_steps(new EntitlementGate(this, dialogUrl())),
      m_gate(new TvFreeTimeGate(this, m_steps,
                                {[this] { return m_detail; }, [this] { return m_source.index; }, [this] {
                                     if (engineState() == Playback::Playing)
                                         m_session->pause();
                                 },
                                 [this] {
                                     if (engineState() == Playback::Paused)
                                         m_session->play();
                                 },
                                 [this](const QVariantMap &detail) { setDetail(detail); },
                                 [this] { return openDialog(QStringLiteral("vip"), true); }, [this] { return m_leaving; },
                                 [this] { keysBack(); }}))
{
    connect(m_steps, &EntitlementGate::dialogOpened, this, &RuvikPlayState::dialogOpened);
    connect(m_remote, &TvRemote::dragEnded, this, &RuvikPlayState::showState);
    connect(m_session, &PlayerSession::engineChanged, this, [this] {
        if (engine())
            listen(engine());
    });
    connect(m_session, &PlayerSession::indexCommitted, this, &RuvikPlayState::titleChanged);
    // The position is filed under the episode whose source plays, once it has played.
    m_session->setTitle([this] { return m_detail; }, [this] { return m_source.index; },
                        [this] { return m_source.progress.played(); });

    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);

    const tvplay::TitleStart start = tvplay::titleStart(m_args);
    m_detail = start.detail;
    m_session->resetIndex(start.index);
    m_source.index = start.index;
    m_qualityName = playback::firstQualityName(playingEpisode());
    // The quality the other player was showing comes along with the title.
    m_source.qualityName = start.handedQuality.isEmpty() ? m_qualityName : start.handedQuality;
    // After the page is built, so that its dialogs have a page beneath them.
    QMetaObject::invokeMethod(guard(), [this, start] { initPlayer(start.address, start.startSeconds); },
                              Qt::QueuedConnection);
}

RuvikPlayState::~RuvikPlayState() { m_screenFocus->dispose(); }

// ---- texts ----------------------------------------------------------------------------------

bool RuvikPlayState::isZh() const { return tvplay::isZh(); }

QVariantMap RuvikPlayState::texts() const
{
    return {
        {QStringLiteral("remind"), pick("ئەسكەرتىش", "提醒")},
        {QStringLiteral("endMessage"), pick("فىلىم ئاخىرلاشتى", "电影结束了")},
        {QStringLiteral("okButton"), pick("قايتىش", "好吧")},
        {QStringLiteral("errorMessage"),
         pick("فىلىم يۈكلەش مەغلۇب بولدى  ، قويغۇچ ئالماشتۇرۇپ سىناڭ", "视频播放失败 ， 请切换播放器测试")},
        {QStringLiteral("brokenMessage"), QStringLiteral("فىلىم ئادرىسىدا مەسىلە بار ياكى فورماتى توغرا ئەمەس")},
        {QStringLiteral("vipMessage"), pick("ھەقسىز سىناق كۈرۈش ۋاقتى توشتى، ئالى ئەزا بولۇپ داۋاملىق كۈرۈڭ",
                                          "免费试看时间已到，请开通VIP继续观看")},
        {QStringLiteral("vipButton"), pick("ئالى ئەزا", "开通VIP")},
        {QStringLiteral("backButton"), pick("قايتىش", "返回")},
        {QStringLiteral("stallHint"), pick("فىلىم قىتىۋالدىمۇ؟ قويغۇچ ئالماشتۇرۇپ سىناڭ", "播放卡顿？请尝试切换播放器")},
        {QStringLiteral("speedHeader"), pick("قۇيۇش سۈرئىتى", "播放速度")},
        {QStringLiteral("episodesHeader"), pick("قىسىملىرى", "集数")},
        {QStringLiteral("playerHeader"), pick("قويغۇچ ئالماشتۇرۇش", "切换播放器")},
        {QStringLiteral("qualityHeader"), pick("سۈزۈكلۈكى", "高清")},
        {QStringLiteral("fitHeader"), pick("ئېكران نىسپىتى", "画面比例")},
        {QStringLiteral("episodeWord"), QStringLiteral("قىسىم")},
    };
}

int RuvikPlayState::episodeCount() const { return playback::episodeCount(m_detail); }

QString RuvikPlayState::panelTitle() const
{
    QString title = text(m_detail, "title");
    if (episodeCount() > 1)
        title += QLatin1Char(' ') + QString::number(currentIndex() + 1) + QStringLiteral(" قىسىم");
    return title;
}

QStringList RuvikPlayState::actions() const
{
    if (multiEpisode())
        return {QStringLiteral("SetSeek"), QStringLiteral("Setqisim"), QStringLiteral("setplayer"),
                QStringLiteral("sethd"), QStringLiteral("setAspectRatio")};
    return {QStringLiteral("SetSeek"), QStringLiteral("setplayer"), QStringLiteral("sethd"),
            QStringLiteral("setAspectRatio")};
}

QString RuvikPlayState::fit() const { return tvplay::fitName(m_aspectIndex); }


QVariantMap RuvikPlayState::playingEpisode() const { return playback::episodeAt(m_detail, m_source.index); }

qint64 RuvikPlayState::positionSeconds() const { return engine() ? engine()->position() / 1000 : 0; }

qint64 RuvikPlayState::durationSeconds() const { return engine() ? engine()->length() / 1000 : 0; }

bool RuvikPlayState::playable() const
{
    const Playback state = engineState();
    return engine() && m_source.opened && state != Playback::Error && state != Playback::Stopped;
}

RuvikPlayState::Playback RuvikPlayState::engineState() const { return engine() ? engine()->playback() : Playback::Idle; }

// ---- starting sources -----------------------------------------------------------------------

void RuvikPlayState::initPlayer(const QString &address, qint64 start)
{
    if (!isOpen())
        return;
    const QVariantMap episode = playingEpisode();
    // A title without episodes or an episode without an address: nothing to play, no engine.
    if (episode.isEmpty() || address.trimmed().isEmpty()) {
        showBadAddress(episode.isEmpty() ? QStringLiteral("no episode") : QStringLiteral("empty address"));
        return;
    }
    startSource(address, start, m_source.index, m_source.qualityName, true);
}

void RuvikPlayState::listen(PlayerEngine *engine)
{
    // The engine is opened again for every source: what it reports belongs to the current one.
    auto changed = [this] { onEngineChange(m_session->generation().current()); };
    connect(engine, &PlayerEngine::positionChanged, this, [this] { onPositionUpdate(); });
    connect(engine, &PlayerEngine::playbackChanged, this, changed);
    connect(engine, &PlayerEngine::failed, this, changed);
    connect(engine, &PlayerEngine::opened, this, [this] {
        m_source.opened = true;
        // The engine takes seeks once it has finished telling it opened.
        const quint64 generation = m_session->generation().current();
        QMetaObject::invokeMethod(guard(), [this, generation] { onEngineChange(generation); }, Qt::QueuedConnection);
    });
    connect(engine, &PlayerEngine::videoSizeChanged, this, [this, changed] {
        m_source.progress.picture();
        changed();
    });
}

bool RuvikPlayState::init(const QString &url, qint64 startSeconds)
{
    return startSource(url, startSeconds, m_source.index, m_source.qualityName);
}

bool RuvikPlayState::startSource(const QString &url, qint64 startSeconds, int index, const QString &quality, bool first)
{
    if (m_isStarting || (!first && !engine()) || !isOpen())
        return false;
    setStarting(true);
    m_gate->reset();
    m_pendingStart = startSeconds;
    m_source = Source{index, quality, startSeconds, false, {}};
    m_source.progress.begin(startSeconds * 1000);
    // A start position waits paused for its seek; without one the source plays by itself.
    QStringList options = engineOptions();
    options << QStringLiteral("%1:start-on-prepared=%2").arg(kPlayer).arg(startSeconds < 1 ? 1 : 0);
    m_opening = true;
    const bool opening = m_session->openEpisodeSource(index, url, options, {});
    m_opening = false;
    if (!opening) {
        m_session->abandonOpen();
        showBadAddress(engine()->failureReason());
        return false;
    }
    return true;
}

void RuvikPlayState::onPrepared(quint64 generation)
{
    if (!m_isStarting || !m_session->generation().isCurrent(generation))
        return;
    setStarting(false);
    if (m_source.start > 0 && playable()) {
        // A start in the last seconds would only show the end and move on: from the beginning.
        const qint64 start = tvplay::usableStart(m_source.start, durationSeconds());
        m_pendingStart = 0;
        m_source.progress.begin(start * 1000);
        if (start > 0)
            seekEngine(start * 1000);
        requestStart();
    }
    sourceStarted(generation);
}

void RuvikPlayState::sourceStarted(quint64 generation)
{
    if (m_session->isStarted() || !m_session->generation().isCurrent(generation))
        return;
    // The episode being opened becomes the current one (indexCommitted: the title changes).
    m_session->markOpened();
    setQualityName(m_source.qualityName);
}

void RuvikPlayState::sourceFailed(quint64 generation)
{
    if (!m_session->generation().isCurrent(generation))
        return;
    setStarting(false);
    if (!m_session->isStarted()) {
        // Back to the episode that is still the current one.
        m_session->abandonOpen();
        m_source.index = m_session->committedIndex();
        m_source.qualityName = m_qualityName;
    }
}

void RuvikPlayState::seekEngine(qint64 ms)
{
    if (!engine())
        return;
    qCInfo(lcPlayer) << "ruvikplay: seek to" << ms << "ms";
    m_session->seek(ms);
}

// ---- the engine's reports -------------------------------------------------------------------

void RuvikPlayState::onPositionUpdate()
{
    PlayerEngine *player = engine();
    if (!isOpen() || !player)
        return;
    if (m_pendingStart != 0 && playable()) {
        // Taken before the seek: the engine reports the position it seeks to at once.
        const qint64 start = tvplay::usableStart(std::exchange(m_pendingStart, 0), durationSeconds());
        m_source.progress.begin(start * 1000);
        seekEngine(start * 1000);
        return;
    }
    m_source.progress.position(player->position());
    m_gate->check(player->position());
    const qint64 s = positionSeconds();
    if (s % m_session->policy().countdownEverySeconds == 0)
        m_gate->updateCountdown(s);
    // The resume record and the stall watchdog, at every report rather than on a tick.
    m_session->judge();
}

void RuvikPlayState::onEngineChange(quint64 generation)
{
    // What open() reports while it runs (the old source let go, a refusal) is answered there.
    if (m_opening || !isOpen() || !engine() || !m_session->generation().isCurrent(generation))
        return;
    const Playback state = engineState();
    if (state == Playback::Error) {
        sourceFailed(generation);
        if (!m_leaving)
            openDialog(QStringLiteral("error"), false);
        return;
    }
    if (m_isStarting && (m_source.opened || state == Playback::Playing || state == Playback::Paused))
        onPrepared(generation);
    else if (playable())
        sourceStarted(generation);
    // A start that went around the gate (the panel's own buttons): paused again, the dialog again.
    if (state == Playback::Playing && m_gate->isBlocked() && !m_gate->entitled()) {
        m_session->pause();
        m_gate->ask();
        return;
    }
    if (state == Playback::Completed && !m_isStarting) {
        // A source that ends without having shown anything was refused, not watched.
        if (!m_source.progress.played()) {
            sourceFailed(generation);
            if (!m_leaving)
                showBadAddress(engine()->failureReason().isEmpty() ? QStringLiteral("the stream ended without playing")
                                                                   : engine()->failureReason());
            return;
        }
        nextEpisode();
    }
    // Playing again after the panel's time ran out while paused: its 6 s start over.
    if (state == Playback::Playing && m_panelVisible && m_panelHideDeadline <= TimeService::monotonicMs())
        onInteraction();
}

void RuvikPlayState::nextEpisode()
{
    const int index = m_session->committedIndex();
    if (index < episodeCount() - 1) {
        const QVariantMap next = playback::episodeAt(m_detail, index + 1);
        const QString url = Utils::toText(next.value(QStringLiteral("url")));
        if (url.trimmed().isEmpty()) {
            showBadAddress(QStringLiteral("empty address"));
            return;
        }
        // The next episode keeps the quality name; its own list is not consulted.
        if (startSource(url, tvplay::resumePosition(next.value(QStringLiteral("id")), m_detail), index + 1, m_qualityName))
            LoadingService::toast(pick("كىيىنكى قىسىمغا يۆتكەلدى", "已转移到下一集"));
        return;
    }
    openDialog(QStringLiteral("end"), false);
}

// ---- keys, panel, gestures ------------------------------------------------------------------

bool RuvikPlayState::handleKey(int qtKey, bool autoRepeat)
{
    if (m_panelVisible) {
        // A key the panel's boxes leave (Menu, Down on the row) is still the viewer's activity.
        onInteraction();
        return false;
    }
    return m_remote->handleKey(qtKey, autoRepeat, kSeekStep, [this] { togglePlay(); }, [this] { showState(); });
}

void RuvikPlayState::showState()
{
    setPanelVisible(true);
    if (m_panelHideDeadline < TimeService::monotonicMs())
        onInteraction();
}

void RuvikPlayState::onInteraction()
{
    m_panelHideDeadline = TimeService::monotonicMs() + kPanelHideMs;
    singleShot(kPanelHideMs, [this] {
        if (m_panelHideDeadline <= TimeService::monotonicMs() && engineState() == Playback::Playing)
            setPanelVisible(false);
    });
}

bool RuvikPlayState::handleBack()
{
    if (!isOnTop())
        return false;
    return m_remote->firstBack();
}

void RuvikPlayState::tap()
{
    if (m_panelVisible)
        setPanelVisible(false);
    else
        showState();
}

void RuvikPlayState::doubleTap() { togglePlay(); }

void RuvikPlayState::togglePlay()
{
    if (engineState() == Playback::Playing)
        m_session->pause();
    else if (engineState() == Playback::Paused)
        requestStart();
}


// ---- the gate -------------------------------------------------------------------------------

void RuvikPlayState::requestStart()
{
    if (engine() && !m_gate->holds())
        m_session->play();
}

bool RuvikPlayState::isReloading() const { return m_steps->isReloading(); }

void RuvikPlayState::openVip(bool fromGate)
{
    m_steps->openVipPage([this, fromGate] {
        if (!fromGate)
            return;
        m_steps->reloadTitle(m_detail.value(QStringLiteral("id")), [this](const QVariantMap &detail) {
            setDetail(detail);
            // Back from the membership page: playback resumes for a member only.
            if (playback::isMember(detail.value(QStringLiteral("user")))) {
                if (engineState() == Playback::Paused)
                    m_session->play();
            } else if (!m_gate->entitled()) {
                m_gate->showVipDialog();
            }
        });
    });
}

// ---- dialogs --------------------------------------------------------------------------------

DialogHandle *RuvikPlayState::openDialog(const QString &kind, bool modal, const QVariantMap &extra)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return nullptr;
    QVariantMap properties{{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(this)},
                           {QStringLiteral("kind"), kind}};
    properties.insert(extra);
    const bool setting = kind == QLatin1String("speed") || kind == QLatin1String("episodes")
                         || kind == QLatin1String("player") || kind == QLatin1String("quality")
                         || kind == QLatin1String("fit");
    DialogHandle *handle = nav->showDialog(PageSpec{setting ? settingDialogUrl() : dialogUrl(), {}}, modal, properties);
    if (handle) {
        connect(handle, &DialogHandle::closed, guard(), [this] { keysBack(); });
        emit dialogOpened(kind);
    }
    return handle;
}

void RuvikPlayState::showBadAddress(const QString &description)
{
    if (m_badAddressDialog && m_badAddressDialog->isOpen())
        return;
    m_badAddressDialog = openDialog(QStringLiteral("broken"), false, {{QStringLiteral("description"), description}});
    if (!m_badAddressDialog) {
        setStarting(false);
        return;
    }
    // Closing it in any way ends the start; its button leaves, Back or a tap beside it keeps
    // the screen, without a source.
    connect(m_badAddressDialog, &DialogHandle::closed, guard(), [this] { setStarting(false); });
}

void RuvikPlayState::dialogChosen(const QString &kind, const QString &choice)
{
    if (!isOpen())
        return;
    if (kind == QLatin1String("end") || kind == QLatin1String("broken")) {
        leaveLater();
    } else if (kind == QLatin1String("vip")) {
        if (choice == QLatin1String("vip"))
            openVip(true);
        else
            leave();
    }
}

void RuvikPlayState::leaveLater()
{
    singleShot(tvplay::kLeaveDelayMs, [this] { leave(); });
}

void RuvikPlayState::leave()
{
    if (!isOpen() || m_leaving)
        return;
    m_leaving = true;
    // After the dialog that asked has gone.
    QMetaObject::invokeMethod(guard(), [this] {
        Navigator *nav = navigator();
        if (!nav)
            return;
        while (!isOnTop() && nav->depth() > 0 && nav->currentRoute() && nav->currentRoute()->isDialog)
            nav->back();
        if (isOnTop())
            nav->back();
    }, Qt::QueuedConnection);
}

DialogHandle *RuvikPlayState::openSetting(const QString &kind, bool pause)
{
    if (m_settingDialog && m_settingDialog->isOpen())
        return nullptr;
    if (pause && engineState() == Playback::Playing)
        m_session->pause();
    DialogHandle *handle = openDialog(kind, false);
    if (!handle)
        return nullptr;
    m_settingDialog = handle;
    connect(handle, &DialogHandle::closed, guard(), [this, kind] { settingClosed(kind); });
    return handle;
}

void RuvikPlayState::keysBack()
{
    // Once the closing dialog's layer has gone, so that the focus is not parked beneath it.
    QMetaObject::invokeMethod(guard(), [this] {
        if (!isOpen() || m_leaving || !isOnTop() || m_panelVisible)
            return;
        m_screenFocus->requestFocus();
    }, Qt::QueuedConnection);
}

void RuvikPlayState::settingClosed(const QString &kind)
{
    if (!isOpen() || m_leaving)
        return;
    setPanelVisible(false);
    if (kind == QLatin1String("fit")) {
        singleShot(tvplay::kFitRestartMs, [this] {
            if (playable())
                requestStart();
        });
        return;
    }
    if (playable())
        requestStart();
}

void RuvikPlayState::runAction(const QString &name)
{
    if (name == QLatin1String("SetSeek"))
        SetSeek();
    else if (name == QLatin1String("Setqisim"))
        Setqisim();
    else if (name == QLatin1String("setplayer"))
        setplayer();
    else if (name == QLatin1String("sethd"))
        sethd();
    else if (name == QLatin1String("setAspectRatio"))
        setAspectRatio();
}

void RuvikPlayState::SetSeek() { openSetting(QStringLiteral("speed"), true); }

void RuvikPlayState::Setqisim()
{
    if (multiEpisode())
        openSetting(QStringLiteral("episodes"), true);
}

void RuvikPlayState::setplayer() { openSetting(QStringLiteral("player"), true); }

void RuvikPlayState::sethd()
{
    if (Utils::recordList(playingEpisode().value(QStringLiteral("UrlHDRlist"))).isEmpty()) {
        LoadingService::toast(pick("سۈزۈكلۈك تاللانمىسى يوق", "暂无清晰度选项"));
        return;
    }
    openSetting(QStringLiteral("quality"), true);
}

void RuvikPlayState::setAspectRatio() { openSetting(QStringLiteral("fit"), true); }

QVariantList RuvikPlayState::speedEntries() const
{
    const bool chosen = m_playbackRate.typeId() == QMetaType::Double;
    return tvplay::speedRows(QStringLiteral("rate"), chosen ? m_playbackRate.toDouble() : 0.0);
}

QVariantList RuvikPlayState::playerEntries() const
{
    QString stored = Utils::local(QStringLiteral("bofag")).value_or(QStringLiteral("0"));
    if (stored != QLatin1String("1") && stored != QLatin1String("2"))
        stored = QStringLiteral("0");
    QVariantList out;
    for (const PlayerChoice &choice : kPlayers)
        out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(choice.key)},
                               {QStringLiteral("label"), pick(choice.ug, choice.zh)},
                               {QStringLiteral("focused"), stored == QLatin1String(choice.key)}});
    return out;
}

QVariantList RuvikPlayState::qualityEntries() const
{
    const QVariantList list = Utils::recordList(playingEpisode().value(QStringLiteral("UrlHDRlist")));
    QVariantList out;
    bool anyFocused = false;
    for (const QVariant &entry : list) {
        const QVariantMap item = entry.toMap();
        const bool focused = !m_qualityName.isEmpty() && text(item, "name") == m_qualityName;
        anyFocused = anyFocused || focused;
        out.append(QVariantMap{{QStringLiteral("label"), text(item, "HDRtitle")}, {QStringLiteral("focused"), focused}});
    }
    if (!anyFocused && m_qualityName.isEmpty() && !out.isEmpty()) {
        QVariantMap first = out.first().toMap();
        first.insert(QStringLiteral("focused"), true);
        out[0] = first;
    }
    return out;
}

QVariantList RuvikPlayState::fitEntries() const
{
    const QStringList labels = tvplay::fitLabels();
    QVariantList out;
    for (int i = 0; i < labels.size(); ++i)
        out.append(QVariantMap{{QStringLiteral("label"), labels.at(i)}, {QStringLiteral("focused"), i == m_aspectIndex}});
    return out;
}

QStringList RuvikPlayState::episodeTabs() const
{
    return tvplay::episodeTabLabels(episodeCount(), kEpisodePage);
}

QString RuvikPlayState::episodeHeader() const
{
    const QString total = m_detail.contains(QStringLiteral("toluk_qisim")) ? text(m_detail, "toluk_qisim") : QStringLiteral("0");
    const QString pattern = pick("جەمئى قىسىمى %s قىسىم ، يىڭىلانغىنى %s قىسىم", "共有 %s 集 ، 更新到 %s 集");
    QString line = pattern;
    line.replace(line.indexOf(QLatin1String("%s")), 2, total);
    line.replace(line.indexOf(QLatin1String("%s")), 2, QString::number(episodeCount()));
    return line;
}

void RuvikPlayState::chooseSpeed(qreal rate)
{
    m_playbackRate = double(rate);
    emit playbackRateChanged();
    seek(rate);
    // As every other choice: the dialog goes, and its closing starts the engine again.
    if (m_settingDialog)
        m_settingDialog->close();
}

void RuvikPlayState::seek(qreal rate) { m_session->setRate(rate); }

void RuvikPlayState::chooseEpisode(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    if (playback::offersTrial(m_detail) || !playback::isPaidEpisode(episode)
        || playback::isMember(m_detail.value(QStringLiteral("user")))) {
        const QString url = Utils::toText(episode.value(QStringLiteral("url")));
        if (url.trimmed().isEmpty()) {
            showBadAddress(QStringLiteral("empty address"));
        } else if (!startSource(url, tvplay::resumePosition(episode.value(QStringLiteral("id")), m_detail), index, m_qualityName)) {
            // A start still runs: this choice is dropped and the current episode stays.
            LoadingService::toast(pick("قىسىم ئالماشتۇرۇلمىدى", "切换失败"));
        }
        if (m_settingDialog)
            m_settingDialog->close();
        return;
    }
    // A locked episode: the membership page (a guest's sign-in through its guard); the dialog
    // and the pause stay, and the current episode stays the current one.
    openVip(false);
}

void RuvikPlayState::choosePlayer(const QString &key)
{
    Utils::local(QStringLiteral("bofag"), QStringLiteral("get"), key);
    if (key != QLatin1String("2")) {
        LoadingService::toast(pick("تەڭشەلدى", "设置成功"));
        if (m_settingDialog)
            m_settingDialog->close();
        return;
    }
    LoadingService::toast(pick("قويغۇچ ئالماشتۇرۇلۇۋاتىدۇ...", "切换播放器中..."));
    m_leaving = true;
    if (m_settingDialog)
        m_settingDialog->close();
    const qint64 position = positionSeconds();
    if (engine())
        engine()->stop();
    QVariantMap args = PlayArgs::make(m_detail, position);
    args.insert(tvplay::kQualityArg, m_qualityName);
    QMetaObject::invokeMethod(guard(), [this, args] {
        if (Navigator *nav = navigator())
            nav->replace(QStringLiteral("/videoplay"), args);
    }, Qt::QueuedConnection);
}

void RuvikPlayState::chooseQuality(int row)
{
    const QVariantList list = Utils::recordList(playingEpisode().value(QStringLiteral("UrlHDRlist")));
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    const QString url = text(entry, "url");
    if (url.trimmed().isEmpty()) {
        showBadAddress(QStringLiteral("empty address"));
    } else if (startSource(url, positionSeconds(), m_source.index, text(entry, "name"))) {
        LoadingService::toast(pick("تەڭشەلدى", "设置成功"));
    } else {
        LoadingService::toast(pick("سۈزۈكلۈك ئالماشتۇرۇلمىدى", "切换失败"));
    }
    if (m_settingDialog)
        m_settingDialog->close();
}

void RuvikPlayState::chooseFit(int index)
{
    if (index < 0 || index >= 3)
        return;
    if (m_settingDialog)
        m_settingDialog->close();
    singleShot(tvplay::kFitApplyMs, [this, index] {
        m_aspectIndex = index;
        emit aspectChanged();
    });
}

// ---- small setters --------------------------------------------------------------------------

void RuvikPlayState::setDetail(const QVariantMap &detail)
{
    m_detail = detail;
    const int count = std::max(1, episodeCount());
    if (m_source.index >= count)
        m_source.index = 0;
    m_session->keepWithin(count);
    emit detailChanged();
    emit titleChanged();
}

void RuvikPlayState::setPanelVisible(bool on)
{
    if (playback::assignChanged(m_panelVisible, on))
        emit panelVisibleChanged();
}

void RuvikPlayState::setStarting(bool on)
{
    if (playback::assignChanged(m_isStarting, on))
        emit startingChanged();
}

void RuvikPlayState::setQualityName(const QString &name)
{
    if (playback::assignChanged(m_qualityName, name))
        emit qualityChanged();
}
