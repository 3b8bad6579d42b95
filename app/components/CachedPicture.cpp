#include "components/CachedPicture.h"

#include "platform/MemoryTrim.h"
#include "platform/PictureCache.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <QtQml>

#include <algorithm>
#include <cmath>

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

CachedPicture::CachedPicture(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void CachedPicture::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    scheduleReload(false);
}

void CachedPicture::setDecodeSize(const QSize &size)
{
    if (size == m_decodeSize)
        return;
    m_decodeSize = size;
    emit decodeSizeChanged();
    if (decodeBox() != m_requestedBox)
        scheduleReload(true);
}

void CachedPicture::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    emit fitChanged();
    // The decode follows the fit (cover or within), and a shaped picture is cut for one fit.
    scheduleReload(true);
}

void CachedPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    const bool shapeChanges = (radius > 0) != (m_radius > 0) || m_shapedImage;
    m_radius = radius;
    emit radiusChanged();
    if (shapeChanges)
        scheduleReload(true);
    else
        update();
}

void CachedPicture::componentComplete()
{
    QQuickItem::componentComplete();
    scheduleReload(false);
}

void CachedPicture::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QSize CachedPicture::decodeBox() const
{
    if (width() <= 0 || height() <= 0)
        return m_decodeSize;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    QSize box(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_decodeSize.width() > 0)
        box.setWidth(std::min(box.width(), m_decodeSize.width()));
    if (m_decodeSize.height() > 0)
        box.setHeight(std::min(box.height(), m_decodeSize.height()));
    return box;
}

void CachedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    update();
    if (!isComponentComplete() || m_address.trimmed().isEmpty())
        return;
    // A picture decoded for a box much smaller, or a good deal larger, than it is now drawn in
    // is decoded again. A box that grows or shrinks by up to a quarter (a focused tile, the
    // current thumbnail, each frame of a size animation) only scales the texture: decoding
    // again on every such move would cost far more than the slight softness of the scaled
    // picture. A shaped picture is cut to its box's shape, so it is cut again when that shape
    // changes visibly; once its box has changed shape it keeps the picture it was cut from, so
    // that a box going back and forth between two shapes (the carousel's current thumbnail, at
    // each step) is cut again without decoding.
    const QSize box = decodeBox();
    const auto grownFrom = [&box](const QSize &from) {
        return box.width() * 4 > from.width() * 5 || box.height() * 4 > from.height() * 5;
    };
    const auto shrunkFrom = [&box](const QSize &from) {
        return box.width() * 4 < from.width() * 3 || box.height() * 4 < from.height() * 3;
    };
    const bool grown = m_requestedBox.isEmpty() || grownFrom(m_requestedBox);
    if (m_shapedImage && !m_cutBox.isEmpty() && !box.isEmpty()) {
        const qreal aspect = qreal(box.width()) / box.height();
        const qreal cutAspect = qreal(m_cutBox.width()) / m_cutBox.height();
        const bool reshaped = std::abs(aspect / cutAspect - 1) > 0.04;
        m_reshapes = m_reshapes || reshaped;
        if (!grown && !reshaped && !shrunkFrom(m_cutBox))
            return;
        if (!grown) {
            // A picture on its way is cut for the box it finds when it comes.
            if (m_reloadQueued || m_decoding)
                return;
            if (!m_cutFrom.isNull()) {
                m_image = shaped(m_cutFrom);
                m_cutBox = box;
                m_newImage = true;
                update();
                return;
            }
        }
        scheduleReload(true);
        return;
    }
    if (grown || shrunkFrom(m_requestedBox))
        scheduleReload(true);
}

void CachedPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue && m_waitingToBeShown) {
        scheduleReload(true);
    } else if (change == ItemSceneChange && value.window && m_status == Status::Ready && m_image.isNull()) {
        // The texture went with the old window; the picture is decoded again for the new one.
        scheduleReload(true);
    }
}

void CachedPicture::dropPicture()
{
    m_image = QImage();
    m_cutFrom = QImage();
    m_newImage = false;
    m_clear = true;
    m_pictureSize = QSize();
    update();
}

void CachedPicture::scheduleReload(bool keepShown)
{
    if (!isComponentComplete())
        return;
    m_keepShown = m_reloadQueued ? (m_keepShown && keepShown) : keepShown;
    if (!keepShown) {
        // What was drawn no longer belongs to this item's address.
        ++m_generation;
        m_wanted->store(m_generation);
        dropPicture();
    }
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    // Layout settles the item's size after it is made; one decode follows, for the final size.
    QMetaObject::invokeMethod(this, &CachedPicture::reload, Qt::QueuedConnection);
}

