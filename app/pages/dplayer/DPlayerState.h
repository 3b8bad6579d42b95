// The alternative television player behind "/dplayer": one episode of a title on the platform
// player (Qt Multimedia), a new player per load; the remote's keys, the control panel with its
// 6 s hiding and the quality, episode and speed dialogs. DPlayerPage.qml draws what this holds.
// The screen's session (playback/PlayerSession) makes the players and files the resume record,
// runs the free-time countdown and its gate, at every report of the player.
//
// A load runs alone: a switch asked for while one runs is refused (the running player is left
// alone), and the switch's episode and quality become current only once the new player plays.
// A failed or released player is never operated again: the screen then has no player.
#pragma once

#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/session/MembershipPrompt.h"
#include "playback/session/PlayerSession.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DialogHandle;
class FocusHandle;
class ServiceTimer;

class DPlayerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /dplayer route")

    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    // The players, the resume record, the gate: one session for the screen's life.
    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    // The player in use (null before the first load, after a failed one and once released).
    Q_PROPERTY(PlayerEngine *controller READ controller NOTIFY controllerChanged)
    // The player the picture shows: the current one once it has initialised.
    Q_PROPERTY(PlayerEngine *viewPlayer READ viewPlayer NOTIFY viewChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY viewChanged)
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelVisibleChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    // A source is being opened (the picture waits under a spinner).
    Q_PROPERTY(bool starting READ isStarting NOTIFY startingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(int freeTimeLeft READ freeTimeLeft NOTIFY freeTimeChanged)
    Q_PROPERTY(QString freeTimeText READ freeTimeText NOTIFY freeTimeChanged)
    Q_PROPERTY(bool freeTimeUrgent READ freeTimeUrgent NOTIFY freeTimeChanged)
    Q_PROPERTY(QString qualityName READ qualityName NOTIFY qualityChanged)
    Q_PROPERTY(double playbackRate READ playbackRate NOTIFY rateChanged)
    Q_PROPERTY(bool hasEpisodes READ hasEpisodes NOTIFY detailChanged)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY detailChanged)
    Q_PROPERTY(int qisimIndex READ qisimIndex NOTIFY qisimIndexChanged)
    // "يىغىلغىنى: " + entries + " / " + "toluk_qisim".
    Q_PROPERTY(QString collectedText READ collectedText NOTIFY detailChanged)
    // Quality dialog rows: label, name, current.
    Q_PROPERTY(QVariantList qualityChoices READ qualityChoices NOTIFY qualityChanged)
    // Speed dialog rows: label, value, current.
    Q_PROPERTY(QVariantList speedChoices READ speedChoices NOTIFY rateChanged)
    Q_PROPERTY(bool backPressedOnce READ backPressedOnce NOTIFY backPressedOnceChanged)

    // The screen's own handle and the panel's: [0] Back, [1] speed, [2] episodes, [3] quality.
    Q_PROPERTY(FocusHandle *screenFocus READ screenFocus CONSTANT)
    Q_PROPERTY(FocusHandle *backFocus READ backFocus CONSTANT)
    Q_PROPERTY(FocusHandle *speedFocus READ speedFocus CONSTANT)
    Q_PROPERTY(FocusHandle *episodesFocus READ episodesFocus CONSTANT)
    Q_PROPERTY(FocusHandle *qualityFocus READ qualityFocus CONSTANT)

