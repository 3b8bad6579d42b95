/*
 * Keeps a bounded pool of page-mapped picture memories, all laid out for one frame format, that
 * libVLC draws into and Qt reads from. layoutFor works out each plane's pitch, line count and
 * offset and the total size; take() hands out a free memory or maps a new one up to the limit, and
 * giveBack() returns it. frame() turns a memory into a QVideoFrame, either wrapped so the memory
 * comes back when Qt drops the frame, or copied into Qt's own frame and returned at once. After
 * retire() nothing is reused: free memories are unmapped at once and the rest as they come back.
 * One mutex guards the free list, the count and the retired flag, while mapping and unmapping run
 * outside it.
 */
#include "VlcPicturePool.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

// A frame that owns memory of its own is made from Qt's video buffer class, which Qt 6.4 to
// 6.6.1 keep out of their public headers while QVideoFrame takes it in a public constructor.
// Its declaration is repeated here exactly as those versions export it (the class's symbols are
// in libQt6Multimedia); with any other Qt the frames are copied into frames Qt allocates.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 1) && QT_VERSION < QT_VERSION_CHECK(6, 6, 2)
#define SARVEK_OWN_VIDEO_BUFFER 1
#include <QMatrix4x4>
QT_BEGIN_NAMESPACE
class QRhi;
class QRhiTexture;
class Q_MULTIMEDIA_EXPORT QVideoFrameTextures {
public:
    virtual ~QVideoFrameTextures() {}
    virtual QRhiTexture *texture(uint plane) const = 0;
};
// Qt calls these virtuals through its own table and reads m_type and m_rhi at fixed offsets, so
// the order of members and virtuals has to stay as it is.
class Q_MULTIMEDIA_EXPORT QAbstractVideoBuffer {
public:
    QAbstractVideoBuffer(QVideoFrame::HandleType type, QRhi *rhi = nullptr);
    virtual ~QAbstractVideoBuffer();

    QVideoFrame::HandleType handleType() const;
    QRhi *rhi() const;

    struct MapData {
        int nPlanes = 0;
        int bytesPerLine[4] = {};
        uchar *data[4] = {};
        int size[4] = {};
    };

    virtual QVideoFrame::MapMode mapMode() const = 0;
    virtual MapData map(QVideoFrame::MapMode mode) = 0;
    virtual void unmap() = 0;

    virtual std::unique_ptr<QVideoFrameTextures> mapTextures(QRhi *) { return {}; }
    virtual quint64 textureHandle(int /*plane*/) const { return 0; }

    virtual QMatrix4x4 externalTextureMatrix() const { return {}; }

protected:
    QVideoFrame::HandleType m_type;
    QRhi *m_rhi = nullptr;

private:
    Q_DISABLE_COPY(QAbstractVideoBuffer)
};
QT_END_NAMESPACE
#endif

namespace {

size_t pageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// Rounds up to a multiple of step, for example roundUp(100, 32) = 131 / 32 * 32 = 128.
size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

#ifdef SARVEK_OWN_VIDEO_BUFFER
// The pool's memory seen by Qt: always mapped (the memory is ours), read by whoever maps it.
class PooledPicture final : public QAbstractVideoBuffer {
public:
    PooledPicture(std::shared_ptr<VlcPicturePool> pool, unsigned char *memory)
        : QAbstractVideoBuffer(QVideoFrame::NoHandle), m_pool(std::move(pool)), m_memory(memory)
    {
    }
    // Runs when Qt drops the last copy of the frame; the held shared_ptr keeps the pool alive
    // until then, so a pool retired meanwhile unmaps the memory here instead of reusing it.
    ~PooledPicture() override { m_pool->giveBack(m_memory); }

