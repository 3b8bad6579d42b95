// Plays a Lottie animation (rlottie) in a view:
//
//     LottiePlayer {
//         width: 400; height: 300
//         source: Utils.lottieUrl("no_network.json")
//         fillMode: LottiePlayer.Stretch
//     }
//
// Frames are rendered at the item's size in pixels on a worker thread; the UI thread only
// paints the last finished frame. At most one frame is in flight, so a slow machine drops
// frames instead of queueing them. The clock stands still while the item is hidden.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace rlottie {
class Animation;
}
class QNetworkReply;

class LottiePlayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // qrc:, file: or a plain path; an http(s) address is fetched with the application's client.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool playing READ isPlaying WRITE setPlaying NOTIFY playingChanged)
    // Start again after the last frame; otherwise stay on it.
    Q_PROPERTY(bool loops READ loops WRITE setLoops NOTIFY loopsChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(qreal frameRate READ frameRate NOTIFY statusChanged)
    // The frame on screen (-1 before the first one is drawn). Writing it jumps there.
    Q_PROPERTY(int frame READ frame WRITE setFrame NOTIFY frameChanged)
public:
    enum FillMode { PreserveAspectFit, Stretch };
    Q_ENUM(FillMode)
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit LottiePlayer(QQuickItem *parent = nullptr);
    ~LottiePlayer() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);
    bool loops() const { return m_loops; }
    void setLoops(bool loops);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    Status status() const { return m_status; }
    int frameCount() const { return m_frameCount; }
    qreal frameRate() const { return m_frameRate; }
    int frame() const { return m_shownFrame; }
    void setFrame(int frame);

    // The last finished frame as it is painted (for tests and tools).
    QImage currentImage() const { return m_image; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void playingChanged();
    void loopsChanged();
    void fillModeChanged();
    void statusChanged();
    void frameChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void load();
    void takeJson(const QByteArray &json);
    void setStatus(Status status);
    void updateClock();
    int frameNow();
    void tick();
    void requestFrame(int frame);

    QUrl m_source;
    bool m_playing = true;
    bool m_loops = true;
    FillMode m_fillMode = PreserveAspectFit;
    Status m_status = Null;
    int m_frameCount = 0;
    qreal m_frameRate = 0;

    std::shared_ptr<rlottie::Animation> m_animation;
    QPointer<QNetworkReply> m_reply;
    QTimer m_ticker;
    QElapsedTimer m_clock;   // runs while the animation advances
    int m_clockStartFrame = 0;
    bool m_rendering = false;
    bool m_dirty = false;    // size or frame changed while a frame was in flight
    int m_generation = 0;    // discards frames rendered for an older source or size
    int m_shownFrame = -1;
    int m_wantedFrame = 0;   // the frame shown while not playing
    QImage m_image;
};
