// Start-up of sarvek_tv against the demo server on loopback:
//  - process start to the first presented frame: the host maps its window fully transparent
//    and makes it opaque once the first frame is drawn, so the moment the window turns opaque
//    is the moment it is shown (watched on the X server);
//  - the CPU time the process has used by then (all its threads), which the machine's load
//    disturbs far less than the wall time;
//  - resident memory once the splash has fanned out its posters.
// Next to it the floor measured in the same run: floor_window, a Qt Quick window with one Text
// under the renderer sarvek_tv would choose (bench_startup [runs] [auto|software|opengl ...]:
// each renderer named is forced on both through SARVEK_RENDERER). Prints measurements and
// ratios only. Runs under dbus-run-session and, without an X display, under xvfb-run.
#include "ApiServer.h"
#include "BenchCommon.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kDefaultRuns = 7;
constexpr qint64 kGoalFirstFrameMs = 250;
constexpr double kGoalFloorRatio = 1.5;
constexpr qint64 kGoalResidentMb = 90;

struct Run {
    std::optional<qint64> firstFrameMs;
    std::optional<double> firstFrameCpuMs;   // CPU time of all its threads at the first frame
    std::optional<qint64> residentKb;
    QString renderer;   // the program's own line saying which renderer it chose
};

// Watches the X server for top-level windows turning opaque.
class OpacityWatch {
public:
    OpacityWatch() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_WINDOW_OPACITY";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            m_opacity = atom->atom;
            free(atom);
        }
        xcb_flush(m_connection);
        m_ok = m_opacity != XCB_ATOM_NONE;
    }
    ~OpacityWatch() { xcb_disconnect(m_connection); }

    bool ok() const { return m_ok; }

    // Waits until some new top-level window is opaque; false after timeoutMs.
    bool waitForShownWindow(const QElapsedTimer &clock, qint64 timeoutMs) {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (clock.elapsed() < timeoutMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool shown = handle(event);
                free(event);
                if (shown)
                    return true;
            }
            poll(&fd, 1, 5);
        }
        return false;
    }

private:
    bool handle(xcb_generic_event_t *event) {
        switch (event->response_type & ~0x80) {
        case XCB_CREATE_NOTIFY: {
            auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (created->parent != m_root)
                return false;
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, created->window, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(m_connection);
            return isOpaque(created->window);
        }
        case XCB_PROPERTY_NOTIFY: {
            auto *changed = reinterpret_cast<xcb_property_notify_event_t *>(event);
            return changed->atom == m_opacity && isOpaque(changed->window);
        }
        default:
            return false;
        }
    }

    bool isOpaque(xcb_window_t window) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (!reply)
            return false;
        const bool opaque = xcb_get_property_value_length(reply) == 4
            && *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == 0xffffffffu;
        free(reply);
        return opaque;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_opacity = XCB_ATOM_NONE;
    bool m_ok = false;
};


// CPU time of process pid so far, in ms: every thread it has run, those that have ended too (a
// sum over /proc/<pid>/task would miss a thread that finished before the first frame), at the
// scheduler's nanosecond resolution.
std::optional<double> cpuMsOf(qint64 pid) {
    clockid_t clock;
    timespec spent{};
    if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return std::nullopt;
    return spent.tv_sec * 1e3 + spent.tv_nsec / 1e6;
}

bool askedForPosters(const apiserver::ApiServer &server) {
    return !server.requestsFor(QStringLiteral("tv/gethome")).isEmpty();
}

