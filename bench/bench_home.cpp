// The home screen in the application's own frame (offscreen, 1920 x 1080), after the splash:
//  - from the home screen's creation to its first presented frame, with the stored front page
//    and no network, and with the network and nothing stored; and whether that first frame
//    already shows the rows (goal: the stored front page is drawn in the first frame);
//  - resident memory of sarvek_tv itself (on the X display, against the demo server) with the
//    whole front page shown and its posters loaded (goal: 130 MB), next to the floor measured in
//    the same run: floor_window, a Qt Quick window with one Text under the same renderer
//    (bench_home [runs] [auto|software|opengl ...]: each renderer named is forced on both);
//  - the CPU the idle home screen uses over 10 s after that (goal: under 2 % of a core).
// Prints measurements and ratios only. Runs under dbus-run-session and, without an X display,
// under xvfb-run.
#include "ApiServer.h"
#include "BenchCommon.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Startup.h"
#include "Utils/Local.h"
#include "pages/home/HomeState.h"
#include "platform/Navigator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kDefaultRuns = 5;
constexpr qint64 kGoalResidentMb = 130;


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
        bench::turnEventLoop(10);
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
        std::printf("  first frame: median %lld ms\n", static_cast<long long>(*bench::median(frames)));
    if (!rows.empty())
        std::printf("  rows drawn: median %lld ms\n", static_cast<long long>(*bench::median(rows)));
    std::printf("  rows already in the first frame: %d of %zu runs\n", rowsFirst, samples.size());
}

// Starts program with env, waits for settled() to say the moment has come (false: it never
// came), reads the resident memory of the process then, and ends it.
// With idleCpu, then also the share of a core the process uses over the next 10 s.
std::optional<qint64> residentKbOnceSettled(const QString &program, const QProcessEnvironment &env,
                                            const std::function<bool()> &settled,
                                            std::vector<double> *idleCpu = nullptr) {
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        return std::nullopt;
    std::optional<qint64> kb;
    if (settled()) {
        if (const qint64 now = bench::residentKb(process.processId()); now > 0)
            kb = now;
        if (idleCpu) {
            QElapsedTimer wall;
            const double before = bench::cpuSeconds(process.processId());
            wall.start();
            QThread::msleep(10000);
            const double after = bench::cpuSeconds(process.processId());
            if (before >= 0 && after >= 0)
                idleCpu->push_back(100.0 * (after - before) / (wall.elapsed() / 1000.0));
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return kb;
}

// Resident memory of sarvek_tv with "lang" stored, once the splash has handed over to the home
// screen, the home screen has stored the front page and its posters have had time to load.
std::optional<qint64> homeMemoryKb(const QString &program, const QProcessEnvironment &base,
                                   std::vector<double> *idleCpu) {
    QTemporaryDir home;
    QProcessEnvironment env = base;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(name), dir);
    }
    const QString prefsPath = home.filePath(QStringLiteral("XDG_DATA_HOME/sarvek-tv/preferences.json"));
    QDir().mkpath(QFileInfo(prefsPath).path());
    QFile prefs(prefsPath);
    if (prefs.open(QIODevice::WriteOnly))
        prefs.write(R"({"lang":"ug"})");
    prefs.close();

    const auto frontPageStored = [&prefsPath] {
        QFile file(prefsPath);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("home_cache_9999");
    };
    return residentKbOnceSettled(program, env, [&] {
        QElapsedTimer clock;
        clock.start();
        while (!frontPageStored() && clock.elapsed() < 30000)
            QThread::msleep(100);
        if (!frontPageStored())
            return false;
        QThread::msleep(6000);
        return true;
    }, idleCpu);
}

// Resident memory of the floor window 3 s after it started.
std::optional<qint64> floorMemoryKb(const QString &program, const QProcessEnvironment &env) {
    return residentKbOnceSettled(program, env, [] {
        QThread::msleep(3000);
        return true;
    });
}

struct HugeSample {
    Sample sample;
    qint64 longestPauseMs = 0;
};

// The home screen with a huge reply: its rows drawn, and the longest time the event loop
// went without serving a 10 ms timer, through the load and two carousel steps.
HugeSample openHugeHome(QQuickView &view, Navigator &navigator) {
    HugeSample result;
    QElapsedTimer gap;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { result.longestPauseMs = std::max(result.longestPauseMs, gap.restart()); });
    gap.start();
    tick.start(10);
    result.sample = openHome(view, navigator);
    if (auto *state = qobject_cast<HomeState *>(navigator.stateAt(navigator.depth() - 1))) {
        state->nextSlide();
        waitUntil([] { return false; }, 100);
        state->nextSlide();
    }
    waitUntil([] { return false; }, 300);
    result.longestPauseMs = std::max(result.longestPauseMs, gap.elapsed());
    return result;
}

}  // namespace

