// Browsing against the local HTTPS server's demo catalogue, with the posters already in the
// picture cache, each next to curl sending the same request to the same server in the same run:
//  (a) the category screen ("/category"): from its grid scrolled to the end to the first frame
//      that shows the next page ("tv/KinoCate", page 2);
//  (b) search ("/search"): from a key press (a letter typed into the desktop field, or the
//      television keyboard's first key) to the first frame that shows its results
//      ("Index/sereachInfo", page 1).
// Beside each, the longest the UI thread went without serving a 1 ms timer between the scroll or
// key press and that frame. Goal: drawn within 50 ms of the reply, no stall over 50 ms. The reply
// is taken to be in when the server has had the request for as long as curl's round trip takes
// (the server notes when each request arrives); the time from the key to the frame, less curl's
// round trip, is printed too, with the ratio to curl.
//
// The pages are the ones the route table builds, in a 1920x1080 window on the display (xvfb
// when there is none), under the render loop Qt chooses there. curl sends the same POST with the
// same headers, once per run on one kept-alive connection after a warm-up request.
//
// Arguments: [runs] [tv]. Prints measurements only.
#include "QuickItems.h"
#include "ApiServer.h"
#include "BenchCommon.h"
#include "BenchFrame.h"
#include "TestEnv.h"

#include "Utils/Config.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "pages/category/CategorysState.h"
#include "pages/search/SearchState.h"
#include "platform/BlurredImageProvider.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/PreferenceStore.h"
#include "components/RecordListModel.h"
#include "platform/ScreenScaler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalAfterReplyMs = 50;
constexpr qint64 kGoalStallMs = 50;

void waitUntil(const std::function<bool()> &done, qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        bench::turnEventLoop(5);
}

void settle(qint64 ms) {
    waitUntil([] { return false; }, ms);
}

struct Run {
    qint64 answeredMs = -1;   // the model took the reply
    qint64 drawnMs = -1;      // the first frame synchronised after that was on screen
    qint64 longestStallMs = 0;
    int added = 0;            // titles the reply brought
    qint64 startedAtMs = 0;   // the clock's start, on the server's monotonic clock
    qint64 requestSeenMs = -1;   // the server had the request
};

// Starts the clock, calls act, and waits for results to grow (or, from empty, to fill) and for the
// first frame synchronised after that to be swapped. A 1 ms timer measures the UI thread's
// longest gap meanwhile.
Run measure(QQuickWindow &window, RecordListModel *results, const std::function<void()> &act) {
    Run run;
    const int before = results->count();
    QElapsedTimer clock;
    std::atomic<bool> armed{false};
    std::atomic<bool> synced{false};
    std::atomic<qint64> drawn{-1};
    const auto syncing = QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (armed.load())
            synced.store(true);
    }, Qt::DirectConnection);
    const auto swapping = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (synced.load() && drawn.load() < 0)
            drawn.store(clock.elapsed());
    }, Qt::DirectConnection);
    const auto growing = QObject::connect(results, &QAbstractItemModel::modelReset, &window, [&] {
        if (results->count() > before && run.answeredMs < 0) {
            run.answeredMs = clock.elapsed();
            run.added = results->count() - before;
            armed.store(true);
            window.update();
        }
    });
    const auto inserting = QObject::connect(results, &QAbstractItemModel::rowsInserted, &window, [&] {
        if (results->count() > before && run.answeredMs < 0) {
            run.answeredMs = clock.elapsed();
            run.added = results->count() - before;
            armed.store(true);
            window.update();
        }
    });
    bench::StallMeter stalls;
    stalls.start();
    clock.start();
    run.startedAtMs = bench::monotonicMs();
    act();
    waitUntil([&] { return drawn.load() >= 0; }, 15000);
    run.longestStallMs = stalls.longest();
    QObject::disconnect(syncing);
    QObject::disconnect(swapping);
    QObject::disconnect(growing);
    QObject::disconnect(inserting);
    run.drawnMs = drawn.load();
    return run;
}

// curl: a warm-up request, then the same POST once per run on one connection. Each transfer's
// total in milliseconds.
std::vector<double> curlTimes(const QString &curl, const QString &dir, const QString &path, const QByteArray &body,
                              int runs) {
    const QString configPath = dir + QStringLiteral("/curl-%1.cfg").arg(QString(path).replace(QLatin1Char('/'), QLatin1Char('_')));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QTextStream out(&config);
    for (const auto &[name, value] : Config::headers())
        out << "header = \"" << name << ": " << value << "\"\n";
    out << "write-out = \"%{time_total}\\n\"\n";
    for (int i = 0; i <= runs; ++i) {
        out << "url = \"" << Config::host() << path << "\"\n"
            << "data = \"" << body << "\"\n"
            << "output = \"/dev/null\"\n";
    }
    out.flush();
    config.close();
    QProcess process;
    process.start(curl, {QStringLiteral("--silent"), QStringLiteral("--http1.1"), QStringLiteral("--noproxy"),
                         QStringLiteral("*"), QStringLiteral("--cacert"), testenv::credentials().caCertPath,
                         QStringLiteral("--config"), configPath});
    if (!process.waitForFinished(120000))
        return {};
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    std::vector<double> times;
    for (int i = 1; i <= runs && i < lines.size(); ++i)
        if (!lines.at(i).isEmpty())
            times.push_back(lines.at(i).toDouble() * 1000.0);
    return times;
}

