#include "PictureImageProvider.h"

#include <QMutexLocker>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QUrlQuery>

PictureResponse::PictureResponse() : m_link(std::make_shared<Link>()) { m_link->response = this; }

PictureResponse::~PictureResponse() {
    QMutexLocker locker(&m_link->mutex);
    m_link->response = nullptr;
}

void PictureResponse::complete(const std::shared_ptr<Link> &link, const QImage &image, const QString &error) {
    QMutexLocker locker(&link->mutex);
    PictureResponse *response = link->response;
    if (!response)
        return;
    response->m_image = image;
    response->m_error = error;
    // Qt's own receivers sit in other threads, so emitting under the lock only queues.
    emit response->finished();
    // Qt deletes a response when it finishes; a second answer must not reach it.
    link->response = nullptr;
}

void PictureResponse::cancel() {
    m_link->cancelled = true;
    // A cancelled job is skipped and never answers, but Qt frees a response only once it has
    // finished, cancelled or not: the answer is given here.
    complete(m_link, QImage(), QStringLiteral("cancelled"));
}

QQuickTextureFactory *PictureResponse::textureFactory() const {
    return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
}

PictureImageProvider::PictureImageProvider(PictureCache *cache)
    : m_cache(cache ? cache : PictureCache::instance()) {}

QQuickImageResponse *PictureImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    QString address;
    PictureCache::Fit fit = PictureCache::Fit::Within;
    parseId(id, &address, &fit);
    auto *response = new PictureResponse;
    const std::shared_ptr<PictureResponse::Link> link = response->link();
    m_cache->loadOnWorker(
        address, requestedSize,
        [link](const QImage &image, const QString &error) { PictureResponse::complete(link, image, error); },
        [link] { return !link->cancelled.load(); }, fit);
    return response;
}

QUrl PictureImageProvider::sourceFor(const QString &address, PictureCache::Fit fit) {
    QByteArray text = QByteArrayLiteral("image://") + kId + '/' + QUrl::toPercentEncoding(address);
    if (fit == PictureCache::Fit::Cover)
        text += "?fit=cover";
    return QUrl::fromEncoded(text);
}

void PictureImageProvider::parseId(const QString &id, QString *address, PictureCache::Fit *fit) {
    // Qt hands over the id partly decoded, but an encoded "%" or "?" always stays encoded, so
    // the first bare "?" starts our query and decoding the rest once gives the address.
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    *address = QUrl::fromPercentEncoding(id.left(query < 0 ? id.size() : query).toUtf8());
    *fit = PictureCache::Fit::Within;
    if (query >= 0 && QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("fit")) == QLatin1String("cover"))
        *fit = PictureCache::Fit::Cover;
}
