// Where one player's decoded pictures land. libVLC's video threads write into a pool of picture
// memory kept for the player's picture size and format and used again frame after frame; the
// newest finished picture is handed as a QVideoFrame to a QVideoSink (or a handler) on the UI
// thread, and its memory goes back to the pool when the last copy of the frame is dropped.
// Owned through shared_ptr by the player and by every hand-over still queued, so a late
// callback or a late hand-over never touches freed memory.
#pragma once

#include "VlcBindingInterface.h"
#include "VlcPicturePool.h"

#include <QPointer>
#include <QSize>
#include <QVideoFrame>
#include <QVideoSink>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

class VlcFrameSink : public std::enable_shared_from_this<VlcFrameSink> {
public:
    // uiContext: an object living on the UI thread that outlives every libVLC callback (the
    // binding); onSize runs on a video thread with each new picture size.
    VlcFrameSink(QObject *uiContext, VlcBindingInterface::FrameFormat format,
                 std::function<void(int width, int height)> onSize);
    ~VlcFrameSink();

    // libVLC's video threads.
    unsigned format(char *chroma, unsigned *width, unsigned *height, unsigned *pitches, unsigned *lines);
    void cleanup();
    void *lock(void **planes);
    void unlock(void *picture);
    void display(void *picture);

    // The picture's visible size as the demuxer or the stream knows it (any thread). libVLC 3
    // hands the format callback the decoder's padded buffer size (1090 rows for 1080p). True
    // when the pictures now flowing were asked at a size taken without it and have to be asked
    // again (the video output has to be made again); pictures taken at the buffer's own size are
    // shown without the padding from now on instead.
    bool setVisibleSizeHint(const QSize &size);
    // Nothing will tell the visible size (the stream lists none): pictures are shown whole.
    void setVisibleSizeUnknown();
    // A new source starts (player's worker, before it plays): its visible size is not known yet.
    void beginSource();
    // The size the picture is shown at (empty: the video's own): frames are asked of libVLC no
    // larger, so its scaler does the work once instead of the scene graph every frame. The
    // reported video size stays the video's own. True when the frames now flowing have another
    // size than the new view calls for (the player's video output has to be made again).
    bool setViewSize(const QSize &size);

    // UI thread.
    // One destination at a time: a sink, or a handler of plain frames.
    void setSink(QVideoSink *sink);
    void setHandler(VlcBindingInterface::FrameHandler handler);
    QVideoSink *sink() const { return m_sink; }

    // Pictures handed to a sink and pictures lost for want of a free buffer (any thread).
    quint64 framesDelivered() const;
    quint64 framesDropped() const;
    // Picture memories made for the current format so far (any thread; tests and benchmarks).
    int picturesMade() const;

private:
    void deliver();
    // The video's visible size fitted into the view, never larger than the video, even sides.
    static QSize shownSize(const QSize &visible, const QSize &view);
    // Whether a buffer of this size is the visible size plus the decoder's padding.
    static bool padded(const QSize &hint, const QSize &buffer);
    static QSize evenSize(const QSize &size);
    // With m_mutex held. Pictures at the buffer's size whose visible size is not known yet.
    bool waitingForHint() const;
    // With m_mutex held: the frame becomes the one handed over next; true when a hand-over has
    // to be queued (queueDelivery(), after the lock).
    bool stage(QVideoFrame frame);
    bool handOutHeld(const QSize &shown);
    void queueDelivery();
    void letGoUnseen();
    // After the visible size is settled (no lock held): the held picture goes, the size is told.
    void settled(bool queue, const QSize &told);

    // Pictures libVLC may hold at once (drawing into them, or waiting to show them).
    static constexpr int kLibVlcPictures = 4;
    // Pictures of one pool at most: libVLC's, and those shown or still held by the item, the
    // sink and Qt's video node on the render thread (which keeps a few frames in flight).
    static constexpr int kPoolLimit = kLibVlcPictures + 8;

    // A picture libVLC has locked: the pool's memory, until it is shown or found dropped.
    struct Locked {
        std::shared_ptr<VlcPicturePool> pool;   // null: a free slot
        unsigned char *memory = nullptr;
        quint64 sequence = 0;
        bool drawn = false;   // unlocked: libVLC has drawn it
    };

    QObject *m_uiContext;
    const VlcBindingInterface::FrameFormat m_wanted;
    std::function<void(int, int)> m_onSize;

    mutable std::mutex m_mutex;
    QVideoFrameFormat m_format;
    QSize m_bufferSize;     // the decoder's buffer as libVLC offered it
    bool m_cropped = false; // pictures at the buffer's size, shown at the visible size
    std::shared_ptr<VlcPicturePool> m_pool;
    std::vector<Locked> m_locked;   // by picture id - 1
    quint64 m_sequence = 0;
    QByteArray m_scratch;   // a picture nobody will see, when every pool picture is in use
    QVideoFrame m_pending;
    QVideoFrame m_unseen;   // replaced before it was handed over; let go outside the lock
    // The newest picture drawn before its visible size was known, not handed over yet.
    struct Held {
        std::shared_ptr<VlcPicturePool> pool;
        unsigned char *memory = nullptr;
    } m_held;
    bool m_deliveryQueued = false;
    QSize m_reportedSize;
    QSize m_visibleHint;
    bool m_hintGivenUp = false;   // the stream tells no visible size
    QSize m_told;                 // the size last told through onSize
    QSize m_viewSize;
    std::condition_variable m_hintArrived;
    quint64 m_delivered = 0;
    quint64 m_dropped = 0;

    QPointer<QVideoSink> m_sink;   // UI thread only
    VlcBindingInterface::FrameHandler m_handler;   // UI thread only
};
