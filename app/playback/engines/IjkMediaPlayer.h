// The television engine: one libmpv handle behind the ijk-style surface the television players
// speak (options by category, a data source, asynchronous prepare, the ijk states, a position
// stream), and behind PlayerEngine for everything that drives engines in general.
//
// Everything is called on the UI thread and returns at once: commands go to mpv asynchronously,
// mpv's events reach the UI thread through its wake-up callback, frames are drawn by mpv's
// software renderer on a thread of their own into the QVideoSink an IjkVideoView gives it, and
// the handle is destroyed on a background thread. After release() every call does nothing and
// nothing more is emitted.
#pragma once

#include "playback/engines/PlayerEngine.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>
#include <memory>

struct mpv_handle;
struct mpv_event;
class IjkMpvCore;
class MediaAddressResolver;

// One option as a player page set it: its category, key and value (an integer or a text).
struct IjkOption {
    int category = 0;
    QString key;
    QVariant value;
    bool operator==(const IjkOption &other) const
    {
        return category == other.category && key == other.key && value == other.value;
    }
};

class IjkMediaPlayer : public PlayerEngine {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("engines are made by the player pages")
    Q_PROPERTY(IjkPlayerState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool playable READ isPlayable NOTIFY stateChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionUpdate)
    Q_PROPERTY(qint64 currentPosition READ currentPosition NOTIFY positionUpdate)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY changed)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY changed)