    QVideoFrame::MapMode mapMode() const override { return m_mode; }
    // Hands out pointers into the pool's own memory without copying; asking for NotMapped leaves
    // nPlanes at 0.
    MapData map(QVideoFrame::MapMode mode) override
    {
        MapData data;
        if (mode == QVideoFrame::NotMapped)
            return data;
        m_mode = mode;
        const VlcPicturePool::Layout &layout = m_pool->layout();
        data.nPlanes = layout.planes;
        for (int plane = 0; plane < layout.planes; ++plane) {
            data.bytesPerLine[plane] = int(layout.pitches[size_t(plane)]);
            data.data[plane] = m_memory + layout.offsets[size_t(plane)];
            data.size[plane] = int(layout.pitches[size_t(plane)] * layout.lines[size_t(plane)]);
        }
        return data;
    }
    void unmap() override { m_mode = QVideoFrame::NotMapped; }
    std::unique_ptr<QVideoFrameTextures> mapTextures(QRhi *) override { return {}; }
    quint64 textureHandle(int) const override { return 0; }
    QMatrix4x4 externalTextureMatrix() const override { return {}; }

private:
    const std::shared_ptr<VlcPicturePool> m_pool;
    unsigned char *const m_memory;
    QVideoFrame::MapMode m_mode = QVideoFrame::NotMapped;
};
#endif

}  // namespace

// Only the frame size and pixel format of the two formats are compared, together with the plane
// geometry, since those decide whether a memory fits.
bool VlcPicturePool::Layout::operator==(const Layout &other) const
{
    return format.frameSize() == other.format.frameSize() && format.pixelFormat() == other.format.pixelFormat()
           && planes == other.planes && pitches == other.pitches && lines == other.lines && bytes == other.bytes;
}

VlcPicturePool::Layout VlcPicturePool::layoutFor(const QVideoFrameFormat &format)
{
    Layout layout;
    layout.format = format;
    const unsigned width = unsigned(format.frameWidth());
    const unsigned height = unsigned(format.frameHeight());
    // A zero side returns before any plane or byte count is set.
    if (!width || !height)
        return layout;
    // Rows start on 32-byte boundaries, as libVLC's converters write them fastest.
    const auto pitch = [](unsigned bytes) { return unsigned(roundUp(bytes, 32)); };
    switch (format.pixelFormat()) {
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_BGRA8888:
        layout.planes = 1;
        layout.pitches = {pitch(width * 4), 0, 0};
        layout.lines = {height, 0, 0};
        break;
    case QVideoFrameFormat::Format_NV12:
        layout.planes = 2;
        layout.pitches = {pitch(width), pitch(width), 0};
        // Chroma lines round up for odd heights: 1081 rows give 541 chroma lines. NV12's
        // interleaved chroma is as many bytes wide as the luma.
        layout.lines = {height, (height + 1) / 2, 0};
        break;
    case QVideoFrameFormat::Format_YUV420P:
        layout.planes = 3;
        layout.pitches = {pitch(width), pitch((width + 1) / 2), pitch((width + 1) / 2)};
        layout.lines = {height, (height + 1) / 2, (height + 1) / 2};
        break;
    // Any other pixel format returns before any plane or byte count is set.
    default:
        return layout;
    }
    size_t offset = 0;
    // Each plane starts on a 64-byte boundary. For 1920x1080 YUV420P: Y is 1920 by 1080 = 2073600
    // bytes, U starts there with 960 by 540 = 518400, V starts at 2592000, and the total is
    // 3110400.
    for (int plane = 0; plane < layout.planes; ++plane) {
        layout.offsets[size_t(plane)] = offset;
        offset += roundUp(size_t(layout.pitches[size_t(plane)]) * layout.lines[size_t(plane)], 64);
    }
    layout.bytes = offset;
    return layout;
}

std::shared_ptr<VlcPicturePool> VlcPicturePool::make(const Layout &layout, int limit)
{
    // frame() calls shared_from_this, so every pool has to be owned by a shared_ptr from the
    // start.
    return std::shared_ptr<VlcPicturePool>(new VlcPicturePool(layout, limit));
}

VlcPicturePool::VlcPicturePool(const Layout &layout, int limit) : m_layout(layout), m_limit(limit) {}

VlcPicturePool::~VlcPicturePool()
{
    // Every frame holds the pool: the pictures left are the free ones.
    for (unsigned char *memory : m_free)
        release(memory);
}

