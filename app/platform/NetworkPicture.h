// A network picture loaded afresh every time it is shown, through the program's HTTP client
// (its trust store and redirect rules) and without the picture cache: for a picture the server
// may change at any time under the same address (the customer-service code).
//
//     NetworkPicture { width: 400; height: 400; source: settings.kefuerwm; radius: 10 }
//
// The body is read up to a size limit and decoded beside the UI thread at the item's size.
#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QNetworkAccessManager;
class QNetworkReply;

class NetworkPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kTimeoutMs = 30 * 1000;

    explicit NetworkPicture(QQuickItem *parent = nullptr);
    ~NetworkPicture() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);

    QString m_source;
    qreal m_radius = 0;
    Status m_status = Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    QNetworkAccessManager *m_client = nullptr;
    quint64 m_generation = 0;
};
