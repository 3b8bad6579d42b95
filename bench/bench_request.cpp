// Throughput of the request function next to curl on the same loopback HTTPS server, and how
// long the UI thread's event loop is held up while the requests run. Prints measurements only.
#include "ApiServer.h"
#include "TestEnv.h"

#include "Utils/Config.h"
#include "Utils/Request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Each measured run sends kTotal requests; kParallel is both how many runKrequest keeps in flight
// and curl's --parallel-max, so the two tools face the same load.
constexpr int kTotal = 500;
constexpr int kParallel = 50;
// Relative path: the server scripts it as is, and runCurl puts Config::host() in front of it.
const QString kPath = QStringLiteral("bench/ping");

struct KrequestRun {
    qint64 elapsedMs = 0;
    int ok = 0;
    qint64 longestStallMs = 0;
};

// Keeps kParallel requests in flight until kTotal have finished, while a 1 ms timer records
// the longest gap between its ticks.
KrequestRun runKrequest(int total) {
    KrequestRun run;
    QEventLoop loop;
    int started = 0;
    int finished = 0;

    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the previous tick and starts counting again;
        // with a 1 ms interval, any value well above 1 means the event loop was held up for that
        // long.
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.restart());
    });

    // Held in a std::function so that the finished handler can call it again to start the next
    // request.
    std::function<void()> startOne = [&] {
        ++started;
        Utils::ApiCall *call = Utils::Krequest(kPath);
        // The loop is the context object, so this handler is disconnected once the loop goes away
        // when runKrequest returns.
        QObject::connect(call, &Utils::ApiCall::finished, &loop, [&](const QVariant &reply) {
            ++finished;
            if (Utils::isOk(reply))
                ++run.ok;
            // Each finish starts a replacement until total have started. With 500 and 50, that is
            // 450 replacements; the last 50 drain without one, and the 500th finish quits the
            // loop.
            if (started < total)
                startOne();
            else if (finished == total)
                loop.quit();
        });
    };

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    // min() lets the warm-up run with total = kParallel start all of its requests at once, with no
    // replacements.
    for (int i = 0; i < std::min(kParallel, total); ++i)
        startOne();
    loop.exec();
    ticker.stop();
    run.elapsedMs = clock.elapsed();
    return run;
}

// The same requests through curl: one config file with every URL and the same headers.
qint64 runCurl(const QString &curl, const QString &dir, int total, int *okCount) {
    const QString configPath = dir + QStringLiteral("/curl.cfg");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QTextStream out(&config);
    for (const auto &[name, value] : Config::headers())
        out << "header = \"" << name << ": " << value << "\"\n";
    // curl prints each transfer's HTTP status on its own line; the lines reading 200 are counted
    // after it exits.
    out << "write-out = \"%{http_code}\\n\"\n";
    const QString url = Config::host() + kPath;
    for (int i = 0; i < total; ++i)
        out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    out.flush();
    config.close();

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(curl, {QStringLiteral("--silent"), QStringLiteral("--http1.1"), QStringLiteral("--noproxy"),
                         QStringLiteral("*"), QStringLiteral("--cacert"), testenv::credentials().caCertPath,
                         QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QString::number(kParallel),
                         QStringLiteral("--config"), configPath});
    // Gives curl up to 120 s. On a timeout the result is -1 and *okCount is not written.
    if (!process.waitForFinished(120000))
        return -1;
    const qint64 elapsed = clock.elapsed();
    *okCount = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n')).count(QStringLiteral("200"));
    return elapsed;
}

// Returns 0 for a zero or negative duration instead of dividing by it.
double perSecond(int count, qint64 ms) { return ms > 0 ? count * 1000.0 / double(ms) : 0.0; }

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::printf("renderer: none (this benchmark draws no window)\n");
    testenv::isolateXdg();
    auto server = testenv::startServer();
    if (!server) {
        std::fprintf(stderr, "could not start the local API server\n");
        return 1;
    }
    apiserver::ScriptedReply reply;
    reply.body = R"({"code":200,"msg":"ok","data":{"id":1,"title":"bench"}})";
    server->script(kPath, reply);

    // Warm up: TLS libraries, the first connections.
    runKrequest(kParallel);

    const KrequestRun ours = runKrequest(kTotal);
    std::printf("Krequest: %d requests (%d at a time) in %lld ms, %d ok: %.0f requests/s\n", kTotal, kParallel,
                static_cast<long long>(ours.elapsedMs), ours.ok, perSecond(kTotal, ours.elapsedMs));
    std::printf("UI thread: longest gap between 1 ms timer ticks while requests ran: %lld ms\n",
                static_cast<long long>(ours.longestStallMs));

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("curl: not installed, no reference measured\n");
        return 0;
    }
    QTemporaryDir dir;
    int curlOk = 0;
    // -1 means the config file could not be written or curl did not finish within 120 s.
    const qint64 curlMs = runCurl(curl, dir.path(), kTotal, &curlOk);
    if (curlMs < 0) {
        std::printf("curl: did not finish\n");
        // Exits with 0: a missing reference is reported, not treated as a failure.
        return 0;
    }
    std::printf("curl --parallel --parallel-max %d: %d requests in %lld ms, %d ok: %.0f requests/s\n", kParallel,
                kTotal, static_cast<long long>(curlMs), curlOk, perSecond(kTotal, curlMs));
    // The 1e-9 floor keeps the ratio finite when curl's rate comes out as 0.
    std::printf("ratio Krequest/curl (requests per second): %.2f\n",
                perSecond(kTotal, ours.elapsedMs) / std::max(perSecond(kTotal, curlMs), 1e-9));
    return 0;
}
