// 300 posters from a warm picture cache, decoded at display size: milliseconds per poster and
// the UI thread's longest stall while they load (goal: no stall over 8 ms).
//
// The posters (600 x 900 PNG, all different) are served by the loopback HTTPS server and loaded
// once to warm the cache; the cache is then reopened as after a restart. References measured
// in the same run: the idle event loop's own longest gap, and decoding the same files at the
// same size synchronously on one thread (what a loader without the cache's pool would cost).
#include "BenchCommon.h"
#include "ApiServer.h"
#include "TestEnv.h"

#include "platform/PictureCache.h"
#include "platform/PictureImageProvider.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtConcurrent>

#include <cstdio>
#include <numeric>
#include <memory>

namespace {

constexpr int kPosters = 300;
const QSize kPosterSize(600, 900);
const QSize kDisplayBox(270, 480);   // a 180 x 320 tile, decoded at 1.5 times
constexpr int kSourcesPerTurn = 10;  // about one row of posters per event-loop turn

QByteArray poster(int index) {
    QImage image(kPosterSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPosterSize.width(), kPosterSize.height());
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 180, 200));
    gradient.setColorAt(1, QColor::fromHsv((index * 53 + 120) % 360, 200, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + index * 13) % 560, (i * 61 + index * 7) % 860, 40, 40,
                         QColor::fromHsv((i * 29 + index) % 360, 255, 255, 160));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Records the longest gap between ticks of a 1 ms timer on the thread it runs on.
class StallWatch {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            note(now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_over = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        note(m_clock.nsecsElapsed() - m_last);
        return m_longest / 1e6;
    }
    int stallsOverGoal() const { return m_over; }

private:
    void note(qint64 gap) {
        m_longest = std::max(m_longest, gap);
        m_over += gap > kGoalNs;
    }
    static constexpr qint64 kGoalNs = 8'000'000;
    int m_over = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Counts images that reached Ready or Error.
class StatusCounter : public QObject {
    Q_OBJECT
public:
    int finished = 0;
public slots:
    void statusChanged() {
        const int status = sender()->property("status").toInt();
        finished += status == 1 || status == 3;
    }
};

// Runs a plain event loop (as the UI thread does) until done() holds.
void waitUntil(const std::function<bool()> &done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    if (!done())
        loop.exec();
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::applyProgramRenderer();
    testenv::isolateXdg();
    auto server = testenv::startServer();
    if (!server) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }

    QStringList addresses;
    for (int i = 0; i < kPosters; ++i)
        addresses.append(QStringLiteral("https://%1/posters/%2.png").arg(server->hostAndPort()).arg(i));
    QList<int> indexes(kPosters);
    std::iota(indexes.begin(), indexes.end(), 0);
    const QList<QByteArray> bodies = QtConcurrent::blockingMapped(indexes, poster);
    qint64 totalBytes = 0;
    for (int i = 0; i < kPosters; ++i) {
        apiserver::ScriptedReply reply;
        reply.body = bodies[i];
        reply.contentType = "image/png";
        server->script(QStringLiteral("/posters/%1.png").arg(i), reply);
        totalBytes += bodies[i].size();
    }

    PictureCache *cache = PictureCache::instance();
    StallWatch watch;
    QObject context;

    // Idle reference: how late the 1 ms timer runs with nothing to do (the machine's own noise).
    QElapsedTimer clock;
    watch.start();
    clock.start();
    waitUntil([&] { return clock.elapsed() >= 2000; });
    const double idleStall = watch.stop();
    const int idleOver = watch.stallsOverGoal();

    // Cold: every poster over the network, stored, decoded.
    int done = 0;
    int failed = 0;
    watch.start();
    clock.restart();
    for (const QString &address : std::as_const(addresses))
        cache->load(address, kDisplayBox, &context, [&](const QImage &image, const QString &) {
            ++done;
            failed += image.isNull();
        });
    waitUntil([&] { return done == kPosters; });
    const double coldMs = clock.nsecsElapsed() / 1e6;
    const double coldStall = watch.stop();
    const int coldOver = watch.stallsOverGoal();
    const int coldRequests = int(server->requests().size());

    cache->close();   // as after a restart
    cache->open();
    server->clearRequests();

    // Reference: the same files decoded at the same size, one after another on one thread.
    QDir folder(PictureCache::folderPath());
    const QStringList files = folder.entryList({QStringLiteral("*.pic")}, QDir::Files);
    clock.restart();
    for (const QString &name : files) {
        QImageReader reader(folder.filePath(name));
        reader.setScaledSize(PictureCache::decodedSize(reader.size(), kDisplayBox));
        const QImage image = reader.read();
        Q_UNUSED(image);
    }
    const double syncMs = clock.nsecsElapsed() / 1e6;

