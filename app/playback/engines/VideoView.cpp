#include "playback/engines/VideoView.h"

#include "playback/engines/VlcPlayer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QtQml>

namespace {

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

VideoView::VideoView(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QVideoSink *VideoView::videoSink()
{
    if (!m_sink) {
        m_sink = std::make_unique<QVideoSink>();
        connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &VideoView::onFrame);
    }
    return m_sink.get();
}

VideoView::~VideoView()
{
    detachEngine();
    if (m_mappedFrame.isMapped())
        m_mappedFrame.unmap();
}

void VideoView::setEngine(PlayerEngine *engine)
{
    if (engine == m_engine)
        return;
    detachEngine();
    clearFrame();
    m_engine = engine;
    if (m_engine) {
        if (auto *vlc = qobject_cast<VlcPlayer *>(engine)) {
            // A frame still queued for this view after the engine left it goes nowhere.
            const QPointer<VideoView> self(this);
            const QPointer<PlayerEngine> from(engine);
            vlc->setFrameReceiver(this, [self, from](const QVideoFrame &frame) {
                if (self && from && self->m_engine == from)
                    self->onFrame(frame);
            });
        } else {
            m_engine->setVideoSink(videoSink());
        }
        connect(m_engine, &QObject::destroyed, this, [this] { emit engineChanged(); });
        connect(m_engine, &PlayerEngine::videoSizeChanged, this, [this] {
            tellViewSize();
            layoutVideoOutput();
            emit pictureRectChanged();
            update();
        });
    }
    m_toldSize = QSize();
    tellViewSize();
    emit engineChanged();
}

void VideoView::detachEngine()
{
    if (!m_engine)
        return;
    disconnect(m_engine, nullptr, this, nullptr);
    // A later surface may already have taken the engine over.
    if (auto *vlc = qobject_cast<VlcPlayer *>(m_engine.data()); vlc && vlc->frameReceiver() == this)
        vlc->setFrameReceiver(nullptr, {});
    else if (m_sink && m_engine->videoSink() == m_sink.get())
        m_engine->setVideoSink(nullptr);
    m_engine = nullptr;
}

void VideoView::clearFrame()
{
    if (!m_frame.isValid())
        return;
    m_frame = QVideoFrame();
    m_frameDirty = true;
    if (m_videoOutputSink)
        m_videoOutputSink->setVideoFrame(QVideoFrame());
    emit hasFrameChanged();
    emit pictureRectChanged();
    update();
}

void VideoView::setFit(const QString &fit)
{
    const QString value = fit == QLatin1String("fill") || fit == QLatin1String("cover") ? fit : QStringLiteral("contain");
    if (value == m_fit)
        return;
    m_fit = value;
    layoutVideoOutput();
    tellViewSize();
    update();
    emit fitChanged();
    emit pictureRectChanged();
}

void VideoView::setBackground(const QColor &colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
    emit backgroundChanged();
}

QSizeF VideoView::pictureProportions() const
{
    if (m_engine && !m_engine->videoSize().isEmpty())
        return m_engine->videoSize();
    return m_frame.size();
}

void VideoView::tellViewSize()
{
    if (!m_engine || !window())
        return;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    QSize shown = QSizeF(width() * ratio, height() * ratio).toSize();
    if (shown.isEmpty())
        return;
    // Filling or covering, the whole picture is larger than the item in one direction: the
    // engine's frame covers the item, and is cut or squeezed to it while drawn.
    const QSizeF proportions = pictureProportions();
    if (m_fit != QLatin1String("contain") && !proportions.isEmpty())
        shown = proportions.scaled(QSizeF(shown), Qt::KeepAspectRatioByExpanding).toSize();
    if (shown == m_toldSize)
        return;
    m_toldSize = shown;
    m_engine->setViewSize(shown);
}

bool VideoView::softwareRenderer() const
{
    QQuickWindow *w = window();
    QSGRendererInterface *renderer = w ? w->rendererInterface() : nullptr;
    return renderer ? renderer->graphicsApi() == QSGRendererInterface::Software : VlcPlayer::softwareRendering();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange && value.window) {
        // Engines made from now on ask the decoder for what this renderer draws best.
        const bool software = softwareRenderer();
        VlcPlayer::setSoftwareRendering(software);
    }
    QQuickItem::itemChange(change, value);
    if ((change == ItemSceneChange && value.window) || change == ItemDevicePixelRatioHasChanged)
        tellViewSize();
    // The picture stays under every child the page adds (its overlay), whenever it comes.
    if (change == ItemChildAddedChange && m_videoOutput && value.item != m_videoOutput) {
        const QList<QQuickItem *> children = childItems();
        if (children.first() != m_videoOutput)
            m_videoOutput->stackBefore(children.first());
    }
}

