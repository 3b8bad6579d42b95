// The update download of a 200 MB package (its sha-256 checked on the way) next to curl
// fetching the same file from the same loopback HTTPS server, in the same run: throughput,
// the longest hold-up of the UI thread's event loop, and how much the resident memory grows.
// Prints measurements only.
//
//   bench_update_download [runs=3] [megabytes=200] [nodigest]
#include "ApiServer.h"
#include "BenchCommon.h"
#include "TestEnv.h"

#include "Utils/DownloadService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run {
    qint64 elapsedMs = -1;
    qint64 longestStallMs = 0;
    qint64 rssGrowthKb = 0;
    bool ok = false;
};

Run runDownload(const QString &url) {
    Run run;
    QEventLoop loop;
    const qint64 rssBefore = bench::residentKb();
    qint64 rssPeak = rssBefore;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    int ticks = 0;
    // Each tick restarts sinceTick and keeps the largest gap it returns, so a loop held busy for
    // 40 ms shows up as a 40 ms gap instead of 1 ms. Resident memory is sampled only on every 20th
    // tick, about every 20 ms at this interval, which keeps the sampling cost off most ticks.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.restart());
        if (++ticks % 20 == 0)
            rssPeak = std::max(rssPeak, bench::residentKb());
    });
    auto *service = new DownloadService;
    service->setHandOver(false);
    QString path;
    // The loop is the context object, so these handlers are dropped with it. path stays empty
    // unless finished fires, and that is how the cleanup below decides whether there is a file to
    // remove.
    QObject::connect(service, &DownloadService::finished, &loop, [&](const QString &p) {
        run.ok = true;
        path = p;
        loop.quit();
    });
    QObject::connect(service, &DownloadService::failed, &loop, [&](const QString &message) {
        std::printf("download failed: %s\n", qPrintable(message));
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    // The tick clock starts just before the ticker, so the first gap is measured from the start of
    // the download.
    sinceTick.start();
    ticker.start();
    // The progress callback does nothing, so any stall comes from the download itself.
    service->downloadFile(url, [](double) {});
    // This returns only after finished or failed has quit the loop.
    loop.exec();
    run.elapsedMs = clock.elapsed();
    ticker.stop();
    // One last sample catches any growth after the final tick, and the peak is never below
    // rssBefore.
    rssPeak = std::max(rssPeak, bench::residentKb());
    run.rssGrowthKb = rssPeak - rssBefore;
    // Objects that were queued with deleteLater during the run are destroyed here, before the next
    // run takes its starting memory reading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!path.isEmpty())
        QFile::remove(path);
    return run;
}

// Returns -1 if curl has not finished within 300000 ms or exits with a nonzero code. --fail turns
// HTTP errors into a nonzero exit, and --cacert trusts the test server's authority. The time
// includes starting the process.
qint64 runCurl(const QString &curl, const QString &url, const QString &target) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(curl, {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--http1.1"),
                         QStringLiteral("--noproxy"), QStringLiteral("*"), QStringLiteral("--cacert"),
                         testenv::credentials().caCertPath, QStringLiteral("-o"), target, url});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return -1;
    // The time is read before the file is deleted, so the deletion is not counted.
    const qint64 elapsed = clock.elapsed();
    QFile::remove(target);
    return elapsed;
}

