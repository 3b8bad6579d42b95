// The television short-drama player behind "/shortplayer": one vertical episode at a time, each
// on a new engine, moved through with Up and Down, flings, the three control buttons or the
// episode tiles. Opened with a title record ({"detail", "previewPos"}) or with a title id
// ({"id"}), in which case it loads the record itself and reports the view.
//
// Every episode is judged before an engine exists: a paid episode for a non-member is never
// opened (a signed-in user gets the membership dialog, a guest the sign-in dialog until a real
// user is stored). There is no free time and no resume record.
//
// The shown episode (`currentIndex`) moves only once the new episode's engine has started; a
// refused, broken or dropped change leaves it where it was and says so. Delayed steps (the start
// seek) belong to the engine generation that scheduled them, and nothing runs once the screen
// closed. ShortPlayerPage.qml draws what this holds.
#pragma once

#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/session/MembershipPrompt.h"
#include "playback/session/PlayerSession.h"
#include "playback/engines/ShortDramaEngineOptions.h"
#include "playback/rules/ShortEpisodes.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DialogHandle;
class FocusHandle;
class RecordListModel;
class ServiceTimer;

class ShortPlayerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /shortplayer route")

    // A title is held (until then only the progress indicator shows).
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    // The held record: the title with the shown window of its episodes as "qisim".
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool zh READ isZh NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY detailChanged)
    // The information panel.
    Q_PROPERTY(QString titleText READ titleText NOTIFY detailChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailChanged)
    Q_PROPERTY(QStringList tags READ tags NOTIFY detailChanged)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY detailChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY detailChanged)

    // The episodes held (the window) and the tiles of the grid (the first 15 while collapsed).
    Q_PROPERTY(int heldCount READ heldCount NOTIFY detailChanged)
    Q_PROPERTY(RecordListModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(bool expanded READ isExpanded NOTIFY expandedChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)

    // The engine, the start step, the episode switch and the tick: one session for the screen.
    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    // The engine the video area shows (null: the area is black).
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool preparing READ isPreparing NOTIFY preparingChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

    Q_PROPERTY(FocusHandle *prevFocus READ prevFocus CONSTANT)
    Q_PROPERTY(FocusHandle *playFocus READ playFocus CONSTANT)
    Q_PROPERTY(FocusHandle *nextFocus READ nextFocus CONSTANT)
    Q_PROPERTY(FocusHandle *videoFocus READ videoFocus CONSTANT)

public:
    // Back from the membership page only a member goes on; anyone else stays stopped.
    static constexpr AfterMembership kAfterMembership = AfterMembership::ResumeMember;

    static constexpr int kReleasePauseMs = 200;
    static constexpr int kPreviewSeekDelayMs = 500;
    static constexpr int kFocusDelayMs = 300;
    static constexpr int kHideControlsMs = 5000;
    static constexpr int kSeekStepMs = 10000;
    static constexpr double kFlingSpeed = 300.0;
    static constexpr int kCollapsedTiles = 15;

    // The options every episode's engine gets (playback/ShortDramaEngineOptions).
    using EngineOption = playback::EngineOption;
    static const QList<EngineOption> &engineOptions() { return playback::shortDramaEngineOptions(); }
    static QStringList engineOptionTexts() { return playback::shortDramaEngineOptionTexts(); }

    static const QUrl &dialogUrl();
    static const QUrl &loginDialogUrl();

    explicit ShortPlayerState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~ShortPlayerState() override;

    // The time under the progress bar: minutes:seconds, at least two digits each.
    Q_INVOKABLE static QString formatTime(qint64 ms);

    bool hasDetail() const { return m_hasDetail; }
    QVariantMap detail() const { return m_detail; }
    bool isZh() const;
    QVariantMap texts() const;
    QString titleText() const;
    QString posterUrl() const;
    QStringList tags() const;
    bool hasScore() const;
    QString scoreText() const;
    int heldCount() const;
    int totalCount() const { return m_window.total(); }
    RecordListModel *episodes() const { return m_episodeModel; }
    bool isExpanded() const { return m_expanded; }
    int currentIndex() const { return m_session->committedIndex(); }
    PlayerSession *session() const { return m_session; }
    PlayerEngine *engine() const { return m_session->engine(); }
    bool isPlaying() const { return m_isPlaying; }
    bool isPreparing() const { return m_session->isOpening(); }
    bool controlsVisible() const { return m_controlsVisible; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    QString positionText() const { return formatTime(m_positionMs); }
    QString durationText() const { return formatTime(m_durationMs); }
    qreal progress() const;
    bool isStarting() const { return m_isStarting; }
    bool isBlocked() const { return m_session->gateBlocked(); }
    bool isReloading() const { return m_steps->isReloading(); }
    // The episode being opened or playing (the current one once it has started).
    int targetIndex() const { return m_session->baseIndex(); }

    FocusHandle *prevFocus() const { return m_prevFocus; }
    FocusHandle *playFocus() const { return m_playFocus; }
    FocusHandle *nextFocus() const { return m_nextFocus; }
    FocusHandle *videoFocus() const { return m_videoFocus; }

    // Actions of the screen.
    Q_INVOKABLE void playPrev();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekForward();
    Q_INVOKABLE void seekBackward();
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void selectEpisode(int index);
    Q_INVOKABLE void toggleExpanded();
    // The key listener of the video surface (a Qt key code, key-down and its repeats); true
    // when the key must not go on to the default focus movement.
    Q_INVOKABLE bool handleKey(int qtKey);
    // The end of a vertical drag over the video, its speed in logical pixels per second.
    Q_INVOKABLE void verticalDragEnded(qreal velocityY);
    // Leaves the screen at once.
    Q_INVOKABLE void leave();
    // A dialog's button ("vip": "vip" or "back"; "broken": "back").
    Q_INVOKABLE void dialogChosen(const QString &kind, const QString &choice);

signals:
    void detailChanged();
    void expandedChanged();
    void currentIndexChanged();
    void engineChanged();
    void playingChanged();
    void preparingChanged();
    void controlsVisibleChanged();
    void progressChanged();
    // A dialog of this screen opened: "vip", "broken" or "login".
    void dialogOpened(const QString &kind);

private:
    void loadAndPlay(const QVariant &id);
    void prepareTitle(const QVariantMap &record, int startIndex);
    void startFirst(int startIndex);
    void requestStart(int index);
    void initPlayer(int index);
    void openEngine(int index, const QString &url);
    void finishStart();
    void releaseEngine();
    // The episode the engine plays or opens (-1: no engine).
    int playingIndex() const { return engine() ? m_session->playingIndex() : -1; }
    bool checkEpisodeAccess(int index) const;
    void showVipDialog();
    void onReloaded(const QVariantMap &record, bool afterLogin);
    void afterLoginCheck();
    void resumeEntitled();
    void showBrokenUrlDialog();
    void startHideTimer();
    void showControls();
    void loadMoreIfNeeded(int index);
    void setHeld(const QVariantMap &record);
    void failStart();
    void updateEpisodeModel();
    void commitIndex(int index);
    void setPlaying(bool playing);
    QVariantMap heldEpisode(int index) const;
    QString pick(const char *ug, const char *zh) const;

    QVariantMap m_args;
    // The title as last received or reloaded (its "qisim" whole); m_detail is the held copy.
    QVariantMap m_record;
    QVariantMap m_detail;
    bool m_hasDetail = false;
    playback::ShortEpisodeWindow m_window;
    bool m_expanded = false;
    RecordListModel *m_episodeModel;

    PlayerSession *m_session;
    // The episode last refused: a check that passes after sign-in or purchase starts it.
    std::optional<int> m_refusedIndex;
    // The episode the route's "previewPos" belongs to, until it has been opened once.
    std::optional<int> m_previewIndex;
    // Starts asked for so far: the opening start moves to no other episode, so its commit
    // writes nothing to the global store.
    int m_startRequests = 0;
    bool m_quietCommit = false;
    bool m_isStarting = false;
    bool m_isPlaying = true;
    bool m_controlsVisible = true;
    // What the display shows: the session's position, taken once a second.
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;

    QPointer<DialogHandle> m_brokenDialog;

    ServiceTimer *m_hideTimer;

    FocusHandle *m_prevFocus;
    FocusHandle *m_playFocus;
    FocusHandle *m_nextFocus;
    FocusHandle *m_videoFocus;
    // The sign-in, reload and membership steps.
    EntitlementGate *m_steps;
    MembershipPrompt m_prompt;
};
