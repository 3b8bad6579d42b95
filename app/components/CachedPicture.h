// The drawing half of CachedImage.qml: one picture from the picture cache (network
// addresses) or from the application's own resources, decoded off the UI thread at the
// size it is shown, drawn with a fit and rounded corners. The corners are painted, so they
// are round with every scene graph backend, the software one included.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CachedPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // An http(s) address goes through the picture cache; "qrc:/..." and ":/..." are packaged
    // pictures. Empty or anything else: Error.
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    // The decode box; a side of 0 is free (keeps the aspect ratio).
    Q_PROPERTY(QSize decodeSize READ decodeSize WRITE setDecodeSize NOTIFY decodeSizeChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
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
    QSize pictureSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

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

private:
    void reload();
    void setStatus(Status status);
    void deliver(quint64 generation, const QImage &image, const QString &error);

    QString m_address;
    QSize m_decodeSize;
    Fit m_fit = Fit::ScaleDown;
    qreal m_radius = 0;
    Status m_status = Status::Null;
    QImage m_image;
    quint64 m_generation = 0;
};
