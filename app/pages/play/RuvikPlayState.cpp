#include "pages/play/RuvikPlayState.h"

#include "Utils/Lang.h"
#include "Utils/LoadingService.h"
#include "Utils/Records.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/rules/TvDialogRows.h"
#include "playback/engines/TvEngineOptions.h"
#include "playback/rules/TvEpisodes.h"
#include "playback/session/TvPlayerSwitch.h"
#include "playback/rules/TvPlayerTexts.h"
#include "playback/session/TvSettingDialog.h"
#include "playback/rules/TvSettingRows.h"
#include "playback/session/TvTitleStart.h"

#include <QLoggingCategory>

// Every seek the screen makes, for the end-to-end checks (QT_LOGGING_RULES="sarvek.player.info=true").
Q_LOGGING_CATEGORY(lcPlayer, "sarvek.player", QtWarningMsg)

namespace {

QString text(const QVariantMap &record, const char *key) { return Utils::toText(record.value(QLatin1String(key))); }

using tvplay::pick;

}  // namespace

QStringList RuvikPlayState::engineOptions() { return tvplay::mainEngineOptions(); }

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
      m_session(new PlayerSession(this, playback::SessionPolicy::tvMain(), tvplay::commitIndex)),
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
                                {[this] { return m_detail; }, [this] { return m_switch->index(); }, [this] {
                                     if (engineState() == Playback::Playing)
                                         m_session->pause();
                                 },
                                 [this] {
                                     if (engineState() == Playback::Paused)
                                         m_session->play();
                                 },
                                 [this](const QVariantMap &detail) { setDetail(detail); },
                                 [this] { return openDialog(QStringLiteral("vip"), true); }, [this] { return m_leaving; },
                                 [this] { keysBack(); }})),
      m_panel(new TvPanelTimer(this, &TimeService::monotonicMs)),
      m_switch(new TvSourceSwitch(m_session, this)),
      m_settings(new TvSettingDialog(this, settingDialogUrl(),
                                     {[this] { m_panel->setVisible(false); },
                                      [this] {
                                          if (playable())
                                              requestStart();
                                      },
                                      [this](int delayMs, std::function<void()> step) { singleShot(delayMs, step); }}))
{
    connect(m_settings, &TvSettingDialog::opened, this, &RuvikPlayState::dialogOpened);
    // Once the dialog's layer has gone the keys come back; the picture plays again unless the
    // screen is on its way out.
    connect(m_settings, &TvSettingDialog::closed, guard(), [this](const QString &kind) {
        keysBack();
        if (isOpen() && !m_leaving)
            m_settings->resume(kind == QLatin1String("fit"));
    });
    // The panel's buttons go with it and must not keep the keys: the next key is the picture's
    // (Up shows the panel again). Beneath a dialog that is closing (Back on a setting dialog
    // hides the panel while the dialog still holds the focus) the picture only becomes where the
    // focus returns, the moment the dialog has gone, and not a turn later: a key pressed in
    // between would land on a hidden button and be lost.
    connect(m_panel, &TvPanelTimer::visibleChanged, this, [this](bool on) {
        emit panelVisibleChanged();
        if (!on && isOpen() && !m_leaving)
            m_screenFocus->requestFocus();
    });
    connect(m_switch, &TvSourceSwitch::startingChanged, this, &RuvikPlayState::startingChanged);
    connect(m_switch, &TvSourceSwitch::shownQualityChanged, this, &RuvikPlayState::qualityChanged);
    connect(m_steps, &EntitlementGate::dialogOpened, this, &RuvikPlayState::dialogOpened);
    // A sign-in over the player (the one "/vip" opens for a guest's locked episode) reloads the
    // title, so the new user's membership counts.
    m_steps->reloadOnSignIn([this] { return m_detail.value(QStringLiteral("id")); },
                            [this](const QVariantMap &detail) { setDetail(detail); });
    connect(m_remote, &TvRemote::dragEnded, this, &RuvikPlayState::showState);
    connect(m_session, &PlayerSession::engineChanged, this, [this] {
        if (engine())
            listen(engine());
    });
    connect(m_session, &PlayerSession::indexCommitted, this, &RuvikPlayState::titleChanged);
    // The position is filed under the episode whose source plays, once it has played.
    m_session->setTitle([this] { return m_detail; }, [this] { return m_switch->index(); },
                        [this] { return m_switch->progress().played(); });

    if (Navigator *nav = navigator())
        nav->addBackInterceptor([this] { return handleBack(); }, this);

    const tvplay::TitleStart start = tvplay::titleStart(m_args);
    m_detail = start.detail;
    m_session->resetIndex(start.index);
    const QString first = playback::firstQualityName(playback::episodeAt(m_detail, start.index));
    // The quality the other player was showing comes along with the title.
    m_switch->reset(start.index, first, start.handedQuality.isEmpty() ? first : start.handedQuality);
    // After the page is built, so that its dialogs have a page beneath them.
    QMetaObject::invokeMethod(guard(), [this, start] { initPlayer(start.address, start.startSeconds); },
                              Qt::QueuedConnection);
}