// The mapping length is the size rounded up to whole pages, and release() rounds the same way, so
// munmap gets the length mmap was given.
unsigned char *VlcPicturePool::allocate() const
{
    if (!m_layout.bytes)
        return nullptr;
    // Written at once by libVLC: the pages are made with the mapping rather than one fault at a
    // time.
    void *memory = mmap(nullptr, roundUp(m_layout.bytes, pageSize()), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<unsigned char *>(memory);
}

void VlcPicturePool::release(unsigned char *memory) const
{
    if (memory)
        munmap(memory, roundUp(m_layout.bytes, pageSize()));
}

// Null when retired, at the limit, or when mapping fails. The count goes up under the lock before
// the slow mmap, so callers racing each other cannot pass m_limit together; a failed mapping takes
// the count back.
unsigned char *VlcPicturePool::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_retired)
            return nullptr;
        if (!m_free.empty()) {
            unsigned char *memory = m_free.back();
            m_free.pop_back();
            return memory;
        }
        if (m_made >= m_limit)
            return nullptr;
        ++m_made;
    }
    unsigned char *memory = allocate();
    if (!memory) {
        std::lock_guard lock(m_mutex);
        --m_made;
    }
    return memory;
}

// While the pool is live the memory goes back to the free list as it is, its old picture still in
// it.
void VlcPicturePool::giveBack(unsigned char *memory)
{
    if (!memory)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_retired) {
            m_free.push_back(memory);
            return;
        }
        --m_made;
    }
    release(memory);
}

// m_made drops by the memories freed here, so made() afterwards counts only those still out.
void VlcPicturePool::retire()
{
    std::vector<unsigned char *> free;
    {
        std::lock_guard lock(m_mutex);
        m_retired = true;
        free.swap(m_free);
        m_made -= int(free.size());
    }
    for (unsigned char *memory : free)
        release(memory);
}

int VlcPicturePool::made() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

int VlcPicturePool::out() const
{
    std::lock_guard lock(m_mutex);
    return m_made - int(m_free.size());
}

QVideoFrame VlcPicturePool::frame(unsigned char *memory, const QSize &shown)
{
    if (!memory)
        return {};
    QVideoFrameFormat format = m_layout.format;
    const QSize whole = format.frameSize();
    // A shown size is used only when it is non-empty, fits inside the buffer and differs from it.
    // The pitches stay the buffer's, so Qt reads the top-left part: a 1920x1090 buffer shown at
    // 1920x1080 leaves out the last 10 rows.
    if (!shown.isEmpty() && shown.width() <= whole.width() && shown.height() <= whole.height() && shown != whole)
        format = QVideoFrameFormat(shown, format.pixelFormat());
#ifdef SARVEK_OWN_VIDEO_BUFFER
    // The QVideoFrame takes ownership of the PooledPicture, and its destructor gives the memory
    // back.
    return QVideoFrame(new PooledPicture(shared_from_this(), memory), format);
#else
    // Copied into a frame of Qt's own; the memory is free again at once.
    QVideoFrame copy(format);
    if (copy.map(QVideoFrame::WriteOnly)) {
        for (int plane = 0; plane < m_layout.planes && plane < copy.planeCount(); ++plane) {
            const size_t pitch = m_layout.pitches[size_t(plane)];
            const size_t to = size_t(copy.bytesPerLine(plane));
            // Rows copied are the fewer of the pool's lines and the rows Qt's mapping holds; a
            // zero line length from Qt copies nothing.
            const size_t rows = std::min<size_t>(m_layout.lines[size_t(plane)], to ? size_t(copy.mappedBytes(plane)) / to : 0);
            if (!rows)
                continue;
            // Each row copies the shorter of the two line lengths, as Qt's lines may be narrower
            // or wider than the pool's 32-byte-aligned pitch.
            for (size_t row = 0; row < rows; ++row)
                std::memcpy(copy.bits(plane) + row * to, memory + m_layout.offsets[size_t(plane)] + row * pitch,
                            std::min(pitch, to));
        }
        copy.unmap();
    } else {
        // A frame that cannot be mapped becomes a null frame; the memory is still given back
        // below.
        copy = QVideoFrame();
    }
    giveBack(memory);
    return copy;
#endif
}
