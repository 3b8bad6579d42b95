// Where one player's decoded pictures land. libVLC's video threads write into a small pool of
// QVideoFrames; the newest finished frame is handed to a QVideoSink on the UI thread. Owned
// through shared_ptr by the player and by every hand-over still queued, so a late callback or
// a late hand-over never touches freed memory.
#pragma once

#include "VlcBindingInterface.h"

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

    // libVLC's video threads.
    unsigned format(char *chroma, unsigned *width, unsigned *height, unsigned *pitches, unsigned *lines);
    void cleanup();
    void *lock(void **planes);
    void unlock(void *picture);
    void display(void *picture);

    // The picture's visible size as the demuxer or the stream knows it (any thread). libVLC 3
    // hands the format callback the decoder's padded buffer size (1090 rows for 1080p) and would
    // scale the picture to it; asking for the visible size makes it a plain copy instead. True
    // when the hint came after the pictures were asked with the padding (the video output has
    // to be made again).
    bool setVisibleSizeHint(const QSize &size);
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

private:
    void deliver();
    // The video's visible size fitted into the view, never larger than the video, even sides.
    static QSize shownSize(const QSize &visible, const QSize &view);
    // Whether a buffer of this size is the visible size plus the decoder's padding.
    static bool padded(const QSize &hint, const QSize &buffer);

    static constexpr int kPoolSize = 4;

    QObject *m_uiContext;
    const VlcBindingInterface::FrameFormat m_wanted;
    std::function<void(int, int)> m_onSize;

    mutable std::mutex m_mutex;
    QVideoFrameFormat m_format;
    std::vector<QVideoFrame> m_pool;
    int m_next = 0;
    QByteArray m_scratch;   // a picture nobody will see, when every pool frame is in use
    std::array<qsizetype, 3> m_scratchOffsets{};
    QVideoFrame m_pending;
    bool m_deliveryQueued = false;
    QSize m_reportedSize;
    QSize m_visibleHint;
    QSize m_viewSize;
    std::condition_variable m_hintArrived;
    quint64 m_delivered = 0;
    quint64 m_dropped = 0;

    QPointer<QVideoSink> m_sink;   // UI thread only
    VlcBindingInterface::FrameHandler m_handler;   // UI thread only
};
