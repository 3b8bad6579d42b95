// Draws an engine's frames under either Qt Quick renderer. Qt's VideoOutput draws nothing under
// the software renderer, so there this item paints each frame (asked of the engine as RGB) into
// an image node itself; under a GPU renderer it hands the planar frames to a VideoOutput child,
// whose shaders convert the colours. Black until the first frame arrives.
#pragma once

#include "playback/PlayerEngine.h"

#include <QPointer>
#include <QQuickItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

class QSGTexture;

class VlcVideoSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The engine whose frames are shown; may be replaced by the next engine at any time.
    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int engineId READ engineId NOTIFY engineChanged)
    // "fill" stretches the picture over the item; "contain" (the default) letterboxes it.
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY hasFrameChanged)
public:
    explicit VlcVideoSurface(QQuickItem *parent = nullptr);
    ~VlcVideoSurface() override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    int engineId() const { return m_engine ? m_engine->engineId() : 0; }
    QString fit() const { return m_fit; }
    void setFit(const QString &fit);
    bool hasFrame() const { return m_frame.isValid(); }
    QSize frameSize() const { return m_frame.size(); }

    // The sink this surface gives its engine.
    QVideoSink *videoSink() { return &m_sink; }
    // Where the picture lies inside the item for the current fit (empty without a frame).
    QRectF pictureRect() const;

signals:
    void engineChanged();
    void fitChanged();
    void hasFrameChanged();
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

    QPointer<PlayerEngine> m_engine;
    QString m_fit = QStringLiteral("contain");
    QVideoSink m_sink;
    QVideoFrame m_frame;
    // Software renderer: the frame the image node shows stays mapped while it is shown.
    QVideoFrame m_mappedFrame;
    QImage m_convertedImage;
    bool m_frameDirty = false;
    // GPU renderers.
    QPointer<QQuickItem> m_videoOutput;
    QPointer<QVideoSink> m_videoOutputSink;
};
