// The behaviour of the main television player's control panel; RuvikPanel2.qml draws it over
// the picture. The player fills the nine inputs (in this order: player, panelVisible,
// seekPreviewVisible, pendingSeekOffset, seekPreview, fallbackTitle, the interaction callback,
// detail, actions) and decides when the panel shows; the panel starts, pauses and seeks the
// engine itself and follows its position and state. It holds no gate, makes no request and
// stores nothing.
//
// Key semantics live here: the view wires each focus box's Left/Right/Up/Select to one
// invokable, and every invokable that stands for a handled key calls the interaction
// callback exactly where the player expects it (arrow keys on the panel's boxes and selecting
// play/pause; never selecting a function button or the back button, a tap on the centre disc
// or a slider drag).
#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "platform/FocusHandle.h"
#include "playback/engines/PlayerEngine.h"

class RuvikPanel2State : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // ---- the player's inputs, in the player's order ----
    // 1. The engine (an IjkMediaPlayer in the player; any PlayerEngine in tests).
    Q_PROPERTY(PlayerEngine *player READ player WRITE setPlayer NOTIFY playerChanged)
    // 2.-5. The player's observable values, bound by the view.
    Q_PROPERTY(bool panelVisible READ panelVisible WRITE setPanelVisible NOTIFY panelVisibleChanged)
    Q_PROPERTY(bool seekPreviewVisible READ seekPreviewVisible WRITE setSeekPreviewVisible NOTIFY seekPreviewVisibleChanged)
    Q_PROPERTY(int pendingSeekOffset READ pendingSeekOffset WRITE setPendingSeekOffset NOTIFY pendingSeekOffsetChanged)
    Q_PROPERTY(double seekPreview READ seekPreview WRITE setSeekPreview NOTIFY seekPreviewChanged)
    // 6. Shown as the title only without a detail.
    Q_PROPERTY(QString fallbackTitle READ fallbackTitle WRITE setFallbackTitle NOTIFY inputsChanged)
    // 7. The interaction callback is the signal interaction() (and setInteractionCallback()).
    // 8. The title record (a MovieDetail map), or null/undefined/empty for none.
    Q_PROPERTY(QVariant detail READ detail WRITE setDetail NOTIFY inputsChanged)
    // 9. [SetSeek, Setqisim, setplayer, sethd, setAspectRatio], Setqisim only with several
    // episodes: JS functions from QML, or setActionCallbacks() from C++.
    Q_PROPERTY(QVariantList actions READ actions WRITE setActions NOTIFY inputsChanged)
    // The player's say before the panel starts the engine (play/pause button, centre disc): a JS
    // function answering true to let it start; false when the player's gate showed its dialog
    // instead. Unset: the panel always starts. Pausing is never asked.
    Q_PROPERTY(QJSValue startGuard READ startGuard WRITE setStartGuard NOTIFY inputsChanged)

    // ---- what the view shows ----
    // The engine is Prepared, Started, Paused or Completed; otherwise only a spinner.
    Q_PROPERTY(bool playable READ isPlayable NOTIFY playableChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // round(progress x D) and D as H:MM:SS.
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY progressChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY inputsChanged)
    Q_PROPERTY(bool severalEpisodes READ severalEpisodes NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY inputsChanged)
    Q_PROPERTY(QString detailInfo READ detailInfo NOTIFY textsChanged)
    // Worked out when the visible panel is built (not bound to the episode index).
    Q_PROPERTY(QString hintText READ hintText NOTIFY hintTextChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY textsChanged)
    // The button row from the right end: {kind, label, handle, action, hasBorder}; kind is one of
    // "playPause", "quality", "speed", "episodes", "player", "ratio".
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY inputsChanged)
    // The seek preview's centre box: shown while seekPreview >= 0.
    Q_PROPERTY(bool previewBoxShown READ previewBoxShown NOTIFY seekPreviewChanged)
    Q_PROPERTY(QString previewTimeText READ previewTimeText NOTIFY seekPreviewChanged)
    // Fast-forward icon (pendingSeekOffset read when the box was last rebuilt was 1 or more).
    Q_PROPERTY(bool previewForward READ previewForward NOTIFY seekPreviewChanged)
    // The seek-only bar: seekPreview when 0 or more, else progress.
    Q_PROPERTY(double barFraction READ barFraction NOTIFY barChanged)
    Q_PROPERTY(QString barTimeText READ barTimeText NOTIFY barChanged)
    // The 8 focus places: 0 slider, 1 play/pause, 2 quality, 3 speed, 4 episodes or player
    // choice, 5 player choice or ratio, 6 ratio or unused, 7 back button.
    Q_PROPERTY(QList<FocusHandle *> focusHandles READ focusHandles CONSTANT)