int main(int argc, char *argv[]) {
    bench::runUnderSessionBusIfNeeded(argc, argv);
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("bench_home: xvfb-run is not installed; memory is not measured\n");
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Frames are drawn and swapped on this thread, so the page's state can be read at the swap.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    std::printf("in this process: ");
    bench::applyProgramRenderer();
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

    testenv::useServer(liveHost, caPath);
    // 10 000 entries in every list of the reply.
    constexpr int kHugeEntries = 10000;
    apiserver::ScriptedReply huge;
    huge.body = testenv::hugeHomeReply(kHugeEntries);
    server->script(QStringLiteral("tv/gethome"), huge);
    std::vector<HugeSample> hugeRuns;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        Utils::local(QStringLiteral("home_cache_9999"), QStringLiteral("remove"));
        hugeRuns.push_back(openHugeHome(view, *navigator));
    }
    server->clearScripts();

    // Memory: sarvek_tv itself, as a user runs it.
    const QString binDir = qEnvironmentVariableIsEmpty("SARVEK_TEST_BIN")
        ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath()
        : qEnvironmentVariable("SARVEK_TEST_BIN");
    const QString host = binDir + QStringLiteral("/sarvek_tv");
    const std::vector<QString> renderers = bench::renderersFromArguments(argc, argv, 2);
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/floor_window");
    struct Memory {
        QString renderer;
        std::vector<qint64> program;
        std::vector<qint64> floor;
        std::vector<double> idle;   // % of a core on the idle home screen
    };
    std::vector<Memory> memories;
    if (haveDisplay && QFileInfo(host).isExecutable()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("SARVEK_FORM_FACTOR"));
        env.remove(QStringLiteral("QSG_RENDER_LOOP"));
        env.insert(QStringLiteral("SARVEK_API_HOST"), liveHost);
        env.insert(QStringLiteral("SARVEK_CA_CERTS"), caPath);
        for (const QString &renderer : renderers) {
            Memory memory{renderer, {}, {}, {}};
            if (renderer == QLatin1String("auto"))
                env.remove(QStringLiteral("SARVEK_RENDERER"));
            else
                env.insert(QStringLiteral("SARVEK_RENDERER"), renderer);
            for (int i = 0; i < std::min(runs, 3); ++i) {
                if (const auto kb = homeMemoryKb(host, env, &memory.idle))
                    memory.program.push_back(*kb);
                if (QFileInfo(floor).isExecutable())
                    if (const auto kb = floorMemoryKb(floor, env))
                        memory.floor.push_back(*kb);
            }
            memories.push_back(std::move(memory));
        }
    }

    std::printf("home screen in the application frame, offscreen 1920x1080, %d runs each\n", runs);
    report("stored front page, no network", cached);
    report("network, nothing stored", network);
    const qint64 cachedFirst = bench::median([&] {
        std::vector<qint64> v;
        for (const Sample &s : cached)
            v.push_back(s.firstFrameMs);
        return v;
    }()).value_or(-1);
    const qint64 networkRows = bench::median([&] {
        std::vector<qint64> v;
        for (const Sample &s : network)
            v.push_back(s.rowsDrawnMs);
        return v;
    }()).value_or(-1);
    if (cachedFirst > 0 && networkRows > 0)
        std::printf("rows shown: stored front page %lld ms / network %lld ms: %.2f\n",
                    static_cast<long long>(cachedFirst), static_cast<long long>(networkRows),
                    double(cachedFirst) / networkRows);
    {
        std::vector<qint64> rows, pauses;
        std::printf("network, %d entries in every list (%.1f MB reply):\n  creation to the rows:", kHugeEntries,
                    huge.body.size() / 1048576.0);
        for (const HugeSample &s : hugeRuns) {
            std::printf(s.sample.rowsDrawnMs >= 0 ? " %lld ms" : " (never)", static_cast<long long>(s.sample.rowsDrawnMs));
            if (s.sample.rowsDrawnMs >= 0)
                rows.push_back(s.sample.rowsDrawnMs);
            pauses.push_back(s.longestPauseMs);
        }
        std::printf("\n  longest event-loop pause (load and two carousel steps):");
        for (const qint64 pause : pauses)
            std::printf(" %lld ms", static_cast<long long>(pause));
        std::printf("\n");
        if (!rows.empty() && networkRows > 0)
            std::printf("  rows shown: %d entries %lld ms / demo catalogue %lld ms: %.2f\n", kHugeEntries,
                        static_cast<long long>(*bench::median(rows)), static_cast<long long>(networkRows),
                        double(*bench::median(rows)) / networkRows);
    }
    if (memories.empty())
        std::printf("resident memory of sarvek_tv: not measured (no display or no sarvek_tv in %s)\n", qPrintable(binDir));
    for (const Memory &memory : memories) {
        std::printf("renderer %s: resident memory of sarvek_tv with the front page and its posters (1280x720 window):",
                    qPrintable(memory.renderer));
        for (const qint64 kb : memory.program)
            std::printf(" %.1f MB", kb / 1024.0);
        std::printf("\n");
        const auto program = bench::median(memory.program);
        const auto floorKb = bench::median(memory.floor);
        if (program) {
            std::printf("  median %.1f MB; / goal %lld MB: %.2f", *program / 1024.0,
                        static_cast<long long>(kGoalResidentMb), *program / 1024.0 / kGoalResidentMb);
            if (floorKb && *floorKb > 0)
                std::printf("; / floor %.1f MB: %.2f", *floorKb / 1024.0, double(*program) / *floorKb);
            std::printf("\n");
        }
        std::printf("  idle home screen, CPU over 10 s:");
        for (const double share : memory.idle)
            std::printf(" %.1f %%", share);
        if (const auto idle = bench::median(memory.idle))
            std::printf("; median %.1f %% of a core (goal under 2 %%)", *idle);
        std::printf("\n");
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f (the machine is %s)\n", load[0], load[1], load[2],
                    load[0] > 1 ? "busy: figures are noisy" : "idle");
    return 0;
}
