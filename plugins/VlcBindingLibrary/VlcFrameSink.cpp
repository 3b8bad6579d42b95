#include "VlcFrameSink.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Index + 1 of a pool frame travels as libVLC's picture pointer; 0 is the scratch buffer.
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

// Every picture is a fresh buffer of a few MB, written on libVLC's video thread and freed on
// the UI or render thread. glibc raises its mmap threshold to the size of the first such buffer
// freed, and from then on takes them from the heap of whichever video thread asked; each
// channel or episode change starts new threads, and over tens of changes their heaps keep
// more and more pages that malloc_trim cannot give back (a third to a half more resident
// after 50 live channel changes than after 5). Held at a fixed threshold, large buffers are
// mapped and unmapped on their own and the resident size stays flat. The setting is the whole
// process's: other allocations this large (decoded cover pictures) are mapped apart as well.
constexpr int kMapAboveBytes = 256 * 1024;

void mapLargeBuffersApart()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMapAboveBytes); });
#endif
}

}  // namespace

bool VlcFrameSink::setVisibleSizeHint(const QSize &size)
{
    if (size.isEmpty())
        return false;
    bool late = false;
    {
        std::lock_guard lock(m_mutex);
        m_visibleHint = size;
        // Pictures already flowing with the decoder's padding (the hint came too late for them).
        late = m_format.isValid() && !m_reportedSize.isEmpty() && m_reportedSize != size
               && padded(size, m_reportedSize);
    }
    m_hintArrived.notify_all();
    return late;
}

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
    // Pictures already flowing at another size are asked again at the new one.
    return m_format.isValid() && !m_reportedSize.isEmpty()
           && shownSize(m_reportedSize, m_viewSize) != m_format.frameSize();
}

VlcFrameSink::VlcFrameSink(QObject *uiContext, VlcBindingInterface::FrameFormat format,
                           std::function<void(int, int)> onSize)
    : m_uiContext(uiContext), m_wanted(format), m_onSize(std::move(onSize))
{
    mapLargeBuffersApart();
}

unsigned VlcFrameSink::format(char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                              unsigned *lines)
{
    if (!*width || !*height)
        return 0;
    // The decoder first offers its hardware surfaces; their size is the visible one. Refusing
    // them sends it on to its software output.
    if (!isSoftwareChroma(chroma)) {
        std::lock_guard lock(m_mutex);
        if (m_visibleHint.isEmpty())
            m_visibleHint = QSize(int(*width), int(*height));
        return 0;
    }
    QSize visible;
    {
        std::unique_lock lock(m_mutex);
        // Without a hint yet, the track's size is on its way from the player's worker (it comes
        // within milliseconds on an idle machine; a busy one may take longer, and a frame
        // format taken without it keeps the decoder's padding for the whole source).
        m_hintArrived.wait_for(lock, std::chrono::milliseconds(1000), [this] { return !m_visibleHint.isEmpty(); });
        const QSize hint = m_visibleHint;
        if (!hint.isEmpty() && padded(hint, QSize(int(*width), int(*height)))) {
            *width = unsigned(hint.width()) & ~1u;
            *height = unsigned(hint.height()) & ~1u;
        }
        visible = QSize(int(*width), int(*height));
        const QSize shown = shownSize(visible, m_viewSize);
        *width = unsigned(shown.width());
        *height = unsigned(shown.height());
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
    QVideoFrameFormat frameFormat(size, pixelFormat);

    std::vector<QVideoFrame> pool;
    pool.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i)
        pool.emplace_back(frameFormat);
    // libVLC copies each picture into our planes with the pitches and line counts of the frames
    // Qt allocated, so no layout is converted on either side.
    QVideoFrame &probe = pool.front();
    if (!probe.isValid() || !probe.map(QVideoFrame::WriteOnly))
        return 0;
    qsizetype scratchSize = 0;
    std::array<qsizetype, 3> offsets{};
    for (int plane = 0; plane < 3; ++plane) {
        pitches[plane] = 0;
        lines[plane] = 0;
    }
    for (int plane = 0; plane < probe.planeCount() && plane < 3; ++plane) {
        const int stride = probe.bytesPerLine(plane);
        pitches[plane] = unsigned(stride);
        lines[plane] = stride > 0 ? unsigned(probe.mappedBytes(plane) / stride) : 0;
        offsets[plane] = scratchSize;
        scratchSize += probe.mappedBytes(plane);
    }
    probe.unmap();

    bool sizeChanged = false;
    {
        std::lock_guard lock(m_mutex);
        m_format = frameFormat;
        m_pool = std::move(pool);
        m_next = 0;
        m_scratch = QByteArray(scratchSize, Qt::Uninitialized);
        m_scratchOffsets = offsets;
        sizeChanged = visible != m_reportedSize;
        m_reportedSize = visible;
    }
    if (sizeChanged && m_onSize)
        m_onSize(visible.width(), visible.height());
    return kPoolSize;
}

void VlcFrameSink::cleanup()
{
    std::lock_guard lock(m_mutex);
    m_pool.clear();
    m_scratch.clear();
}

void *VlcFrameSink::lock(void **planes)
{
    std::lock_guard lock(m_mutex);
    // A frame handed to the sink is never written again: its holders (the surface, Qt's video
    // node on the render thread, which in Qt 6.4 maps it for the upload and never unmaps it)
    // may read it at any time until they drop it, and it is freed with the last of them. Its
    // slot takes a fresh frame.
    const int count = int(m_pool.size());
    if (count > 0) {
        const int index = m_next;
        QVideoFrame &frame = m_pool[size_t(index)];
        if (!frame.isValid() || !frame.map(QVideoFrame::WriteOnly)) {
            frame = QVideoFrame(m_format);
            if (!frame.map(QVideoFrame::WriteOnly))
                frame = QVideoFrame();
        }
        if (frame.isMapped()) {
            for (int plane = 0; plane < frame.planeCount() && plane < 3; ++plane)
                planes[plane] = frame.bits(plane);
            m_next = (index + 1) % count;
            return pictureId(index);
        }
    }
    for (int plane = 0; plane < 3; ++plane)
        planes[plane] = m_scratch.data() + m_scratchOffsets[size_t(plane)];
    return nullptr;
}

void VlcFrameSink::unlock(void *picture)
{
    const int index = poolIndex(picture);
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < int(m_pool.size()))
        m_pool[size_t(index)].unmap();
}

void VlcFrameSink::display(void *picture)
{
    const int index = poolIndex(picture);
    bool queue = false;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= int(m_pool.size())) {
            ++m_dropped;
            return;
        }
        // Only the newest picture matters: one hand-over at a time is queued and takes
        // whatever is newest when it runs.
        // The frame leaves the pool for the sink; a pending one it replaces was never seen and
        // takes the slot back.
        QVideoFrame unseen = std::exchange(m_pending, std::exchange(m_pool[size_t(index)], QVideoFrame()));
        if (unseen.isValid()) {
            ++m_dropped;
            m_pool[size_t(index)] = std::move(unseen);
        }
        queue = !m_deliveryQueued;
        m_deliveryQueued = true;
    }
    if (queue) {
        QMetaObject::invokeMethod(
            m_uiContext, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }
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
