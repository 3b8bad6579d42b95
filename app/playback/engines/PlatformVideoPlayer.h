// The television's platform engine: one QMediaPlayer (with its QAudioOutput) behind
// PlayerEngine, in the shape the second and the alternative television players drive it:
// made for one network address, initialised (asynchronously, with a time-out of our own so a
// dead host never leaves it pending), then played, paused, sought and sped up, and watched
// through one change signal that carries a VideoStatus.
//
// Frames go through a sink of the engine's own (the picture's ratio is read from them) and are
// passed on to the sink of the view that shows this player (VideoView).
#pragma once

#include "playback/engines/PlayerEngine.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QAudioOutput;
class QMediaPlayer;
class MediaAddressResolver;

// What the player reports at each change; a value, copied freely.
struct VideoStatus {
    Q_GADGET
    QML_VALUE_TYPE(videoStatus)
    Q_PROPERTY(qint64 position MEMBER position)
    Q_PROPERTY(qint64 duration MEMBER duration)
    Q_PROPERTY(bool playing MEMBER playing)
    Q_PROPERTY(bool initialized MEMBER initialized)
    Q_PROPERTY(bool buffering MEMBER buffering)
    Q_PROPERTY(double aspectRatio MEMBER aspectRatio)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool hasError READ hasError)
public:
    // Milliseconds from the start; the duration is 0 while unknown (a live stream keeps 0).
    qint64 position = 0;
    qint64 duration = 0;
    bool playing = false;
    // Set once initialize() has succeeded; never cleared afterwards.
    bool initialized = false;
    bool buffering = false;
    // Width / height of the picture as decoded (pixel aspect applied); 16:9 until a frame is known.
    double aspectRatio = 16.0 / 9.0;
    // A description of the failure, empty while there is none.
    QString error;

    bool hasError() const { return !error.isEmpty(); }
    bool operator==(const VideoStatus &) const = default;
};
Q_DECLARE_METATYPE(VideoStatus)

class PlatformVideoPlayer : public PlayerEngine {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("platform players are made by the player pages")
    Q_PROPERTY(VideoStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(QUrl source READ source CONSTANT)
public:
    // How long initialize() waits for the media to load before it fails on its own.
    static constexpr int DefaultInitializeTimeoutMs = 15000;
    // The change signal's period while playing.
    static constexpr int NotifyIntervalMs = 500;

    // A player for a network address (http or https with a host). Nothing is opened until
    // initialize(); another address makes initialize() fail with a description.
    explicit PlatformVideoPlayer(const QString &url, int engineId = 0, QObject *parent = nullptr);
    ~PlatformVideoPlayer() override;

    QUrl source() const { return m_source; }
    const VideoStatus &status() const { return m_status; }

    // Loads the media. Completes once (initializeFinished) with ok when the media is loaded or
    // buffered, or with a description when the address is refused, the media is invalid, the
    // backend reports an error or the time-out passes. Calling it again while it runs or after it
    // completed does nothing. The player stays paused at the start until play().
    // Not virtual: a test double overrides startLoading().
    void initialize();
    // The same with a completion callback, run once on the UI thread while context lives (not
    // after release()).
    void initialize(QObject *context, std::function<void(bool ok, const QString &error)> done);
    void setInitializeTimeout(int ms);
    int initializeTimeout() const { return m_initTimeoutMs; }
    bool isInitializing() const { return m_initState == InitState::Running; }

    // Seeks to ms (clamped to 0 … duration when the duration is known). seekFinished follows
    // once the media has reached the position (at the latest after a short bound), also when
    // nothing could be sought.
    void seekTo(qint64 ms, QObject *context, std::function<void()> done);
    // setRate() under the name the players use.
    void setPlaybackSpeed(double speed) { setRate(speed); }

    // Makes https sources trust the configured authority (AppSettings::caCertsFile) in addition
    // to the system's; done by the first player, again after the settings changed (tests).
    static void refreshTrust();

    // Playback speed (1.0 normal); the last one asked for, kept across loads.
    double playbackRate() const { return m_rate; }

    // PlayerEngine. open() takes a new address, initialises it and plays once initialised
    // (the engine interface's "plays by itself"); options are not used by this engine.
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
    QVideoSink *videoSink() const override { return m_viewSink; }

signals:
    // Every status change, and every 500 ms while playing. Never after release().
    void statusChanged(const VideoStatus &status);
    void initializeFinished(bool ok, const QString &error);
    // seekFinished(positionMs) is PlayerEngine's.

protected:
    void releaseEngine() override;
    // What initialize() does once it has checked the address: opens the media. A test double
    // overrides it (and play, pause, seek, setRate) and reports through the calls below.
    virtual void startLoading();
    // Completes the running initialisation (ignored when none runs or after release).
    void finishInitialize(bool ok, const QString &error);
    // Replaces the status and emits the change signal (nothing after release).
    void reportStatus(const VideoStatus &status);
    // Completes a seek asked for through seekTo().
    void completeSeek() { finishSeek(); }

private:
    enum class InitState { NotStarted, Running, Done, Failed };

    void ensurePlayer();
    void onMediaStatus();
    void onPlaybackState();
    void onError(int error, const QString &description);
    void onFrame(const QVideoFrame &frame);
    void onBackendPosition(qint64 positionMs);
    void finishSeek();
    // Gathers the backend's values into m_status and emits when anything differs (or always).
    void refresh(bool forceEmit = false);

    QUrl m_source;
    QString m_sourceText;
    QPointer<MediaAddressResolver> m_resolving;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    // The engine's own sink (frames and their ratio), and the view's, which frames are passed to.
    QVideoSink m_ownSink;
    QPointer<QVideoSink> m_viewSink;
    VideoStatus m_status;
    InitState m_initState = InitState::NotStarted;
    int m_initTimeoutMs = DefaultInitializeTimeoutMs;
    QTimer m_initTimer;
    QTimer m_notifyTimer;
    // A seek under way: its target and its bound.
    QTimer m_seekTimer;
    qint64 m_seekTarget = -1;
    double m_rate = 1.0;
    double m_volume = 1.0;
    // The GStreamer backend drops a seek and a speed asked for before the first play: they are
    // kept and made once the media plays.
    bool m_hasPlayed = false;
    bool m_flowing = false;
    qint64 m_pendingStart = -1;
    bool m_playWhenReady = false;
    QSize m_frameSize;
};
