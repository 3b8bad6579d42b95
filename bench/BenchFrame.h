#pragma once

// The program's frame for the page benchmarks: the local HTTPS server with the demo catalogue,
// a private preference store, the controller, a QML engine with the picture providers and a
// navigator with the real route table, set up as the program sets them up. Make it after the
// QGuiApplication; members go in the reverse order of their making.

#include "ApiServer.h"
#include "BenchCommon.h"
#include "DemoLive.h"
#include "ServerHelpers.h"
#include "TestEnv.h"

#include "Utils/Local.h"
#include "Utils/Controller.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "platform/BlurredImageProvider.h"
#include "platform/IconFonts.h"
#include "platform/Navigator.h"
#include "platform/NavigatorView.h"
#include "platform/PictureImageProvider.h"
#include "platform/PreferenceStore.h"
#include "platform/ScreenScaler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace bench {

// When the server had the last request for path, in ms after startedAtMs (both on the monotonic
// clock); -1 when none came after it.
inline qint64 requestSeenMs(const apiserver::ApiServer &server, const QString &path, qint64 startedAtMs) {
    const QList<apiserver::ReceivedRequest> requests = server.requestsFor(path);
    if (requests.isEmpty() || requests.last().receivedAtMs < startedAtMs)
        return -1;
    return requests.last().receivedAtMs - startedAtMs;
}

struct BenchFrame {
    // The renderer the program would choose, before any window.
    host::RendererDecision renderer = applyProgramRenderer();
    // The XDG folders are private before anything (the server's certificate authority included).
    QString xdg = testenv::isolateXdg();
    std::unique_ptr<apiserver::ApiServer> server = testenv::startServer();
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store{PreferenceStore::open(dir.filePath(QStringLiteral("prefs.json")))};
    Controller controller;
    QQmlEngine engine;
    Navigator nav{&engine};

    BenchFrame() {
        if (server)
            server->enableDemoCatalogue(true);
        Utils::setPrefs(store.get());
        Utils::setCommoncontroller(&controller);
        Translator::instance()->setLocale(QStringLiteral("ug"));
        IconFonts::load();
        engine.addImageProvider(QString::fromLatin1(PictureImageProvider::kId), new PictureImageProvider);
        engine.addImageProvider(QString::fromLatin1(BlurredImageProvider::kId), new BlurredImageProvider);
        Navigator::setInstance(&nav);
        nav.setRoutes(Routes::routes());
    }

    // A black page at the bottom of the stack, standing for the home screen a poster is chosen on.
    bool pushBlankHome() {
        const QString blank = dir.filePath(QStringLiteral("Home.qml"));
        QFile home(blank);
        if (!home.open(QIODevice::WriteOnly))
            return false;
        home.write("import QtQuick\nRectangle { color: \"black\" }\n");
        home.close();
        nav.pushPage(PageSpec{QUrl::fromLocalFile(blank), {}});
        return true;
    }

    // The demo server's live HLS streams (made by ffmpeg while the object lives) and a
    // "tv/kanal" reply listing the named ones, whose addresses go to urls; null, once the
    // benchmark's name and the reason are printed, when the streams do not start.
    std::unique_ptr<apiserver::live::LiveStreams> startLiveChannels(const char *bench, const QStringList &names,
                                                                    QStringList &urls) {
        auto live = std::make_unique<apiserver::live::LiveStreams>(dir.filePath(QStringLiteral("live")));
        if (!live->start() || !live->waitReady(30000)) {
            std::printf("%s: the live streams did not start\n", bench);
            return nullptr;
        }
        QJsonArray channels;
        for (const QString &name : names) {
            urls << QStringLiteral("https://%1/live/%2/index.m3u8").arg(server->hostAndPort(), name);
            channels.append(QJsonObject{{QStringLiteral("title"), name}, {QStringLiteral("urls"), urls.last()}});
        }
        server->script(QStringLiteral("tv/kanal"),
                       testenv::reply(QJsonDocument(QJsonObject{{QStringLiteral("code"), 200},
                                                                {QStringLiteral("kanal"), channels}})
                                          .toJson(QJsonDocument::Compact)));
        return live;
    }

    // The navigator's pages in a window of the given size, shown.
    void showIn(QQuickWindow &window, QSize size) {
        auto *view = new NavigatorView(window.contentItem());
        view->setSize(size);
        view->setFocus(true);
        view->setNavigator(&nav);
        window.resize(size);
        ScreenScaler::instance()->setWindowSize(size);
        window.show();
    }
};

}  // namespace bench
