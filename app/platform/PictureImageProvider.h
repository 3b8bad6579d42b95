// The QML face of the picture cache: an asynchronous image provider.
//
// Register it once:  engine.addImageProvider(PictureImageProvider::kId, new PictureImageProvider);
// and show a network picture with
//
//     Image {
//         source: "image://cached/" + encodeURIComponent(address)
//         sourceSize: Qt.size(decodeWidth, decodeHeight)   // the decode box; 0 leaves a side free
//         asynchronous: true
//     }
//
// The whole address is percent-encoded into the path, so its own "/", "?", "#" and "%" travel
// unchanged. An optional query "?fit=cover" decodes so that the picture covers the box (for
// views that crop) instead of fitting inside it. The decode box is the Image's sourceSize,
// which Qt hands to the provider and keys its own pixmap cache on; see
// PictureCache::decodedSize for how the box is applied. A picture that cannot be had ends in
// Image.Error.
#pragma once

#include "PictureCache.h"

#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QUrl>

#include <atomic>
#include <memory>

class PictureImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kId = "cached";

    // cache: the cache to serve from; the process-wide one when none is given.
    explicit PictureImageProvider(PictureCache *cache = nullptr);

    // Called by Qt on its image loader thread; never blocks.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The image source for address, for C++ code that hands a ready source to a view.
    static QUrl sourceFor(const QString &address, PictureCache::Fit fit = PictureCache::Fit::Within);
    // Reads an image id (the part after "image://cached/") back into address and fit.
    static void parseId(const QString &id, QString *address, PictureCache::Fit *fit);

private:
    PictureCache *m_cache;
};

// The answer both picture providers give. It is completed from a cache thread while Qt may
// cancel and delete it from its loader thread; the shared link lets whichever comes second see
// that the other already happened.
class PictureResponse : public QQuickImageResponse {
public:
    struct Link {
        QMutex mutex;
        PictureResponse *response = nullptr;
        std::atomic_bool cancelled{false};
    };

    PictureResponse();
    ~PictureResponse() override;

    std::shared_ptr<Link> link() const { return m_link; }

    // Hands image (null on failure) and error to the response, if it still exists.
    static void complete(const std::shared_ptr<Link> &link, const QImage &image, const QString &error);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override { return m_error; }
    void cancel() override;

private:
    std::shared_ptr<Link> m_link;
    QImage m_image;
    QString m_error;
};