RuvikPlayState::~RuvikPlayState() { m_screenFocus->dispose(); }

// ---- texts ----------------------------------------------------------------------------------

bool RuvikPlayState::isZh() const { return tvplay::isZh(); }

QVariantMap RuvikPlayState::texts() const { return tvplay::mainPlayerTexts(); }

int RuvikPlayState::episodeCount() const { return playback::episodeCount(m_detail); }

QString RuvikPlayState::panelTitle() const
{
    return multiEpisode() ? tvplay::episodeHeading(m_detail, currentIndex()) : text(m_detail, "title");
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


QVariantMap RuvikPlayState::playingEpisode() const { return playback::episodeAt(m_detail, m_switch->index()); }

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
        showBadAddress(Lang::tr(episode.isEmpty() ? QStringLiteral("no_episode") : QStringLiteral("address_empty")));
        return;
    }
    startSource(address, start, m_switch->index(), m_switch->sourceQuality(), true);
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
        m_switch->progress().picture();
        changed();
    });
}

bool RuvikPlayState::init(const QString &url, qint64 startSeconds)
{
    return startSource(url, startSeconds, m_switch->index(), m_switch->sourceQuality());
}

bool RuvikPlayState::startSource(const QString &url, qint64 startSeconds, int index, const QString &quality, bool first)
{
    if (m_switch->isStarting() || (!first && !engine()) || !isOpen())
        return false;
    m_switch->begin(index, quality, startSeconds * 1000);
    m_gate->reset();
    m_pendingStart = startSeconds;
    m_source = Source{startSeconds, false};
    QStringList options = engineOptions();
    options << tvplay::startOnPreparedOption(startSeconds);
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
    if (!m_switch->isStarting() || !m_session->generation().isCurrent(generation))
        return;
    m_switch->setStarting(false);
    if (m_source.start > 0 && playable()) {
        if (const qint64 start = takeStart(m_source.start); start > 0)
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
    m_switch->commit();
}

void RuvikPlayState::sourceFailed(quint64 generation)
{
    if (!m_session->generation().isCurrent(generation))
        return;
    // Back to the episode that is still the current one.
    if (!m_session->isStarted())
        m_switch->drop();
    else
        m_switch->setStarting(false);
}

qint64 RuvikPlayState::takeStart(qint64 seconds)
{
    // A start in the last 30 s would only show the end and move on: from the beginning. The
    // standard margin, not the long-title one of saving: a chosen position minutes before the
    // end is a real choice.
    const qint64 start = playback::ResumePolicy::standard().usableStart(seconds, durationSeconds());
    m_pendingStart = 0;
    m_switch->progress().begin(start * 1000);
    return start;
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
        seekEngine(takeStart(m_pendingStart) * 1000);
        return;
    }
    m_switch->progress().position(player->position());
    m_gate->check(player->position());
    const qint64 s = positionSeconds();
    if (playback::countdownDue(s, m_session->policy().countdownEverySeconds))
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
    if (m_switch->isStarting() && (m_source.opened || state == Playback::Playing || state == Playback::Paused))
        onPrepared(generation);
    else if (playable())
        sourceStarted(generation);
    // A start that went around the gate (the panel's own buttons): paused again, the dialog again.
    if (state == Playback::Playing && m_gate->isBlocked() && !m_gate->entitled()) {
        m_session->pause();
        m_gate->ask();
        return;
    }
    if (state == Playback::Completed && !m_switch->isStarting()) {
        // A source that ends without having shown anything was refused, not watched.
        if (!m_switch->progress().played()) {
            sourceFailed(generation);
            if (!m_leaving)
                showBadAddress(engine()->failureReason().isEmpty() ? Lang::tr(QStringLiteral("not_played"))
                                                                   : engine()->failureReason());
            return;
        }
        nextEpisode();
    }
    // Playing again after the panel's time ran out while paused: its 6 s start over.
    if (state == Playback::Playing && m_panel->isVisible() && m_panel->isReached())
        onInteraction();
}

