// The main television player behind "/ruvikplayer": one episode of a title at a time on one
// libmpv engine, started at the title page's position or at the stored resume position; it
// moves on to the next episode, applies the free-time gate, answers the remote's keys and the
// gestures over the picture, and opens the five setting dialogs of the control panel. Its
// session (playback/PlayerSession, policy tvMain) holds the engine, its generation and the
// episode switch, files the position every 30 s and watches for stalls. RuvikPlayPage.qml draws
// what this holds; every rule is here.
//
// Sources are started one at a time (isStarting). The episode index, the quality name and the
// resume records follow a new source only once it has started, so a refused, failed or dropped
// switch leaves them where they were. Delayed steps (the key seek, the stall nudge, the pending
// start seek) carry the engine generation that scheduled them and do nothing on a newer source.
#pragma once

#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/session/PlayerSession.h"
#include "playback/session/TvFreeTimeGate.h"
#include "playback/session/TvPanelTimer.h"
#include "playback/session/TvRemote.h"
#include "playback/session/TvSourceSwitch.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DialogHandle;
class FocusHandle;
class TvSettingDialog;

class RuvikPlayState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /ruvikplayer route")

    // The interface language, the title and the texts of its screen.
    Q_PROPERTY(bool zh READ isZh CONSTANT)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY detailChanged)
    Q_PROPERTY(bool multiEpisode READ multiEpisode NOTIFY detailChanged)
    // Texts that do not change while the screen is open, by key.
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

    // The engine (null when no source could be started at all) and the stall hint: one session
    // for the screen's life. Whether a source is being opened: the picture waits under a
    // spinner (none on a screen left without a source).
    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    Q_PROPERTY(bool starting READ isStarting NOTIFY startingChanged)
    // The free-time gate and its countdown.
    Q_PROPERTY(TvFreeTimeGate *freeTime READ freeTime CONSTANT)

    // What the control panel shows: its title ("title", and with two or more episodes
    // " n قىسىم"), the episode and quality it marks.
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelVisibleChanged)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY titleChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY titleChanged)
    Q_PROPERTY(QString qualityName READ qualityName NOTIFY qualityChanged)
    // Arrow seeks, drags and Back over the picture.
    Q_PROPERTY(TvRemote *remote READ remote CONSTANT)
    // The panel's function buttons, in order: "SetSeek", ["Setqisim",] "setplayer", "sethd",
    // "setAspectRatio"; runAction(name) runs one.
    Q_PROPERTY(QStringList actions READ actions NOTIFY detailChanged)
    // The speed dialog's mark: the integer 0 until a rate was chosen.
    Q_PROPERTY(QVariant playbackRate READ playbackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(FocusHandle *screenFocus READ screenFocus CONSTANT)

    // The picture's fit: "contain", "fill" or "cover".
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY aspectChanged)
    Q_PROPERTY(QString fit READ fit NOTIFY aspectChanged)

public:
    // Back from the membership page an entitled viewer plays on; anyone else gets the dialog
    // again (a tripped source a viewer may not watch never plays).
    static constexpr AfterMembership kAfterMembership = AfterMembership::CheckAgain;

    static constexpr int kSeekStep = 30;
    static constexpr int kPanelHideMs = 6000;
    static constexpr int kEpisodePage = 40;

    // The options every source opens with, in order, as the engine's option texts
    // ("4:framedrop=1"; category 1 format, 2 codec, 4 player).
    static QStringList engineOptions();
    // The progress-saving rule: whole second s of a media of d whole seconds is stored when s
    // is a multiple of 30 inside a margin of 300 s (media above 600 s) or 30 s at both ends.
    static bool shouldSaveProgress(qint64 s, qint64 d);

    // The dialogs this screen opens.
    static const QUrl &dialogUrl();
    static const QUrl &settingDialogUrl();

    explicit RuvikPlayState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~RuvikPlayState() override;

    QVariantMap detail() const { return m_detail; }
    bool isZh() const;
    QVariantMap texts() const;
    PlayerSession *session() const { return m_session; }
    QString panelTitle() const;
    int currentIndex() const { return m_session->committedIndex(); }
    int episodeCount() const;
    bool multiEpisode() const { return episodeCount() > 1; }
    QString qualityName() const { return m_switch->shownQuality(); }
    bool panelVisible() const { return m_panel->isVisible(); }
    bool seekPreviewVisible() const { return m_remote->previewVisible(); }
    int pendingSeekOffset() const { return m_remote->pendingOffset(); }
    qreal seekPreview() const { return m_remote->preview(); }
    QStringList actions() const;
    int aspectIndex() const { return m_aspectIndex; }
    QString fit() const;
    int freeTimeLeft() const { return m_gate->freeTimeLeft(); }
    QString freeTimeText() const { return m_gate->freeTimeText(); }
    bool freeTimeUrgent() const { return m_gate->freeTimeUrgent(); }
    TvFreeTimeGate *freeTime() const { return m_gate; }
    QVariant playbackRate() const { return m_playbackRate; }
    FocusHandle *screenFocus() const { return m_screenFocus; }
    TvRemote *remote() const { return m_remote; }
    bool isStarting() const { return m_switch->isStarting(); }
    bool isBlocked() const { return m_gate->isBlocked(); }
    bool isReloading() const;
    bool backPressedOnce() const { return m_remote->backPressedOnce(); }

    // The screen's keys (Qt key codes, key-down events only); true when taken.
    Q_INVOKABLE bool handleKey(int qtKey, bool autoRepeat);
    // The Back step; true keeps the screen.
    bool handleBack();
    // Shows the panel (and starts its 6 s hiding when due: from hidden, or past its time).
    Q_INVOKABLE void showState();
    // The panel's key activity: the panel stays another 6 s.
    Q_INVOKABLE void onInteraction();

    // Gestures over the picture.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap();

    // The panel's function buttons and its play/pause requests.
    Q_INVOKABLE void runAction(const QString &name);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void SetSeek();
    Q_INVOKABLE void Setqisim();
    Q_INVOKABLE void setplayer();
    Q_INVOKABLE void sethd();
    Q_INVOKABLE void setAspectRatio();

    // What the setting dialogs show.
    // Speed: rate, label, marked.
    Q_INVOKABLE QVariantList speedEntries() const;
    // Player choice: key ("0", "1", "2"), label, focused.
    Q_INVOKABLE QVariantList playerEntries() const;
    // Quality: label, focused.
    Q_INVOKABLE QVariantList qualityEntries() const;
    // Fit: label, focused.
    Q_INVOKABLE QVariantList fitEntries() const;
    // Episodes: the page of the current episode, the tabs' labels, the header line.
    Q_INVOKABLE int episodePageOf(int index) const { return index < 0 ? 0 : index / kEpisodePage; }
    Q_INVOKABLE QStringList episodeTabs() const;
    Q_INVOKABLE QString episodeHeader() const;

    // The dialogs' choices (each dialog closes itself first).
    Q_INVOKABLE void chooseSpeed(qreal rate);
    Q_INVOKABLE void chooseEpisode(int index);
    Q_INVOKABLE void choosePlayer(const QString &key);
    Q_INVOKABLE void chooseQuality(int row);
    Q_INVOKABLE void chooseFit(int index);
    // The reminder dialogs' buttons: "end" / "broken" ("ok"), "vip" ("vip" or "back").
    Q_INVOKABLE void dialogChosen(const QString &kind, const QString &choice);

    // A source start; false when it was dropped or refused at once. Public for tests.
    bool init(const QString &url, qint64 startSeconds);
    // The playback speed (a refusal is ignored).
    void seek(qreal rate);

