#include "components/CachedPicture.h"

#include "platform/PictureCache.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QtQml>

namespace {

bool isNetwork(const QString &address)
{
    return address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

// "qrc:/x" and ":/x" name the same packaged file; nothing else is local.
QString packagedPath(const QString &address)
{
    if (address.startsWith(QLatin1String("qrc:/")))
        return address.mid(3);
    if (address.startsWith(QLatin1String(":/")))
        return address;
    return {};
}

QImage readPackaged(const QString &path, const QSize &box, PictureCache::Fit fit, QString *error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid()) {
        const QSize target = PictureCache::decodedSize(original, box, fit);
        if (target != original)
            reader.setScaledSize(target);
    } else if (box.width() > 0 && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(box);   // vector pictures without an intrinsic size
    }
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

}  // namespace

CachedPicture::CachedPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setMipmap(false);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CachedPicture::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    reload();
}

void CachedPicture::setDecodeSize(const QSize &size)
{
    if (size == m_decodeSize)
        return;
    m_decodeSize = size;
    emit decodeSizeChanged();
    reload();
}

void CachedPicture::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    const bool decodeChanges = (fit == Fit::Cover) != (m_fit == Fit::Cover);
    m_fit = fit;
    emit fitChanged();
    if (decodeChanges)
        reload();
    else
        update();
}

void CachedPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void CachedPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void CachedPicture::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void CachedPicture::reload()
{
    if (!isComponentComplete())
        return;
    const quint64 generation = ++m_generation;
    m_image = QImage();
    update();
    const QString address = m_address.trimmed();
    const PictureCache::Fit fit = m_fit == Fit::Cover ? PictureCache::Fit::Cover : PictureCache::Fit::Within;
    if (isNetwork(address)) {
        setStatus(Status::Loading);
        PictureCache::instance()->load(
            address, m_decodeSize, this,
            [this, generation](const QImage &image, const QString &error) { deliver(generation, image, error); }, fit);
        return;
    }
    const QString path = packagedPath(address);
    if (path.isEmpty()) {
        setStatus(Status::Error);
        return;
    }
    setStatus(Status::Loading);
    QPointer<CachedPicture> self(this);
    const QSize box = m_decodeSize;
    QThreadPool::globalInstance()->start([self, generation, path, box, fit] {
        QString error;
        const QImage image = readPackaged(path, box, fit, &error);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, image, error] {
                if (self)
                    self->deliver(generation, image, error);
            },
            Qt::QueuedConnection);
    });
}

void CachedPicture::deliver(quint64 generation, const QImage &image, const QString &error)
{
    if (generation != m_generation)
        return;   // the address or the size changed meanwhile
    if (image.isNull() || !error.isEmpty()) {
        setStatus(Status::Error);
        return;
    }
    m_image = image;
    update();
    setStatus(Status::Ready);
}

void CachedPicture::place(QSizeF picture, QSizeF box, Fit fit, QRectF *source, QRectF *target)
{
    *source = QRectF(QPointF(0, 0), picture);
    if (picture.isEmpty() || box.isEmpty()) {
        *target = QRectF();
        return;
    }
    QSizeF drawn = picture;
    switch (fit) {
    case Fit::Fill:
        drawn = box;
        break;
    case Fit::Contain:
        drawn = picture.scaled(box, Qt::KeepAspectRatio);
        break;
    case Fit::ScaleDown:
        if (picture.width() > box.width() || picture.height() > box.height())
            drawn = picture.scaled(box, Qt::KeepAspectRatio);
        break;
    case Fit::Cover: {
        // Crop the picture to the box's shape, centred, and fill the box with that part.
        const QSizeF part = box.scaled(picture, Qt::KeepAspectRatio);
        *source = QRectF(QPointF((picture.width() - part.width()) / 2, (picture.height() - part.height()) / 2), part);
        drawn = box;
        break;
    }
    }
    *target = QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
}

void CachedPicture::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    QRectF source;
    QRectF target;
    place(m_image.size(), size(), m_fit, &source, &target);
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius <= 0) {
        painter->drawImage(target, m_image, source);
        return;
    }
    // A brush painted through the rounded outline gives smooth corners; a clip path would not.
    const qreal sx = target.width() / source.width();
    const qreal sy = target.height() / source.height();
    QBrush brush(m_image);
    brush.setTransform(QTransform(sx, 0, 0, sy, target.x() - source.x() * sx, target.y() - source.y() * sy));
    QPainterPath box;
    box.addRoundedRect(QRectF(QPointF(0, 0), size()), m_radius, m_radius);
    QPainterPath picture;
    picture.addRect(target);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(box.intersected(picture));
}
