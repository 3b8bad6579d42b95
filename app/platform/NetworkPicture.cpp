/*
 * Shows a picture fetched from a web address. load() runs at component completion and on each
 * later source change, and fetches over https through the MyHttpOverrides client. The body is
 * decoded on a worker thread, scaled down to the item's device-pixel size, and paint() draws it
 * centred with its aspect kept, optionally with rounded corners. Each load bumps m_generation, so
 * handlers of older requests return without touching the image or status. Status is Null for an
 * empty source and Error for an unusable address or a failed fetch or decode; otherwise it goes
 * from Loading to Ready.
 */
#include "platform/NetworkPicture.h"

#include "platform/HttpClientFactory.h"
#include "platform/SecureAddress.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QtConcurrent>

namespace {

QImage decode(const QByteArray &body, const QSize &box) {
    QBuffer buffer;
    buffer.setData(body);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Only shrinks, and keeps the aspect ratio: a 4000×3000 picture in an 800×800 box is read as
    // 800×600. Smaller pictures keep their size.
    if (size.isValid() && box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

NetworkPicture::NetworkPicture(QQuickItem *parent) : QQuickPaintedItem(parent) {}

NetworkPicture::~NetworkPicture() {
    // The reply's handlers must not run into an item that is going.
    if (m_reply) {
        // Disconnecting first matters because abort emits finished at once.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void NetworkPicture::setSource(const QString &source) {
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    // Before completion the source is only stored; componentComplete does the first load.
    if (isComponentComplete())
        load();
}

void NetworkPicture::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void NetworkPicture::componentComplete() {
    QQuickPaintedItem::componentComplete();
    load();
}

void NetworkPicture::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void NetworkPicture::load() {
    // Bumped before the abort below, so the old reply's finished handler, run by abort, sees a
    // stale generation and returns.
    const quint64 generation = ++m_generation;
    if (m_reply)
        m_reply->abort();
    // Cleared so the previous picture is not shown while the new one loads.
    m_image = QImage();
    update();
    // Never fetched in plain http: an http address is asked for over https, same host and path.
    const QUrl url = SecureAddress::upgrade(QUrl(m_source.trimmed()));
    if (m_source.isEmpty() || url.isEmpty()) {
        // No address, or one that is no web address: nothing to show.
        setStatus(m_source.isEmpty() ? Null : Error);
        return;
    }
    setStatus(Loading);
    // Runs later, so a source that was replaced in the meantime is dropped by the generation
    // check.
    MyHttpOverrides::whenReady(this, [this, url, generation] {
        if (generation != m_generation)
            return;
        // Made once per item and reused by every load.
        if (!m_client)
            m_client = MyHttpOverrides::createHttpClient(this);
        QNetworkRequest request(url);
        request.setSslConfiguration(MyHttpOverrides::sslConfiguration());
        // Every hop is judged: only to https.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setTransferTimeout(kTimeoutMs);
        request.setRawHeader("Accept", "image/*");
        // Always fetched from the network, never answered from the cache.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply *reply = m_client->get(request);
        m_reply = reply;
        // Under the user-verified policy the reply waits for redirectAllowed. An abort ends it
        // with an error, which gives Error status.
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
            if (SecureAddress::allowsRedirect(reply->url(), target))
                emit reply->redirectAllowed();
            else
                reply->abort();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
            // total is −1 when the size is not declared; then only the bytes received so far count
            // against kMaxBytes.
            if (received > kMaxBytes || total > kMaxBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
            // Every reply is freed, stale ones included, before the generation check.
            reply->deleteLater();
            if (generation != m_generation)
                return;
            if (reply->error() != QNetworkReply::NoError) {
                setStatus(Error);
                return;
            }
            const QByteArray body = reply->readAll();
            // Device pixels: a 200×100 item at ratio 2 gives a 400×200 box.
            const QSize box = (QSizeF(width(), height()) * (window() ? window()->effectiveDevicePixelRatio() : 1.0)).toSize();
            // A child of the item, so it goes with it; the generation check drops results of
            // outdated loads.
            auto *watcher = new QFutureWatcher<QImage>(this);
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                m_image = watcher->result();
                setStatus(m_image.isNull() ? Error : Ready);
                update();
            });
            watcher->setFuture(QtConcurrent::run(decode, body, box));
        });
    });
}

void NetworkPicture::paint(QPainter *painter) {
    if (m_image.isNull())
        return;
    const QRectF bounds = boundingRect();
    // A 400×300 image in a 200×200 item is drawn 200×150 at (0, 25).
    const QSizeF shown = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
    const QRectF target(bounds.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The rounding clips the drawn picture's rectangle, not the item's bounds.
    if (m_radius > 0) {
        QPainterPath path;
        path.addRoundedRect(target, m_radius, m_radius);
        painter->setClipPath(path);
    }
    painter->drawImage(target, m_image);
}