void CachedPicture::reload()
{
    m_reloadQueued = false;
    m_decoding = false;
    const quint64 generation = ++m_generation;
    m_wanted->store(generation);
    if (!m_keepShown) {
        dropPicture();
    }
    const QString address = m_address.trimmed();
    const PictureCache::Fit fit =
        m_fit == Fit::Cover || m_fit == Fit::Fill ? PictureCache::Fit::Cover : PictureCache::Fit::Within;
    const bool network = isNetwork(address);
    const QString path = network ? QString() : packagedPath(address);
    if (!network && path.isEmpty()) {
        m_requestedBox = QSize();
        setStatus(Status::Error);
        return;
    }
    // Hidden pictures (a page beneath another, a row scrolled away) are decoded when shown.
    // Until then nothing is on its way: the status says Null, not Loading, so whoever waits
    // for pictures to arrive does not wait on one that may never be shown (a signed-out
    // user's avatar).
    m_waitingToBeShown = !isVisible();
    if (m_status != Status::Ready || !m_keepShown)
        setStatus(m_waitingToBeShown ? Status::Null : Status::Loading);
    if (m_waitingToBeShown)
        return;
    const QSize box = decodeBox();
    m_requestedBox = box;
    m_decoding = true;
    ++m_decodes;
    const std::shared_ptr<std::atomic<quint64>> wanted = m_wanted;
    const auto stillWanted = [wanted, generation] { return wanted->load() == generation; };
    if (network) {
        PictureCache::instance()->load(
            address, box, this,
            [this, generation](const QImage &image, const QString &error) { deliver(generation, image, error); }, fit,
            stillWanted);
        return;
    }
    QPointer<CachedPicture> self(this);
    QThreadPool::globalInstance()->start([self, generation, path, box, fit, stillWanted] {
        if (!stillWanted())
            return;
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
    m_decoding = false;
    if (image.isNull() || !error.isEmpty()) {
        dropPicture();
        setStatus(Status::Error);
        return;
    }
    m_pictureSize = image.size();
    m_shapedImage = m_radius > 0;
    m_image = m_shapedImage ? shaped(image) : image;
    m_cutBox = m_shapedImage ? decodeBox() : QSize();
    m_cutFrom = m_shapedImage && m_reshapes ? image : QImage();
    m_newImage = true;
    m_clear = false;
    update();
    setStatus(Status::Ready);
    // Decoding leaves freed buffers in the allocator's per-thread pools.
    MemoryTrim::soon();
}

QImage CachedPicture::shaped(const QImage &picture) const
{
    QRectF source;
    QRectF target;
    place(picture.size(), size(), m_fit, &source, &target);
    if (target.isEmpty())
        return picture;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    // Cut at the size drawn, but never above the picture's own resolution.
    const qreal scale = std::min(ratio, std::max(source.width() / target.width(), source.height() / target.height()));
    const QSize pixels(std::max(1, int(std::ceil(target.width() * scale))),
                       std::max(1, int(std::ceil(target.height() * scale))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(pixels.width() / target.width(), pixels.height() / target.height());
    painter.translate(-target.topLeft());
    // A brush painted through the rounded outline gives smooth corners; a clip path would not.
    const qreal sx = target.width() / source.width();
    const qreal sy = target.height() / source.height();
    QBrush brush(picture);
    brush.setTransform(QTransform(sx, 0, 0, sy, target.x() - source.x() * sx, target.y() - source.y() * sy));
    QPainterPath box;
    box.addRoundedRect(QRectF(QPointF(0, 0), size()), m_radius, m_radius);
    QPainterPath area;
    area.addRect(target);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(box.intersected(area));
    return out;
}

QSGNode *CachedPicture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_clear) {
        m_clear = false;
        delete node;
        node = nullptr;
    }
    if (m_newImage && !m_image.isNull() && window()) {
        m_newImage = false;
        QSGTexture *texture = window()->createTextureFromImage(m_image);
        if (texture) {
            if (!node) {
                node = window()->createImageNode();
                node->setOwnsTexture(true);
            }
            node->setTexture(texture);
            node->setFiltering(QSGTexture::Linear);
            // The texture is the one copy kept.
            m_image = QImage();
        }
    }
    if (!node || !node->texture())
        return node;
    QRectF source;
    QRectF target;
    place(m_pictureSize, size(), m_fit, &source, &target);
    if (target.isEmpty()) {
        node->setRect(QRectF());
        return node;
    }
    const QSizeF textureSize = node->texture()->textureSize();
    if (m_shapedImage) {
        source = QRectF(QPointF(0, 0), textureSize);
    } else if (!m_pictureSize.isEmpty()) {
        // The texture may hold the picture at another resolution than m_pictureSize reports.
        const qreal kx = textureSize.width() / m_pictureSize.width();
        const qreal ky = textureSize.height() / m_pictureSize.height();
        source = QRectF(source.x() * kx, source.y() * ky, source.width() * kx, source.height() * ky);
    }
    node->setSourceRect(source);
    node->setRect(target);
    return node;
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
