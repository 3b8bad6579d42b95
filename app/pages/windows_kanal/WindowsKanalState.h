// The desktop live-channel page behind "/kanal": one libVLC engine per start attempt, the 10 s
// start check and the 1 s skip after a failed open or an ended stream, on the shared live page
// state (list, skip rule, layouts, keys, Back). WindowsKanalPage.qml draws it.
//
// Every start attempt has a generation (live::SkipRule): its start check, its retry and its
// engine's events act only while it is the current attempt, so a superseded start is never
// counted against the channel chosen after it.
#pragma once

#include "playback/session/LivePageState.h"
#include "playback/engines/PlayerEngine.h"
#include "playback/session/PlayerSession.h"

#include <QtQml/qqmlregistration.h>

class WindowsKanalState : public LivePageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /kanal route")

    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    // The engine of the current attempt; null before the first.
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool noPlayer READ noPlayer NOTIFY engineChanged)

public:
    static constexpr int kStartCheckMs = 10000;
    static constexpr int kRetryMs = 1000;
    static constexpr int kBrokenToastMs = 4000;
    static constexpr int kAllBrokenToastMs = 5000;
    static constexpr int kBackWindowMs = 4000;

    explicit WindowsKanalState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~WindowsKanalState() override;

    PlayerSession *session() const { return m_session; }
    PlayerEngine *engine() const { return m_session->engine(); }
    bool noPlayer() const { return m_noPlayer; }
    bool isPlaying() const { return m_isPlaying; }

    void togglePlayPause() override;

signals:
    void engineChanged();

protected:
    void startChannel(int index) override;
    void fullscreenClick() override { toggleChannelOverlay(); }

private:
    void onPosition(quint64 generation, qint64 positionMs, qint64 lengthMs);
    void onPlayback(quint64 generation, PlayerEngine::Playback playback);
    void markStarted(quint64 generation);

    PlayerSession *m_session;
    bool m_noPlayer = true;
    bool m_isPlaying = false;
    bool m_pausedByCover = false;
    qint64 m_firstPositionMs = -1;
};
