// The second television player behind "/videoplay": one episode of a title through the
// platform's own video player. It reads resume positions and never writes them, has no
// automatic next episode, applies the free-time gate, and hands the title over to the main
// player ("/ruvikplayer") when the platform player cannot start, reports an error, or the user
// picks the first player. VideoPlayPage.qml draws what this holds (the picture, the countdown,
// the control bar, the seek strip); VideoPlayDialog.qml draws the five setting dialogs and the
// gate's and the bad address's dialogs. Every rule lives here.
//
// Every player this screen makes has a generation: notifications, the start's seek-then-play
// and the dialogs' delayed steps act only on the player that is current, so nothing reaches a
// released player. An episode or quality switch commits the episode index and the quality name
// only once its new source has started; a switch refused (a start already running) says so.
#pragma once

#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/rules/PlaybackRules.h"
#include "playback/engines/PlayerEngine.h"
#include "playback/session/PlayerSession.h"
#include "playback/session/TvFreeTimeGate.h"
#include "playback/rules/TvMeasures.h"
#include "playback/session/TvPanelTimer.h"
#include "playback/session/TvRemote.h"
#include "playback/session/TvSourceSwitch.h"

#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DialogHandle;
class FocusHandle;

class VideoPlayState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /videoplay route")

    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool zh READ isZh NOTIFY detailChanged)
    // Fixed texts of the screen and its dialogs, by key, in the stored language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY detailChanged)

    // The platform player of the current source (null between a release and the next start).
    Q_PROPERTY(PlayerEngine *controller READ controller NOTIFY controllerChanged)
    // The engine, its generation and the episode it commits: one session for the screen's life.
    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    // Arrow seeks, drags and Back over the picture.
    Q_PROPERTY(TvRemote *remote READ remote CONSTANT)
    // The free-time gate and its countdown.
    Q_PROPERTY(TvFreeTimeGate *freeTime READ freeTime CONSTANT)
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY statusChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY statusChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY statusChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY statusChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY statusChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY statusChanged)
    Q_PROPERTY(qreal sliderValue READ sliderValue NOTIFY statusChanged)
    // The picture's own width-to-height ratio (16:9 until the frames tell).
    Q_PROPERTY(qreal videoAspectRatio READ videoAspectRatio NOTIFY statusChanged)

    // 0 the video's own ratio, 1 the screen's, 2 16:9.
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY aspectIndexChanged)

    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barVisibleChanged)
    // The bar's heading: the title, a space, the episode number and " قىسىم".
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(bool multiEpisode READ multiEpisode NOTIFY detailChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY headingChanged)
    Q_PROPERTY(QString qualityName READ qualityName NOTIFY qualityNameChanged)

    Q_PROPERTY(qreal seekPreviewShare READ seekPreviewShare NOTIFY seekPreviewChanged)
    Q_PROPERTY(QString seekPreviewText READ seekPreviewText NOTIFY seekPreviewChanged)

    Q_PROPERTY(qreal playbackRate READ playbackRate NOTIFY playbackRateChanged)

    // The screen's key handle and the bar's seven places (0 slider, 1 play/pause, 2 speed,
    // 3 episodes, 4 quality, 5 picture mode, 6 player choice).
    Q_PROPERTY(FocusHandle *screenFocus READ screenFocus CONSTANT)

