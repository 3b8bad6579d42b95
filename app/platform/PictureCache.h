// The picture cache: network pictures kept as files under
// $XDG_CACHE_HOME/sarvek-tv/pictures/ with an SQLite index (address, file, size, last use),
// bounded in size with least-recently-used eviction, and decoded at the size they are shown.
//
// A picture that is in the cache is never asked for again (no revalidation). Everything that
// touches the disk, the index or the network runs on the cache's own thread; decoding runs on
// the cache's worker pool, at a lowered priority. The calling thread only posts a request and later receives the
// decoded picture, so the UI thread never waits for any of it. A picture asked for by several
// views at about the same time (a carousel slide and the page background's blurred copy of it)
// is decoded once, at the largest size wanted, and scaled down for the others.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

class QThread;
class QThreadPool;

namespace picturecache_detail {
class Core;
struct Job;
}

class PictureCache {
public:
    // How a picture is scaled into the decode box. Both keep the aspect ratio and never
    // enlarge the picture.
    enum class Fit {
        Within,   // the whole picture fits inside the box (the default)
        Cover,    // the picture covers the box; for views that crop
    };

    // image is null exactly when error is non-empty.
    using Callback = std::function<void(const QImage &image, const QString &error)>;

    static constexpr qint64 kDefaultMaxBytes = 200LL * 1024 * 1024;
    static constexpr qint64 kMaxDownloadBytes = 20LL * 1024 * 1024;

    // The process-wide cache; made on first use, opened on its own thread. It is taken down
    // when the application object is destroyed.
    static PictureCache *instance();

    PictureCache();
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // Loads address (an http or https address) and decodes it to fit decodeSize (see
    // decodedSize). The callback runs once, in context's thread, and is dropped when context
    // is destroyed first; context must live in the calling thread (without a context this is
    // loadOnWorker). Never calls back before load returns. isWanted (optional) is asked on a
    // cache thread before decoding: when it says no (the view wants another picture by now),
    // nothing is decoded and the callback is not called.
    void load(const QString &address, const QSize &decodeSize, QObject *context, Callback callback,
              Fit fit = Fit::Within, std::function<bool()> isWanted = {});
    // Like load, but the callback runs on one of the cache's threads. isWanted (optional) is
    // asked, on a cache thread, before the decoding starts; when it says no, nothing is decoded
    // and the callback is not called.
    void loadOnWorker(const QString &address, const QSize &decodeSize, Callback callback,
                      std::function<bool()> isWanted = {}, Fit fit = Fit::Within);

    // True when address has a file in the index. Waits for the cache thread: for tests and
    // tools, not for a view.
    bool isCached(const QString &address) const;
    // Sum of the sizes of the indexed files. Waits for the cache thread.
    qint64 totalBytes() const;

    // How many pictures have been decoded (for tests and benchmarks).
    int decodeCount() const { return m_decodes.load(); }

    // The size bound; lowering it evicts at once.
    void setMaxBytes(qint64 bytes);
    qint64 maxBytes() const;

    // Writes pending use times and closes the index. While closed, pictures are still
    // downloaded and decoded but not kept. Waits for the cache thread (tests: a restart is
    // close() then open()).
    void close();
    // (Re)opens the folder named by XDG_CACHE_HOME now, and takes a fresh HTTP client from
    // the factory. Waits for the cache thread; the process-wide cache opens itself without
    // waiting when it is made.
    void open();

    // The folder the cache uses when opened now.
    static QString folderPath();
    // The size a picture of size original gets for the decode box. A box side <= 0 is free:
    // width only keeps the aspect ratio from the width, no box at all keeps the original size.
    static QSize decodedSize(const QSize &original, const QSize &box, Fit fit = Fit::Within);

private:
    void post(picturecache_detail::Job job);
    void runOnCacheThread(const std::function<void()> &work, bool wait) const;
    void startOpen(bool wait);

    QThread *m_thread = nullptr;
    QThreadPool *m_pool = nullptr;
    picturecache_detail::Core *m_core = nullptr;
    std::atomic<qint64> m_maxBytes{kDefaultMaxBytes};
    std::atomic<int> m_decodes{0};
};
