// The desktop live-channel page behind "/kanal": the channel list of "tv/kanal", one libVLC
// engine per start attempt, the skip rule over broken channels, the in-window full screen with
// its sliding channel overlay, the keys, clicks and Back. WindowsKanalPage.qml draws it.
//
// Every start attempt has a generation (live::SkipRule): its 10 s start check, its 1 s retry
// and its engine's events act only while it is the current attempt, so a superseded start is
// never counted against the channel chosen after it.
#pragma once

#include "platform/PageState.h"
#include "playback/LiveChannels.h"
#include "playback/PlayerEngine.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class FocusHandle;
class ServiceTimer;

class WindowsKanalState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /kanal route")

    Q_PROPERTY(QVariantList channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // The engine of the current attempt; null before the first.
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool noPlayer READ noPlayer NOTIFY engineChanged)
    Q_PROPERTY(bool paused READ isPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool fullscreen READ isFullscreen NOTIFY layoutChanged)
    Q_PROPERTY(bool overlayShown READ isOverlayShown NOTIFY layoutChanged)
    Q_PROPERTY(bool playerFocused READ isPlayerFocused NOTIFY playerFocusedChanged)
    // present, avatarUrl, idText, memberLine (live::userCard).
    Q_PROPERTY(QVariantMap userCard READ userCard NOTIFY userCardChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateTextChanged)
    Q_PROPERTY(FocusHandle *playerFocus READ playerFocus CONSTANT)
    Q_PROPERTY(FocusHandle *backFocus READ backFocus CONSTANT)

public:
    static constexpr int kStartCheckMs = 10000;
    static constexpr int kRetryMs = 1000;
    static constexpr int kBrokenToastMs = 4000;
    static constexpr int kAllBrokenToastMs = 5000;
    static constexpr int kBackWindowMs = 4000;

    // How engines are made; tests may give a fake. The default makes a VlcPlayer.
    using EngineFactory = std::function<PlayerEngine *(int engineId, QObject *parent)>;
    static void setEngineFactory(EngineFactory factory);
    // The id of the last engine any live page made (the class's own counter).
    static int playerIdCounter();

    explicit WindowsKanalState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~WindowsKanalState() override;

    QVariantList channels() const { return m_channels; }
    int currentIndex() const { return m_rule.currentIndex(); }
    int failCount() const { return m_rule.failCount(); }
    bool isStarting() const { return m_isStarting; }
    bool hasStarted() const { return m_rule.hasStarted(); }
    // A 1 s skip after a failed open or an ended stream is pending.
    bool retryPending() const;
    PlayerEngine *engine() const { return m_player; }
    bool noPlayer() const { return m_noPlayer; }
    bool isPlaying() const { return m_isPlaying; }
    bool isPaused() const { return m_isPaused; }
    bool isFullscreen() const { return m_isFullscreen; }
    bool isOverlayShown() const { return m_showChannelOverlay; }
    bool isPlayerFocused() const { return m_playerFocused; }
    bool backPressedOnce() const { return m_backPressedOnce; }
    QVariantMap userCard() const;
    QString dateText() const;
    FocusHandle *playerFocus() const { return m_playerFocusNode; }
    FocusHandle *backFocus() const { return m_backFocusNode; }
    // The handle of channel index's rows (null outside the list).
    Q_INVOKABLE FocusHandle *channelFocus(int index) const;

    // The player area's key handler (a Qt key code); true when taken.
    Q_INVOKABLE bool handleKey(int qtKey, bool autoRepeat);
    // The system's Back; true keeps the page.
    bool handleBack();
    Q_INVOKABLE void pointerClicked();
    Q_INVOKABLE void pointerDoubleClicked();

    Q_INVOKABLE void selectChannel(int index);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleChannelOverlay();
    Q_INVOKABLE void hideChannelOverlay();
    // The windowed layout's Back button: leaves at once.
    Q_INVOKABLE void backButton();
    // Focus to the player area, or to the row of channel index (shown first).
    Q_INVOKABLE void focusPlayer();
    Q_INVOKABLE void focusChannel(int index);
    // The player area gained or lost the focus.
    Q_INVOKABLE void setPlayerFocused(bool focused);

signals:
    void channelsChanged();
    void currentIndexChanged();
    void engineChanged();
    void pausedChanged();
    void layoutChanged();
    void playerFocusedChanged();
    void userCardChanged();
    void dateTextChanged();
    // The list that shows the rows should bring row index into view (its row gets the focus next).
    void revealChannel(int index);

private:
    void loadKanalList();
    void init(int index);
    void skipToNextChannel(quint64 generation);
    void armRetry(quint64 generation);
    void onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs);
    void onPlayback(quint64 generation, PlayerEngine::Playback playback);
    void markStarted(quint64 generation);
    void releasePlayer();
    void setCurrentIndex(int index, quint64 generation);
    void setPaused(bool paused);

    QVariantList m_channels;
    live::SkipRule m_rule;
    QPointer<PlayerEngine> m_player;
    bool m_noPlayer = true;
    bool m_isStarting = false;
    bool m_isPlaying = false;
    bool m_isPaused = false;
    bool m_isFullscreen = false;
    bool m_showChannelOverlay = false;
    bool m_backPressedOnce = false;
    bool m_playerFocused = false;
    bool m_pausedByCover = false;
    qint64 m_firstPositionMs = -1;
    quint64 m_retryGeneration = 0;
    ServiceTimer *m_retryTimer;
    ServiceTimer *m_clickTimer;
    FocusHandle *m_playerFocusNode;
    FocusHandle *m_backFocusNode;
    QList<FocusHandle *> m_channelFocusNodes;
};