public:
    // Back from the membership page an entitled viewer plays on; anyone else gets the dialog
    // again (a tripped source a viewer may not watch never plays).
    static constexpr AfterMembership kAfterMembership = AfterMembership::CheckAgain;

    static constexpr int kKeySeekStep = 15;
    static constexpr int kShowHideMs = 6000;
    static constexpr int kShowDeadlineMs = 5000;
    static constexpr int kBarCheckMs = 3000;
    static constexpr int kBarCheckDeadlineMs = 2000;
    static constexpr int kSliderStep = 60;
    static constexpr int kEpisodesPerPage = 40;

    enum Place { SliderPlace, PlayPausePlace, SpeedPlace, EpisodesPlace, QualityPlace, AspectPlace, PlayerPlace };
    Q_ENUM(Place)


    static const QUrl &dialogUrl();

    explicit VideoPlayState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~VideoPlayState() override;

    // Hours unpadded, minutes and seconds two digits: 0:05:07.
    Q_INVOKABLE static QString formatTime(qint64 seconds);
    // The picture's box for a width-to-height ratio, fitted inside the screen.
    Q_INVOKABLE static QSizeF pictureBox(qreal ratio, qreal screenWidth, qreal screenHeight);
    // The ratio the picture box takes for the picture mode on a screen of this size.
    Q_INVOKABLE qreal boxRatio(qreal screenWidth, qreal screenHeight) const;

    QVariantMap detail() const { return m_detail; }
    bool isZh() const;
    QVariantMap texts() const;
    PlayerEngine *controller() const { return m_session->engine(); }
    PlayerSession *session() const { return m_session; }
    TvRemote *remote() const { return m_remote; }
    bool isInitialized() const { return m_report.initialized; }
    bool isPlaying() const { return m_report.playing; }
    qint64 positionMs() const { return m_report.positionMs; }
    qint64 durationMs() const { return m_report.durationMs; }
    QString positionText() const { return formatTime(m_report.positionMs / 1000); }
    QString durationText() const { return formatTime(m_report.durationMs / 1000); }
    qreal sliderValue() const;
    qreal videoAspectRatio() const { return m_report.videoRatio; }
    int aspectIndex() const { return m_aspectIndex; }
    int freeTimeLeft() const { return m_gate->freeTimeLeft(); }
    QString freeTimeText() const { return m_gate->freeTimeText(); }
    bool freeTimeUrgent() const { return m_gate->freeTimeUrgent(); }
    TvFreeTimeGate *freeTime() const { return m_gate; }
    bool barVisible() const { return m_bar->isVisible(); }
    QString heading() const;
    bool multiEpisode() const { return playback::episodeCount(m_detail) > 1; }
    int currentIndex() const;
    QString qualityName() const { return m_switch->shownQuality(); }
    bool seekPreviewVisible() const { return m_remote->previewVisible(); }
    qreal seekPreview() const { return m_remote->preview(); }
    qreal seekPreviewShare() const;
    QString seekPreviewText() const;
    qreal playbackRate() const { return m_playbackRate; }
    int pendingSeekOffset() const { return m_remote->pendingOffset(); }
    bool isStarting() const { return m_switch->isStarting(); }
    bool isBlocked() const { return m_gate->isBlocked(); }
    bool isReloading() const { return m_steps->isReloading(); }
    bool errorHandled() const { return m_errorHandled; }
    bool backPressedOnce() const { return m_remote->backPressedOnce(); }
    qint64 barHideDeadline() const { return m_bar->deadline(); }
    FocusHandle *screenFocus() const { return m_screenFocus; }
    Q_INVOKABLE FocusHandle *barFocus(int place) const { return m_barFocusNodes.value(place); }

    // The screen's key callback (a Qt key code); true when the key was taken.
    Q_INVOKABLE bool handleKey(int qtKey, bool autoRepeat);
    // The Back request; true keeps the page.
    bool handleBack();

    // Gestures over the page.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap();

    // The bar.
    Q_INVOKABLE void showState();
    Q_INVOKABLE void playPauseSelected();
    // Up on play/pause or a text button: the slider takes the focus.
    Q_INVOKABLE void upFromButtons();
    Q_INVOKABLE void sliderStep(int direction);
    Q_INVOKABLE void downFromSlider();
    Q_INVOKABLE void sliderDragged(qreal fraction);

    // The dialogs: opening them (the bar's buttons) and their choices.
    Q_INVOKABLE void SetSeek();
    Q_INVOKABLE void Setqisim();
    Q_INVOKABLE void sethd();
    Q_INVOKABLE void setAspectRatio();
    Q_INVOKABLE void setplayer();
    // The rows of a dialog: "speed" (label, value, marked), "quality" (label, name, first),
    // "aspect" (label, first), "episodes" (number, current) for the page shown, "tabs" (label).
    Q_INVOKABLE QVariantList dialogRows(const QString &kind, int page = 0) const;
    // The episode dialog's first page and its header line.
    Q_INVOKABLE int episodeStartPage() const;
    Q_INVOKABLE QString episodeCountLine() const;
    // A choice in a dialog of kind (the dialog has closed itself already).
    Q_INVOKABLE void dialogChosen(const QString &kind, const QVariant &choice);
    // A dialog of kind closed without a choice (Back, a tap beside it).
    Q_INVOKABLE void dialogDismissed(const QString &kind);
    // A tile of the episode dialog: true when the dialog closes with it as the choice; a locked
    // episode opens the membership page over the dialog instead.
    Q_INVOKABLE bool episodeSelected(int index);

    // Rules the dialogs run; public for tests.
    void seek(double speed);
    void chooseSpeed(double speed);
    void chooseEpisode(int index);
    void chooseQuality(int row);
    void chooseAspect(int index);
    void chooseFirstPlayer();
    void arrowSeek(int step);
    // A request to play from a key, a tap, a button or a dialog's close.
    void requestPlay();