public:
    static constexpr int kHandleCount = 8;
    static constexpr int kSliderStepSeconds = 15;

    explicit RuvikPanel2State(QObject *parent = nullptr);
    ~RuvikPanel2State() override;

    PlayerEngine *player() const { return m_player; }
    void setPlayer(PlayerEngine *player);
    bool panelVisible() const { return m_panelVisible; }
    void setPanelVisible(bool on);
    bool seekPreviewVisible() const { return m_seekPreviewVisible; }
    void setSeekPreviewVisible(bool on);
    int pendingSeekOffset() const { return m_pendingSeekOffset; }
    void setPendingSeekOffset(int seconds);
    double seekPreview() const { return m_seekPreview; }
    void setSeekPreview(double fraction);
    QString fallbackTitle() const { return m_fallbackTitle; }
    void setFallbackTitle(const QString &title);
    QVariant detail() const { return m_hasDetail ? QVariant(m_detail) : QVariant(); }
    void setDetail(const QVariant &detail);
    QVariantList actions() const { return m_actions; }
    void setActions(const QVariantList &actions);
    // The C++ forms of the callbacks (the player's state hands its own operations).
    void setActionCallbacks(const QList<std::function<void()>> &actions);
    void setInteractionCallback(std::function<void()> callback) { m_interactionCallback = std::move(callback); }
    QJSValue startGuard() const { return m_startGuard; }
    void setStartGuard(const QJSValue &guard);
    void setStartGuardCallback(std::function<bool()> guard) { m_startGuardCallback = std::move(guard); }

    bool isPlayable() const;
    bool isPlaying() const { return m_isPlaying; }
    double progress() const { return m_progress; }
    // The player's duration in whole seconds (fraction dropped).
    qint64 durationSeconds() const;
    QString positionText() const;
    QString totalText() const;
    bool hasDetail() const { return m_hasDetail; }
    bool severalEpisodes() const;
    QString title() const;
    QString scoreText() const;
    QString detailInfo() const;
    QString hintText() const { return m_hintText; }
    QString backLabel() const;
    QVariantList buttons() const;
    bool previewBoxShown() const { return m_seekPreview >= 0; }
    QString previewTimeText() const;
    bool previewForward() const { return m_previewForward; }
    double barFraction() const;
    QString barTimeText() const;
    QList<FocusHandle *> focusHandles() const { return m_handles; }
    Q_INVOKABLE FocusHandle *handle(int index) const;

    // Seconds as H:MM:SS (0:05:09, 1:42:00).
    static QString formatTime(qint64 seconds);

    // ---- building ----
    // The visible face comes up (asks for the play/pause focus once per showing, after the
    // next frame, and works out the hint line); the hidden face comes up. The state calls
    // them itself when the panel becomes playable or its visibility flips.
    Q_INVOKABLE void visibleBuilt();
    Q_INVOKABLE void hiddenBuilt();

    Q_INVOKABLE void backSelected();
    Q_INVOKABLE void backDown();
    Q_INVOKABLE void discTapped();

    // Slider: drag/tap values one after the other, and its keys.
    Q_INVOKABLE void sliderMoved(double value);
    Q_INVOKABLE void sliderLeft();
    Q_INVOKABLE void sliderRight();
    Q_INVOKABLE void sliderUp();
    Q_INVOKABLE void sliderDown();

    // Button row by place from the right end (0 = play/pause).
    Q_INVOKABLE void buttonSelected(int place);
    Q_INVOKABLE void buttonLeft(int place);
    Q_INVOKABLE void buttonRight(int place);
    Q_INVOKABLE void buttonUp(int place);

    // dispose: drops the engine connections and the focus handles; later calls do nothing.
    void dispose();

signals:
    void playerChanged();
    void panelVisibleChanged();
    void seekPreviewVisibleChanged();
    void pendingSeekOffsetChanged();
    void seekPreviewChanged();
    void inputsChanged();
    void textsChanged();
    void hintTextChanged();
    void playableChanged();
    void isPlayingChanged();
    void progressChanged();
    void barChanged();

    // The interaction callback: the player keeps the panel up for another 6 s.
    void interaction();
    // One entry of actions was called (index into actions).
    void actionTriggered(int index);
    // The back button: the player screen is to close now (the panel pops the top route itself
    // when it has a navigator; the signal is for views made without one).
    void backRequested();

private:
    void updateFace();
    void onPositionUpdate();
    void onPlayerStateChanged();
    void notifyInteraction();
    void callAction(int index);
    void togglePlay();
    void setProgress(double value);
    void seekToProgress();
    void stepSlider(int seconds);
    QString pick(const QVariantMap &ref, bool uyghur) const;
    bool uyghurLocale() const;
    QString computeHint() const;
    // Handles of the buttons in row order from the right end.
    int buttonCount() const { return severalEpisodes() ? 6 : 5; }
    int handleOfPlace(int place) const { return place + 1; }

    QPointer<PlayerEngine> m_player;
    QList<QMetaObject::Connection> m_playerConnections;
    bool m_panelVisible = false;
    bool m_seekPreviewVisible = false;
    int m_pendingSeekOffset = 0;
    double m_seekPreview = -1.0;
    QString m_fallbackTitle;
    QVariantMap m_detail;
    bool m_hasDetail = false;
    QVariantList m_actions;
    QList<std::function<void()>> m_actionCallbacks;
    std::function<void()> m_interactionCallback;
    QJSValue m_startGuard;
    std::function<bool()> m_startGuardCallback;

    QList<FocusHandle *> m_handles;
    bool m_isPlaying = false;
    bool m_playable = false;
    bool m_focusRequested = false;
    bool m_keyedSinceShown = false;
    enum class Face { None, Shown, Hidden } m_face = Face::None;
    double m_progress = 0.0;
    qint64 m_shownDuration = 0;
    bool m_previewForward = false;
    QString m_hintText;
    bool m_disposed = false;
};