struct Outcome {
    bool met = false;
    bool measured = false;
};

Outcome report(const char *what, const std::vector<Run> &runs, const std::vector<double> &curl) {
    std::vector<qint64> answered, drawn;
    qint64 stall = 0;
    std::printf("%s:\n  drawn:", what);
    for (const Run &run : runs) {
        if (run.drawnMs < 0) {
            std::printf(" (never)");
            continue;
        }
        std::printf(" %lld", static_cast<long long>(run.drawnMs));
        answered.push_back(run.answeredMs);
        drawn.push_back(run.drawnMs);
        stall = std::max(stall, run.longestStallMs);
    }
    std::printf(" ms\n  longest UI-thread stall per run:");
    for (const Run &run : runs)
        std::printf(" %lld", static_cast<long long>(run.longestStallMs));
    std::printf(" ms\n");
    const auto drawnMedian = bench::median(drawn);
    const auto curlMedian = bench::median(curl);
    if (!drawnMedian) {
        std::printf("  nothing was drawn\n");
        return {};
    }
    std::printf("  titles added per run: %d\n", runs.front().added);
    std::vector<qint64> modelToDrawn;
    for (const Run &run : runs)
        if (run.drawnMs >= 0 && run.answeredMs >= 0)
            modelToDrawn.push_back(run.drawnMs - run.answeredMs);
    std::printf("  from the model taking the reply to the frame: median %lld ms\n",
                static_cast<long long>(bench::median(modelToDrawn).value_or(-1)));
    std::printf("  reply in the model: median %lld ms; drawn: median %lld ms (min %lld, max %lld)\n",
                static_cast<long long>(*bench::median(answered)), static_cast<long long>(*drawnMedian),
                static_cast<long long>(*std::min_element(drawn.begin(), drawn.end())),
                static_cast<long long>(*std::max_element(drawn.begin(), drawn.end())));
    std::printf("  longest UI-thread stall: %lld ms (goal: at most %lld ms)\n", static_cast<long long>(stall),
                static_cast<long long>(kGoalStallMs));
    if (!curlMedian) {
        std::printf("  curl: no reference measured\n");
        return {};
    }
    const double ratio = *drawnMedian / *curlMedian;
    const double afterReply = *drawnMedian - *curlMedian;
    std::printf("  curl, the same request: median %.1f ms; drawn / curl: %.2f\n", *curlMedian, ratio);
    std::printf("  drawn after the key, less curl's round trip: %.1f ms\n", afterReply);
    std::vector<qint64> requestSeen, seenToDrawn;
    for (const Run &run : runs) {
        if (run.drawnMs >= 0 && run.requestSeenMs >= 0) {
            requestSeen.push_back(run.requestSeenMs);
            seenToDrawn.push_back(run.drawnMs - run.requestSeenMs);
        }
    }
    if (seenToDrawn.empty()) {
        std::printf("  the server's arrival times are missing\n");
        return {};
    }
    const double afterServerReply = *bench::median(seenToDrawn) - *curlMedian;
    std::printf("  request at the server: median %lld ms after the key; drawn after the reply (from the "
                "request at the server, less curl's round trip): %.1f ms (goal: at most %.0f ms)\n",
                static_cast<long long>(*bench::median(requestSeen)), afterServerReply, kGoalAfterReplyMs);
    const bool met = afterServerReply <= kGoalAfterReplyMs && stall <= kGoalStallMs;
    std::printf("  goal %s\n", met ? "met" : "not met");
    return {met, true};
}

}  // namespace

