// The television live-channel page behind "/kanal": one libmpv engine, opened with options tuned
// for live streams, plays every channel in turn; a failed or ended stream is skipped 1 s after
// the engine reports it, on the shared live page state (list, skip rule, layouts, keys, Back).
// The full-screen key hint shows for 5 s. KanalPage.qml draws it.
//
// Every start has a generation (live::SkipRule): a retry or a start whose generation is no
// longer current touches neither the engine nor the count, so the channel asked for last plays
// and an earlier start's failure is not counted against it.
#pragma once

#include "playback/session/LivePageState.h"
#include "playback/engines/PlayerEngine.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class KanalState : public LivePageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /kanal route")

    Q_PROPERTY(PlayerEngine *player READ player CONSTANT)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY hintVisibleChanged)

public:
    static constexpr int kRetryMs = 1000;
    static constexpr int kBrokenToastMs = 4000;
    static constexpr int kAllBrokenToastMs = 5000;
    static constexpr int kBackWindowMs = 4000;
    static constexpr int kHintMs = 5000;

    // The libmpv engine's options for live streams ("category:key=value"), in the order they
    // are set at every start.
    static QStringList liveOptions();

    explicit KanalState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~KanalState() override;

    PlayerEngine *player() const { return m_player; }
    bool hintVisible() const { return m_hintVisible; }

    void togglePlayPause() override;

signals:
    void hintVisibleChanged();

protected:
    void startChannel(int index) override;
    void fullscreenClick() override { togglePlayPause(); }
    void fullscreenChanged() override;

private:
    void onPlayback(PlayerEngine::Playback playback);
    // The current channel anew, from its live edge; the failure count stays.
    void restartChannel();
    void setHintVisible(bool on);
    void disposePlayer();

    QPointer<PlayerEngine> m_player;
    bool m_hintVisible = false;
    bool m_pausedByCover = false;
    ServiceTimer *m_hintTimer;
};
