// The page background's picture: a network picture from the picture cache, decoded 640
// pixels wide and blurred once, on the cache's worker threads, never per frame.
//
// Register it once next to the picture cache's provider:
//     engine.addImageProvider(BlurredImageProvider::kId, new BlurredImageProvider);
// and show a picture with
//     Image { source: "image://blurred/" + encodeURIComponent(address) + "?sigma=10" }
// sigma is the Gaussian's standard deviation in pixels of the 640-pixel picture. The last few
// blurred pictures are kept here (Qt's pixmap cache lets go of an unshown picture this large
// at once), so focus going back to a poster shown a moment ago decodes and blurs nothing. A
// picture that cannot be had ends in Image.Error.
#pragma once

#include "PictureCache.h"

#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QUrl>

#include <memory>

class BlurredImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *kId = "blurred";
    static constexpr int kDecodeWidth = 640;
    static constexpr qreal kMaxSigma = 100;
    // Bytes of blurred pictures kept: a 16:9 picture is 0.9 MB, a poster about 2.3 MB, so
    // the home screen's carousel slides stay.
    static constexpr qsizetype kRecentBytes = 6 * 1024 * 1024;

    // cache: the cache to serve from; the process-wide one when none is given.
    explicit BlurredImageProvider(PictureCache *cache = nullptr);

    // Called by Qt on its image loader thread; never blocks.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    static QUrl sourceFor(const QString &address, qreal sigma);
    // Reads an image id (the part after "image://blurred/") back into address and sigma.
    static void parseId(const QString &id, QString *address, qreal *sigma);

    // A Gaussian blur of image with standard deviation sigma (pixels), edges clamped,
    // approximated by three box blurs. The result is premultiplied ARGB32.
    static QImage blurred(const QImage &image, qreal sigma);

private:
    // The most recently used first; shared with the workers that add to it.
    struct Recent {
        QMutex mutex;
        QList<std::pair<QString, QImage>> pictures;
        QImage take(const QString &key);
        void put(const QString &key, const QImage &image);
    };

    PictureCache *m_cache;
    std::shared_ptr<Recent> m_recent = std::make_shared<Recent>();
};