signals:
    void detailChanged();
    void titleChanged();
    void qualityChanged();
    void panelVisibleChanged();
    void aspectChanged();
    void startingChanged();
    void playbackRateChanged();
    // A dialog of this screen opened: "end", "error", "broken", "vip", "login", or a setting
    // dialog's kind ("speed", "episodes", "player", "quality", "fit").
    void dialogOpened(const QString &kind);

private:
    // Where the source the engine was last asked to open starts, and whether the engine has
    // opened it (its episode and quality are the switch's).
    struct Source {
        qint64 start = 0;
        // The engine said the source is open (it takes seeks and starts).
        bool opened = false;
    };

    PlayerEngine *engine() const { return m_session->engine(); }
    void listen(PlayerEngine *engine);
    void initPlayer(const QString &address, qint64 start);
    // first: the start that makes the engine; every later one needs it.
    bool startSource(const QString &url, qint64 startSeconds, int index, const QString &quality, bool first = false);
    void onPrepared(quint64 generation);
    void sourceStarted(quint64 generation);
    void sourceFailed(quint64 generation);
    void onPositionUpdate();
    void onEngineChange(quint64 generation);
    // Where the source starts once its duration is known; the pending start is taken.
    qint64 takeStart(qint64 seconds);
    void seekEngine(qint64 ms);
    void nextEpisode();
    // Episode index at its resume position: none when it has no address (the bad-address
    // dialog says so), else whether the start was taken.
    std::optional<bool> startEpisode(int index);

    // The gate.
    void openVip(bool fromGate);
    // Every play request passes here: a tripped gate shows its dialog instead.
    void requestStart();

    DialogHandle *openDialog(const QString &kind, bool modal, const QVariantMap &extra = {});
    // A setting dialog over the paused picture.
    void openSetting(const QString &kind);
    // After a dialog of this screen has gone: the keys go back to the picture (or the panel).
    void keysBack();
    void showBadAddress(const QString &description);
    void leaveLater();
    void leave();
    // The look at the end of the panel's time: whether it hides the panel now.
    bool panelTimeOver();

    void setDetail(const QVariantMap &detail);
    QVariantMap playingEpisode() const;
    qint64 positionSeconds() const;
    qint64 durationSeconds() const;
    bool playable() const;
    using Playback = PlayerEngine::Playback;
    Playback engineState() const;

    QVariantMap m_args;
    QVariantMap m_detail;
    PlayerSession *m_session;
    // True while open() runs: a refusal there is answered by the start itself.
    bool m_opening = false;
    Source m_source;
    qint64 m_pendingStart = 0;
    bool m_leaving = false;

    QPointer<DialogHandle> m_badAddressDialog;

    QVariant m_playbackRate = 0;
    int m_aspectIndex = 0;

    TvRemote *m_remote;
    FocusHandle *m_screenFocus;
    EntitlementGate *m_steps;
    TvFreeTimeGate *m_gate;
    TvPanelTimer *m_panel;
    TvSourceSwitch *m_switch;
    TvSettingDialog *m_settings;
};