void RuvikPlayState::nextEpisode()
{
    const int index = m_session->committedIndex();
    if (index >= episodeCount() - 1)
        openDialog(QStringLiteral("end"), false);
    else if (startEpisode(index + 1).value_or(false))
        LoadingService::toast(pick("كىيىنكى قىسىمغا يۆتكەلدى", "已转移到下一集"));
}

std::optional<bool> RuvikPlayState::startEpisode(int index)
{
    const QVariantMap episode = playback::episodeAt(m_detail, index);
    const QString url = Utils::toText(episode.value(QStringLiteral("url")));
    if (url.trimmed().isEmpty()) {
        showBadAddress(Lang::tr(QStringLiteral("address_empty")));
        return std::nullopt;
    }
    // The episode keeps the quality name; its own list is not consulted.
    return startSource(url, playback::resumePosition(episode.value(QStringLiteral("id")), m_detail), index,
                       m_switch->shownQuality());
}

// ---- keys, panel, gestures ------------------------------------------------------------------

bool RuvikPlayState::handleKey(int qtKey, bool autoRepeat)
{
    if (m_panel->isVisible()) {
        // A key the panel's boxes leave (Menu, Down on the row) is still the viewer's activity.
        onInteraction();
        return false;
    }
    return m_remote->handleKey(qtKey, autoRepeat, kSeekStep, [this] { togglePlay(); }, [this] { showState(); });
}

void RuvikPlayState::showState()
{
    // A panel that went before its time (a setting dialog took it with it, a tap hid it) left
    // that time running: a showing from hidden gets its own, or the look due for the earlier
    // showing would take it away again at once.
    const bool wasHidden = !m_panel->isVisible();
    m_panel->setVisible(true);
    if (wasHidden || m_panel->isPast())
        onInteraction();
}

void RuvikPlayState::onInteraction()
{
    m_panel->hold(kPanelHideMs, kPanelHideMs, [this] { return panelTimeOver(); });
}

bool RuvikPlayState::panelTimeOver()
{
    if (!m_panel->isVisible() || engineState() != Playback::Playing)
        return false;
    if (m_panel->isReached())
        return true;
    // A system timer of seconds is coarse and may come a little before the deadline it was
    // set for; then nothing else would look again and a playing picture would keep its panel.
    // A later activity's own look comes too; looking twice does no harm.
    const qint64 left = m_panel->deadline() - TimeService::monotonicMs();
    singleShot(int(std::min<qint64>(left, kPanelHideMs)), [this] {
        if (panelTimeOver())
            m_panel->setVisible(false);
    });
    return false;
}

bool RuvikPlayState::handleBack()
{
    if (!isOnTop())
        return false;
    return m_remote->firstBack();
}

void RuvikPlayState::tap()
{
    if (m_panel->isVisible())
        m_panel->setVisible(false);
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
    // A locked episode of the episode dialog opens the page alone: nothing follows it.
    if (!fromGate) {
        m_steps->openVipPage([] {});
        return;
    }
    m_gate->openVipThenReload(kAfterMembership);
}

// ---- dialogs --------------------------------------------------------------------------------

DialogHandle *RuvikPlayState::openDialog(const QString &kind, bool modal, const QVariantMap &extra)
{
    DialogHandle *handle = m_steps->openDialog(kind, modal, extra);
    if (handle)
        connect(handle, &DialogHandle::closed, guard(), [this] { keysBack(); });
    return handle;
}

void RuvikPlayState::showBadAddress(const QString &description)
{
    if (m_badAddressDialog && m_badAddressDialog->isOpen())
        return;
    m_badAddressDialog = openDialog(QStringLiteral("broken"), false, {{QStringLiteral("description"), description}});
    if (!m_badAddressDialog) {
        m_switch->setStarting(false);
        return;
    }
    // Closing it in any way ends the start; its button leaves, Back or a tap beside it keeps
    // the screen, without a source.
    connect(m_badAddressDialog, &DialogHandle::closed, guard(), [this] { m_switch->setStarting(false); });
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
        tvplay::closeDialogsOver(this);
        if (Navigator *nav = navigator(); nav && isOnTop())
            nav->back();
    }, Qt::QueuedConnection);
}

void RuvikPlayState::openSetting(const QString &kind)
{
    if (m_settings->isOpen())
        return;
    if (engineState() == Playback::Playing)
        m_session->pause();
    m_settings->open(kind);
}

