#include "ApiServer.h"

#include "DemoCatalogue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <unordered_map>

namespace apiserver {

namespace {

// matchPath strips this prefix, so "/api.php/tv/settings?x=1" is matched as "tv/settings".
constexpr QByteArrayView kApiPrefix = "/api.php/";
// A buffer that grows past this without a blank line ending the header is refused with 431.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// One limit serves both Content-Length and chunked bodies; a larger body is refused with 413.
constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;
// A served file goes out in pieces of this size, topped up while the socket holds less than
// the high-water mark, so a long film never sits in memory whole.
constexpr qint64 kFileChunkBytes = 64 * 1024;
// pumpFile stops adding chunks once plaintext plus encrypted bytes queued reach this. With 200 KiB
// queued, one more 64 KiB chunk still goes in, so the queue can pass the mark by up to one chunk.
constexpr qint64 kFileHighWaterBytes = 256 * 1024;

// Uses the steady clock, so deadlines and receivedAtMs do not jump when the wall clock is set.
qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A code missing from the list gets the generic phrase "Status"; only the number carries meaning.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// The path a request is matched by: the part after "/api.php/" without the query, or the
// whole path for anything outside the API (pictures, redirect targets).
QByteArray matchPath(const QByteArray &target) {
    QByteArray path = target;
    const qsizetype cut = path.indexOf('?');
    if (cut >= 0)
        path.truncate(cut);
    const qsizetype hash = path.indexOf('#');
    if (hash >= 0)
        path.truncate(hash);
    // Only the API prefix is stripped, so "/posters/3.png" stays whole and is matched against
    // "/"-form keys.
    if (path.startsWith(kApiPrefix))
        return path.mid(kApiPrefix.size());
    return path;
}

// Returns the first header whose name matches case-insensitively. An absent header and an empty
// one both give an empty value, which is why hasHeader exists.
QByteArray headerValue(const HeaderList &headers, QByteArrayView name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool hasHeader(const HeaderList &headers, QByteArrayView name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Checks a comma-separated header list item by item, ignoring spaces and case, so "keep-alive,
// Upgrade" holds the token "upgrade".
bool hasToken(const QByteArray &value, QByteArrayView token) {
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ScriptedReply simpleReply(int status, const QByteArray &body, const QByteArray &contentType) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

ScriptedReply notFound() {
    return simpleReply(404, R"({"code":404,"msg":"not found"})", "application/json");
}

// next is the index of the reply to give next. It stops growing at the list size, so the last
// entry repeats: with replies A and B the answers are A, B, B, B and so on.
struct Script {
    QList<ScriptedReply> replies;
    int next = 0;
};

// Found by the query-less raw path and opened anew for each request.
struct ServedFile {
    QString filePath;
    QByteArray contentType;
};

// The part of a file a "Range" header asks for.
struct ByteRange {
    // Whole is returned with last set to size - 1, so callers can compute the length the same way
    // for every kind.
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    qint64 first = 0;
    qint64 last = -1;   // inclusive
};

// One "bytes=" range against a file of size bytes. A header this server does not take (another
// unit, several ranges, bad syntax) asks for the whole file, as HTTP lets a server do.
ByteRange parseRange(const QByteArray &header, qint64 size) {
    ByteRange whole;
    whole.last = size - 1;
    const QByteArray value = header.trimmed();
    // Lower-casing the first six bytes accepts "Bytes=" as well. A comma means several ranges,
    // which are answered with the whole file.
    if (value.isEmpty() || !value.left(6).toLower().startsWith("bytes=") || value.contains(','))
        return whole;
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return whole;
    const QByteArray a = spec.left(dash).trimmed();
    const QByteArray b = spec.mid(dash + 1).trimmed();
    // At most 18 digits keeps toLongLong within qint64, so an over-long number is ignored rather
    // than overflowing.
    const auto digits = [](const QByteArray &t) {
        return !t.isEmpty() && t.size() <= 18
               && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    ByteRange r;
    r.kind = ByteRange::Part;
    if (a.isEmpty()) {
        // Suffix: the last n bytes.
        if (!digits(b))
            return whole;
        // Suffix example: for a 1000-byte file "-300" gives 700..999 and "-5000" gives 0..999.
        // "-0", or any suffix on an empty file, is unsatisfiable.
        const qint64 n = b.toLongLong();
        if (n == 0 || size == 0)
            return {ByteRange::Unsatisfiable, 0, -1};
        r.first = qMax<qint64>(0, size - n);
        r.last = size - 1;
        return r;
    }
    if (!digits(a) || (!b.isEmpty() && !digits(b)))
        return whole;
    // Examples against 1000 bytes: "500-" gives 500..999, "500-2000" is clamped to 500..999,
    // "1000-" is unsatisfiable, and "5-3" is ignored, so the whole file is sent.
    r.first = a.toLongLong();
    if (!b.isEmpty() && b.toLongLong() < r.first)
        return whole;   // not a valid range at all: ignored
    if (r.first >= size)
        return {ByteRange::Unsatisfiable, 0, -1};
    r.last = b.isEmpty() ? size - 1 : qMin(b.toLongLong(), size - 1);
    return r;
}

// The C locale keeps day and month names in English whatever the system locale is. The result is
// both sent as Last-Modified and compared byte for byte with If-Range.
QByteArray httpDate(const QDateTime &time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// One client connection. Requests on it are answered strictly in order: while one waits
// (delayed or never answered) the following ones stay in the buffer.
struct Connection {
    QPointer<QSslSocket> socket;
    QByteArray buffer;
    // Set while a reply is still pending (a file being sent, a delay, a long poll or noAnswer);
    // process() parses nothing more until it clears.
    bool busy = false;
    // Set once a close has begun; any bytes still arriving are not parsed.
    bool closing = false;
    bool continueSent = false;   // "100 Continue" already sent for the request being read
    // The file being sent: the connection stays busy until its last byte is queued.
    std::unique_ptr<QFile> file;
    // Bytes of the current file body not yet handed to the socket.
    qint64 fileRemaining = 0;
    bool closeAfterFile = false;
};

// Result of reading one request off the front of a buffer.
enum class Parse { Incomplete, Done, Bad, TooLarge };

// Decodes a chunked body starting at pos; consumed is set to the bytes used.
Parse parseChunked(const QByteArray &buf, qsizetype pos, QByteArray *body, qsizetype *consumed) {
    // The body is cleared on entry because an Incomplete result leads to a fresh parse from pos
    // once more data has arrived.
    body->clear();
    qsizetype at = pos;
    // Each pass reads a hex size line, dropping any extension after ';', then that many bytes and
    // their line end. For example "5\r\nhello\r\n0\r\n\r\n" gives body "hello" and consumed 15.
    for (;;) {
        const qsizetype eol = buf.indexOf("\r\n", at);
        if (eol < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buf.mid(at, eol - at);
        const qsizetype ext = sizeText.indexOf(';');
        if (ext >= 0)
            sizeText.truncate(ext);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Bad;
        // The limit is checked against the declared size before waiting for the data, so an
        // oversized chunk fails at once.
        if (body->size() + size > kMaxBodyBytes)
            return Parse::TooLarge;
        at = eol + 2;
        if (size == 0) {
            // Trailer lines up to an empty line.
            for (;;) {
                const qsizetype end = buf.indexOf("\r\n", at);
                if (end < 0)
                    return Parse::Incomplete;
                const bool empty = end == at;
                at = end + 2;
                if (empty) {
                    *consumed = at - pos;
                    return Parse::Done;
                }
            }
        }
        // Waits until the chunk data and the two bytes after it are present; those two bytes are
        // then stepped over as the line end.
        if (buf.size() < at + size + 2)
            return Parse::Incomplete;
        body->append(buf.constData() + at, size);
        at += size + 2;
    }
}

}  // namespace

// State behind ApiServer; the comments on the two groups tell which thread may touch which fields.
struct ApiServer::Impl {
    Credentials credentials;

    // Shared with the caller's thread.
    mutable QMutex mutex;
    // Keyed by the path exactly as given to script(), in either the API form or the "/" form.
    QHash<QString, Script> scripts;
    QHash<QString, ServedFile> files;
    // Every request that parsed completely, in arrival order; requests refused as malformed are
    // not logged.
    QList<ReceivedRequest> received;
    bool demo = false;
    // Atomic so that port() and hostAndPort() can read it from the caller's thread without the
    // mutex.
    std::atomic<quint16> port{0};

    // Owned by the server thread.
    QThread *thread = nullptr;
    // Lives on the server thread and is the parent of the listener and the sockets as well as the
    // context of every signal connection, so deleting it in stop() removes all of them.
    QObject *anchor = nullptr;
    QSslServer *server = nullptr;
    // Keeps each Connection alive until its socket disconnects; the signal lambdas also hold a
    // shared pointer to it.
    std::unordered_map<QSslSocket *, std::shared_ptr<Connection>> connections;
    std::unique_ptr<DemoCatalogue> catalogue;

    bool listenInThread(quint16 wanted);
    void shutDownInThread();
    void accept();
    void process(const std::shared_ptr<Connection> &conn);
    Parse takeRequest(Connection &conn, ReceivedRequest *request, bool *keepAlive,
                      int *errorStatus);
    ScriptedReply replyFor(const ReceivedRequest &request, std::optional<ServedFile> *file);
    bool startFile(const std::shared_ptr<Connection> &conn, const ReceivedRequest &request,
                   const ServedFile &served, bool close);
    bool pumpFile(Connection &conn);
    void send(Connection &conn, const ReceivedRequest &request, const ScriptedReply &reply,
              bool close);
};

// Runs on the server thread, called through a blocking queued call, so the listener and its
// sockets belong to that thread.
bool ApiServer::Impl::listenInThread(quint16 wanted) {
    QFile certFile(credentials.serverCertPath);
    QFile keyFile(credentials.serverKeyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        qWarning("ApiServer: cannot read the server certificate or key");
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    const QByteArray keyPem = keyFile.readAll();
    // QSslKey needs the algorithm up front, so the PEM is tried as EC first and then as RSA.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        qWarning("ApiServer: the server certificate or key does not parse");
        return false;
    }

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Clients are not asked for certificates; only the server presents one.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);

    server = new QSslServer(anchor);
    server->setSslConfiguration(config);
    server->setMaxPendingConnections(100000);
    server->setListenBacklogSize(1024);
    server->setHandshakeTimeout(10000);
    // The QSslServer signals a pending connection only after the TLS handshake, so accept()
    // receives sockets that are already encrypted.
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, anchor, [this] { accept(); });
    // Binds to loopback only. A wanted port of 0 lets the system choose, and serverPort() below
    // reports the port actually chosen.
    if (!server->listen(QHostAddress::LocalHost, wanted)) {
        qWarning("ApiServer: cannot listen on 127.0.0.1:%u: %s", unsigned(wanted),
                 qPrintable(server->errorString()));
        delete server;
        server = nullptr;
        return false;
    }
    port = server->serverPort();
    // The catalogue is created only once the real port is known, with that port in its base URL.
    catalogue = std::make_unique<DemoCatalogue>(QStringLiteral("https://127.0.0.1:%1").arg(port.load()));
    return true;
}

void ApiServer::Impl::shutDownInThread() {
    if (server) {
        server->close();
        delete server;
        server = nullptr;
    }
    // The map is moved out before the loop, so nothing that erases from connections during
    // teardown touches the map being walked.
    auto open = std::move(connections);
    connections.clear();
    for (auto &[socket, conn] : open) {
        if (conn->socket) {
            // Dropping the anchor's connections first keeps abort() from running the disconnected
            // handler, which would schedule a second deletion of this socket.
            conn->socket->disconnect(anchor);
            conn->socket->abort();
            delete conn->socket.data();
        }
    }
    catalogue.reset();
}

// Drains every pending connection, since one signal may stand for several.
void ApiServer::Impl::accept() {
    while (server && server->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(server->nextPendingConnection());
        if (!socket)
            continue;
        // Parented to the anchor so sockets still open when the anchor is deleted go with it.
        socket->setParent(anchor);
        auto conn = std::make_shared<Connection>();
        conn->socket = socket;
        connections.emplace(socket, conn);
        // The lambdas capture the shared pointer, so the Connection outlives its map entry while
        // any handler or timer still refers to it.
        QObject::connect(socket, &QIODevice::readyRead, anchor, [this, conn] { process(conn); });
        // Runs on both plaintext and encrypted write progress to top up a file being sent. When
        // pumpFile reports the body fully queued on a kept-alive connection, requests already
        // waiting in the buffer are parsed.
        const auto drained = [this, conn] {
            if (conn->file && pumpFile(*conn))
                process(conn);
        };
        QObject::connect(socket, &QIODevice::bytesWritten, anchor, drained);
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, anchor, drained);
        // The socket is deleted later because this runs inside its own signal. Once it is gone,
        // the QPointer in Connection turns null, which stops send(), pumpFile() and process().
        QObject::connect(socket, &QAbstractSocket::disconnected, anchor, [this, socket] {
            connections.erase(socket);
            socket->deleteLater();
        });
        // Data can arrive together with the end of the handshake.
        if (socket->bytesAvailable() > 0)
            process(conn);
    }
}

// On Done the request is filled in and its bytes are removed from the buffer. On Incomplete the
// buffer keeps everything except leading blank lines. Bad and TooLarge set errorStatus for the
// caller to send.
Parse ApiServer::Impl::takeRequest(Connection &conn, ReceivedRequest *request, bool *keepAlive,
                                   int *errorStatus) {
    QByteArray &buf = conn.buffer;
    // Tolerate stray empty lines between requests.
    while (buf.startsWith("\r\n"))
        buf.remove(0, 2);
    // A bare-LF header ending is accepted only when no CRLF ending is present anywhere in the
    // buffer.
    qsizetype headerEnd = buf.indexOf("\r\n\r\n");
    qsizetype sepLen = 4;
    if (headerEnd < 0) {
        headerEnd = buf.indexOf("\n\n");
        sepLen = 2;
    }
    if (headerEnd < 0) {
        if (buf.size() > kMaxHeaderBytes) {
            *errorStatus = 431;
            return Parse::TooLarge;
        }
        return Parse::Incomplete;
    }
    // Lines are split on LF, and a trailing CR is removed from each header line below.
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Needs exactly three space-separated parts with an HTTP/1.x version, e.g. "GET /api.php/x
    // HTTP/1.1".
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()
        || !requestLine[2].startsWith("HTTP/1.")) {
        *errorStatus = 400;
        return Parse::Bad;
    }
    ReceivedRequest req;
    req.method = requestLine[0];
    req.target = requestLine[1];
    req.path = matchPath(req.target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            *errorStatus = 400;
            return Parse::Bad;
        }
        // Names keep the client's spelling and order, values are trimmed, and repeated headers are
        // all kept.
        req.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headerEnd + sepLen;
    qsizetype consumed = 0;
    // A chunked Transfer-Encoding takes precedence over any Content-Length.
    if (hasToken(headerValue(req.headers, "Transfer-Encoding"), "chunked")) {
        qsizetype used = 0;
        const Parse p = parseChunked(buf, bodyStart, &req.body, &used);
        if (p != Parse::Done) {
            if (p != Parse::Incomplete)
                *errorStatus = p == Parse::TooLarge ? 413 : 400;
            return p;
        }
        consumed = bodyStart + used;
    } else {
        // With neither header the body is empty and the request is complete as soon as its header
        // is.
        qint64 length = 0;
        if (hasHeader(req.headers, "Content-Length")) {
            bool ok = false;
            length = headerValue(req.headers, "Content-Length").toLongLong(&ok);
            if (!ok || length < 0) {
                *errorStatus = 400;
                return Parse::Bad;
            }
            if (length > kMaxBodyBytes) {
                *errorStatus = 413;
                return Parse::TooLarge;
            }
        }
        // The whole body must be buffered. A client expecting 100-continue gets that interim reply
        // once per request; continueSent is cleared below when the request is taken.
        if (buf.size() < bodyStart + length) {
            if (!conn.continueSent
                && hasToken(headerValue(req.headers, "Expect"), "100-continue")) {
                conn.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                conn.continueSent = true;
            }
            return Parse::Incomplete;
        }
        req.body = buf.mid(bodyStart, length);
        consumed = bodyStart + length;
    }
    buf.remove(0, consumed);
    conn.continueSent = false;
    // HTTP/1.0 stays open only with "keep-alive"; HTTP/1.1 stays open unless "close" is sent.
    const QByteArray connection = headerValue(req.headers, "Connection");
    *keepAlive = requestLine[2] == "HTTP/1.0" ? hasToken(connection, "keep-alive")
                                              : !hasToken(connection, "close");
    // Stamped when the request is complete, not when its first byte arrived.
    req.receivedAtMs = monotonicMs();
    *request = std::move(req);
    return Parse::Done;
}

// Lookup order: a script for the API path, a script for the raw query-less path, a served file for
// the raw path, then the catalogue if demo is on, else 404. For "/api.php/tv/settings?x=1" the
// keys tried are "tv/settings" and then "/api.php/tv/settings".
ScriptedReply ApiServer::Impl::replyFor(const ReceivedRequest &request,
                                        std::optional<ServedFile> *file) {
    {
        QMutexLocker lock(&mutex);
        QByteArray rawPath = request.target;
        const qsizetype cut = rawPath.indexOf('?');
        if (cut >= 0)
            rawPath.truncate(cut);
        for (const QString &key : {QString::fromUtf8(request.path), QString::fromUtf8(rawPath)}) {
            auto it = scripts.find(key);
            if (it == scripts.end() || it->replies.isEmpty())
                continue;
            // The index is clamped to the last entry, so an exhausted sequence keeps repeating its
            // final reply.
            const ScriptedReply reply = it->replies.at(qMin(it->next, int(it->replies.size()) - 1));
            if (it->next < it->replies.size())
                ++it->next;
            return reply;
        }
        if (auto served = files.constFind(QString::fromUtf8(rawPath)); served != files.cend()) {
            *file = *served;
            // The returned reply is empty and unused; the caller checks file first.
            return {};
        }
        if (!demo)
            return notFound();
    }
    // The catalogue is asked outside the lock; only the server thread uses it. With demo on but no
    // catalogue, the answer is 404.
    if (catalogue) {
        if (auto reply = catalogue->answer(request))
            return *reply;
    }
    return notFound();
}

void ApiServer::Impl::send(Connection &conn, const ReceivedRequest &request,
                           const ScriptedReply &reply, bool close) {
    if (!conn.socket)
        return;
    int status = reply.status;
    // A redirect with a status outside 3xx goes out as 302; status 301 with redirectTo stays 301.
    if (!reply.redirectTo.isEmpty() && (status < 300 || status > 399))
        status = 302;
    // Replies with 1xx, 204 or 304 carry neither Content-Length nor a body.
    const bool noBody = (status >= 100 && status < 200) || status == 204 || status == 304;

    QByteArray out;
    out.reserve(256 + reply.body.size());
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // A Content-Type or Content-Length among extraHeaders replaces the default one instead of
    // being sent twice.
    if (!reply.contentType.isEmpty() && !hasHeader(reply.extraHeaders, "Content-Type"))
        out += "Content-Type: " + reply.contentType + "\r\n";
    if (!noBody && !hasHeader(reply.extraHeaders, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.redirectTo.isEmpty())
        out += "Location: " + reply.redirectTo + "\r\n";
    for (const auto &h : reply.extraHeaders)
        out += h.first + ": " + h.second + "\r\n";
    // A scripted "Connection: close" makes the server close as well, without adding a second
    // header.
    if (hasToken(headerValue(reply.extraHeaders, "Connection"), "close"))
        close = true;
    else if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    // HEAD gets the Content-Length of the body it would have received, but no body.
    if (!noBody && request.method != "HEAD")
        out += reply.body;
    conn.socket->write(out);
    // disconnectFromHost lets queued bytes go out before closing, and closing keeps process() from
    // reading further requests.
    if (close) {
        conn.closing = true;
        conn.socket->disconnectFromHost();
    }
}

// Answers a request for a served file: the header now, the body in pieces as the socket drains.
// True while the body is still going out (the connection is busy until then).
bool ApiServer::Impl::startFile(const std::shared_ptr<Connection> &conn,
                                const ReceivedRequest &request, const ServedFile &served,
                                bool close) {
    // Only GET and HEAD are served; other methods get 405 with Allow.
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        ScriptedReply refused = simpleReply(405, {}, {});
        refused.extraHeaders = {{"Allow", "GET, HEAD"}};
        send(*conn, request, refused, close);
        return false;
    }
    const QFileInfo info(served.filePath);
    auto file = std::make_unique<QFile>(served.filePath);
    // The file is opened per request, so a path that is missing or not a regular file gets 404 at
    // the time of the request.
    if (!info.isFile() || !file->open(QIODevice::ReadOnly)) {
        send(*conn, request, notFound(), close);
        return false;
    }
    const qint64 size = file->size();
    const QByteArray lastModified = httpDate(info.lastModified());
    ByteRange range;
    range.last = size - 1;
    const QByteArray ifRange = headerValue(request.headers, "If-Range");
    // A Range header counts only when If-Range is absent or equals the current Last-Modified
    // exactly; any other If-Range gives the whole file with 200.
    if (ifRange.isEmpty() || ifRange == lastModified)
        range = parseRange(headerValue(request.headers, "Range"), size);

    if (range.kind == ByteRange::Unsatisfiable) {
        ScriptedReply refused = simpleReply(416, {}, {});
        refused.extraHeaders = {{"Content-Range", "bytes */" + QByteArray::number(size)},
                                {"Accept-Ranges", "bytes"}};
        send(*conn, request, refused, close);
        return false;
    }
    // Inclusive bounds: the range 500..999 has length 500, and the whole of a 1000-byte file runs
    // 0..999.
    const qint64 length = range.last - range.first + 1;
    const int status = range.kind == ByteRange::Part ? 206 : 200;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!served.contentType.isEmpty())
        out += "Content-Type: " + served.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "Accept-Ranges: bytes\r\n";
    out += "Last-Modified: " + lastModified + "\r\n";
    if (status == 206)
        out += "Content-Range: bytes " + QByteArray::number(range.first) + '-'
               + QByteArray::number(range.last) + '/' + QByteArray::number(size) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    conn->socket->write(out);

    // HEAD, an empty body or a failed seek ends the answer after the header, without making the
    // connection busy.
    if (head || length == 0 || !file->seek(range.first)) {
        if (close) {
            conn->closing = true;
            conn->socket->disconnectFromHost();
        }
        return false;
    }
    // The connection takes over the open file and stays busy, so no later request is answered
    // ahead of this body.
    conn->file = std::move(file);
    conn->fileRemaining = length;
    conn->closeAfterFile = close;
    conn->busy = true;
    return !pumpFile(*conn);
}

// Tops the socket up from the file being sent. True once the whole body is queued and the
// connection may take its next request.
bool ApiServer::Impl::pumpFile(Connection &conn) {
    QSslSocket *socket = conn.socket;
    if (!conn.file || !socket)
        return false;
    // Reads at most one chunk, or fileRemaining if smaller, per pass while the socket's queue is
    // below the high-water mark.
    while (conn.fileRemaining > 0
           && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kFileHighWaterBytes) {
        const QByteArray chunk = conn.file->read(qMin(kFileChunkBytes, conn.fileRemaining));
        if (chunk.isEmpty()) {
            // The file shrank or failed under us: the promised length cannot be kept, so the
            // client must see a cut connection rather than a short body it could take as whole.
            conn.file.reset();
            conn.closing = true;
            socket->abort();
            return false;
        }
        socket->write(chunk);
        conn.fileRemaining -= chunk.size();
    }
    // The rest goes out when a later bytesWritten signal calls this again.
    if (conn.fileRemaining > 0)
        return false;
    conn.file.reset();
    conn.busy = false;
    // With closeAfterFile set it returns false, so the caller does not go on to read another
    // request.
    if (conn.closeAfterFile) {
        conn.closing = true;
        socket->disconnectFromHost();
        return false;
    }
    return true;
}

// Appends whatever the socket holds, then answers buffered requests one by one until one leaves
// the connection busy, a close begins or the buffer holds no complete request.
void ApiServer::Impl::process(const std::shared_ptr<Connection> &conn) {
    if (!conn->socket)
        return;
    conn->buffer += conn->socket->readAll();
    while (!conn->busy && !conn->closing && conn->socket) {
        ReceivedRequest request;
        bool keepAlive = true;
        // Used when takeRequest fails without choosing a status.
        int errorStatus = 400;
        const Parse parsed = takeRequest(*conn, &request, &keepAlive, &errorStatus);
        if (parsed == Parse::Incomplete)
            return;
        if (parsed != Parse::Done) {
            // A malformed request is answered with a bare status and the connection is closed,
            // since the position of the next request is unknown.
            send(*conn, {}, simpleReply(errorStatus, {}, {}), true);
            return;
        }
        {
            QMutexLocker lock(&mutex);
            // Logged before any reply, so waitForRequests sees requests that are delayed or never
            // answered.
            received.append(request);
        }
        std::optional<ServedFile> file;
        const ScriptedReply reply = replyFor(request, &file);
        if (file) {
            // False means the answer is complete (header only, error, or a body that fit at once),
            // so the loop moves on to the next buffered request.
            if (startFile(conn, request, *file, !keepAlive))
                return;   // the rest follows as the socket drains
            continue;
        }
        // Stays busy until stop(); later requests on this connection are buffered but never
        // answered.
        if (reply.noAnswer) {
            // Hold the connection silently until the server stops.
            conn->busy = true;
            return;
        }
        // Polled every 100 ms on the server thread until it returns a reply or delayMs has passed.
        // With delayMs 0 the fallback reply goes out at the first tick. The timer is parented to
        // the socket, so it dies with it.
        if (reply.holdUntil) {
            conn->busy = true;
            auto *timer = new QTimer(conn->socket.data());
            timer->setInterval(100);
            const qint64 deadline = monotonicMs() + reply.delayMs;
            QObject::connect(timer, &QTimer::timeout, timer, [this, conn, request, reply, keepAlive, timer, deadline] {
                std::optional<ScriptedReply> answer = reply.holdUntil();
                if (!answer && monotonicMs() < deadline)
                    return;
                timer->deleteLater();
                ScriptedReply out = answer ? *answer : reply;
                out.holdUntil = nullptr;
                conn->busy = false;
                send(*conn, request, out, !keepAlive);
                // Picks up requests that arrived while this one was held.
                process(conn);
            });
            timer->start();
            return;
        }
        // The socket is the context object, so the delayed answer is dropped if the socket is
        // destroyed first.
        if (reply.delayMs > 0) {
            conn->busy = true;
            QTimer::singleShot(reply.delayMs, conn->socket.data(),
                               [this, conn, request, reply, keepAlive] {
                                   conn->busy = false;
                                   send(*conn, request, reply, !keepAlive);
                                   process(conn);
                               });
            return;
        }
        send(*conn, request, reply, !keepAlive);
    }
}

ApiServer::ApiServer(const Credentials &credentials) : d(std::make_unique<Impl>()) {
    d->credentials = credentials;
}

ApiServer::~ApiServer() {
    stop();
}

// Returns false if already started, without touching the running server.
bool ApiServer::start(quint16 port) {
    if (d->thread)
        return false;
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("ApiServer"));
    // The anchor is moved to the thread before the thread starts, so everything created under it
    // runs there.
    d->anchor = new QObject;
    d->anchor->moveToThread(d->thread);
    d->thread->start();
    bool ok = false;
    // Blocks until listenInThread has finished, which is what lets ok be captured by reference.
    QMetaObject::invokeMethod(
        d->anchor, [this, port, &ok] { ok = d->listenInThread(port); },
        Qt::BlockingQueuedConnection);
    if (!ok)
        stop();
    return ok;
}

// Teardown and the anchor's deletion run on the server thread; only then is the thread stopped and
// joined.
void ApiServer::stop() {
    if (!d->thread)
        return;
    Impl *impl = d.get();
    QMetaObject::invokeMethod(
        d->anchor,
        [impl] {
            impl->shutDownInThread();
            delete impl->anchor;
            impl->anchor = nullptr;
        },
        Qt::BlockingQueuedConnection);
    d->thread->quit();
    d->thread->wait();
    delete d->thread;
    d->thread = nullptr;
    d->port = 0;
}

quint16 ApiServer::port() const {
    return d->port;
}

QString ApiServer::hostAndPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(d->port.load());
}

