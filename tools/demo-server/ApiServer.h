// A small HTTPS server on loopback that speaks the catalogue API ("/api.php/<path>").
// Tests drive it as a library: script a reply per path and read back what arrived.
// The demo program runs it with the sample catalogue.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace apiserver {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One reply the server gives for a path.
struct ScriptedReply {
    int status = 200;
    QByteArray body;                               // sent as is
    QByteArray contentType = "application/json";   // empty: no Content-Type header
    int delayMs = 0;                               // wait this long before answering
    QByteArray redirectTo;                         // non-empty: answer with a Location header
                                                   // (status 302 unless status is a 3xx)
    bool noAnswer = false;                         // read the request, never answer (time-out tests)
    HeaderList extraHeaders;
    // Long poll: while set, the server asks it about every 100 ms (in its own thread) and sends
    // what it returns; after delayMs without an answer it sends this reply itself.
    std::function<std::optional<ScriptedReply>()> holdUntil;
};

// One request as it arrived: the header lines in the order the client sent them.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;   // the whole request target, e.g. "/api.php/tv/settings?x=1"
    QByteArray path;     // the part after "/api.php/" without the query, e.g. "tv/settings"
    HeaderList headers;
    QByteArray body;
    qint64 receivedAtMs = 0;   // monotonic milliseconds
};

// Certificate material the server presents: a CA and a server certificate it signed for
// 127.0.0.1 and localhost. Made once per folder and reused while it stays valid.
struct Credentials {
    QString caCertPath;       // PEM, give this to the client as its extra trusted CA
    QString serverCertPath;   // PEM
    QString serverKeyPath;    // PEM
};
// Creates (or reuses) the CA and the server certificate in dir. Empty paths on failure.
Credentials ensureCredentials(const QString &dir);

class ApiServer {
public:
    explicit ApiServer(const Credentials &credentials);
    ~ApiServer();
    ApiServer(const ApiServer &) = delete;
    ApiServer &operator=(const ApiServer &) = delete;

    // Listens on 127.0.0.1 in a thread of its own; port 0 picks a free port. False on failure.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    QString hostAndPort() const;   // "127.0.0.1:<port>", the form the API host setting takes

    // Scripted replies. A path given a list answers with its entries in turn and then
    // repeats the last one. An unscripted path answers from the demo catalogue when that
    // is on, else 404. A path starting with "/" matches the whole request path without the
    // query instead ("/posters/3.png", a redirect target); requestsFor() takes the same form.
    void script(const QString &path, const ScriptedReply &reply);
    void scriptSequence(const QString &path, const QList<ScriptedReply> &replies);
    void clearScripts();

    // Serves a file from disk at urlPath (the "/"-path form above, e.g. "/media/a.mp4") for
    // GET and HEAD, streamed in pieces rather than read whole, with byte ranges ("Range:
    // bytes=a-b", "a-", "-n"; 206 with Content-Range, 416 when nothing of the file is asked
    // for). The file is opened per request, so it may be replaced on disk in between. A
    // scripted reply for the same path wins; clearScripts() leaves served files in place.
    void serveFile(const QString &urlPath, const QString &filePath, const QByteArray &contentType);
    void stopServingFile(const QString &urlPath);

    // Serves the sample catalogue (settings, user, home, posters ...).
    void enableDemoCatalogue(bool on = true);

    QList<ReceivedRequest> requests() const;
    QList<ReceivedRequest> requestsFor(const QString &path) const;
    void clearRequests();
    // Blocks (pumping no event loop) until count requests have arrived or timeoutMs passed.
    bool waitForRequests(int count, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace apiserver
