#include "BlurredImageProvider.h"

#include "PictureImageProvider.h"

#include <QMutexLocker>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Widths of three box blurs whose sequence approximates a Gaussian of sigma.
std::vector<int> boxesForGauss(qreal sigma) {
    constexpr int n = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal idealCount = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int count = int(std::lround(idealCount));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < count ? lower : upper);
    return sizes;
}

// One box blur of radius r along a line of length pixels, step apart, edges clamped.
void boxLine(const quint32 *in, quint32 *out, int length, qsizetype step, int r) {
    const int window = 2 * r + 1;
    auto at = [&](int i) { return in[qsizetype(std::clamp(i, 0, length - 1)) * step]; };
    quint32 sum[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const quint32 p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xff;
    }
    for (int x = 0; x < length; ++x) {
        quint32 value = 0;
        for (int c = 0; c < 4; ++c)
            value |= ((sum[c] + window / 2) / window) << (8 * c);
        out[qsizetype(x) * step] = value;
        const quint32 enter = at(x + r + 1);
        const quint32 leave = at(x - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += ((enter >> (8 * c)) & 0xff) - ((leave >> (8 * c)) & 0xff);
    }
}

void boxBlur(QImage &image, QImage &scratch, int r) {
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *src = reinterpret_cast<quint32 *>(image.bits());
    auto *tmp = reinterpret_cast<quint32 *>(scratch.bits());
    for (int y = 0; y < h; ++y)
        boxLine(src + y * stride, tmp + y * stride, w, 1, r);
    for (int x = 0; x < w; ++x)
        boxLine(tmp + x, src + x, h, stride, r);
}

}  // namespace

BlurredImageProvider::BlurredImageProvider(PictureCache *cache)
    : QQuickAsyncImageProvider(), m_cache(cache ? cache : PictureCache::instance()) {}

QImage BlurredImageProvider::Recent::take(const QString &key) {
    QMutexLocker locker(&mutex);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        if (pictures.at(i).first == key) {
            pictures.move(i, 0);
            return pictures.first().second;
        }
    }
    return QImage();
}

void BlurredImageProvider::Recent::put(const QString &key, const QImage &image) {
    QMutexLocker locker(&mutex);
    pictures.removeIf([&key](const auto &entry) { return entry.first == key; });
    pictures.prepend({key, image});
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        bytes += pictures.at(i).second.sizeInBytes();
        if (bytes > kRecentBytes && i > 0) {
            pictures.resize(i);
            break;
        }
    }
}

QQuickImageResponse *BlurredImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    Q_UNUSED(requestedSize)  // always 640 wide: the picture is only ever shown blurred
    QString address;
    qreal sigma = 0;
    parseId(id, &address, &sigma);
    auto *response = new PictureResponse;
    const std::shared_ptr<PictureResponse::Link> link = response->link();
    const QString key = address + QLatin1Char('\n') + QString::number(sigma);
    if (const QImage kept = m_recent->take(key); !kept.isNull()) {
        // Answered from this thread's event loop: Qt listens to the response only once this
        // call has returned.
        QTimer::singleShot(0, response, [link, kept] { PictureResponse::complete(link, kept, QString()); });
        return response;
    }
    m_cache->loadOnWorker(
        address, QSize(kDecodeWidth, 0),
        [link, sigma, key, recent = m_recent](const QImage &image, const QString &error) {
            if (link->cancelled.load()) {
                PictureResponse::complete(link, QImage(), QStringLiteral("cancelled"));
                return;
            }
            // A background that cannot be had (offline, a broken address) is no fault of the
            // page: it is answered as a clear picture, so that what lies below shows and Qt
            // does not log a warning for every page drawn without the network.
            if (!error.isEmpty()) {
                QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
                clear.fill(Qt::transparent);
                PictureResponse::complete(link, clear, QString());
                return;
            }
            const QImage result = blurred(image, sigma);
            recent->put(key, result);
            PictureResponse::complete(link, result, QString());
        },
        [link] { return !link->cancelled.load(); });
    return response;
}

QUrl BlurredImageProvider::sourceFor(const QString &address, qreal sigma) {
    return QUrl::fromEncoded(QByteArrayLiteral("image://") + kId + '/' + QUrl::toPercentEncoding(address)
                             + "?sigma=" + QByteArray::number(sigma));
}

void BlurredImageProvider::parseId(const QString &id, QString *address, qreal *sigma) {
    // As for the picture cache's ids: the first bare "?" starts our query.
    PictureCache::Fit fit;
    PictureImageProvider::parseId(id, address, &fit);
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    bool ok = false;
    const qreal value = query < 0 ? 0 : QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("sigma")).toDouble(&ok);
    *sigma = ok && std::isfinite(value) ? std::clamp<qreal>(value, 0, kMaxSigma) : 0;
}

QImage BlurredImageProvider::blurred(const QImage &image, qreal sigma) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull() || !(sigma > 0))
        return result;
    QImage scratch(result.size(), result.format());
    for (int size : boxesForGauss(sigma))
        boxBlur(result, scratch, (size - 1) / 2);
    return result;
}
