// What the application may ask of the libVLC binding plug-in "VlcBindingLibrary". libVLC itself
// stays inside the plug-in: the application never includes or links it.
//
// Players are named by handles the binding hands out (never 0, never reused in a run). Every
// call is made on the UI thread and returns at once: whatever may block in libVLC (opening,
// stopping, releasing) runs on the binding's worker threads, in call order per player. Events
// reach the UI thread through the handler given at creation, tagged with the player's handle;
// after release() no event of that player is delivered.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <functional>

class QVideoFrame;
class QVideoSink;

class VlcBindingInterface {
public:
    using Handle = quint64;

    enum class Playback { Playing, Paused, Stopped, Completed, Error };

    struct Event {
        enum Kind { Position, Playback, VideoSize } kind = Position;
        qint64 timeMs = 0;     // Position: playback time
        qint64 lengthMs = 0;   // Position: media length, 0 until known
        VlcBindingInterface::Playback playback = VlcBindingInterface::Playback::Stopped;
        int width = 0;         // VideoSize: the picture as decoded, both above 0
        int height = 0;
    };
    using EventHandler = std::function<void(Handle player, const Event &event)>;

    struct Track {
        int id = -1;
        QString name;
    };

    // How frames are asked of the decoder: planar YUV for a GPU renderer (its shaders convert),
    // 32-bit RGB for the software renderer (nothing converts in our code then).
    enum class FrameFormat { Planar, Rgb32 };

    virtual ~VlcBindingInterface() = default;

    // Creates the one libVLC instance of the process; true when it exists (also on a repeated
    // call). A failed attempt is tried again on the next call. createPlayer() calls it.
    virtual bool initialize() = 0;
    virtual bool isInitialized() const = 0;

    // A PEM file of certificate authorities trusted for https besides the system's; takes effect
    // for an instance created after the call. Certificates are always checked.
    virtual void setTrustedCaFile(const QString &pemFile) = 0;
    // The format asked of the decoder by players created from now on.
    virtual void setFrameFormat(FrameFormat format) = 0;

    // 0 when libVLC cannot start.
    virtual Handle createPlayer(EventHandler handler) = 0;
    // Opens a network address (http or https only; anything else is refused with an Error
    // event) with media options (":name=value"); playback starts by itself. False when refused.
    // kLiveSource among the options (the binding's own, never handed to libVLC) says the source
    // is live: libVLC cannot tell a live HLS window from a film, and a live source keeps its
    // first frame size.
    static constexpr const char *kLiveSource = ":sarvek-live-source";
    virtual bool open(Handle player, const QString &url, const QStringList &options = {}) = 0;
    virtual void play(Handle player) = 0;
    virtual void pause(Handle player) = 0;
    virtual void stop(Handle player) = 0;
    virtual void seek(Handle player, qint64 ms) = 0;
    virtual void setRate(Handle player, double rate) = 0;
    // 0.0 to 1.0.
    virtual void setVolume(Handle player, double volume) = 0;
    // What libVLC reports now (-1 when it cannot tell); these read, they do not block.
    virtual double rate(Handle player) const = 0;
    virtual double volume(Handle player) const = 0;
    virtual QList<Track> audioTracks(Handle player) const = 0;
    virtual QList<Track> subtitleTracks(Handle player) const = 0;
    virtual void setAudioTrack(Handle player, int id) = 0;
    // -1 turns subtitles off.
    virtual void setSubtitleTrack(Handle player, int id) = 0;
    // Where the frames go (null: nowhere). The sink is used on the UI thread only.
    virtual void setVideoSink(Handle player, QVideoSink *sink) = 0;
    // Where the frames go instead of a sink (empty: nowhere), on the UI thread. Making a
    // QVideoSink starts Qt Multimedia's own backend (GStreamer), which libVLC's pictures never
    // need; a receiver of plain frames spares that. The sink and the handler exclude each other.
    using FrameHandler = std::function<void(const QVideoFrame &frame)>;
    virtual void setFrameHandler(Handle player, FrameHandler handler)
    {
        (void)player;
        (void)handler;
    }
    // Forgets the player at once; detaching, stopping and freeing run in the background.
    virtual void release(Handle player) = 0;
    // Players not yet fully released in the background (for tests and shut-down).
    virtual int pendingReleases() const = 0;
};

#define VlcBindingInterface_iid "tv.sarvek.VlcBindingInterface/2"
Q_DECLARE_INTERFACE(VlcBindingInterface, VlcBindingInterface_iid)
