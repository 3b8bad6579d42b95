// The picture of any engine (libVLC, libmpv, Qt Multimedia), fitted into the item as
// "contain" (letterboxed), "fill" (stretched) or "cover" (filling the item, the overflow cut
// off), on a background colour, under the item's own children (the pages' overlays).
//
// The item tells its engine the size in device pixels the picture is shown at, so that every
// engine that can scales while it converts colours, once, and the picture is drawn 1:1 instead
// of being scaled by the scene graph on every frame.
//
// Qt's VideoOutput draws nothing under the software renderer, so there this item paints each
// frame (asked of the engine as RGB) into an image node itself; under a GPU renderer it hands
// the planar frames to a VideoOutput child, whose shaders convert the colours.
//
// Making a QVideoSink (or a VideoOutput) starts Qt Multimedia's backend, GStreamer, on the UI
// thread: hundreds of milliseconds, more while GStreamer rebuilds its plug-in registry. libVLC
// hands its frames to this item directly, so under the software renderer a libVLC picture
// starts none of it; the sink is made only for an engine that delivers into one, when it comes,
// and the VideoOutput with the first frame it has to draw.
#pragma once

#include "playback/engines/PlayerEngine.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSGTexture;

class VideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The engine whose frames are shown; may be replaced by the next engine at any time.
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int engineId READ engineId NOTIFY engineChanged)
    // "contain" (the default), "fill" or "cover".
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY hasFrameChanged)
    // Where the whole picture lies for the current fit, in item coordinates (with "cover" it
    // reaches beyond the item; only the part inside is drawn). Empty without a frame.
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY pictureRectChanged)
public:
    explicit VideoView(QQuickItem *parent = nullptr);
    ~VideoView() override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    int engineId() const { return m_engine ? m_engine->engineId() : 0; }
    QString fit() const { return m_fit; }
    void setFit(const QString &fit);
    QColor background() const { return m_background; }
    void setBackground(const QColor &colour);
    bool hasFrame() const { return m_frame.isValid(); }
    QSize frameSize() const { return m_frame.size(); }
    QRectF pictureRect() const;

    // The sink this view gives an engine that delivers into one (made on first use).
    QVideoSink *videoSink();
    // The size in device pixels last told to the engine (empty: none told).
    QSize toldViewSize() const { return m_toldSize; }

signals:
    void engineChanged();
    void fitChanged();
    void backgroundChanged();
    void hasFrameChanged();
    void pictureRectChanged();
    // Each frame taken from the engine (tests and benchmarks count them).
    void frameShown();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;

private:
    void onFrame(const QVideoFrame &frame);
    void detachEngine();
    void clearFrame();
    bool softwareRenderer() const;
    void ensureVideoOutput();
    void layoutVideoOutput();
    // Tells the engine the size the whole picture is shown at, when it changed.
    void tellViewSize();
    // The picture's proportions: the engine's video size, else the frame's.
    QSizeF pictureProportions() const;

    QPointer<PlayerEngine> m_engine;
    QString m_fit = QStringLiteral("contain");
    QColor m_background = Qt::black;
    std::unique_ptr<QVideoSink> m_sink;
    QVideoFrame m_frame;
    QSize m_toldSize;
    // Software renderer: the frame the image node shows stays mapped while it is shown.
    QVideoFrame m_mappedFrame;
    QImage m_convertedImage;
    bool m_frameDirty = false;
    // GPU renderers.
    QPointer<QQuickItem> m_videoOutput;
    QPointer<QVideoSink> m_videoOutputSink;
    bool m_videoOutputFailed = false;
};
