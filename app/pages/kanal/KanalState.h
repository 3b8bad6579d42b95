// The television live-channel page behind "/kanal": one IjkMediaPlayer (libmpv) tuned for live
// streams plays every channel; a failed or ended stream is skipped 1 s after the engine's last
// Error, on the shared live page state (list, skip rule, layouts, keys, Back). The full-screen
// key hint shows for 5 s. KanalPage.qml draws it.
//
// Every start has a generation (live::SkipRule): a retry or a start whose generation is no
// longer current touches neither the engine nor the count, so the channel asked for last plays
// and an earlier start's failure is not counted against it.
#pragma once

// IjkMediaPlayer.h reads a QPointer<QVideoSink> inline.
#include <QVideoSink>

#include "playback/IjkMediaPlayer.h"
#include "playback/LivePageState.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class KanalState : public LivePageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /kanal route")

    Q_PROPERTY(IjkMediaPlayer *player READ player CONSTANT)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY hintVisibleChanged)

public:
    static constexpr int kRetryMs = 1000;
    static constexpr int kBrokenToastMs = 4000;
    static constexpr int kAllBrokenToastMs = 5000;
    static constexpr int kBackWindowMs = 4000;
    static constexpr int kHintMs = 5000;

    // The engine options for live streams, in the order they are set.
    static QList<IjkOption> liveOptions();

    explicit KanalState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~KanalState() override;

    IjkMediaPlayer *player() const { return m_player; }
    bool hintVisible() const { return m_hintVisible; }

    void togglePlayPause() override;

signals:
    void hintVisibleChanged();

protected:
    void startChannel(int index) override;
    void fullscreenClick() override { togglePlayPause(); }
    void fullscreenChanged() override;

private:
    void onEngineChanged();
    void setHintVisible(bool on);
    void disposePlayer();

    QPointer<IjkMediaPlayer> m_player;
    bool m_hintVisible = false;
    bool m_pausedByCover = false;
    ServiceTimer *m_hintTimer;
};
