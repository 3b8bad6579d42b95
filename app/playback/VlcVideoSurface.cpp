/*
 * A Qt Quick item that takes an engine's frames through its own QVideoSink and shows them in one
 * of two ways. Under a GPU renderer, onFrame hands each frame to a VideoOutput child. Under the
 * software renderer, it marks the frame dirty, and updatePaintNode turns it into a texture on its
 * image node. setEngine gives the engine this sink and detachEngine takes it back. m_mappedFrame
 * keeps the shown RGB frame mapped until the next frame replaces it, or until nothing is drawn
 * here, releaseResources runs or the item is destroyed.
 */
#include "playback/VlcVideoSurface.h"

#include "playback/VlcPlayer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QtQml>

namespace {

// Both layouts are drawn as RGB32, and the alpha byte is ignored.
bool isRgb32(QVideoFrameFormat::PixelFormat format)
{
    return format == QVideoFrameFormat::Format_BGRX8888 || format == QVideoFrameFormat::Format_BGRA8888;
}

// The root node: black over the whole item, the picture (software renderer) as its child.
class SurfaceNode : public QSGNode {
public:
    QSGRectangleNode *background = nullptr;
    QSGImageNode *picture = nullptr;
};

}  // namespace

VlcVideoSurface::VlcVideoSurface(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &VlcVideoSurface::onFrame);
}

VlcVideoSurface::~VlcVideoSurface()
{
    detachEngine();
    if (m_mappedFrame.isMapped())
        m_mappedFrame.unmap();
}

void VlcVideoSurface::setEngine(PlayerEngine *engine)
{
    // Setting the same engine again neither clears the frame nor hands the sink over again.
    if (engine == m_engine)
        return;
    detachEngine();
    // The old frame goes first, so the new engine's first frame counts as a first frame in onFrame
    // and emits hasFrameChanged.
    clearFrame();
    m_engine = engine;
    if (m_engine) {
        m_engine->setVideoSink(&m_sink);
        // m_engine is a QPointer, so after this signal the engine property reads null.
        connect(m_engine, &QObject::destroyed, this, [this] { emit engineChanged(); });
    }
    emit engineChanged();
}

void VlcVideoSurface::detachEngine()
{
    if (!m_engine)
        return;
    disconnect(m_engine, nullptr, this, nullptr);
    // A later surface may already have taken the engine over.
    if (m_engine->videoSink() == &m_sink)
        m_engine->setVideoSink(nullptr);
    m_engine = nullptr;
}

void VlcVideoSurface::clearFrame()
{
    if (!m_frame.isValid())
        return;
    // hasFrame turns false, and the dirty flag makes the next paint pass empty the picture.
    m_frame = QVideoFrame();
    m_frameDirty = true;
    if (m_videoOutputSink)
        m_videoOutputSink->setVideoFrame(QVideoFrame());
    emit hasFrameChanged();
    update();
}

void VlcVideoSurface::setFit(const QString &fit)
{
    // Any value but "fill" becomes "contain"; e.g. "stretch" gives "contain".
    const QString value = fit == QLatin1String("fill") ? fit : QStringLiteral("contain");
    if (value == m_fit)
        return;
    m_fit = value;
    layoutVideoOutput();
    update();
    emit fitChanged();
}

bool VlcVideoSurface::softwareRenderer() const
{
    QQuickWindow *w = window();
    QSGRendererInterface *renderer = w ? w->rendererInterface() : nullptr;
    // Before the item has a window and a renderer, VlcPlayer's process-wide guess answers.
    return renderer ? renderer->graphicsApi() == QSGRendererInterface::Software : VlcPlayer::softwareRendering();
}

void VlcVideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Acts only when the item enters a window; on leaving one, value.window is null.
    if (change == ItemSceneChange && value.window) {
        // Engines made from now on ask the decoder for what this renderer draws best.
        const bool software = softwareRenderer();
        VlcPlayer::setSoftwareRendering(software);
        if (!software)
            ensureVideoOutput();
    }
    QQuickItem::itemChange(change, value);
}

void VlcVideoSurface::ensureVideoOutput()
{
    if (m_videoOutput)
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    QQmlComponent component(engine);
    // QML built in memory and created in this item's own context, so it needs the item to belong
    // to a QML engine.
    component.setData("import QtMultimedia\nVideoOutput {}\n", QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create(qmlContext(this)));
    if (!item) {
        qWarning().noquote() << "Video output unavailable:" << component.errorString();
        return;
    }
    item->setParentItem(this);
    // Parented both visually and as a QObject, so the VideoOutput is deleted with the surface.
    item->setParent(this);
    m_videoOutput = item;
    // If the property yields no sink, drawHere stays true in updatePaintNode and frames are drawn
    // by this item.
    m_videoOutputSink = item->property("videoSink").value<QVideoSink *>();
    layoutVideoOutput();
    // A frame that arrived before the VideoOutput existed is shown at once.
    if (m_videoOutputSink && m_frame.isValid())
        m_videoOutputSink->setVideoFrame(m_frame);
}