// Mebibytes per second. For example, 200 MiB in 2000 ms gives 100. A time of zero or less gives 0,
// which avoids dividing by zero.
double mbPerSecond(qint64 bytes, qint64 ms) {
    return ms > 0 ? double(bytes) / (1024.0 * 1024.0) / (double(ms) / 1000.0) : 0;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::printf("renderer: none (this benchmark draws no window)\n");
    // A missing or non-numeric argument makes atoi return 0, which is then raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const qint64 megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    // "nodigest": the same without the digest header, to tell the transfer from the check.
    const bool digest = !(argc > 3 && QByteArray(argv[3]) == "nodigest");
    testenv::isolateXdg();
    QTemporaryDir dir;
    // Anything that honours TMPDIR now writes inside dir, which QTemporaryDir deletes on exit.
    qputenv("TMPDIR", dir.path().toUtf8());

    // The package: pseudo-random bytes, so nothing on the way can shrink them.
    const QString packagePath = dir.filePath(QStringLiteral("package.bin"));
    // For example, 200 gives 209715200 bytes, which is an exact number of the 1 MiB blocks below,
    // so the file is written at exactly this size.
    const qint64 bytes = megabytes * 1024 * 1024;
    QCryptographicHash sha(QCryptographicHash::Sha256);
    {
        QFile file(packagePath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // A xorshift generator with a fixed seed, so every run serves the same bytes. A 1 MiB
        // block divides evenly into 8-byte steps, so every byte of the block is overwritten.
        quint64 x = 88172645463325252ull;
        for (qint64 written = 0; written < bytes; written += block.size()) {
            for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                memcpy(block.data() + i, &x, 8);
            }
            file.write(block);
            // The hash is fed the same blocks in the same order as the file, so the digest matches
            // what the server sends.
            sha.addData(block);
        }
    }
    auto server = testenv::startServer();
    if (!server)
        return 1;
    apiserver::HeaderList headers;
    if (digest)
        headers.append({"Repr-Digest", "sha-256=:" + sha.result().toBase64() + ':'});
    server->serveFile(QStringLiteral("/bench/package.apk"), packagePath, "application/octet-stream", headers);
    const QString url = QStringLiteral("https://%1/bench/package.apk").arg(server->hostAndPort());

    // The floor: the longest gap of the same ticker while the loop has nothing else to do.
    qint64 idleStallMs = 0;
    {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] { idleStallMs = std::max(idleStallMs, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        // The idle measurement lasts 2000 ms and ends when the loop quits.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::printf("idle event loop, 2 s: longest gap between 1 ms ticks %lld ms\n", (long long)idleStallMs);

    std::vector<qint64> ours, stalls, growth, theirs;
    for (int i = 0; i < runs; ++i) {
        // A single failed download stops the benchmark, so ours always holds runs entries.
        const Run run = runDownload(url);
        if (!run.ok)
            return 1;
        ours.push_back(run.elapsedMs);
        stalls.push_back(run.longestStallMs);
        growth.push_back(run.rssGrowthKb);
        std::printf("DownloadService run %d: %lld ms (%.0f MB/s), longest UI stall %lld ms, RSS growth %lld KiB\n", i + 1,
                    (long long)run.elapsedMs, mbPerSecond(bytes, run.elapsedMs), (long long)run.longestStallMs,
                    (long long)run.rssGrowthKb);
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // When curl is missing, the comparison is skipped rather than treated as a failure.
    if (!curl.isEmpty()) {
        for (int i = 0; i < runs; ++i) {
            const qint64 ms = runCurl(curl, url, dir.filePath(QStringLiteral("curl.out")));
            if (ms < 0)
                return 1;
            theirs.push_back(ms);
            std::printf("curl run %d: %lld ms (%.0f MB/s)\n", i + 1, (long long)ms, mbPerSecond(bytes, ms));
        }
    }
    // The median is always present here, because runs is at least 1 and every failure has already
    // returned.
    const qint64 oursMs = *bench::median(ours);
    std::printf("median DownloadService (%s): %.0f MB/s; worst UI stall %lld ms; worst RSS growth %lld KiB\n",
                digest ? "sha-256 on" : "no digest", mbPerSecond(bytes, oursMs), (long long)*std::max_element(stalls.begin(), stalls.end()),
                (long long)*std::max_element(growth.begin(), growth.end()));
    if (!theirs.empty()) {
        const qint64 curlMs = *bench::median(theirs);
        // curl's time divided by ours is our throughput relative to curl's. For example, 1000 ms
        // against 1250 ms gives 0.80.
        std::printf("median curl: %.0f MB/s\nratio DownloadService/curl (throughput): %.2f\n", mbPerSecond(bytes, curlMs),
                    double(curlMs) / double(oursMs));
    } else {
        std::printf("curl: not installed, no reference measured\n");
    }
    server.reset();
    return 0;
}