signals:
    void detailChanged();
    void controllerChanged();
    void statusChanged();
    void aspectIndexChanged();
    void barVisibleChanged();
    void headingChanged();
    void qualityNameChanged();
    void seekPreviewChanged();
    void playbackRateChanged();
    // A dialog of this screen opened: "speed", "episodes", "quality", "aspect", "player",
    // "vip", "login", "broken".
    void dialogOpened(const QString &kind);
    // The screen handed the title to the main player with this start.
    void handedOver(qint64 previewPos);

private:
    // start: whole seconds (startMs empty) or a quality switch's position in milliseconds; the
    // episode index and a new quality name are committed once the source has opened.
    void init(const QString &url, qint64 startSeconds, std::optional<qint64> startMs, int index,
              std::optional<QString> qualityName);
    void onInitialized(quint64 generation, qint64 startSeconds, std::optional<qint64> startMs);
    void onInitFailed(quint64 generation, const QString &error);
    // What the engine reports now; error: the failure of a source that had opened.
    void onNotification(quint64 generation, const QString &error = {});
    void onCompleted(quint64 generation);
    void releasePlayer();
    int playingIndex() const;
    void handOver(qint64 previewPos);
    void play();
    void pause();
    void armBarCheck();
    // The bar's whole time from now, as when it shows (a dialog closed by Back, a key on the bar).
    void restartBarTime();
    // Whether a look armed now finds the bar's time over (never once the time was restarted).
    std::function<bool()> barTimeOver() const;
    void setDetail(const QVariantMap &detail);
    void focusLater(int place);
    // After a setting dialog: the bar goes (unless hideBar is false) and the picture plays again.
    void closeDialogPlays(const QString &kind, bool hideBar = true);
    // A setting dialog over the paused picture.
    void openSetting(const QString &kind);
    DialogHandle *openDialog(const QString &kind, bool modal, const QString &description = {});
    void showBrokenDialog(const QString &description);
    void leave();
    void openVip();
    QVariantMap currentEpisode() const;

    QVariantMap m_args;
    QVariantMap m_detail;
    PlayerSession *m_session;
    bool m_errorHandled = false;
    bool m_handedOver = false;
    qreal m_playbackRate = 0;
    int m_aspectIndex = 0;
    // The status of the current player as last notified.
    tvplay::EngineReport m_report;
    QPointer<DialogHandle> m_brokenDialog;

    TvRemote *m_remote;
    FocusHandle *m_screenFocus;
    // The sign-in, reload and membership steps.
    EntitlementGate *m_steps;
    TvFreeTimeGate *m_gate;
    QList<FocusHandle *> m_barFocusNodes;
    TvPanelTimer *m_bar;
    // How often the bar's time was restarted; a look armed before the last restart does nothing.
    int m_barRestarts = 0;
    // The start under way, the quality it commits, and whether the source ever played.
    TvSourceSwitch *m_switch;
};