void VideoView::ensureVideoOutput()
{
    if (m_videoOutput || m_videoOutputFailed)
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    QQmlComponent component(engine);
    component.setData("import QtMultimedia\nVideoOutput {}\n", QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create(qmlContext(this)));
    if (!item) {
        qWarning().noquote() << "Video output unavailable:" << component.errorString();
        m_videoOutputFailed = true;
        return;
    }
    item->setParentItem(this);
    item->setParent(this);
    // Under the children the page put in this item (its overlay).
    const QList<QQuickItem *> children = childItems();
    if (!children.isEmpty() && children.first() != item)
        item->stackBefore(children.first());
    m_videoOutput = item;
    m_videoOutputSink = item->property("videoSink").value<QVideoSink *>();
    layoutVideoOutput();
    if (m_videoOutputSink && m_frame.isValid())
        m_videoOutputSink->setVideoFrame(m_frame);
}

void VideoView::layoutVideoOutput()
{
    if (!m_videoOutput)
        return;
    m_videoOutput->setSize(size());
    // VideoOutput.Stretch is 0, PreserveAspectFit 1, PreserveAspectCrop 2.
    m_videoOutput->setProperty("fillMode", m_fit == QLatin1String("fill") ? 0 : m_fit == QLatin1String("cover") ? 2 : 1);
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutVideoOutput();
    tellViewSize();
    update();
    if (newGeometry.size() != oldGeometry.size())
        emit pictureRectChanged();
}

void VideoView::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    const bool first = !m_frame.isValid() || m_frame.size() != frame.size();
    m_frame = frame;
    if (!softwareRenderer())
        ensureVideoOutput();
    if (m_videoOutputSink && !softwareRenderer()) {
        m_videoOutputSink->setVideoFrame(frame);
    } else {
        m_frameDirty = true;
        update();
    }
    if (first) {
        tellViewSize();
        emit hasFrameChanged();
        emit pictureRectChanged();
    }
    emit frameShown();
}

QRectF VideoView::pictureRect() const
{
    const QRectF box = boundingRect();
    const QSizeF proportions = pictureProportions();
    if (!m_frame.isValid() || box.isEmpty() || proportions.isEmpty())
        return {};
    if (m_fit == QLatin1String("fill"))
        return box;
    QSizeF picture = proportions;
    picture.scale(box.size(), m_fit == QLatin1String("cover") ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(box.x() + (box.width() - picture.width()) / 2, box.y() + (box.height() - picture.height()) / 2,
                  picture.width(), picture.height());
}

QSGNode *VideoView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<SurfaceNode *>(oldNode);
    if (!node) {
        node = new SurfaceNode;
        node->background = window()->createRectangleNode();
        node->appendChildNode(node->background);
        // Made with the root, never added later: the software renderer places a node added to
        // an existing item later without the item's own offset.
        QImage none(1, 1, QImage::Format_RGB32);
        none.fill(Qt::black);
        node->picture = window()->createImageNode();
        node->picture->setOwnsTexture(true);
        node->picture->setFiltering(QSGTexture::Linear);
        node->picture->setTexture(window()->createTextureFromImage(none));
        node->picture->setRect(QRectF());
        node->appendChildNode(node->picture);
    }
    node->background->setRect(boundingRect());
    node->background->setColor(m_background);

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
            mapped = QVideoFrame();
        }
        QSGTexture *texture = image.isNull() ? nullptr : window()->createTextureFromImage(image);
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
    // Only the part of the picture inside the item is drawn, from the matching part of the
    // frame; a frame the engine drew at the shown size is drawn 1:1, without filtering.
    const QRectF whole = pictureRect();
    const QRectF shown = whole.intersected(boundingRect());
    const QSizeF texture = node->picture->texture()->textureSize();
    if (whole.isEmpty() || shown.isEmpty() || texture.isEmpty()) {
        node->picture->setRect(QRectF());
        return node;
    }
    const qreal sx = texture.width() / whole.width();
    const qreal sy = texture.height() / whole.height();
    const QRectF source((shown.x() - whole.x()) * sx, (shown.y() - whole.y()) * sy, shown.width() * sx, shown.height() * sy);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const bool oneToOne = qAbs(source.width() - shown.width() * ratio) < 1 && qAbs(source.height() - shown.height() * ratio) < 1;
    node->picture->setFiltering(oneToOne ? QSGTexture::Nearest : QSGTexture::Linear);
    node->picture->setSourceRect(source);
    node->picture->setRect(shown);
    return node;
}

void VideoView::releaseResources()
{
    if (m_mappedFrame.isMapped())
        m_mappedFrame.unmap();
    m_mappedFrame = QVideoFrame();
    m_frameDirty = true;
}
