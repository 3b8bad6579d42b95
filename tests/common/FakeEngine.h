// An engine without a library behind it, for tests of the player pages: it records what it was
// asked and reports whatever the test tells it to, through the same signals as a real engine.
#pragma once

#include "playback/engines/PlayerEngine.h"

#include <QPointer>
#include <QRgb>
#include <QVideoSink>

class FakeEngine : public PlayerEngine {
    Q_OBJECT
public:
    explicit FakeEngine(int engineId = 0, QObject *parent = nullptr);

    bool open(const QString &url, const QStringList &options = {}) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    QList<Track> audioTracks() const override { return m_audioTracks; }
    QList<Track> subtitleTracks() const override { return m_subtitleTracks; }
    void setAudioTrack(int id) override;
    void setSubtitleTrack(int id) override;
    void setVideoSink(QVideoSink *sink) override { m_sink = sink; }
    QVideoSink *videoSink() const override { return m_sink; }
    void setViewSize(const QSize &size) override;

    // What the engine was asked, one entry per call: "open <url>", "play", "pause", "stop",
    // "seek <ms>", "rate <r>", "volume <v>", "audio <id>", "subtitle <id>", "view <w>x<h>",
    // "release".
    QStringList calls;
    QString url;
    QStringList options;
    double rate = 1.0;
    double volume = 1.0;
    qint64 lastSeekMs = -1;
    QList<Track> m_audioTracks;
    QList<Track> m_subtitleTracks;

    // What the test makes the engine report (ignored after release, like a real engine).
    void emitPosition(qint64 positionMs, qint64 lengthMs) { reportPosition(positionMs, lengthMs); }
    void emitPlayback(Playback playback) { reportPlayback(playback); }
    void emitVideoSize(int width, int height) { reportVideoSize(width, height); }
    void emitOpened() { reportOpened(); }
    void emitFailure(const QString &reason) { reportFailure(reason); }
    void emitBuffering(bool buffering) { reportBuffering(buffering); }
    void emitTracksChanged() { reportTracksChanged(); }
    void emitSeekFinished(qint64 positionMs) { reportSeekFinished(positionMs); }
    // A frame of one colour into the sink, as a decoder would deliver it.
    void emitFrame(const QSize &size, QRgb colour);

protected:
    void releaseEngine() override;

private:
    QPointer<QVideoSink> m_sink;
};
