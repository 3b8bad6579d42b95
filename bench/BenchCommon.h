// Small pieces the benchmarks share: process memory, medians, getting an X display and the
// program's own renderer choice.
#pragma once

#include "RendererChoice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {

// What this process (or its waited-for children) has used so far: CPU time, of it the system's
// part, and minor page faults (pages the kernel had to zero-fill or map on first touch).
struct Usage {
    double cpu = 0;
    double system = 0;
    long minorFaults = 0;

    static Usage of(int who = RUSAGE_SELF) {
        rusage usage{};
        getrusage(who, &usage);
        const double user = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
        const double system = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
        return {user + system, system, usage.ru_minflt};
    }
    Usage operator-(const Usage &before) const {
        return {cpu - before.cpu, system - before.system, minorFaults - before.minorFaults};
    }
};

// Resident memory of a process in KiB from /proc (-1 when it cannot be read).
inline qint64 residentKb(qint64 pid = getpid()) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// CPU time (user and system) a process has used, in seconds, from /proc (-1 when it cannot be
// read).
inline double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may itself hold spaces and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// One turn of the event loop for a benchmark that drives the program from main() rather than
// from QCoreApplication::exec(). A bare processEvents() at that level never delivers what
// main() itself handed to deleteLater (a model reset's old delegates, for one), so the JS heap
// would grow run after run and its collector would stall the later runs, as no user's program
// does. QTest's own waits deliver them the same way.
inline void turnEventLoop(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Milliseconds on the monotonic clock, the one the local API server stamps requests with.
inline qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The UI thread's longest gap between two turns of a 1 ms timer, from start() to longest().
class StallMeter {
public:
    StallMeter() {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_gap.restart()); });
    }
    void start() {
        m_longest = 0;
        m_tick.start(1);
        m_gap.start();
    }
    // Stops the meter; the gap still open counts too.
    qint64 longest() {
        if (m_tick.isActive()) {
            m_longest = std::max(m_longest, m_gap.elapsed());
            m_tick.stop();
        }
        return m_longest;
    }

private:
    QElapsedTimer m_gap;
    QTimer m_tick;
    qint64 m_longest = 0;
};

template <class T>
std::optional<T> median(std::vector<T> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// GStreamer keeps its plug-in registry in the user's cache folder, and whatever starts it first
// in a process with an empty cache rebuilds it (seconds under load), as no user's machine does
// at each start. The registry gets a folder of its own kept across runs (GST_REGISTRY, unless
// given) and is brought up to date by gst-inspect-1.0 before anything is timed. Call it before
// the cache folders are made fresh.
inline void keepGstreamerRegistryWarm() {
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY")) {
        const QString dir =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/sarvek-bench");
        QDir().mkpath(dir);
        qputenv("GST_REGISTRY", QFile::encodeName(dir + QStringLiteral("/gstreamer-registry.bin")));
    }
    const QString inspect = QStandardPaths::findExecutable(QStringLiteral("gst-inspect-1.0"));
    if (inspect.isEmpty())
        return;
    QProcess warm;
    warm.setStandardOutputFile(QProcess::nullDevice());
    warm.setStandardErrorFile(QProcess::nullDevice());
    warm.start(inspect, {QStringLiteral("coreelements")});
    if (!warm.waitForFinished(120000)) {
        warm.kill();
        warm.waitForFinished(5000);
    }
}

// Without a display, starts this program again under xvfb-run with a 1920x1080 screen. Returns
// only when there is a display already, or when xvfb-run could not be started.
inline void runUnderXvfbIfNeeded(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    std::vector<char *> again{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), const_cast<char *>("-s"),
                              const_cast<char *>("-screen 0 1920x1080x24 -noreset")};
    for (int i = 0; i < argc; ++i)
        again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
}

// Without a session bus, starts this program again under dbus-run-session, as a desktop user
// runs it (the measured programs then find a bus instead of deciding there is none). Returns
// only when there is a bus already, or dbus-run-session could not be started.
inline void runUnderSessionBusIfNeeded(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsSet("SARVEK_BENCH_NO_BUS"))
        return;
    std::vector<char *> again{const_cast<char *>("dbus-run-session"), const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("dbus-run-session", again.data());
}

// The renderers to measure under, from the command line after the run count: "auto" (each
// program chooses, the default), "software", "opengl". Each is handed over as SARVEK_RENDERER.
inline std::vector<QString> renderersFromArguments(int argc, char *argv[], int first) {
    std::vector<QString> renderers;
    for (int i = first; i < argc; ++i)
        renderers.push_back(QString::fromLocal8Bit(argv[i]));
    if (renderers.empty())
        renderers.push_back(QStringLiteral("auto"));
    return renderers;
}

// The scene graph renderer the program itself would choose here (the host's own decision,
// SARVEK_RENDERER included), applied to this process and printed. Call it after the
// QGuiApplication exists and before the first window.
// The offscreen platform has no display to ask; it has no GPU either, so there the software
// renderer stands for the program's choice on a display without direct rendering.
inline host::RendererDecision applyProgramRenderer() {
    host::RendererDecision decision = host::applyRendererChoice();
    if (decision.renderer == host::SceneRenderer::QtDefault && QGuiApplication::platformName() == QLatin1String("offscreen")
        && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        decision = {host::SceneRenderer::Software, QStringLiteral("offscreen, as on a display without direct rendering")};
    }
    std::printf("renderer: %s (the program's choice: %s)\n", host::rendererName(decision.renderer),
                qPrintable(decision.reason));
    std::fflush(stdout);
    return decision;
}

}  // namespace bench
