/*
 * Plays a Lottie animation inside a Qt Quick scene: load() reads the JSON from a qrc path, a local
 * file or over HTTP, takeJson() parses it with rlottie, and requestFrame() renders frames on a
 * worker thread into the image that paint() draws. Playback follows an elapsed clock rather than
 * counting timer ticks: m_ticker only wakes tick(), which asks frameNow() where the clock stands.
 * m_wantedFrame holds the position while the clock is stopped. m_generation lets load() discard
 * renders still running for an earlier source.
 */
#include "LottiePlayer.h"

#include "Utils/Assets.h"
#include "Utils/Request.h"
#include "platform/HttpClientFactory.h"

#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqml.h>

#include <rlottie.h>

#include <algorithm>
#include <cmath>

namespace {

// An animation file is a few kilobytes; anything far larger is not one we should parse.
constexpr qint64 kMaxJsonBytes = 8 * 1024 * 1024;

// Runs on a worker thread; rlottie writes straight into the image's pixel buffer, using its row
// stride.
QImage renderFrame(const std::shared_ptr<rlottie::Animation> &animation, int frame, QSize size,
                   bool keepAspectRatio) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(size.width()),
                             size_t(size.height()), size_t(image.bytesPerLine()));
    animation->renderSync(size_t(frame), surface, keepAspectRatio);
    return image;
}

}  // namespace

LottiePlayer::LottiePlayer(QQuickItem *parent) : QQuickPaintedItem(parent) {
    // The timer only decides when to redraw; a late tick skips ahead because the frame comes from
    // the clock.
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &LottiePlayer::tick);
}

LottiePlayer::~LottiePlayer() = default;

void LottiePlayer::setSource(const QUrl &source) {
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    load();
}

void LottiePlayer::setPlaying(bool playing) {
    if (playing == m_playing)
        return;
    // Pausing keeps the position the clock had reached, so a later resume starts there.
    if (!playing)
        m_wantedFrame = frameNow();
    m_playing = playing;
    emit playingChanged();
    updateClock();
}

void LottiePlayer::setLoops(bool loops) {
    if (loops == m_loops)
        return;
    m_loops = loops;
    emit loopsChanged();
}

void LottiePlayer::setFillMode(FillMode mode) {
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    if (m_status == Ready)
        requestFrame(m_playing ? frameNow() : m_wantedFrame);
}

void LottiePlayer::setFrame(int frame) {
    // Before a file is read the frame count is 0, so there is no upper bound yet; takeJson()
    // clamps later, e.g. 500 becomes 119 for 120 frames.
    if (m_frameCount > 0)
        frame = std::clamp(frame, 0, m_frameCount - 1);
    m_wantedFrame = std::max(0, frame);
    // While playing, the clock restarts from the new frame so playback continues from it.
    if (m_clock.isValid()) {
        m_clockStartFrame = m_wantedFrame;
        m_clock.restart();
    }
    if (m_status == Ready)
        requestFrame(m_wantedFrame);
}

void LottiePlayer::paint(QPainter *painter) {
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}

void LottiePlayer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        // A zero size stops the clock and a non-zero one may start it; a running clock renders at
        // the new size on its next tick.
        updateClock();
        if (m_status == Ready && !m_ticker.isActive())
            requestFrame(m_wantedFrame);
    }
}

void LottiePlayer::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    // Becoming hidden or leaving the window stops the clock; coming back may start it.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateClock();
}

void LottiePlayer::load() {
    if (m_reply) {
        // Disconnected before the abort, because aborting finishes the reply and its handler would
        // otherwise report an error for the old source.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_ticker.stop();
    m_clock.invalidate();
    m_animation.reset();
    // Renders still in flight carry the old number, and their results are thrown away.
    ++m_generation;
    // Another animation starts from its beginning; a frame set before any was read stays.
    if (m_frameCount > 0)
        m_wantedFrame = 0;
    m_frameCount = 0;
    m_frameRate = 0;
    // Signals and repaints only when something was actually shown.
    if (!m_image.isNull() || m_shownFrame != -1) {
        m_image = QImage();
        m_shownFrame = -1;
        emit frameChanged();
        update();
    }
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    setStatus(Loading);
    if (Utils::isHttp(m_source.toString())) {
        QNetworkRequest request(m_source);
        // May block until the TLS configuration has been built.
        request.setSslConfiguration(MyHttpOverrides::sslConfiguration());
        m_reply = Utils::globalHttpClient()->get(request);
        connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Any non-2xx answer fails, including a missing status code (0).
            if (reply->error() != QNetworkReply::NoError || status / 100 != 2) {
                qWarning().noquote() << "LottiePlayer: cannot load" << m_source.toString();
                setStatus(Error);
                return;
            }
            // At most kMaxJsonBytes are read; anything beyond is left unread.
            takeJson(reply->read(kMaxJsonBytes));
        });
        return;
    }
    QString path = m_source.toString();
    // qrc:/a.json becomes the resource path ":/a.json"; other non-file sources are used as their
    // string.
    if (m_source.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + m_source.path();
    else if (m_source.isLocalFile())
        path = m_source.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "LottiePlayer: cannot open" << m_source.toString();
        setStatus(Error);
        return;
    }
    takeJson(file.read(kMaxJsonBytes));
}