void ApiServer::script(const QString &path, const ScriptedReply &reply) {
    scriptSequence(path, {reply});
}

void ApiServer::scriptSequence(const QString &path, const QList<ScriptedReply> &replies) {
    QMutexLocker lock(&d->mutex);
    // Re-scripting a path replaces its list and restarts it from the first entry.
    d->scripts.insert(path, Script{replies, 0});
}

void ApiServer::serveFile(const QString &urlPath, const QString &filePath,
                          const QByteArray &contentType) {
    QMutexLocker lock(&d->mutex);
    // Replaces any earlier file for the same path; nothing is opened until a request comes.
    d->files.insert(urlPath, ServedFile{filePath, contentType});
}

void ApiServer::stopServingFile(const QString &urlPath) {
    QMutexLocker lock(&d->mutex);
    d->files.remove(urlPath);
}

void ApiServer::clearScripts() {
    QMutexLocker lock(&d->mutex);
    d->scripts.clear();
}

void ApiServer::enableDemoCatalogue(bool on) {
    QMutexLocker lock(&d->mutex);
    d->demo = on;
}

QList<ReceivedRequest> ApiServer::requests() const {
    QMutexLocker lock(&d->mutex);
    return d->received;
}

// Compares with path, which holds the API part for API requests and the whole query-less path for
// others.
QList<ReceivedRequest> ApiServer::requestsFor(const QString &path) const {
    QMutexLocker lock(&d->mutex);
    QList<ReceivedRequest> out;
    const QByteArray key = path.toUtf8();
    for (const ReceivedRequest &r : d->received)
        if (r.path == key)
            out.append(r);
    return out;
}

void ApiServer::clearRequests() {
    QMutexLocker lock(&d->mutex);
    d->received.clear();
}

// Polls every 5 ms and counts every request since the last clearRequests(), not only those
// arriving during the wait.
bool ApiServer::waitForRequests(int count, int timeoutMs) const {
    const qint64 deadline = monotonicMs() + timeoutMs;
    for (;;) {
        {
            QMutexLocker lock(&d->mutex);
            if (d->received.size() >= count)
                return true;
        }
        if (monotonicMs() >= deadline)
            return false;
        QThread::msleep(5);
    }
}

}  // namespace apiserver
