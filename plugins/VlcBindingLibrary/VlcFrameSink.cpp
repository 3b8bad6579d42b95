#include "VlcFrameSink.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Index + 1 of a locked picture travels as libVLC's picture pointer; 0 is the scratch buffer.
void *pictureId(int index) { return reinterpret_cast<void *>(static_cast<quintptr>(index + 1)); }
int poolIndex(void *picture) { return static_cast<int>(reinterpret_cast<quintptr>(picture)) - 1; }

// What a decoder outputs in memory (as opposed to hardware surfaces such as VAOP or VDV0).
bool isSoftwareChroma(const char *chroma)
{
    static const char *const known[] = {"I420", "J420", "YV12", "NV12", "NV21", "I422", "J422", "I444", "J444",
                                        "I410", "I411", "I40A", "I42N", "I0AL", "I0AB", "I42A", "GREY", "RV32",
                                        "RV24", "RV16", "RV15", "RGBA", "BGRA", "ARGB", "YUYV", "UYVY", "I0AL"};
    for (const char *name : known)
        if (std::memcmp(chroma, name, 4) == 0)
            return true;
    // 10-bit and other planar YUV layouts start with "I0" or "I4"; they are memory formats too.
    return chroma[0] == 'I' && (chroma[1] == '0' || chroma[1] == '4');
}

}  // namespace

bool VlcFrameSink::setVisibleSizeHint(const QSize &size)
{
    if (size.isEmpty())
        return false;
    bool again = false;
    bool queue = false;
    QSize told;
    {
        std::lock_guard lock(m_mutex);
        m_visibleHint = size;
        if (m_format.isValid() && m_cropped) {
            // Pictures flowing with the decoder's padding are shown without it from now on (the
            // one held back for want of this size too): the video output goes on as it is. It is
            // made again only if the view now calls for smaller pictures.
            const QSize visible = padded(size, m_bufferSize) ? evenSize(size) : m_bufferSize;
            m_reportedSize = visible;
            if (visible != m_told)
                told = m_told = visible;
            queue = handOutHeld(visible);
            again = shownSize(visible, m_viewSize) != visible;
        } else {
            // Pictures already flowing scaled from the padded size (the hint came too late).
            again = m_format.isValid() && !m_reportedSize.isEmpty() && m_reportedSize != size
                    && padded(size, m_reportedSize);
        }
    }
    settled(queue, told);
    return again;
}

void VlcFrameSink::setVisibleSizeUnknown()
{
    bool queue = false;
    QSize told;
    {
        std::lock_guard lock(m_mutex);
        if (!m_visibleHint.isEmpty())
            return;
        m_hintGivenUp = true;
        // Nothing tells the visible size: the decoder's buffer is all there is to show.
        if (m_format.isValid() && m_cropped) {
            m_reportedSize = m_bufferSize;
            if (m_bufferSize != m_told)
                told = m_told = m_bufferSize;
            queue = handOutHeld(m_bufferSize);
        }
    }
    settled(queue, told);
}

void VlcFrameSink::settled(bool queue, const QSize &told)
{
    m_hintArrived.notify_all();
    if (queue)
        queueDelivery();
    else
        letGoUnseen();
    if (!told.isEmpty() && m_onSize)
        m_onSize(told.width(), told.height());
}

void VlcFrameSink::beginSource()
{
    std::lock_guard lock(m_mutex);
    // The previous source's size says nothing of the next one's padding.
    m_visibleHint = QSize();
    m_hintGivenUp = false;
    if (m_held.pool)
        m_held.pool->giveBack(std::exchange(m_held.memory, nullptr));
    m_held = {};
}

bool VlcFrameSink::waitingForHint() const
{
    return m_cropped && m_visibleHint.isEmpty() && !m_hintGivenUp;
}

bool VlcFrameSink::handOutHeld(const QSize &shown)
{
    if (!m_held.pool)
        return false;
    QVideoFrame frame = m_held.pool->frame(std::exchange(m_held.memory, nullptr), shown);
    m_held = {};
    return stage(std::move(frame));
}

