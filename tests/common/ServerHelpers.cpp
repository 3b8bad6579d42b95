/*
 * Helpers for suites that run against the local API server: building scripted replies, waiting
 * until a path's traffic has settled, making a large home-page reply, and publishing an HLS
 * title's files. Every function here is independent and works only through the server object it is
 * given, or through the program-side count in Utils::requestsUnanswered.
 */
#include "ServerHelpers.h"

#include "Utils/Request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace testenv {

// Copies the three arguments into a fresh ScriptedReply; any other field keeps the value
// ScriptedReply gives it by default.
apiserver::ScriptedReply reply(const QByteArray &body, int status, int delayMs) {
    apiserver::ScriptedReply scripted;
    scripted.status = status;
    scripted.body = body;
    scripted.delayMs = delayMs;
    return scripted;
}

// qWaitFor polls and returns true as soon as both checks hold. The first check keeps the wait from
// ending before the server has logged any request to path, which a zero unanswered count alone
// would not prevent.
bool settled(const apiserver::ApiServer &server, const QString &path) {
    return QTest::qWaitFor([&] { return !server.requestsFor(path).isEmpty() && Utils::requestsUnanswered(path) == 0; },
                           60000);
}

// Each list gets n entries numbered by i. Channel ids start at 20000, so for i = 3 the channel has
// id 20003, apart from the film and section ids 0 to n-1.
QByteArray hugeHomeReply(int n) {
    QJsonArray swiper, cates, channels, films, sections;
    for (int i = 0; i < n; ++i) {
        const QString number = QString::number(i);
        swiper.append(QJsonObject{{"img", ""}, {"url", i}, {"Video_Name", "s" + number}});
        cates.append(QJsonObject{{"title", "b" + number}, {"title_zh", "b" + number}, {"bgcolor", "203040"},
                                 {"pages", "/pages/category/category?qogtur=54"}});
        channels.append(QJsonObject{{"id", 20000 + i}, {"title", "c" + number}, {"title_zh", "c" + number}});
        films.append(QJsonObject{{"id", i}, {"img", ""}, {"title", "f" + number}, {"title_zh", "f" + number}});
        sections.append(QJsonObject{{"id", i},
                                    {"title", "r" + number},
                                    {"title_zh", "r" + number},
                                    {"list", QJsonArray{QJsonObject{{"id", i}, {"img", ""}, {"title", "x"}}}}});
    }
    // The same films array fills both "tawsiya" and "kino"; the whole reply is written as compact
    // JSON.
    const QJsonObject data{{"swiper", swiper}, {"cates", cates},  {"qogtur", channels}, {"tawsiya", films},
                           {"kino", films},    {"list", sections}};
    return QJsonDocument(QJsonObject{{"code", 200}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Segments are registered first and the playlist last; each URL is urlFolder plus the file's name,
// mapped to the file of the same name in title.folder.
void serveHls(apiserver::ApiServer &server, const QString &urlFolder, const HlsTitle &title) {
    for (const QString &segment : title.segments)
        server.serveFile(urlFolder + segment, title.folder + QLatin1Char('/') + segment, "video/mp2t");
    server.serveFile(urlFolder + QStringLiteral("index.m3u8"), title.folder + QStringLiteral("/index.m3u8"),
                     "application/vnd.apple.mpegurl");
}

}  // namespace testenv
