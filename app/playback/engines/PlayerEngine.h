// The one interface every player page drives: libVLC on the desktop (VlcPlayer), and later
// libmpv and QMediaPlayer on television devices, and a fake engine in tests.
//
// An engine plays one address at a time; opening another replaces it. Every method is called
// on the UI thread and returns at once; signals arrive on the UI thread. After release() the
// engine emits nothing more and ignores every call; it may then be deleted at any time.
#pragma once

#include "playback/rules/SourceProgress.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QVideoSink;

class PlayerEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("engines are made by the player pages")
    Q_PROPERTY(int engineId READ engineId CONSTANT)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playbackChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 length READ length NOTIFY positionChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY failed)
public:
    enum class Playback { Idle, Playing, Paused, Stopped, Completed, Error };
    Q_ENUM(Playback)

    struct Track {
        int id = -1;
        QString name;
        bool operator==(const Track &) const = default;
    };

    // engineId: the page's own number for this engine (its counter); only the page reads it.
    explicit PlayerEngine(int engineId, QObject *parent = nullptr);
    ~PlayerEngine() override;

    int engineId() const { return m_engineId; }

    // Opens an http or https address with engine options and starts playing by itself. An
    // http address is opened as https on the same host, port and path (no request ever goes
    // out in plain http), and redirects are followed only to https. Any other address is
    // refused: false, followed by failed() and an Error playback event.
    // The option texts are the backend's own: libVLC's media options (":name=value"), the libmpv
    // engine's ijk-style options ("category:key=value"); Qt Multimedia takes none.
    virtual bool open(const QString &url, const QStringList &options = {}) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Milliseconds from the start, clamped at 0.
    virtual void seek(qint64 ms) = 0;
    virtual void setRate(double rate) = 0;
    // 0.0 (silent) to 1.0 (full), clamped.
    virtual void setVolume(double volume) = 0;
    virtual QList<Track> audioTracks() const = 0;
    virtual QList<Track> subtitleTracks() const = 0;
    virtual void setAudioTrack(int id) = 0;
    // -1 turns subtitles off.
    virtual void setSubtitleTrack(int id) = 0;
    // Frames go to this sink (null: nowhere); one sink at a time.
    virtual void setVideoSink(QVideoSink *sink) = 0;
    virtual QVideoSink *videoSink() const = 0;
    // The size in device pixels the picture is shown at (empty: unknown); engines that can
    // draw frames at that size do so instead of at the video's own size.
    virtual void setViewSize(const QSize &size);
    QSize viewSize() const { return m_viewSize; }
    // Detaches from the media and frees it in the background; never blocks. Idempotent.
    void release();
    bool isReleased() const { return m_released; }

    // The last reported values.
    qint64 position() const { return m_position; }
    qint64 length() const { return m_length; }
    Playback playback() const { return m_playback; }
    bool isPlaying() const { return m_playback == Playback::Playing; }
    QSize videoSize() const { return m_videoSize; }
    // Whether this source has shown anything: a position past 0 or a decoded picture size. A
    // source that ends without either never played (a refused stream, not a finished episode).
    bool hasPlayed() const { return m_progress.played(); }
    // True while playback waits for the network.
    bool isBuffering() const { return m_buffering; }
    // Why the last failure happened, in the engine's words; empty while none.
    QString failureReason() const { return m_failureReason; }

signals:
    // Time and length in milliseconds; the length is 0 until the media has told it.
    void positionChanged(qint64 positionMs, qint64 lengthMs);
    // Playing, Paused, Stopped, Completed (the end was reached) or Error (the open failed or the
    // stream broke).
    void playbackChanged(PlayerEngine::Playback playback);
    // The picture's size as decoded, both above 0; once per change.
    void videoSizeChanged(int width, int height);
    // The source given to open() is open: its length, a picture or playback was reported.
    // Once per source.
    void opened();
    // The source failed (refused, unreachable, broken), with the reason in words; an Error
    // playbackChanged follows.
    void failed(const QString &reason);
    // Playback started or stopped waiting for the network.
    void bufferingChanged(bool buffering);
    // The audio or subtitle track lists may have changed.
    void tracksChanged();
    // A seek() has landed: the position reported after it.
    void seekFinished(qint64 positionMs);

protected:
    // What an implementation calls when its library reports; dropped after release.
    void reportPosition(qint64 positionMs, qint64 lengthMs);
    void reportPlayback(Playback playback);
    void reportVideoSize(int width, int height);
    void reportOpened();
    // failed(reason), then an Error playback event.
    void reportFailure(const QString &reason);
    void reportBuffering(bool buffering);
    void reportTracksChanged();
    // seek() calls markSeeking(); the next reported position ends it with seekFinished()
    // unless the implementation ends it itself with reportSeekFinished().
    void markSeeking(bool endsWithNextPosition = true)
    {
        m_seeking = true;
        m_seekEndsWithPosition = endsWithNextPosition;
    }
    void reportSeekFinished(qint64 positionMs);
    // An implementation calls this when open() takes a new source: hasPlayed() starts over.
    void beginSource();
    // The implementation's part of release(); called once.
    virtual void releaseEngine() = 0;

private:
    const int m_engineId;
    bool m_released = false;
    qint64 m_position = 0;
    qint64 m_length = 0;
    Playback m_playback = Playback::Idle;
    QSize m_videoSize;
    playback::SourceProgress m_progress;
    bool m_opened = false;
    bool m_buffering = false;
    bool m_seeking = false;
    bool m_seekEndsWithPosition = true;
    QString m_failureReason;
    QSize m_viewSize;
};

// True for the addresses an engine opens: http and https with a host.
bool isPlayableAddress(const QString &url);