bool VlcFrameSink::stage(QVideoFrame frame)
{
    if (!frame.isValid()) {
        ++m_dropped;
        return false;
    }
    // Only the newest picture matters: one hand-over at a time is queued and takes whatever is
    // newest when it runs. A pending frame it replaces was never seen; its memory goes back to
    // the pool once let go (outside the lock: m_unseen is cleared by the caller).
    m_unseen = std::exchange(m_pending, std::move(frame));
    if (m_unseen.isValid())
        ++m_dropped;
    return !std::exchange(m_deliveryQueued, true);
}

void VlcFrameSink::queueDelivery()
{
    letGoUnseen();
    QMetaObject::invokeMethod(
        m_uiContext, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

QSize VlcFrameSink::evenSize(const QSize &size) { return QSize(size.width() & ~1, size.height() & ~1); }

bool VlcFrameSink::padded(const QSize &hint, const QSize &buffer)
{
    return hint.width() <= buffer.width() && hint.height() <= buffer.height() && buffer.width() - hint.width() < 64
           && buffer.height() - hint.height() < 64;
}

QSize VlcFrameSink::shownSize(const QSize &visible, const QSize &view)
{
    if (view.isEmpty() || (view.width() >= visible.width() && view.height() >= visible.height()))
        return visible;
    const QSize shown = visible.scaled(view, Qt::KeepAspectRatio);
    return QSize(std::max(2, shown.width()) & ~1, std::max(2, shown.height()) & ~1);
}

bool VlcFrameSink::setViewSize(const QSize &size)
{
    std::lock_guard lock(m_mutex);
    m_viewSize = size.isValid() ? size : QSize();
    // The visible size, when it comes, decides whether the pictures are asked again.
    if (waitingForHint())
        return false;
    // Pictures already flowing at another size are asked again at the new one.
    const QSize flowing = m_cropped ? m_reportedSize : m_format.frameSize();
    return m_format.isValid() && !m_reportedSize.isEmpty() && shownSize(m_reportedSize, m_viewSize) != flowing;
}

VlcFrameSink::VlcFrameSink(QObject *uiContext, VlcBindingInterface::FrameFormat format,
                           std::function<void(int, int)> onSize)
    : m_uiContext(uiContext), m_wanted(format), m_onSize(std::move(onSize))
{
}

unsigned VlcFrameSink::format(char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                              unsigned *lines)
{
    if (!*width || !*height)
        return 0;
    // The decoder first offers its hardware surfaces (at its padded size); refusing them sends it
    // on to its software output.
    if (!isSoftwareChroma(chroma))
        return 0;
    const QSize buffer{int(*width), int(*height)};
    QSize visible;
    bool cropped = false;
    bool sizeKnown = true;
    {
        std::unique_lock lock(m_mutex);
        // libVLC offers the decoder's buffer, whose size may hold padding (1088 or 1090 rows for
        // 1080p, 192 or 194 for 180) beyond the picture's visible size, which the track's size
        // tells: it is on its way from the player's worker. Pictures asked at a size of ours are
        // scaled by libVLC from the visible part, so a smaller view waits for it (it comes within
        // milliseconds on an idle machine; a busy one may take longer, and a size taken without
        // it is asked again once it comes). Pictures at the buffer's own size are a plain copy
        // of the whole buffer: they are taken at once and shown without the padding, whenever
        // the visible size comes, with no new video output (made again, some streams' video
        // stands still for good while the sound goes on).
        const bool smallerView = !m_viewSize.isEmpty()
                                 && (m_viewSize.width() < buffer.width() || m_viewSize.height() < buffer.height());
        if (smallerView)
            m_hintArrived.wait_for(lock, std::chrono::milliseconds(1000), [this] { return !m_visibleHint.isEmpty(); });
        const QSize hint = m_visibleHint;
        const bool hintFits = !hint.isEmpty() && padded(hint, buffer);
        if (hint.isEmpty() && !m_hintGivenUp) {
            // Still unknown: the whole buffer is copied and its pictures are held back until the
            // visible size comes (shown without the padding from then on, never with it).
            visible = buffer;
            cropped = true;
            sizeKnown = false;
        } else {
            visible = hintFits ? evenSize(hint) : buffer;
            const QSize shown = shownSize(visible, m_viewSize);
            cropped = !hintFits && shown == visible;
            if (!cropped) {
                *width = unsigned(shown.width());
                *height = unsigned(shown.height());
            }
        }
    }
    QVideoFrameFormat::PixelFormat pixelFormat;
    if (m_wanted == VlcBindingInterface::FrameFormat::Rgb32) {
        // libVLC's RV32 is B, G, R, X in memory: QImage::Format_RGB32 on this machine.
        std::memcpy(chroma, "RV32", 4);
        pixelFormat = QVideoFrameFormat::Format_BGRX8888;
    } else if (std::memcmp(chroma, "NV12", 4) == 0) {
        pixelFormat = QVideoFrameFormat::Format_NV12;
    } else {
        // The decoder's own planar layout when it is I420 (the common case), else converted once.
        std::memcpy(chroma, "I420", 4);
        pixelFormat = QVideoFrameFormat::Format_YUV420P;
    }
    const QSize size{int(*width), int(*height)};
    const VlcPicturePool::Layout layout = VlcPicturePool::layoutFor(QVideoFrameFormat(size, pixelFormat));
    if (!layout.planes)
        return 0;
    // libVLC copies each picture into our planes with these pitches and line counts, so no
    // layout is converted on either side.
    for (int plane = 0; plane < 3; ++plane) {
        pitches[plane] = layout.pitches[size_t(plane)];
        lines[plane] = layout.lines[size_t(plane)];
    }

    bool sizeChanged = false;
    std::shared_ptr<VlcPicturePool> retired;
    {
        std::lock_guard lock(m_mutex);
        m_format = layout.format;
        m_bufferSize = buffer;
        m_cropped = cropped;
        // A video output made again at the same size and format keeps the pictures it had.
        if (!m_pool || !(m_pool->layout() == layout)) {
            retired = std::exchange(m_pool, VlcPicturePool::make(layout, kPoolLimit));
            m_scratch = QByteArray();
        }
        m_reportedSize = visible;
        // The size is told once it is known to be the picture's own.
        sizeChanged = sizeKnown && visible != m_told;
        if (sizeChanged)
            m_told = visible;
    }
    if (retired)
        retired->retire();
    if (sizeChanged && m_onSize)
        m_onSize(visible.width(), visible.height());
    return kLibVlcPictures;
}

void VlcFrameSink::cleanup()
{
    // libVLC has unlocked every picture by now. The pool stays for the next video output of the
    // same size and format (libVLC makes one for each new video track): its pictures are freed
    // when another format takes its place, or with the player.
    std::lock_guard lock(m_mutex);
    m_scratch = QByteArray();
}

VlcFrameSink::~VlcFrameSink()
{
    if (m_held.pool)
        m_held.pool->giveBack(std::exchange(m_held.memory, nullptr));
    for (Locked &locked : m_locked)
        if (locked.pool)
            locked.pool->giveBack(std::exchange(locked.memory, nullptr));
}

void *VlcFrameSink::lock(void **planes)
{
    std::lock_guard lock(m_mutex);
    // libVLC unlocks a picture once it has drawn it and shows it afterwards, or never when it is
    // dropped; with kLibVlcPictures pictures of its own, any drawn one older than the newest
    // kLibVlcPictures - 1 outstanding was dropped: its memory goes back to the pool.
    for (;;) {
        int outstanding = 0;
        Locked *oldest = nullptr;
        for (Locked &l : m_locked) {
            if (!l.pool)
                continue;
            ++outstanding;
            if (l.drawn && (!oldest || l.sequence < oldest->sequence))
                oldest = &l;
        }
        if (outstanding < kLibVlcPictures || !oldest)
            break;
        oldest->pool->giveBack(std::exchange(oldest->memory, nullptr));
        oldest->pool.reset();
        ++m_dropped;
    }
    unsigned char *memory = m_pool ? m_pool->take() : nullptr;
    if (memory) {
        const VlcPicturePool::Layout &layout = m_pool->layout();
        for (int plane = 0; plane < 3; ++plane)
            planes[plane] = plane < layout.planes ? memory + layout.offsets[size_t(plane)] : nullptr;
        auto free = std::find_if(m_locked.begin(), m_locked.end(), [](const Locked &l) { return !l.pool; });
        if (free == m_locked.end())
            free = m_locked.insert(m_locked.end(), Locked{});
        *free = Locked{m_pool, memory, ++m_sequence, false};
        return pictureId(int(free - m_locked.begin()));
    }
    // Every picture is still held (drawn, or waiting to be): this one is decoded into memory
    // nobody reads, and lost.
    if (!m_pool)
        return nullptr;
    const VlcPicturePool::Layout &layout = m_pool->layout();
    if (m_scratch.size() < qsizetype(layout.bytes))
        m_scratch = QByteArray(qsizetype(layout.bytes), Qt::Uninitialized);
    for (int plane = 0; plane < 3; ++plane)
        planes[plane] = plane < layout.planes ? m_scratch.data() + layout.offsets[size_t(plane)] : nullptr;
    return nullptr;
}

void VlcFrameSink::unlock(void *picture)
{
    const int index = poolIndex(picture);
    std::lock_guard lock(m_mutex);
    // Drawn: it waits to be shown (display() takes it), or to be found dropped (lock()).
    if (index >= 0 && index < int(m_locked.size()) && m_locked[size_t(index)].pool)
        m_locked[size_t(index)].drawn = true;
}

void VlcFrameSink::display(void *picture)
{
    const int index = poolIndex(picture);
    bool queue = false;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= int(m_locked.size()) || !m_locked[size_t(index)].memory) {
            ++m_dropped;
            return;
        }
        Locked &locked = m_locked[size_t(index)];
        if (waitingForHint()) {
            // Its padding cannot be told from the picture yet: the newest such picture waits for
            // the visible size, an older one still waiting is dropped.
            if (m_held.pool) {
                m_held.pool->giveBack(std::exchange(m_held.memory, nullptr));
                ++m_dropped;
            }
            m_held = Held{std::exchange(locked.pool, nullptr), std::exchange(locked.memory, nullptr)};
            return;
        }
        // Shown without the decoder's padding.
        const QSize shown = m_cropped ? m_reportedSize : QSize();
        QVideoFrame frame = locked.pool->frame(std::exchange(locked.memory, nullptr), shown);
        locked.pool.reset();
        queue = stage(std::move(frame));
    }
    if (queue)
        queueDelivery();
    else
        letGoUnseen();
}

void VlcFrameSink::letGoUnseen()
{
    QVideoFrame unseen;
    std::lock_guard lock(m_mutex);
    unseen = std::exchange(m_unseen, QVideoFrame());
}

void VlcFrameSink::deliver()
{
    QVideoFrame frame;
    {
        std::lock_guard lock(m_mutex);
        frame = std::exchange(m_pending, QVideoFrame());
        m_deliveryQueued = false;
        if (frame.isValid() && (m_sink || m_handler))
            ++m_delivered;
    }
    if (!frame.isValid())
        return;
    if (m_handler)
        m_handler(frame);
    else if (m_sink)
        m_sink->setVideoFrame(frame);
}

void VlcFrameSink::setSink(QVideoSink *sink)
{
    m_handler = nullptr;
    m_sink = sink;
}

void VlcFrameSink::setHandler(VlcBindingInterface::FrameHandler handler)
{
    m_sink = nullptr;
    m_handler = std::move(handler);
}

quint64 VlcFrameSink::framesDelivered() const
{
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

quint64 VlcFrameSink::framesDropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

int VlcFrameSink::picturesMade() const
{
    std::lock_guard lock(m_mutex);
    return m_pool ? m_pool->made() : 0;
}