void VlcVideoSurface::layoutVideoOutput()
{
    if (!m_videoOutput)
        return;
    m_videoOutput->setSize(size());
    // VideoOutput.Stretch is 0, VideoOutput.PreserveAspectFit 1.
    m_videoOutput->setProperty("fillMode", m_fit == QLatin1String("fill") ? 0 : 1);
}

void VlcVideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutVideoOutput();
    update();
}

void VlcVideoSurface::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    // True for the first frame and on a size change, e.g. 1280x720 followed by 1920x1080, so that
    // frameSize listeners hear it.
    const bool first = !m_frame.isValid() || m_frame.size() != frame.size();
    m_frame = frame;
    if (m_videoOutputSink && !softwareRenderer()) {
        m_videoOutputSink->setVideoFrame(frame);
    } else {
        m_frameDirty = true;
        update();
    }
    if (first)
        emit hasFrameChanged();
    emit frameShown();
}

QRectF VlcVideoSurface::pictureRect() const
{
    // Worked example for "contain": a 1920x1080 frame in an 800x600 box scales to 800x450 and sits
    // at y = (600 - 450) / 2 = 75.
    const QRectF box = boundingRect();
    if (!m_frame.isValid() || box.isEmpty())
        return {};
    if (m_fit == QLatin1String("fill"))
        return box;
    QSizeF picture = m_frame.size();
    picture.scale(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.x() + (box.width() - picture.width()) / 2, box.y() + (box.height() - picture.height()) / 2,
                  picture.width(), picture.height());
}

QSGNode *VlcVideoSurface::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // The only node this item returns is a SurfaceNode, so the cast back holds.
    auto *node = static_cast<SurfaceNode *>(oldNode);
    if (!node) {
        node = new SurfaceNode;
        node->background = window()->createRectangleNode();
        node->background->setColor(Qt::black);
        node->appendChildNode(node->background);
        // Made with the root, never added later: the software renderer places a node added to
        // an existing item later without the item's own offset.
        QImage none(1, 1, QImage::Format_RGB32);
        none.fill(Qt::black);
        node->picture = window()->createImageNode();
        // The node owns its texture, so each later setTexture replaces, and frees, the previous
        // one.
        node->picture->setOwnsTexture(true);
        node->picture->setFiltering(QSGTexture::Linear);
        node->picture->setTexture(window()->createTextureFromImage(none));
        node->picture->setRect(QRectF());
        node->appendChildNode(node->picture);
    }
    node->background->setRect(boundingRect());

    // Under a GPU renderer the VideoOutput child draws the picture.
    const bool drawHere = softwareRenderer() || !m_videoOutputSink;
    if (!drawHere || !m_frame.isValid()) {
        // The picture shows nothing and no longer holds the decoder's memory.
        if (m_mappedFrame.isValid()) {
            QImage none(1, 1, QImage::Format_RGB32);
            none.fill(Qt::black);
            node->picture->setTexture(window()->createTextureFromImage(none));
        }
        node->picture->setRect(QRectF());
        if (m_mappedFrame.isMapped())
            m_mappedFrame.unmap();
        m_mappedFrame = QVideoFrame();
        m_frameDirty = true;
        return node;
    }

    // Geometry-only updates skip the upload and only move the rectangle below.
    if (m_frameDirty) {
        m_frameDirty = false;
        QImage image;
        QVideoFrame mapped = m_frame;
        if (isRgb32(m_frame.pixelFormat()) && mapped.map(QVideoFrame::ReadOnly)) {
            // The decoder wrote RGB for us: the frame's memory is shown as it is.
            image = QImage(mapped.bits(0), mapped.width(), mapped.height(), mapped.bytesPerLine(0),
                           QImage::Format_RGB32);
        } else {
            // A planar frame under the software renderer (an engine made before the surface
            // knew its renderer): converted once here.
            m_convertedImage = m_frame.toImage();
            image = m_convertedImage;
            // A converted picture needs no mapped frame; m_convertedImage keeps its pixels alive.
            mapped = QVideoFrame();
        }
        QSGTexture *texture = image.isNull() ? nullptr : window()->createTextureFromImage(image);
        // On a failed conversion the previous picture stays. m_frameDirty is already false, so the
        // next upload waits for the next frame.
        if (!texture) {
            if (mapped.isMapped())
                mapped.unmap();
            return node;
        }
        node->picture->setTexture(texture);
        // The previous frame may be written again by the decoder once its texture is gone.
        if (m_mappedFrame.isMapped())
            m_mappedFrame.unmap();
        m_mappedFrame = mapped;
    }
    // Recomputed on every pass, so size and fit changes apply without a new frame.
    node->picture->setRect(pictureRect());
    return node;
}

// The next paint pass uploads the current frame again, because the flag is set dirty.
void VlcVideoSurface::releaseResources()
{
    if (m_mappedFrame.isMapped())
        m_mappedFrame.unmap();
    m_mappedFrame = QVideoFrame();
    m_frameDirty = true;
}