void LottiePlayer::takeJson(const QByteArray &json) {
    // Parsed without rlottie's model cache: a changed file under the same address must not
    // play the old animation.
    std::unique_ptr<rlottie::Animation> animation =
        json.isEmpty() ? nullptr : rlottie::Animation::loadFromData(json.toStdString(), m_source.toString().toStdString(), "", false);
    // The negated test also rejects a NaN rate; the rate is later a divisor and a multiplier.
    if (!animation || animation->totalFrame() == 0 || !(animation->frameRate() > 0)) {
        qWarning().noquote() << "LottiePlayer: not a playable animation:" << m_source.toString();
        setStatus(Error);
        return;
    }
    m_frameCount = int(animation->totalFrame());
    m_frameRate = animation->frameRate();
    // A frame asked for before the file was read stays asked for.
    m_wantedFrame = std::clamp(m_wantedFrame, 0, m_frameCount - 1);
    m_animation = std::move(animation);
    setStatus(Ready);
    updateClock();
    if (!m_ticker.isActive())
        requestFrame(m_wantedFrame);
}

void LottiePlayer::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void LottiePlayer::updateClock() {
    // The clock runs only when every condition holds, and any of the setters may change one.
    const bool run = m_playing && m_status == Ready && isVisible() && window() && width() > 0 && height() > 0;
    if (run == m_ticker.isActive())
        return;
    if (run) {
        m_clockStartFrame = m_wantedFrame;
        m_clock.start();
        // Rounded to the frame interval but never below 16 ms: 30 fps gives 33 ms, 120 fps gives
        // 16.
        m_ticker.start(std::max(16, int(std::lround(1000.0 / m_frameRate))));
        // Renders the first frame at once instead of one interval later.
        tick();
    } else {
        // Stopping records where the clock had got to.
        m_wantedFrame = frameNow();
        m_ticker.stop();
        m_clock.invalidate();
    }
}

int LottiePlayer::frameNow() {
    if (!m_clock.isValid() || m_frameCount <= 0)
        return m_wantedFrame;
    // E.g. starting at frame 10, 1500 ms at 30 fps advances 45 frames to 55, which is frame 5 of
    // 50 when looping and 49 otherwise.
    const qint64 advanced = qint64(double(m_clock.elapsed()) * m_frameRate / 1000.0);
    const qint64 frame = m_clockStartFrame + advanced;
    if (m_loops)
        return int(frame % m_frameCount);
    return int(std::min<qint64>(frame, m_frameCount - 1));
}

void LottiePlayer::tick() {
    const int frame = frameNow();
    // Playback ends here without setPlaying(), so the position is kept in place of frameNow().
    if (!m_loops && frame == m_frameCount - 1) {
        // The last frame stays; the clock is no longer needed.
        m_wantedFrame = frame;
        m_ticker.stop();
        m_clock.invalidate();
        m_playing = false;
        emit playingChanged();
    }
    requestFrame(frame);
}

void LottiePlayer::requestFrame(int frame) {
    if (!m_animation)
        return;
    // Only one render runs at a time; further requests only set m_dirty.
    if (m_rendering) {
        m_dirty = true;
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole device pixels: 100.5 wide at ratio 2 gives 201.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty())
        return;
    m_rendering = true;
    const int generation = m_generation;
    const bool keepAspectRatio = m_fillMode == PreserveAspectFit;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation, frame, dpr] {
        watcher->deleteLater();
        m_rendering = false;
        if (generation == m_generation) {
            m_image = watcher->result();
            m_image.setDevicePixelRatio(dpr);
            if (m_shownFrame != frame) {
                m_shownFrame = frame;
                emit frameChanged();
            }
            update();
        }
        if (m_dirty) {
            m_dirty = false;
            // One follow-up render of the frame current now, not of each skipped request.
            requestFrame(m_ticker.isActive() ? frameNow() : m_wantedFrame);
        }
    });
    // The shared pointer is copied into the task, so the animation outlives a load() that resets
    // m_animation mid-render.
    watcher->setFuture(QtConcurrent::run(renderFrame, m_animation, frame, pixels, keepAspectRatio));
}