public:
    // The ijk states. Idle after creation and reset; Initialized once a source is set;
    // AsyncPreparing while it opens; Prepared when it is open and waits; Started and Paused;
    // Completed at its end; Stopped after stop(); Error when it failed; End after release().
    enum class IjkPlayerState { Idle, Initialized, AsyncPreparing, Prepared, Started, Paused, Completed, Stopped, Error, End };
    Q_ENUM(IjkPlayerState)

    // Option categories as the players number them.
    enum OptionCategory { FormatCategory = 1, CodecCategory = 2, PlayerCategory = 4 };
    Q_ENUM(OptionCategory)

    // Log levels (the ijk numbering); Silent keeps mpv from logging anything.
    enum LogLevel { LogDefault = 1, LogVerbose = 2, LogDebug = 3, LogInfo = 4, LogWarn = 5, LogError = 6, LogFatal = 7, LogSilent = 800 };
    Q_ENUM(LogLevel)

    explicit IjkMediaPlayer(int engineId = 0, QObject *parent = nullptr);
    ~IjkMediaPlayer() override;

    // --- the ijk surface -------------------------------------------------------------------
    Q_INVOKABLE void setLogLevel(int level);
    int logLevel() const { return m_logLevel; }

    // Records the option and maps it onto mpv where mpv has a match (table in the .cpp). An
    // option set later for the same key replaces the earlier value in mpv; the record keeps
    // both, in order. Integers and texts only.
    Q_INVOKABLE virtual void setOption(int category, const QString &key, const QVariant &value);
    void setOption(int category, const QString &key, int value) { setOption(category, key, QVariant(qint64(value))); }
    void setOption(int category, const QString &key, qint64 value) { setOption(category, key, QVariant(value)); }
    void setOption(int category, const QString &key, const QString &value) { setOption(category, key, QVariant(value)); }
    void setOption(int category, const QString &key, const char *value) { setOption(category, key, QVariant(QString::fromUtf8(value))); }
    // Sets each option in order.
    void applyOptions(const QList<IjkOption> &options);
    // Every option set so far, in order (tests read the tables).
    QList<IjkOption> options() const { return m_options; }
    // The last value set for category/key; invalid when none.
    QVariant option(int category, const QString &key) const;

    // Sets the source: Idle (or Stopped, Completed, Error) → Initialized. With autoPlay the
    // engine prepares at once and starts once prepared, whatever "start-on-prepared" says.
    // False with a description (sourceError()) for an empty, malformed or non-http(s)
    // address, or after release; the state is then unchanged and mpv never sees the address.
    Q_INVOKABLE virtual bool setDataSource(const QString &url, bool autoPlay = false);
    QString sourceError() const { return m_sourceError; }
    QString dataSource() const { return m_url; }
    // Initialized or Stopped → AsyncPreparing → Prepared (then Started when "start-on-prepared"
    // is not 0). Does nothing in other states.
    Q_INVOKABLE virtual void prepareAsync();
    // True in Prepared, Started, Paused and Completed.
    Q_INVOKABLE virtual bool isPlayable() const;
    // Prepared, Paused → Started; Completed → Started from 0.
    Q_INVOKABLE virtual void start();
    Q_INVOKABLE void pause() override;
    // Unloads the source: → Stopped. prepareAsync() opens it again.
    Q_INVOKABLE void stop() override;
    // Unloads the source and forgets it: → Idle. The options stay in effect.
    Q_INVOKABLE virtual void reset();
    // Milliseconds from the start, clamped at 0; only while playable. Fast (to a key frame)
    // unless "enable-accurate-seek" is 1.
    Q_INVOKABLE virtual void seekTo(qint64 ms);
    Q_INVOKABLE virtual void setSpeed(double speed);
    double speed() const { return m_speed; }

    virtual IjkPlayerState state() const { return m_state; }
    // Milliseconds; 0 until known.
    virtual qint64 duration() const { return m_duration; }
    virtual qint64 currentPosition() const { return m_position; }
    int videoWidth() const { return videoSize().width(); }
    int videoHeight() const { return videoSize().height(); }
    // The description of the last Error (mpv's own words), empty otherwise.
    QString errorText() const { return m_errorText; }

    // --- PlayerEngine ----------------------------------------------------------------------
    // open(): reset(), each option text "category:key=value" set in order (a number or a text),
    // then setDataSource(url, true). A refused address ends in Error.
    bool open(const QString &url, const QStringList &options = {}) override;
    void play() override { start(); }
    void seek(qint64 ms) override { seekTo(ms); }
    void setRate(double rate) override { setSpeed(rate); }
    void setVolume(double volume) override;
    QList<Track> audioTracks() const override;
    QList<Track> subtitleTracks() const override;
    void setAudioTrack(int id) override;
    void setSubtitleTrack(int id) override;
    void setVideoSink(QVideoSink *sink) override;
    QVideoSink *videoSink() const override { return m_sink; }
    // The size (in pixels) the view shows the picture at, and whether the picture covers it
    // (cover, fill) or fits inside it (contain); frames are drawn no larger. 0 × 0: the
    // video's own size. IjkVideoView tells it.
    Q_INVOKABLE void setViewSize(int width, int height, bool covering);
    // PlayerEngine's hint: the same, keeping the last covering mode.
    void setViewSize(const QSize &size) override;

    // What the options became in mpv's terms (option name → value), for tests.
    QList<QPair<QString, QString>> mpvOptions() const;
    // The value mpv holds for one of its options or properties ("hwdec", "speed"); empty
    // before a source was prepared. Waits for mpv: for tests only.
    QString mpvValue(const QString &name) const;
    // What "mediacodec" 1 asks of mpv on this machine.
    static QString hardwareDecoding();
    // True while playback waits for the network.
    bool isBuffering() const { return m_buffering; }

    // For benchmarks, in milliseconds since the engine was made (-1 before): the last
    // prepareAsync(), mpv's start of playback of that source, the first frame handed over.
    qint64 prepareStartedAtMs() const { return m_prepareStartedAt; }
    qint64 playbackStartedAtMs() const { return m_playbackStartedAt; }
    qint64 firstFrameAtMs() const { return m_firstFrameAt; }

    // Waits (at most msecs) until the handles of released engines are destroyed; for the ends
    // of tests and programs that check for leaks.
    static void waitForReleasedEngines(int msecs = 10000);

