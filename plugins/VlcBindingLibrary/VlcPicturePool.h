// The memory libVLC draws one player's pictures into, for one picture size and layout, used
// again frame after frame. A picture handed on becomes a QVideoFrame that owns its memory
// until the last copy of the frame is dropped (the item, Qt's video node on the render thread,
// a sink), and then goes back to the pool; a pool whose pictures are no longer asked for (a new
// size or format) frees them as they come back.
//
// Each picture is a mapping of its own rather than heap memory: it is written on libVLC's video
// thread and let go on the UI or render thread, and heap memory of that size would stay in the
// heap of the thread that asked for it (each source starts new video threads), where it is not
// given back to the system between sources. A mapping goes back whole when the pool is done.
#pragma once

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class VlcPicturePool : public std::enable_shared_from_this<VlcPicturePool> {
public:
    // Where each plane lies in a picture's memory (pitches and line counts as libVLC takes them).
    struct Layout {
        QVideoFrameFormat format;
        int planes = 0;
        std::array<unsigned, 3> pitches{};
        std::array<unsigned, 3> lines{};
        std::array<size_t, 3> offsets{};
        size_t bytes = 0;

        bool operator==(const Layout &other) const;
    };
    // The layout of a frame of this format (size and pixel format); planes 0 when unknown.
    static Layout layoutFor(const QVideoFrameFormat &format);

    // At most limit pictures are made; they are made as they are first needed.
    static std::shared_ptr<VlcPicturePool> make(const Layout &layout, int limit);
    ~VlcPicturePool();

    const Layout &layout() const { return m_layout; }

    // A free picture's memory (a new one while fewer than the limit exist), or null.
    unsigned char *take();
    // Memory from take() that was never handed on.
    void giveBack(unsigned char *memory);
    // Memory from take() that libVLC has drawn into, as a frame that gives it back when its last
    // copy goes; shown (empty: the layout's size) is a smaller size whose rows and columns are
    // the picture's first ones (the decoder's padding left out).
    QVideoFrame frame(unsigned char *memory, const QSize &shown = {});
    // No more pictures are taken from this pool: those still out are freed when they come back.
    void retire();

    // Pictures made so far (not freed), and of them those out of the pool now.
    int made() const;
    int out() const;

private:
    VlcPicturePool(const Layout &layout, int limit);
    unsigned char *allocate() const;
    void release(unsigned char *memory) const;

    const Layout m_layout;
    const int m_limit;
    mutable std::mutex m_mutex;
    std::vector<unsigned char *> m_free;
    int m_made = 0;
    bool m_retired = false;
};
