// The drawing half of CachedImage.qml: one picture from the picture cache (network
// addresses) or from the application's own resources, decoded off the UI thread at the
// size it is shown, drawn with a fit and rounded corners. The corners are painted into the
// picture, so they are round with every scene graph backend, the software one included.
//
// Memory: the picture is decoded for the box it is drawn in (in device pixels; decodeSize
// bounds it), only while the item is visible, and handed to the scene graph as a texture; the
// item keeps no copy of its own once the texture is made. A decode that is no longer wanted
// (another address, another size) is skipped before it starts.
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

class CachedPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // An http(s) address goes through the picture cache; "qrc:/..." and ":/..." are packaged
    // pictures. Empty or anything else: Error.
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    // The decode box; a side of 0 is free (keeps the aspect ratio).
    Q_PROPERTY(QSize decodeSize READ decodeSize WRITE setDecodeSize NOTIFY decodeSizeChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Null until a load starts; a hidden item's load waits for it to be shown, so it stays
    // Null (or keeps Ready with the picture it has) meanwhile.
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The decoded picture's size; empty until Ready.
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)
public:
    // ScaleDown: natural size, shrunk to fit when larger (what a picture gets without a fit).
    enum class Fit { ScaleDown, Contain, Cover, Fill };
    Q_ENUM(Fit)
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CachedPicture(QQuickItem *parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    QSize decodeSize() const { return m_decodeSize; }
    void setDecodeSize(const QSize &size);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    Status status() const { return m_status; }
    QSize pictureSize() const { return m_pictureSize; }
    // How many decodes this item has asked for (for tests and benchmarks).
    int decodeCount() const { return m_decodes; }

    // Where a picture of size picture lands in a box for a fit: the source rectangle of the
    // picture and the target rectangle in the box.
    static void place(QSizeF picture, QSizeF box, Fit fit, QRectF *source, QRectF *target);

signals:
    void addressChanged();
    void decodeSizeChanged();
    void fitChanged();
    void radiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // keepShown: the picture stays drawn until the new decode replaces it (a new size only).
    // Nothing is drawn from the next frame, and nothing kept to draw.
    void dropPicture();
    void scheduleReload(bool keepShown);
    void reload();
    void setStatus(Status status);
    void deliver(quint64 generation, const QImage &image, const QString &error);
    // The box to decode for: the item's size in device pixels, bounded by decodeSize; the
    // decodeSize alone while the item has no size.
    QSize decodeBox() const;
    // The picture as drawn: cropped to the part shown and with its corners cut, at the size
    // it is drawn (radius > 0 only).
    QImage shaped(const QImage &picture) const;

    QString m_address;
    QSize m_decodeSize;
    Fit m_fit = Fit::ScaleDown;
    qreal m_radius = 0;
    Status m_status = Status::Null;
    QSize m_pictureSize;
    // Waiting for the scene graph to make it a texture; released then.
    QImage m_image;
    bool m_newImage = false;
    bool m_clear = false;      // the drawn picture goes at the next frame
    bool m_shapedImage = false; // m_image / the texture is already cropped and shaped
    bool m_reloadQueued = false;
    bool m_keepShown = false;
    bool m_waitingToBeShown = false;  // a load waits for the item to become visible
    QSize m_requestedBox;
    // A shaped picture: the box it was cut for, and, once its box has changed shape, the
    // decoded picture it was cut from.
    QSize m_cutBox;
    QImage m_cutFrom;
    bool m_reshapes = false;
    bool m_decoding = false;   // a decode asked for and not yet delivered
    quint64 m_generation = 0;
    int m_decodes = 0;
    // The generation still wanted, read by the decoding threads.
    std::shared_ptr<std::atomic<quint64>> m_wanted = std::make_shared<std::atomic<quint64>>(0);
};