// One start of `program` with a fresh user folder and "lang" stored; memory is read once the
// posters have been fetched and fanned out (withPosters), else 3 s after the first frame.
// cacheDir: the cache folder to use (pictures, compiled shaders); empty for a fresh one.
Run runOnce(const QString &program, const QProcessEnvironment &base, apiserver::ApiServer &server, bool withPosters,
            const QString &cacheDir = {}) {
    Run run;
    QTemporaryDir home;
    QProcessEnvironment env = base;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(name), dir);
    }
    if (!cacheDir.isEmpty())
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
    QDir().mkpath(home.filePath(QStringLiteral("XDG_DATA_HOME/sarvek-tv")));
    QFile prefs(home.filePath(QStringLiteral("XDG_DATA_HOME/sarvek-tv/preferences.json")));
    if (prefs.open(QIODevice::WriteOnly))
        prefs.write(R"({"lang":"ug"})");
    prefs.close();
    server.clearRequests();

    OpacityWatch watch;
    if (!watch.ok())
        return run;
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its log says which renderer it chose.
    process.setStandardErrorFile(home.filePath(QStringLiteral("log.txt")));
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(5000))
        return run;
    if (watch.waitForShownWindow(clock, 20000)) {
        run.firstFrameMs = clock.elapsed();
        run.firstFrameCpuMs = cpuMsOf(process.processId());
    }

    if (run.firstFrameMs) {
        if (withPosters) {
            QElapsedTimer waiting;
            waiting.start();
            while (!askedForPosters(server) && waiting.elapsed() < 20000)
                QThread::msleep(20);
            // The fan opens 800 ms after the reply and takes 2 s; the pictures come meanwhile
            // (from the server, or from the cache on later starts). The splash hands over at 6 s.
            QThread::msleep(3300);
        } else {
            QThread::msleep(3000);
        }
        const qint64 kb = bench::residentKb(process.processId());
        if (kb > 0)
            run.residentKb = kb;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    QFile log(home.filePath(QStringLiteral("log.txt")));
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains("renderer"))
                run.renderer = QString::fromUtf8(line.trimmed());
    }
    return run;
}

void report(const char *what, const std::vector<Run> &runs) {
    std::vector<qint64> frames;
    std::vector<qint64> memory;
    std::vector<double> cpu;
    std::printf("%s:", what);
    for (const Run &run : runs) {
        if (run.firstFrameMs) {
            frames.push_back(*run.firstFrameMs);
            std::printf(" %lld ms", static_cast<long long>(*run.firstFrameMs));
        } else {
            std::printf(" (no window)");
        }
        if (run.residentKb)
            memory.push_back(*run.residentKb);
        if (run.firstFrameCpuMs)
            cpu.push_back(*run.firstFrameCpuMs);
    }
    std::printf("\n");
    if (const auto m = bench::median(frames))
        std::printf("  first frame: median %lld ms, best %lld ms\n", static_cast<long long>(*m),
                    static_cast<long long>(*std::min_element(frames.begin(), frames.end())));
    if (const auto m = bench::median(cpu)) {
        std::printf("  CPU to the first frame (all threads):");
        for (const double ms : cpu)
            std::printf(" %.0f ms", ms);
        std::printf("; median %.0f ms\n", *m);
    }
    if (const auto m = bench::median(memory))
        std::printf("  resident memory: median %.1f MB\n", *m / 1024.0);
}

// The median of one measurement over the runs that have it.
template <class T>
std::optional<T> medianOf(const std::vector<Run> &runs, std::optional<T> Run::*field) {
    std::vector<T> values;
    for (const Run &run : runs)
        if (run.*field)
            values.push_back(*(run.*field));
    return bench::median(values);
}

std::optional<double> medianCpu(const std::vector<Run> &runs) { return medianOf(runs, &Run::firstFrameCpuMs); }
std::optional<qint64> medianFrame(const std::vector<Run> &runs) { return medianOf(runs, &Run::firstFrameMs); }
std::optional<qint64> medianMemory(const std::vector<Run> &runs) { return medianOf(runs, &Run::residentKb); }

}  // namespace