public:
    // Back from the membership page only a member goes on (gate cleared); anyone else stays
    // paused with no dialog.
    static constexpr AfterMembership kAfterMembership = AfterMembership::ResumeMember;

    static constexpr int kSeekStep = 30;
    static constexpr int kPanelHideMs = 6000;
    static constexpr int kBackWindowMs = 3000;
    static constexpr int kEpisodeColumns = 18;


    static const QUrl &dialogUrl();
    static const QUrl &loginDialogUrl();

    explicit DPlayerState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~DPlayerState() override;

    // Hours without a leading zero, two-digit minutes and seconds: 0:01:05.
    Q_INVOKABLE static QString formatTime(qint64 seconds);
    // The countdown's MM:SS.
    static QString formatCountdown(int seconds);

    QVariantMap detail() const { return m_detail; }
    PlayerSession *session() const { return m_session; }
    PlayerEngine *controller() const { return m_session->engine(); }
    PlayerEngine *viewPlayer() const { return m_viewPlayer; }
    double aspectRatio() const { return m_aspectRatio; }
    bool panelVisible() const { return m_panelVisible; }
    bool isPlaying() const { return m_isPlaying; }
    bool isBuffering() const { return m_isBuffering; }
    double progress() const { return m_progress; }
    QString elapsedText() const;
    QString durationText() const;
    int freeTimeLeft() const { return m_session->freeTimeLeft(); }
    QString freeTimeText() const;
    bool freeTimeUrgent() const { return m_session->freeTimeUrgent(); }
    QString qualityName() const { return m_qualityName; }
    double playbackRate() const { return m_playbackRate; }
    bool hasEpisodes() const { return episodeCount() > 1; }
    int episodeCount() const;
    int qisimIndex() const;
    QString collectedText() const;
    QVariantList qualityChoices() const;
    QVariantList speedChoices() const;
    bool backPressedOnce() const { return m_backPressedOnce; }
    bool isStarting() const { return m_isStarting; }
    bool isBlocked() const { return m_session->gateBlocked(); }
    bool isReloading() const { return m_steps->isReloading(); }

    FocusHandle *screenFocus() const { return m_screenFocus; }
    FocusHandle *backFocus() const { return m_focus[0]; }
    FocusHandle *speedFocus() const { return m_focus[1]; }
    FocusHandle *episodesFocus() const { return m_focus[2]; }
    FocusHandle *qualityFocus() const { return m_focus[3]; }

    // The screen's keys (a Qt key code, key-down or repeat); true when taken.
    Q_INVOKABLE bool handleKey(int qtKey);
    bool handleBack();

    // Pointer.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap();
    // The panel.
    Q_INVOKABLE void showMenu();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void panelBack();
    Q_INVOKABLE void sliderChanged(double value);
    Q_INVOKABLE void showSpeedDialog();
    Q_INVOKABLE void showEpisodeDialog();
    Q_INVOKABLE void showHdDialog();
    // Dialog choices (the dialog has closed itself first).
    Q_INVOKABLE void chooseSpeed(double value);
    Q_INVOKABLE void chooseQuality(int row);
    Q_INVOKABLE void chooseEpisode(int index);
    Q_INVOKABLE void vipChosen(const QString &choice);

    // The rules; public for tests.
    void seekRelative(int seconds);
    void changeHd(const QString &name, const QString &url);
    void changeEpisode(int index);
    // Episode index (-1: the current one) from url; false when dropped (a load already runs).
    bool loadVideo(const QString &url, qint64 startSeconds, int index = -1);

signals:
    void detailChanged();
    void controllerChanged();
    void viewChanged();
    void panelVisibleChanged();
    void playingChanged();
    void bufferingChanged();
    void startingChanged();
    void progressChanged();
    void freeTimeChanged();
    void qualityChanged();
    void rateChanged();
    void qisimIndexChanged();
    void backPressedOnceChanged();
    // A dialog of this screen opened ("speed", "episodes", "hd", "vip", "login").
    void dialogOpened(const QString &kind);
    // A load ended: started, or failed (the toast was shown).
    void loadFinished(bool ok);

private:
    void onPlayerUpdate(quint64 generation);
    // The picture's width over its height; 16:9 until the engine has told its size.
    double engineRatio() const;
    void startPlaying(quint64 generation);
    void onFailed();
    void failLoad();
    void showGateDialog();
    void onReloaded(const QVariantMap &detail);
    void takeRecord(const QVariantMap &detail);
    void openDialog(const QString &kind);
    void onDialogClosed();
    void releasePlayer();
    void setStarting(bool on);
    void leave();
    void setPanelVisible(bool on);
    void setPlaying(bool on);
    QVariantMap currentEpisode() const;
    qint64 positionSeconds() const { return m_session->positionSeconds(); }
    qint64 durationSeconds() const { return m_session->durationSeconds(); }
    int endTime() const;

    QVariantMap m_args;
    QVariantMap m_detail;
    PlayerSession *m_session;
    QPointer<PlayerEngine> m_viewPlayer;
    double m_aspectRatio = 16.0 / 9.0;
    bool m_panelVisible = false;
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    double m_progress = 0.0;
    QString m_qualityName;
    double m_playbackRate = 1.0;
    bool m_backPressedOnce = false;
    bool m_isStarting = false;
    // The quality a switch makes current once its player plays.
    QString m_pendingQuality;
    bool m_hasPendingQuality = false;
    QPointer<DialogHandle> m_dialog;
    ServiceTimer *m_hideTimer;
    FocusHandle *m_screenFocus;
    FocusHandle *m_focus[4];
    // The sign-in, reload and membership steps.
    EntitlementGate *m_steps;
    MembershipPrompt m_prompt;
};
