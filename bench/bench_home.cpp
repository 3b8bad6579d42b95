// The home screen in the application's own frame (offscreen, 1920 x 1080), after the splash:
//  - from the home screen's creation to its first presented frame, with the stored front page
//    and no network, and with the network and nothing stored; and whether that first frame
//    already shows the rows (goal: the stored front page is drawn in the first frame);
//  - resident memory with the whole front page shown and its posters loaded (goal: 150 MB).
// Prints measurements and ratios only.
#include "ApiServer.h"
#include "TestEnv.h"

#include "Startup.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "pages/home/HomeState.h"
#include "platform/Navigator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kDefaultRuns = 5;
constexpr qint64 kGoalResidentMb = 150;

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void collectPictures(QQuickItem *root, int &loading, int &ready) {
    if (!root)
        return;
    if (root->inherits("CachedPicture") && root->isVisible()) {
        const int status = root->property("status").toInt();
        loading += status == 1;
        ready += status == 2;
    }
    for (QQuickItem *child : root->childItems())
        collectPictures(child, loading, ready);
}

// Whether a row of titles is laid out in the scene (the rows are named "row_<key>").
bool rowDrawn(QQuickItem *root) {
    if (!root)
        return false;
    if (root->objectName().startsWith(QLatin1String("row_")) && root->isVisible() && root->height() > 0)
        return true;
    const QList<QQuickItem *> children = root->childItems();
    return std::any_of(children.begin(), children.end(), rowDrawn);
}

void waitUntil(const std::function<bool()> &done, qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Sample {
    qint64 firstFrameMs = -1;
    bool rowsInFirstFrame = false;
    qint64 rowsDrawnMs = -1;  // creation to the first frame that shows the rows
};

// Replaces the current page by a new home screen and watches the frames that follow.
Sample openHome(QQuickView &view, Navigator &navigator) {
    Sample sample;
    HomeState *state = nullptr;
    QElapsedTimer clock;
    const QMetaObject::Connection watching =
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            const qint64 now = clock.elapsed();
            const bool rows = state && !state->rows().isEmpty() && state->contentVisible()
                && rowDrawn(navigator.currentPage());
            if (sample.firstFrameMs < 0) {
                sample.firstFrameMs = now;
                sample.rowsInFirstFrame = rows;
            }
            if (rows && sample.rowsDrawnMs < 0)
                sample.rowsDrawnMs = now;
        });
    clock.start();
    // Without the fade the hand-over uses, so that the first frame shows the page fully.
    navigator.replacePage(navigator.pageFor(QStringLiteral("/home")), PageOptions{.settingsName = std::nullopt, .transitionMs = 0});
    state = qobject_cast<HomeState *>(navigator.stateAt(navigator.depth() - 1));
    waitUntil([&] { return sample.rowsDrawnMs >= 0; }, 15000);
    QObject::disconnect(watching);
    return sample;
}

template <class T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *what, const std::vector<Sample> &samples) {
    std::vector<qint64> frames;
    std::vector<qint64> rows;
    int rowsFirst = 0;
    std::printf("%s:\n  creation to first frame:", what);
    for (const Sample &s : samples) {
        std::printf(" %lld ms", static_cast<long long>(s.firstFrameMs));
        if (s.firstFrameMs >= 0)
            frames.push_back(s.firstFrameMs);
        if (s.rowsDrawnMs >= 0)
            rows.push_back(s.rowsDrawnMs);
        rowsFirst += s.rowsInFirstFrame;
    }
    std::printf("\n  creation to the first frame with the rows:");
    for (const Sample &s : samples) {
        if (s.rowsDrawnMs >= 0)
            std::printf(" %lld ms", static_cast<long long>(s.rowsDrawnMs));
        else
            std::printf(" (never)");
    }
    std::printf("\n");
    if (!frames.empty())
        std::printf("  first frame: median %lld ms\n", static_cast<long long>(median(frames)));
    if (!rows.empty())
        std::printf("  rows drawn: median %lld ms\n", static_cast<long long>(median(rows)));
    std::printf("  rows already in the first frame: %d of %zu runs\n", rowsFirst, samples.size());
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Frames are drawn and swapped on this thread, so the page's state can be read at the swap.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRuns;

    testenv::isolateXdg();
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    if (!server) {
        std::printf("bench_home: the demo server did not start\n");
        return 1;
    }
    server->enableDemoCatalogue();
    const QString liveHost = server->hostAndPort();
    const QString caPath = testenv::credentials().caCertPath;

    Controller *controller = Startup::prepare(Startup::Options{.owner = &app});
    Utils::local(QStringLiteral("lang"), QStringLiteral("get"), QStringLiteral("ug"));
    QQmlEngine engine;
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1920, 1080);
    if (!Startup::startFrame(&engine, &view, controller)) {
        std::printf("bench_home: the application frame did not load\n");
        return 1;
    }
    view.show();
    Navigator *navigator = Startup::navigator();
    // The splash has drawn its first frames and sent its requests; the home screen replaces it
    // as it would after the countdown.
    waitUntil([] { return false; }, 1500);

    // With the network and nothing stored (each run forgets the stored front page first).
    std::vector<Sample> network;
    for (int i = 0; i < runs; ++i) {
        Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("remove"));
        network.push_back(openHome(view, *navigator));
        waitUntil([] { return false; }, 300);
    }
    waitUntil([] { return Utils::local(QStringLiteral("home_cache_9999")).has_value(); }, 5000);

    // The stored front page and no network: the server's port no longer answers.
    testenv::useServer(QStringLiteral("127.0.0.1:1"), caPath);
    std::vector<Sample> cached;
    for (int i = 0; i < runs; ++i) {
        cached.push_back(openHome(view, *navigator));
        waitUntil([] { return false; }, 300);
    }

    // Memory: the front page from the network with every poster loaded.
    testenv::useServer(liveHost, caPath);
    openHome(view, *navigator);
    int loading = 0;
    int ready = 0;
    waitUntil(
        [&] {
            loading = 0;
            ready = 0;
            collectPictures(navigator->currentPage(), loading, ready);
            return ready > 0 && loading == 0;
        },
        20000);
    waitUntil([] { return false; }, 1000);
    const qint64 kb = residentKb();

    std::printf("home screen in the application frame, offscreen 1920x1080, %d runs each\n", runs);
    report("stored front page, no network", cached);
    report("network, nothing stored", network);
    const qint64 cachedFirst = median([&] {
        std::vector<qint64> v;
        for (const Sample &s : cached)
            v.push_back(s.firstFrameMs);
        return v;
    }());
    const qint64 networkRows = median([&] {
        std::vector<qint64> v;
        for (const Sample &s : network)
            v.push_back(s.rowsDrawnMs);
        return v;
    }());
    if (cachedFirst > 0 && networkRows > 0)
        std::printf("rows shown: stored front page %lld ms / network %lld ms: %.2f\n",
                    static_cast<long long>(cachedFirst), static_cast<long long>(networkRows),
                    double(cachedFirst) / networkRows);
    std::printf("resident memory with the front page and %d pictures loaded (%d still loading): %.1f MB; / goal %lld MB: %.2f\n",
                ready, loading, kb / 1024.0, static_cast<long long>(kGoalResidentMb), kb / 1024.0 / kGoalResidentMb);
    return 0;
}
