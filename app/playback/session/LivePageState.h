// The part of a live-channel page's state that the desktop page (libVLC, an engine per attempt)
// and the television page (libmpv, one engine) share: the channel list and its focus handles,
// the skip rule's bookkeeping and its toasts, the windowed and full-screen layouts with the
// sliding channel overlay, the keys of the player area, Back, the user card and the date line.
// Each page makes its own engine, starts channels its own way and keeps its own timings.
#pragma once

#include "platform/PageState.h"
#include "playback/rules/LiveChannels.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FocusHandle;
class ServiceTimer;

class LivePageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the live pages make their states")

    Q_PROPERTY(QVariantList channels READ channels NOTIFY channelsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool paused READ isPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool fullscreen READ isFullscreen NOTIFY layoutChanged)
    Q_PROPERTY(bool overlayShown READ isOverlayShown NOTIFY layoutChanged)
    Q_PROPERTY(bool playerFocused READ isPlayerFocused NOTIFY playerFocusedChanged)
    // A channel is being tried: started, not yet playing, not yet given up (the spinner shows).
    Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)
    // present, avatarUrl, idText, memberLine (live::userCard).
    Q_PROPERTY(QVariantMap userCard READ userCard NOTIFY userCardChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY dateTextChanged)
    Q_PROPERTY(FocusHandle *playerFocus READ playerFocus CONSTANT)
    Q_PROPERTY(FocusHandle *backFocus READ backFocus CONSTANT)

public:
    explicit LivePageState(QObject *parent = nullptr);
    ~LivePageState() override;

    QVariantList channels() const { return m_channels; }
    int currentIndex() const { return m_rule.currentIndex(); }
    int failCount() const { return m_rule.failCount(); }
    bool hasStarted() const { return m_rule.hasStarted(); }
    bool isOpening() const { return m_opening; }
    bool isStarting() const { return m_isStarting; }
    bool isPaused() const { return m_isPaused; }
    bool isFullscreen() const { return m_isFullscreen; }
    bool isOverlayShown() const { return m_showChannelOverlay; }
    bool isPlayerFocused() const { return m_playerFocused; }
    bool backPressedOnce() const { return m_backPressedOnce; }
    // A 1 s skip after a failure is pending.
    bool retryPending() const;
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
    // A click on the picture (it acts once the double-click interval has passed) and a double click.
    Q_INVOKABLE void pointerClicked();
    Q_INVOKABLE void pointerDoubleClicked();

    // The user chose channel index: the count starts again and the channel starts anew.
    Q_INVOKABLE void selectChannel(int index);
    Q_INVOKABLE virtual void togglePlayPause() = 0;
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleChannelOverlay();
    Q_INVOKABLE void hideChannelOverlay();
    // The windowed layout's Back button: leaves at once.
    Q_INVOKABLE void backButton();
    Q_INVOKABLE void focusPlayer();
    // Focus to the row of channel index, brought into view first.
    Q_INVOKABLE void focusChannel(int index);

signals:
    void channelsChanged();
    void currentIndexChanged();
    void pausedChanged();
    void layoutChanged();
    void playerFocusedChanged();
    void userCardChanged();
    void dateTextChanged();
    void openingChanged();
    // The list that shows the rows should bring row index into view (its row gets the focus next).
    void revealChannel(int index);

protected:
    // Recomputes opening from the skip rule; the pages call it when an attempt begins, starts
    // or fails.
    void updateOpening();
    // Asks "tv/kanal"; the list arrives in setChannels.
    void loadKanalList();
    // One start attempt of channel index (the page's own steps); m_isStarting is clear.
    virtual void startChannel(int index) = 0;
    // What a single click on the picture does in full screen.
    virtual void fullscreenClick() = 0;
    // The layout changed to or from full screen.
    virtual void fullscreenChanged() {}
    // The attempt of generation failed: the skip rule's step, with its toast and the next start.
    void skipToNextChannel(quint64 generation);
    // In retryMs, the skip for this attempt (a later arm replaces an earlier one).
    void armRetry(quint64 generation, int retryMs);
    void cancelRetry();
    void setPaused(bool paused);
    // The channel's address.
    QString addressOf(int index) const;

    live::SkipRule m_rule;
    bool m_isStarting = false;
    bool m_opening = false;
    int m_brokenToastMs = 4000;
    int m_allBrokenToastMs = 5000;
    int m_backWindowMs = 4000;

private:
    void setChannels(const QVariant &reply);
    void setPlayerFocused(bool focused);

    QVariantList m_channels;
    bool m_isPaused = false;
    bool m_isFullscreen = false;
    bool m_showChannelOverlay = false;
    bool m_backPressedOnce = false;
    bool m_playerFocused = false;
    quint64 m_retryGeneration = 0;
    ServiceTimer *m_retryTimer;
    ServiceTimer *m_clickTimer;
    FocusHandle *m_playerFocusNode;
    FocusHandle *m_backFocusNode;
    QList<FocusHandle *> m_channelFocusNodes;
};