int main(int argc, char **argv) {
    bench::runUnderXvfbIfNeeded(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool television = argc > 2 && QByteArray(argv[2]) == "tv";
    if (television)
        qputenv("SARVEK_FORM_FACTOR", "tv");
    QGuiApplication app(argc, argv);
    bench::BenchFrame frame;
    if (!frame.server) {
        std::fprintf(stderr, "could not start the local API server\n");
        return 1;
    }
    QTemporaryDir &dir = frame.dir;
    Navigator &nav = frame.nav;
    if (!frame.pushBlankHome())
        return 1;

    QQuickWindow window;
    frame.showIn(window, QSize(1920, 1080));
    settle(500);

    std::printf("%s form, %d runs each, posters in the picture cache\n", television ? "television" : "desktop", runs);

    // ---- (a) the category screen: the grid scrolled to its end, page 2 drawn --------------
    std::vector<Run> categoryRuns;
    QByteArray categoryBody;
    if (!nav.push(QStringLiteral("/category"))) {
        std::printf("/category: the page was not made\n");
        return 1;
    }
    auto *category = qobject_cast<CategorysState *>(nav.stateAt(nav.depth() - 1));
    QQuickItem *grid = testenv::findItem(nav.currentPage(), QStringLiteral("resultGrid"));
    if (!category || !grid) {
        std::printf("/category: no state or no grid\n");
        return 1;
    }
    const auto firstPageShown = [&] {
        return !category->loading() && category->results()->count() > 0 && category->pageNumber() == 1;
    };
    const auto scrollToEnd = [&] {
        grid->setProperty("contentY", grid->property("originY").toReal()
                                          + std::max<qreal>(0, grid->property("contentHeight").toReal() - grid->height()));
    };
    // Warm-up: compiles the delegates, opens the connection and fills the picture cache with the
    // posters of the first two pages.
    waitUntil(firstPageShown, 15000);
    settle(1500);
    scrollToEnd();
    waitUntil([&] { return !category->loading() && category->pageNumber() == 2; }, 15000);
    scrollToEnd();
    settle(2000);
    for (int i = 0; i < runs; ++i) {
        category->refresh();
        waitUntil(firstPageShown, 15000);
        if (!firstPageShown()) {
            std::printf("run %d: page 1 did not come back\n", i);
            break;
        }
        settle(400);   // page 1 and its posters on screen
        categoryRuns.push_back(measure(window, category->results(), scrollToEnd));
        categoryRuns.back().requestSeenMs =
            bench::requestSeenMs(*frame.server, QStringLiteral("tv/KinoCate"), categoryRuns.back().startedAtMs);
        settle(200);
    }
    {
        Utils::FormBody body{{QStringLiteral("page"), 2}};
        for (const char *field : CategorysState::kFields)
            body.append({QLatin1String(field), 0});
        categoryBody = Utils::formEncode(body);
    }
    nav.back();
    settle(300);

    // ---- (b) search: a key press, its results drawn ---------------------------------------
    std::vector<Run> searchRuns;
    QString searchText;
    if (!nav.push(QStringLiteral("/search"))) {
        std::printf("/search: the page was not made\n");
        return 1;
    }
    auto *search = qobject_cast<SearchState *>(nav.stateAt(nav.depth() - 1));
    QQuickItem *field = testenv::findItem(nav.currentPage(), QStringLiteral("searchField"));
    if (!search || (!television && !field)) {
        std::printf("/search: no state or no field\n");
        return 1;
    }
    settle(500);
    const auto press = [&] {
        if (television) {
            search->pressKey(0);
        } else {
            field->forceActiveFocus();
            QTest::keyClick(&window, Qt::Key_A);
        }
    };
    const auto clear = [&] {
        if (television)
            search->pressClear();
        else
            search->clearField();
        waitUntil([&] { return search->results()->count() == 0 && search->text().isEmpty(); }, 5000);
        settle(300);
    };
    // Warm-up: the same query once, its posters into the cache.
    press();
    waitUntil([&] { return !search->loading() && search->results()->count() > 0; }, 15000);
    searchText = search->text();
    settle(2000);
    for (int i = 0; i < runs; ++i) {
        clear();
        searchRuns.push_back(measure(window, search->results(), press));
        searchRuns.back().requestSeenMs =
            bench::requestSeenMs(*frame.server, QStringLiteral("Index/sereachInfo"), searchRuns.back().startedAtMs);
        if (search->text() != searchText)
            std::printf("run %d: the field reads \"%s\", not \"%s\"\n", i, qPrintable(search->text()), qPrintable(searchText));
        settle(200);
    }
    nav.back();
    settle(200);

    // ---- curl, the same requests ------------------------------------------------------------
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    std::vector<double> categoryCurl, searchCurl;
    if (curl.isEmpty()) {
        std::printf("curl: not installed, no reference measured\n");
    } else {
        categoryCurl = curlTimes(curl, dir.path(), QStringLiteral("tv/KinoCate"), categoryBody, runs);
        searchCurl = curlTimes(curl, dir.path(), QStringLiteral("Index/sereachInfo"),
                               Utils::formEncode({{QStringLiteral("value"), searchText}, {QStringLiteral("page"), 1}}), runs);
    }

    const QSGRendererInterface::GraphicsApi api = window.rendererInterface()->graphicsApi();
    std::printf("renderer: %s, render loop: %s\n",
                api == QSGRendererInterface::Software ? "software" : api == QSGRendererInterface::OpenGL ? "OpenGL" : "other",
                qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP") ? "Qt's choice" : qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP")));
    report("category: grid scrolled to its end -> page 2 drawn (\"tv/KinoCate\")", categoryRuns, categoryCurl);
    std::printf("search for \"%s\":\n", qPrintable(searchText));
    report(television ? "search: television keyboard key -> results drawn (\"Index/sereachInfo\")"
                      : "search: key typed into the field -> results drawn (\"Index/sereachInfo\")",
           searchRuns, searchCurl);
    nav.closeAll();
    return 0;
}
