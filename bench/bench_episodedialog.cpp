// The dialog of every episode: time from the more tile's request to the dialog's first frame on
// screen, for a title of 300 episodes against one of 10, in the same run and window. The title
// page is "/detail" as the route table builds it, on the display (xvfb when there is none),
// against the local HTTPS server scripted with the two titles.
//
// Rounds alternate the two titles: each round opens the title page, waits for its body, then
// opens and closes the dialog several times; the clock runs from showEpisodeDialog() to the
// first frame swapped with the dialog's first episode tile made. Goal: the 300-episode dialog
// within 1.2 times the 10-episode one (only the tiles in view are made).
//
// Arguments: [rounds] [tv]. Prints measurements only.
#include "QuickItems.h"
#include "ApiServer.h"
#include "BenchCommon.h"
#include "BenchFrame.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "pages/detail/DetailState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kOpensPerRound = 5;

// "Movie/index" for a series of n episodes, every third one paid, with a few related titles.
QByteArray seriesReply(const QString &origin, int episodes) {
    QVariantList qisim;
    for (int i = 0; i < episodes; ++i)
        qisim << QVariantMap{{"id", 500000 + i}, {"coin", i % 3 == 2 ? 1 : 0}, {"url", origin + "/media/none.mp4"}};
    QVariantList related;
    for (int id : {1301, 1302, 1303})
        related << QVariantMap{{"id", id}, {"img", origin + QStringLiteral("/posters/%1.png").arg(id)}, {"title", "x"}};
    const QVariantMap data{
        {"id", 1301},
        {"title", QStringLiteral("سىناق")},
        {"title_zh", QStringLiteral("测试")},
        {"img", origin + "/posters/1301.png"},
        {"cate", QVariantMap{{"id", 1}, {"title", QStringLiteral("دراما")}, {"title_zh", QStringLiteral("剧情")}}},
        {"notes", QStringLiteral("بىر ئائىلىنىڭ ھېكايىسى.")},
        {"qisim", qisim},
        {"munasiwatlik", related},
    };
    return QJsonDocument::fromVariant(QVariantMap{{"code", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Runs the event loop until done() or timeoutMs; false on time-out.
template <class Done>
bool waitFor(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        bench::turnEventLoop(10);
    }
    return true;
}

// CPU time of the calling thread in milliseconds: on a machine shared with other work, the
// wall clock also counts the time others held the processor.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Opening {
    double wallMs = -1;
    double cpuMs = -1;   // of the GUI thread, which also renders here (software)
    int tiles = 0;       // episode tiles made by then
};

int countTiles(QQuickItem *root) {
    int n = root->objectName().startsWith(QLatin1String("dialogEpisode")) ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += countTiles(child);
    return n;
}

// Opens the dialog over the page of state and measures the time to its first frame with the
// first tile made; -1 when it did not come. Closes it again.
Opening openDialogOnce(Navigator &nav, QQuickWindow &window, DetailState &state) {
    QEventLoop loop;
    QElapsedTimer clock;
    Opening opening;
    double cpuStart = 0;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection frames = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        QQuickItem *top = nav.currentPage();
        if (top && top->objectName() == QLatin1String("episodeDialog")
            && testenv::findItem(top, QStringLiteral("dialogEpisode0"))) {
            opening.wallMs = double(clock.nsecsElapsed()) / 1e6;
            opening.cpuMs = threadCpuMs() - cpuStart;
            opening.tiles = countTiles(top);
            loop.quit();
        }
    });
    timeout.start(10000);
    clock.start();
    cpuStart = threadCpuMs();
    QPointer<DialogHandle> handle = state.showEpisodeDialog();
    window.update();
    if (handle)
        loop.exec();
    QObject::disconnect(frames);
    if (handle)
        handle->close();
    // The dialog fades out and goes before the next opening.
    waitFor([&] { return nav.currentPage() && nav.currentPage()->objectName() != QLatin1String("episodeDialog"); }, 5000);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        bench::turnEventLoop(20);
    return opening;
}

}  // namespace

int main(int argc, char **argv) {
    bench::runUnderXvfbIfNeeded(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 6;
    const bool television = argc > 2 && QByteArray(argv[2]) == "tv";
    if (television)
        qputenv("SARVEK_FORM_FACTOR", "tv");
    QGuiApplication app(argc, argv);
    bench::BenchFrame frame;
    if (!frame.server) {
        std::fprintf(stderr, "could not start the local API server\n");
        return 1;
    }
    auto &server = frame.server;
    Navigator &nav = frame.nav;
    const QString origin = QStringLiteral("https://") + server->hostAndPort();
    if (!frame.pushBlankHome())
        return 1;

    QQuickWindow window;
    frame.showIn(window, QSize(1920, 1080));
    waitFor([&] { return window.isExposed(); }, 5000);

    std::printf("episode dialog, %s page, %d rounds of %d openings per title\n",
                television ? "television" : "desktop", rounds, kOpensPerRound);
    const int sizes[] = {10, 300};
    std::vector<double> times[2];
    std::vector<double> cpu[2];
    for (int round = 0; round < rounds + 1; ++round) {   // round 0 warms up: QML compilation
        for (int which = 0; which < 2; ++which) {
            server->script(QStringLiteral("Movie/index"), testenv::reply(seriesReply(origin, sizes[which])));
            if (!nav.push(QStringLiteral("/detail"), TitleArgs::make(1301)))
                return 1;
            auto *state = qobject_cast<DetailState *>(nav.stateAt(nav.depth() - 1));
            if (!state || !waitFor([&] { return !state->isLoading() && state->hasDetail(); }, 15000)) {
                std::printf("the title of %d episodes did not load\n", sizes[which]);
                return 1;
            }
            waitFor([] { return false; }, 300);   // its body is drawn
            for (int i = 0; i < kOpensPerRound; ++i) {
                const Opening opening = openDialogOnce(nav, window, *state);
                if (opening.wallMs < 0) {
                    std::printf("%d episodes: the dialog was never drawn\n", sizes[which]);
                } else if (round > 0) {
                    if (i == 0)
                        std::printf("  %d episodes: %d tiles in the first frame\n", sizes[which], opening.tiles);
                    times[which].push_back(opening.wallMs);
                    cpu[which].push_back(opening.cpuMs);
                }
            }
            nav.back();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            waitFor([] { return false; }, 400);
        }
    }
    const auto small = bench::median(times[0]);
    const auto large = bench::median(times[1]);
    if (!small || !large) {
        std::printf("no measurement\n");
        return 1;
    }
    const auto range = [](const std::vector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const auto [smallMin, smallMax] = range(times[0]);
    const auto [largeMin, largeMax] = range(times[1]);
    std::printf(" 10 episodes: first frame after %.1f ms (median; min %.1f, max %.1f)\n", *small, smallMin, smallMax);
    std::printf("300 episodes: first frame after %.1f ms (median; min %.1f, max %.1f)\n", *large, largeMin, largeMax);
    std::printf("ratio 300 / 10: %.2f (goal: at most 1.2)\n", *large / *small);
    const auto smallCpu = bench::median(cpu[0]);
    const auto largeCpu = bench::median(cpu[1]);
    std::printf("GUI thread's processor time to the first frame: 10 episodes %.1f ms, 300 episodes %.1f ms, "
                "ratio %.2f\n", *smallCpu, *largeCpu, *largeCpu / *smallCpu);
    nav.closeAll();
    return 0;
}