    // Reference: the same decoding spread over as many threads as the cache decodes on, with no
    // cache in between; what the UI thread suffers from the CPU competition alone.
    QThreadPool decoders;
    decoders.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    std::atomic_int decoded = 0;
    watch.start();
    clock.restart();
    for (const QString &name : files)
        decoders.start([&decoded, path = folder.filePath(name)] {
            QImageReader reader(path);
            reader.setScaledSize(PictureCache::decodedSize(reader.size(), kDisplayBox));
            const QImage image = reader.read();
            Q_UNUSED(image);
            ++decoded;
        });
    waitUntil([&] { return decoded == files.size(); });
    const double parallelMs = clock.nsecsElapsed() / 1e6;
    const double parallelStall = watch.stop();
    const int parallelOver = watch.stallsOverGoal();

    // Warm, through the C++ interface: answers arrive on this (the UI) thread.
    done = 0;
    watch.start();
    clock.restart();
    for (const QString &address : std::as_const(addresses))
        cache->load(address, kDisplayBox, &context, [&](const QImage &image, const QString &) {
            ++done;
            failed += image.isNull();
        });
    waitUntil([&] { return done == kPosters; });
    const double warmApiMs = clock.nsecsElapsed() / 1e6;
    const double warmApiStall = watch.stop();
    const int warmApiOver = watch.stallsOverGoal();

    // Warm, through QML images and the image provider, as the screens show posters.
    QQmlEngine engine;
    engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider(cache));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Image {\n"
                      "    property string address\n"
                      "    source: address ? \"image://cached/\" + encodeURIComponent(address) : \"\"\n"
                      "    sourceSize: Qt.size(" + QByteArray::number(kDisplayBox.width()) + ", "
                          + QByteArray::number(kDisplayBox.height()) + ")\n"
                      "    asynchronous: true\n"
                      "}\n",
                      QUrl());
    std::vector<std::unique_ptr<QObject>> images;
    StatusCounter counter;
    for (int i = 0; i < kPosters; ++i) {
        images.emplace_back(component.create());
        if (!images.back()) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        QObject::connect(images.back().get(), SIGNAL(statusChanged(QQuickImageBase::Status)), &counter,
                         SLOT(statusChanged()));
    }
    // The sources are set a screenful at a time, as a view fills.
    int next = 0;
    watch.start();
    clock.restart();
    QTimer feeder;
    qint64 longestFeed = 0;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        QElapsedTimer feed;
        feed.start();
        for (int n = 0; n < kSourcesPerTurn && next < kPosters; ++n, ++next)
            images[next]->setProperty("address", addresses[next]);
        if (next == kPosters)
            feeder.stop();
        longestFeed = std::max(longestFeed, feed.nsecsElapsed());
    });
    feeder.start(0);
    waitUntil([&] { return counter.finished == kPosters; });
    const double warmQmlMs = clock.nsecsElapsed() / 1e6;
    const double warmQmlStall = watch.stop();
    const int warmQmlOver = watch.stallsOverGoal();
    int qmlErrors = 0;
    for (const auto &image : images)
        qmlErrors += image->property("status").toInt() != 1;

    const int warmRequests = int(server->requests().size());
    std::printf("posters: %d, %dx%d PNG, %.1f KiB on average, decoded to fit %dx%d\n", kPosters,
                kPosterSize.width(), kPosterSize.height(), totalBytes / 1024.0 / kPosters, kDisplayBox.width(),
                kDisplayBox.height());
    std::printf("idle event loop, 2 s (reference): longest stall %6.2f ms, %d stalls over 8 ms\n", idleStall,
                idleOver);
    std::printf("cold, over the network:          %6.2f ms per poster, longest stall %6.2f ms (%d over 8 ms), %d requests\n",
                coldMs / kPosters, coldStall, coldOver, coldRequests);
    std::printf("synchronous decode (reference):  %6.2f ms per poster (one thread, blocks it throughout)\n",
                syncMs / std::max<qsizetype>(1, files.size()));
    std::printf("parallel decode (reference):     %6.2f ms per poster, longest stall %6.2f ms (%d over 8 ms), %d threads\n",
                parallelMs / std::max<qsizetype>(1, files.size()), parallelStall, parallelOver,
                decoders.maxThreadCount());
    std::printf("warm, C++ interface:             %6.2f ms per poster, longest stall %6.2f ms (%d over 8 ms)\n",
                warmApiMs / kPosters, warmApiStall, warmApiOver);
    std::printf("warm, QML Image via provider:    %6.2f ms per poster, longest stall %6.2f ms (%d over 8 ms)\n",
                warmQmlMs / kPosters, warmQmlStall, warmQmlOver);
    std::printf("  of which setting %d sources in one turn (QML's own work): at most %.2f ms\n", kSourcesPerTurn,
                longestFeed / 1e6);
    std::printf("warm / synchronous reference:    %.2f (C++), %.2f (QML)\n", warmApiMs / syncMs,
                warmQmlMs / syncMs);
    std::printf("requests while warm: %d (expected 0); failures: %d; QML errors: %d\n", warmRequests, failed,
                qmlErrors);
    std::printf("goal: no stall over 8 ms while warm posters load -> %s%s\n",
                std::max(warmApiStall, warmQmlStall) <= 8.0 ? "met" : "NOT met",
                idleStall > 8.0 ? " (the idle reference stalls too: the machine is busy)" : "");
    images.clear();
    return 0;
}

#include "bench_picturecache.moc"