void RuvikPlayState::keysBack()
{
    // Once the closing dialog's layer has gone, so that the focus is not parked beneath it.
    QMetaObject::invokeMethod(guard(), [this] {
        if (!isOpen() || m_leaving || !isOnTop() || m_panel->isVisible())
            return;
        m_screenFocus->requestFocus();
    }, Qt::QueuedConnection);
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

void RuvikPlayState::SetSeek() { openSetting(QStringLiteral("speed")); }

void RuvikPlayState::Setqisim()
{
    if (multiEpisode())
        openSetting(QStringLiteral("episodes"));
}

void RuvikPlayState::setplayer() { openSetting(QStringLiteral("player")); }

void RuvikPlayState::sethd()
{
    if (tvplay::offersQualities(playingEpisode()))
        openSetting(QStringLiteral("quality"));
}

void RuvikPlayState::setAspectRatio() { openSetting(QStringLiteral("fit")); }

QVariantList RuvikPlayState::speedEntries() const
{
    const bool chosen = m_playbackRate.typeId() == QMetaType::Double;
    return tvplay::speedRows(QStringLiteral("rate"), chosen ? m_playbackRate.toDouble() : 0.0);
}

QVariantList RuvikPlayState::playerEntries() const { return tvplay::playerRows(); }

QVariantList RuvikPlayState::qualityEntries() const { return tvplay::qualityEntries(playingEpisode(), m_switch->shownQuality()); }

QVariantList RuvikPlayState::fitEntries() const { return tvplay::fitRows(QStringLiteral("focused"), m_aspectIndex); }

QStringList RuvikPlayState::episodeTabs() const
{
    return tvplay::episodeTabLabels(episodeCount(), kEpisodePage);
}

QString RuvikPlayState::episodeHeader() const { return tvplay::episodeHeader(m_detail); }

void RuvikPlayState::chooseSpeed(qreal rate)
{
    m_playbackRate = double(rate);
    emit playbackRateChanged();
    seek(rate);
    // As every other choice: the dialog goes, and its closing starts the engine again.
    m_settings->close();
}

void RuvikPlayState::seek(qreal rate) { m_session->setRate(rate); }

void RuvikPlayState::chooseEpisode(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    if (playback::mayChooseEpisode(m_detail, index)) {
        // A start still runs: this choice is dropped and the current episode stays.
        if (!startEpisode(index).value_or(true))
            LoadingService::toast(pick("قىسىم ئالماشتۇرۇلمىدى", "切换失败"));
        m_settings->close();
        return;
    }
    // A locked episode: the membership page (a guest's sign-in through its guard); the dialog
    // and the pause stay, and the current episode stays the current one.
    openVip(false);
}

void RuvikPlayState::choosePlayer(const QString &key)
{
    tvplay::storePlayer(key);
    if (key != QLatin1String("2")) {
        tvplay::toastSettingDone();
        m_settings->close();
        return;
    }
    tvplay::toastSwitchingPlayer();
    m_leaving = true;
    m_settings->close();
    const qint64 position = positionSeconds();
    if (engine())
        engine()->stop();
    QMetaObject::invokeMethod(guard(), [this, args = tvplay::handOverArgs(m_detail, m_session->playingIndex(), position, m_switch->shownQuality())] {
        if (Navigator *nav = navigator())
            nav->replace(tvplay::kSecondPlayerRoute, args);
    }, Qt::QueuedConnection);
}

void RuvikPlayState::chooseQuality(int row)
{
    const QVariantList list = tvplay::qualities(playingEpisode());
    if (row < 0 || row >= list.size())
        return;
    const QVariantMap entry = list.at(row).toMap();
    const QString url = text(entry, "url");
    if (url.trimmed().isEmpty()) {
        showBadAddress(Lang::tr(QStringLiteral("address_empty")));
    } else if (startSource(url, positionSeconds(), m_switch->index(), text(entry, "name"))) {
        tvplay::toastSettingDone();
    } else {
        LoadingService::toast(pick("سۈزۈكلۈك ئالماشتۇرۇلمىدى", "切换失败"));
    }
    m_settings->close();
}

void RuvikPlayState::chooseFit(int index)
{
    if (index < 0 || index >= 3)
        return;
    m_settings->close();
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
    m_switch->keepWithin(count);
    m_session->keepWithin(count);
    emit detailChanged();
    emit titleChanged();
}
