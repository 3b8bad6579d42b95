// Poster selected → title page body drawn, next to curl asking the same server the same
// requests in the same run. The page is "/detail" as the route table builds it, in a window
// on the display (xvfb when there is none), against the local HTTPS server's demo catalogue.
//
// Per run: the route is pushed (what selecting a poster does), the page's state loads the
// title ("Movie/index", then the view record "member/UserView"), and the clock stops at the
// first frame swapped after the spinner gave way to the body. curl sends the same two POSTs
// with the same headers over one kept-alive connection; its reference is the sum of the two
// transfers' times. Goal: the body is drawn within 50 ms of the reply, with no stall of the UI
// thread above 50 ms. The reply is taken to be in when the server has had the page's last
// request ("member/UserView") for as long as curl's round trip for it takes (the server notes
// when each request arrives); the time from the selection, less curl's two round trips, is
// printed too. A 1 ms timer measures the UI thread's longest gap in each run.
//
// Arguments: [runs] [title id] [tv]. Prints measurements only.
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
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Stands in for the title page's view until the module has one: the spinner, or the title,
// its information row and its episode cells.
const char *kStandInPage = R"(import QtQuick
import Sarvek 1.0
Item {
    required property DetailState pageState
    property var routeArguments
    Rectangle { anchors.fill: parent; color: "#202020" }
    Text { visible: pageState.isLoading; anchors.centerIn: parent; text: "…"; color: "white" }
    Column {
        visible: !pageState.isLoading
        x: 40; y: 40; spacing: 12
        Text { text: pageState.titleText; color: "white"; font.pixelSize: 40; textFormat: Text.PlainText }
        Text { text: pageState.infoText; color: "white"; font.pixelSize: 28; textFormat: Text.PlainText }
        Text { width: 1000; text: pageState.notesText; color: "#aaa"; wrapMode: Text.Wrap; maximumLineCount: 3; textFormat: Text.PlainText }
        Row {
            spacing: 6
            Repeater {
                model: pageState.episodeGridModel
                Rectangle { width: 150; height: 68; color: "#333"; Text { anchors.centerIn: parent; text: model.label; color: "white" } }
            }
        }
    }
}
)";

struct Run {
    qint64 pushedMs = -1;   // the page and its state were made
    qint64 recordMs = -1;   // the title record arrived and was applied
    qint64 loadedMs = -1;   // the spinner gave way
    qint64 drawnMs = -1;    // the next frame was on screen
    qint64 startedAtMs = 0;      // the clock's start, on the server's monotonic clock
    qint64 lastRequestMs = -1;   // the server had the last request
    qint64 longestStallMs = 0;
};

// Opens the title page once and waits for its body's first frame.
Run openOnce(Navigator &nav, QQuickWindow &window, const apiserver::ApiServer &server, const QVariant &id) {
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    QMetaObject::Connection frames;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    bench::StallMeter stalls;
    stalls.start();
    clock.start();
    run.startedAtMs = bench::monotonicMs();
    if (!nav.push(QStringLiteral("/detail"), TitleArgs::make(id)))
        return run;
    run.pushedMs = clock.elapsed();
    auto *state = qobject_cast<DetailState *>(nav.stateAt(nav.depth() - 1));
    if (!state)
        return run;
    QObject::connect(state, &DetailState::detailChanged, &loop, [&] {
        if (run.recordMs < 0)
            run.recordMs = clock.elapsed();
    });
    auto bodyShown = [&] {
        if (state->isLoading() || run.loadedMs >= 0)
            return;
        run.loadedMs = clock.elapsed();
        window.update();
        frames = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            run.drawnMs = clock.elapsed();
            loop.quit();
        });
    };
    QObject::connect(state, &DetailState::isLoadingChanged, &loop, bodyShown);
    timeout.start(15000);
    loop.exec();
    run.longestStallMs = stalls.longest();
    QObject::disconnect(frames);
    run.lastRequestMs = bench::requestSeenMs(server, QStringLiteral("member/UserView"), run.startedAtMs);
    nav.back();
    // Let the page go before the next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

// curl: a warm-up request, then per run "Movie/index" and "member/UserView" as the page sends
// them, on one connection. Returns each pair's total and, in *last, each "member/UserView" alone,
// in milliseconds.
std::vector<double> curlPairs(const QString &curl, const QString &dir, const QVariant &id, int runs,
                              std::vector<double> *last) {
    const QString configPath = dir + QStringLiteral("/curl.cfg");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QTextStream out(&config);
    const QString vid = id.toString();
    const QByteArray movieBody = Utils::formEncode({{QStringLiteral("vid"), vid}, {QStringLiteral("device"), QStringLiteral("web")}});
    const QByteArray viewBody = Utils::formEncode(
        {{QStringLiteral("data"),
          QVariant::fromValue(Utils::FormBody{{QStringLiteral("vid"), vid}, {QStringLiteral("qisim"), 1}, {QStringLiteral("mid"), vid.toInt() * 1000 + 1}})}});
    for (const auto &[name, value] : Config::headers())
        out << "header = \"" << name << ": " << value << "\"\n";
    out << "write-out = \"%{time_total}\\n\"\n";
    const auto request = [&](const QString &path, const QByteArray &body) {
        out << "url = \"" << Config::host() << path << "\"\n"
            << "data = \"" << body << "\"\n"
            << "output = \"/dev/null\"\n";
    };
    request(QStringLiteral("Movie/index"), movieBody);   // warm-up: the TLS handshake
    for (int i = 0; i < runs; ++i) {
        request(QStringLiteral("Movie/index"), movieBody);
        request(QStringLiteral("member/UserView"), viewBody);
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
    std::vector<double> pairs;
    for (int i = 0; i < runs; ++i) {
        const int first = 1 + 2 * i;
        if (first + 1 >= lines.size())
            break;
        pairs.push_back((lines.at(first).toDouble() + lines.at(first + 1).toDouble()) * 1000.0);
        last->push_back(lines.at(first + 1).toDouble() * 1000.0);
    }
    return pairs;
}

}  // namespace