signals:
    // Every change of state (the ijk change notification).
    void stateChanged(IjkMediaPlayer::IjkPlayerState state);
    // Any change a listener may care about: state, video size, speed, an error, buffering.
    void changed();
    // Every "pos-update-interval" ms (500 by default) while playable: position and duration.
    void positionUpdate(qint64 positionMs, qint64 durationMs);
    // mpv started playing the prepared source (its first playback restart).
    void playbackStarted();
    // A frame went into the sink (counted by tests and benchmarks).
    void frameRendered();

protected:
    void releaseEngine() override;
    // For test doubles that stand in for mpv (no handle is made until a source is prepared):
    // set the state (stateChanged, changed and PlayerEngine's playbackChanged follow) and
    // the position and duration (positionUpdate and positionChanged follow).
    void reportState(IjkPlayerState state);
    void reportProgress(qint64 positionMs, qint64 durationMs);

private slots:
    void onCoreReady();
    void onMpvWakeup();
    void onMpvFrame();

private:
    friend class IjkMpvCore;
    static QByteArray mpvOptionValue(const QString &name, const QString &value);
    void startCore();
    void issueLoad();
    void setState(IjkPlayerState state);
    void handleEvent(const mpv_event &event);
    void handleProperty(quint64 id, const struct mpv_event_property *prop);
    void mapOption(int category, const QString &key, const QVariant &value);
    void setMpvProperty(const QString &name, const QString &value);
    void setFlag(const char *name, bool on);
    void command(const QStringList &args, quint64 replyId = 2);
    void unload();
    void fail(const QString &description);
    void updateFrameSize();
    // The demuxer's back buffer for the source now loaded (smaller for a live stream).
    void mapBackBuffer(const QString &bytes);
    void tick();
    void emitProgress();
    // The source has brought nothing to play for the network time-out: it fails.
    void onFlowDeadline();

    std::shared_ptr<IjkMpvCore> m_core;
    // Being made on a worker; becomes m_core once made.
    std::shared_ptr<IjkMpvCore> m_creating;
    QPointer<MediaAddressResolver> m_resolving;
    // The settled address waiting for the handle.
    QString m_loadUrl;
    QPointer<QVideoSink> m_sink;
    QList<IjkOption> m_options;
    QMap<QString, QString> m_mpvOptions;
    QMap<QString, QString> m_lavfOptions;
    QMap<QString, QString> m_streamOptions;
    IjkPlayerState m_state = IjkPlayerState::Idle;
    QString m_url;
    QString m_sourceError;
    QString m_errorText;
    QString m_lastLogError;
    QString m_pendingFailure;
    bool m_autoPlay = false;
    bool m_startOnPrepared = true;
    bool m_startWhenPrepared = false;
    bool m_accurateSeek = false;
    bool m_awaitingLoad = false;
    bool m_fileLoaded = false;
    bool m_eof = false;
    bool m_buffering = false;
    int m_logLevel = LogDefault;
    int m_posInterval = 500;
    // The network time-out the options set ("timeout", "rw_timeout"), in ms; 0: none set. A
    // source that has not started playing this long after its prepare, or that has waited this
    // long for data since, fails: FFmpeg's HLS reader keeps reading a live playlist again
    // whatever becomes of its segments, and would wait for ever.
    int m_readTimeoutMs = 0;
    double m_speed = 1.0;
    double m_volume = -1.0;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    qint64 m_seekTarget = -1;
    qint64 m_entryId = -1;
    qint64 m_activeEntry = -1;
    quint64 m_loadGeneration = 0;
    qint64 m_prepareStartedAt = -1;
    qint64 m_playbackStartedAt = -1;
    qint64 m_firstFrameAt = -1;
    QSize m_decodedSize;
    QSize m_viewSize;
    bool m_viewCovering = false;
    QList<Track> m_audioTracks;
    QList<Track> m_subtitleTracks;
    QTimer m_posTimer;
    QTimer m_flowTimer;
    QElapsedTimer m_clock;
};

using IjkPlayerState = IjkMediaPlayer::IjkPlayerState;
