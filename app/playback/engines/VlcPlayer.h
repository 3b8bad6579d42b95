// The desktop engine: one libVLC media player through the "VlcBindingLibrary" plug-in.
#pragma once

#include "playback/engines/PlayerEngine.h"

#include <QPointer>
#include <QVideoSink>

#include <functional>

class VlcBindingInterface;

class VlcPlayer : public PlayerEngine {
    Q_OBJECT
public:
    // binding: null takes the plug-in registered under "VlcBindingLibrary". Without a binding
    // (or when libVLC cannot start) every open fails with an Error event.
    explicit VlcPlayer(int engineId, QObject *parent = nullptr, VlcBindingInterface *binding = nullptr);
    ~VlcPlayer() override;

    bool open(const QString &url, const QStringList &options = {}) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    QList<Track> audioTracks() const override;
    QList<Track> subtitleTracks() const override;
    void setAudioTrack(int id) override;
    void setSubtitleTrack(int id) override;
    void setVideoSink(QVideoSink *sink) override;
    QVideoSink *videoSink() const override { return m_sink; }
    // Frames handed straight to a receiver instead of a sink, so that showing libVLC's picture
    // never starts Qt Multimedia's backend; receiver names who takes them (null: nobody). A
    // sink and a receiver exclude each other.
    void setFrameReceiver(QObject *receiver, std::function<void(const QVideoFrame &)> handler);
    QObject *frameReceiver() const { return m_frameReceiver; }
    // Frames are asked of libVLC at no more than this size, again whenever it changes.
    void setViewSize(const QSize &size) override;

    // What libVLC reports now; -1 when it cannot tell (before the player exists, after release).
    double currentRate() const;
    double currentVolume() const;
    // The binding's handle of this engine (0 when none could be made).
    quint64 handle() const { return m_handle; }

    // Frames are asked as RGB for Qt Quick's software renderer and planar YUV otherwise; the
    // video surface tells which renderer draws them once it is shown.
    static void setSoftwareRendering(bool software);
    static bool softwareRendering();

protected:
    void releaseEngine() override;

private:
    // The binding's track list in the engine's terms.
    template <class BindingTracks>
    static QList<Track> engineTracks(const BindingTracks &bindingTracks);
    VlcBindingInterface *binding() const;
    // Calls into the binding while the engine has a player there.
    void withBinding(const std::function<void(VlcBindingInterface *)> &call);
    void onPosition(qint64 timeMs, qint64 lengthMs);

    QPointer<QObject> m_bindingObject;
    quint64 m_handle = 0;
    QPointer<QVideoSink> m_sink;
    QPointer<QObject> m_frameReceiver;
    qint64 m_seekTarget = -1;
};