int main(int argc, char *argv[]) {
    bench::runUnderSessionBusIfNeeded(argc, argv);
    bench::runUnderXvfbIfNeeded(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_startup: needs an X display (xvfb-run is not installed)\n");
        return 0;
    }
    // The server paints its posters with fonts; this process needs no screen of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString binDir = qEnvironmentVariableIsEmpty("SARVEK_TEST_BIN")
        ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath()
        : qEnvironmentVariable("SARVEK_TEST_BIN");
    const QString host = binDir + QStringLiteral("/sarvek_tv");
    if (!QFileInfo(host).isExecutable()) {
        std::printf("bench_startup: no sarvek_tv in %s\n", qPrintable(binDir));
        return 0;
    }
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/floor_window");

    testenv::isolateXdg();
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    if (!server) {
        std::printf("bench_startup: the demo server did not start\n");
        return 1;
    }
    server->enableDemoCatalogue();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("SARVEK_FORM_FACTOR"));
    env.insert(QStringLiteral("SARVEK_API_HOST"), server->hostAndPort());
    env.insert(QStringLiteral("SARVEK_CA_CERTS"), testenv::credentials().caCertPath);

    // bench_startup [runs] [renderer ...]
    const int runCount = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRuns;
    const std::vector<QString> renderers = bench::renderersFromArguments(argc, argv, 2);
    const QString load = [] {
        QFile file(QStringLiteral("/proc/loadavg"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                              : QString();
    }();
    std::printf("sarvek_tv start-up against the demo server on loopback, %d runs each; load average at start %s\n",
                runCount, qPrintable(load));

    for (const QString &renderer : renderers) {
        QProcessEnvironment rendererEnv = env;
        if (renderer == QLatin1String("auto"))
            rendererEnv.remove(QStringLiteral("SARVEK_RENDERER"));
        else
            rendererEnv.insert(QStringLiteral("SARVEK_RENDERER"), renderer);
        // A first start finds empty caches (no pictures, no compiled shaders); later ones find
        // them filled. The warm caches get one start of their own before the measured ones.
        QTemporaryDir warmCache;
        QTemporaryDir floorCache;
        const bool haveFloor = QFileInfo(floor).isExecutable();
        runOnce(host, rendererEnv, *server, false, warmCache.path());
        if (haveFloor)
            runOnce(floor, rendererEnv, *server, false, floorCache.path());
        std::vector<Run> cold;
        std::vector<Run> warm;
        std::vector<Run> floorRuns;
        for (int i = 0; i < runCount; ++i) {
            cold.push_back(runOnce(host, rendererEnv, *server, true));
            warm.push_back(runOnce(host, rendererEnv, *server, true, warmCache.path()));
            if (haveFloor)
                floorRuns.push_back(runOnce(floor, rendererEnv, *server, false, floorCache.path()));
        }

        std::printf("\n== renderer: %s (SARVEK_RENDERER on sarvek_tv and the floor)\n", qPrintable(renderer));
        if (!cold.empty())
            std::printf("   chosen: %s\n", qPrintable(cold.front().renderer));
        if (!floorRuns.empty())
            std::printf("   chosen: %s\n", qPrintable(floorRuns.front().renderer));
        report("first start (empty caches)", cold);
        report("later starts (filled caches)", warm);
        if (haveFloor)
            report("floor: a Qt Quick window with one Text", floorRuns);

        const auto floorFrame = medianFrame(floorRuns);
        const auto floorCpu = medianCpu(floorRuns);
        const auto floorMemory = medianMemory(floorRuns);
        for (const auto &[label, runs] : {std::pair<const char *, const std::vector<Run> &>{"first start", cold},
                                          std::pair<const char *, const std::vector<Run> &>{"later starts", warm}}) {
            if (const auto frame = medianFrame(runs)) {
                std::printf("%s: first frame %lld ms / goal %lld ms: %.2f", label, static_cast<long long>(*frame),
                            static_cast<long long>(kGoalFirstFrameMs), double(*frame) / kGoalFirstFrameMs);
                if (floorFrame && *floorFrame > 0)
                    std::printf("; / floor %lld ms: %.2f (goal %.1f; the application adds %lld ms)",
                                static_cast<long long>(*floorFrame), double(*frame) / *floorFrame, kGoalFloorRatio,
                                static_cast<long long>(*frame - *floorFrame));
                std::printf("\n");
            }
            if (const auto cpu = medianCpu(runs); cpu && floorCpu && *floorCpu > 0)
                std::printf("%s: CPU to the first frame %.0f ms / floor %.0f ms: %.2f (the application adds %.0f ms)\n",
                            label, *cpu, *floorCpu, *cpu / *floorCpu, *cpu - *floorCpu);
            if (const auto memory = medianMemory(runs)) {
                std::printf("%s: resident memory after the splash %.1f MB / goal %lld MB: %.2f", label,
                            *memory / 1024.0, static_cast<long long>(kGoalResidentMb),
                            *memory / 1024.0 / kGoalResidentMb);
                if (floorMemory && *floorMemory > 0)
                    std::printf("; / floor %.1f MB: %.2f (the application adds %.1f MB)", *floorMemory / 1024.0,
                                double(*memory) / *floorMemory, (*memory - *floorMemory) / 1024.0);
                std::printf("\n");
            }
        }
    }
    double loadAtEnd[3] = {0, 0, 0};
    if (getloadavg(loadAtEnd, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f\n", loadAtEnd[0], loadAtEnd[1], loadAtEnd[2]);
    return 0;
}