int main(int argc, char **argv) {
    bench::runUnderXvfbIfNeeded(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QVariant id = argc > 2 ? QVariant(QString::fromLocal8Bit(argv[2]).toInt()) : QVariant(1301);
    const bool television = argc > 3 && QByteArray(argv[3]) == "tv";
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

    const QString pageFile = QStringLiteral(":/Sarvek/pages/detail/%1.qml").arg(television ? "TvDetailPage" : "DetailPage");
    const bool realPage = QFile::exists(pageFile);
    if (!realPage) {
        QFile standIn(dir.filePath(QStringLiteral("StandIn.qml")));
        if (!standIn.open(QIODevice::WriteOnly))
            return 1;
        standIn.write(kStandInPage);
        standIn.close();
        nav.definePage(QStringLiteral("/detail"), page<DetailState>(QUrl::fromLocalFile(standIn.fileName()).toString()));
    }
    if (!frame.pushBlankHome())
        return 1;

    QQuickWindow window;
    frame.showIn(window, QSize(1920, 1080));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        bench::turnEventLoop(50);

    std::printf("title %s, %s page (%s), %d runs\n", qPrintable(id.toString()), television ? "television" : "desktop",
                realPage ? "the module's" : "a stand-in: the module has none yet", runs);
    openOnce(nav, window, *frame.server, id);   // warm-up: QML compilation, the first connection
    std::vector<qint64> pushed, record, loaded, drawn, lastRequest, lastRequestToDrawn;
    qint64 stall = 0;
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) {
        const Run run = openOnce(nav, window, *frame.server, id);
        all.push_back(run);
        if (run.drawnMs < 0) {
            std::printf("run %d: the body was never drawn\n", i);
            continue;
        }
        pushed.push_back(run.pushedMs);
        record.push_back(run.recordMs);
        loaded.push_back(run.loadedMs);
        drawn.push_back(run.drawnMs);
        stall = std::max(stall, run.longestStallMs);
        if (run.lastRequestMs >= 0) {
            lastRequest.push_back(run.lastRequestMs);
            lastRequestToDrawn.push_back(run.drawnMs - run.lastRequestMs);
        }
    }
    const auto perRun = [&all](const char *what, qint64 Run::*field) {
        std::printf("%s per run:", what);
        for (const Run &run : all)
            std::printf(" %lld", static_cast<long long>(run.*field));
        std::printf(" ms\n");
    };
    perRun("body drawn", &Run::drawnMs);
    perRun("spinner gone", &Run::loadedMs);
    perRun("last request at the server", &Run::lastRequestMs);
    perRun("longest UI-thread stall", &Run::longestStallMs);
    const auto loadedMedian = bench::median(loaded);
    const auto drawnMedian = bench::median(drawn);
    if (!drawnMedian) {
        std::printf("no run drew the body\n");
        return 1;
    }
    std::printf("poster selected -> page made (push returned): median %lld ms\n",
                static_cast<long long>(*bench::median(pushed)));
    std::printf("poster selected -> title record applied: median %lld ms\n",
                static_cast<long long>(*bench::median(record)));
    std::printf("poster selected -> requests answered (spinner gone): median %lld ms\n",
                static_cast<long long>(*loadedMedian));
    std::printf("poster selected -> body drawn: median %lld ms (min %lld, max %lld)\n",
                static_cast<long long>(*drawnMedian), static_cast<long long>(*std::min_element(drawn.begin(), drawn.end())),
                static_cast<long long>(*std::max_element(drawn.begin(), drawn.end())));

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("curl: not installed, no reference measured\n");
        return 0;
    }
    std::vector<double> curlLast;
    const auto curlMedian = bench::median(curlPairs(curl, dir.path(), id, runs, &curlLast));
    if (!curlMedian) {
        std::printf("curl: did not finish\n");
        return 0;
    }
    std::printf("curl, the same two requests on one connection: median %.1f ms\n", *curlMedian);
    std::printf("body drawn after the selection, less curl's two round trips: %+.1f ms\n", double(*drawnMedian) - *curlMedian);
    std::printf("longest UI-thread stall: %lld ms (goal: at most 50 ms)\n", static_cast<long long>(stall));
    if (lastRequestToDrawn.empty()) {
        std::printf("the server's arrival times are missing\n");
        return 0;
    }
    const double afterReply = double(*bench::median(lastRequestToDrawn)) - bench::median(curlLast).value_or(0);
    std::printf("last request at the server: median %lld ms after the selection; body drawn after the reply (from the "
                "last request at the server, less curl's round trip for it): %.1f ms (goal: at most 50 ms)\n",
                static_cast<long long>(*bench::median(lastRequest)), afterReply);
    std::printf("goal %s\n", afterReply <= 50 && stall <= 50 ? "met" : "not met");
    nav.closeAll();
    return 0;
}
