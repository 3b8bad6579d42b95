// The loopback HTTPS server the other suites rely on: TLS trust through its own CA, the
// request log, scripted replies and the demo catalogue.
#include "ApiServer.h"
#include "DemoMedia.h"
#include "TestEnv.h"
#include "Utils/Request.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace apiserver;

namespace {

// Holds what fetch gathered from one reply. status stays 0 when no HTTP status arrived, for
// example when the TLS handshake was refused.
struct Result {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QUrl finalUrl;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Matches header names without regard to case and returns the first match. An absent header
    // gives an empty array, which the range tests compare against when they expect no
    // Content-Range.
    QByteArray header(const QByteArray &name) const {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// A file whose every byte depends on its offset, so a misplaced range shows.
QByteArray patterned(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 251) & 0xff);
    return data;
}

// content written to the file name in dir; its path, or an empty one when it could not be written.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
    QFile file(dir.filePath(name));
    // A short write counts as a failure, so callers only need to check for an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

// TLS that trusts the test authority only, as the application's own requests do.
QSslConfiguration trustingTestCa() {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(testenv::credentials().caCertPath);
    return ssl;
}

// Starts a TLS connection to the local server on port, trusting the test authority.
void connectTrusting(QSslSocket &socket, quint16 port) {
    // The configuration is set before connecting so that the handshake uses it.
    socket.setSslConfiguration(trustingTestCa());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

// Unlike testenv::reply, this one takes the status first and the body second, and it sets no
// delay.
ScriptedReply reply(int status, const QByteArray &body) {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
}

}  // namespace

// Every slot talks to the single server started in initTestCase. cleanup clears scripts, the
// request log and the demo catalogue after each slot, so a slot's log counts only its own
// requests. QtTest runs the slots in the order they are declared, and demoMediaIsServed relies on
// that order.
class TestApiServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void trustedCaIsAccepted();
    void unknownCaIsRefused();
    void headersKeepTheClientsOrder();
    void rawHeaderLinesAndKeepAlive();
    void getCarriesItsBody();
    void sequenceRepeatsItsLastReply();
    void delayedReplyDoesNotHoldOthers();
    void unscriptedPathsAreNotFound_data();
    void unscriptedPathsAreNotFound();
    void redirectReachesRawPath();
    void unansweredRequestIsLogged();
    void fiftyConcurrentRequests();
    void credentialsAreSharedAndRepaired();

    void servedFileRanges_data();
    void servedFileRanges();
    void servedFileKeepsTheConnection();
    void servedFileRefusals();

    void demoSettingsAndUser();
    void demoHomePointsAtThisServer();
    void demoHomeByChannel_data();
    void demoHomeByChannel();
    void demoPicturesArePngs_data();
    void demoPicturesArePngs();

    void demoTitleRecords_data();
    void demoTitleRecords();
    void demoEveryTitleIsWellFormed();
    void demoUserAndFavourite_data();
    void demoUserAndFavourite();
    void demoFavouritesArePerUser();
    void demoViewRecord_data();
    void demoViewRecord();

    void demoMediaIsMadeOnce();
    void demoMediaIsServed_data();
    void demoMediaIsServed();
    void demoMediaIsRemadeWhenDamaged();

private:
    QNetworkRequest request(const QString &pathAndQuery) const;
    Result fetch(QNetworkAccessManager &nam, const QNetworkRequest &req,
                 const QByteArray &method = "GET", const QByteArray &body = {});
    Result fetch(const QString &pathAndQuery, const QByteArray &method = "GET",
                 const QByteArray &body = {});

    QJsonObject post(const QString &path, const Utils::FormBody &body);
    QJsonObject titleRecord(int vid, qint64 uid = 0);

    // Created once in initTestCase and reached by every slot through m_server.
    std::unique_ptr<ApiServer> m_server;
    // Shared by the fetch overload that takes a path; tests that must not carry this manager's TLS
    // settings or connections make their own.
    QNetworkAccessManager m_nam;
    // demoMediaIsMadeOnce builds the small media set here and demoMediaIsServed reuses it, so the
    // folder must outlive single slots.
    QTemporaryDir m_mediaRoot;
};

namespace {

// A small set of the real shape (three clips and the film, three sizes, MP4 and HLS), short
// enough to make in a few seconds.
const media::Recipe kTinyRecipe{3, 3, 5, 10};

// "-v error" limits ffprobe's log to errors. ok is false on a 60 s timeout, a crash or a non-zero
// exit. stdout and stderr are joined so that a failure message reaches QVERIFY2.
QByteArray ffprobe(const QStringList &args, bool *ok) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + args);
    *ok = probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    return probe.readAllStandardOutput() + probe.readAllStandardError();
}

}  // namespace

QJsonObject TestApiServer::post(const QString &path, const Utils::FormBody &body) {
    const Result res = fetch(QStringLiteral("/api.php/") + path, "POST", Utils::formEncode(body));
    // Any HTTP status other than 200 gives an empty object, so a caller reading "code" gets 0 and
    // one reading "data" gets an empty object.
    if (res.status != 200)
        return {};
    return QJsonDocument::fromJson(res.body).object();
}

// "Movie/index" as the detail page sends it; the request function adds "uid" while signed in.
QJsonObject TestApiServer::titleRecord(int vid, qint64 uid) {
    Utils::FormBody body{{QStringLiteral("vid"), vid}, {QStringLiteral("device"), QStringLiteral("web")}};
    // A zero uid adds nothing, which is how the tests ask for a signed-out record.
    if (uid)
        body.append({QStringLiteral("uid"), QString::number(uid)});
    // A reply without "data" gives an empty object, so the checks that follow fail instead of
    // crashing.
    return post(QStringLiteral("Movie/index"), body).value(QStringLiteral("data")).toObject();
}

void TestApiServer::initTestCase() {
    const Credentials &creds = testenv::credentials();
    // The CA file must exist before the server starts, since every request here trusts that file.
    QVERIFY(QFile::exists(creds.caCertPath));
    m_server = std::make_unique<ApiServer>(creds);
    QVERIFY(m_server->start());
    QVERIFY(m_server->port() != 0);
    // Everything here reaches the server through this address, so it must be exactly loopback with
    // the bound port.
    QCOMPARE(m_server->hostAndPort(), QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
}

void TestApiServer::cleanup() {
    // Runs after each slot, so scripts and logged requests never leak into the next slot.
    m_server->clearScripts();
    m_server->clearRequests();
    m_server->enableDemoCatalogue(false);
}

QNetworkRequest TestApiServer::request(const QString &pathAndQuery) const {
    QNetworkRequest req(QUrl(QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), pathAndQuery)));
    req.setSslConfiguration(trustingTestCa());
    return req;
}

Result TestApiServer::fetch(QNetworkAccessManager &nam, const QNetworkRequest &req,
                            const QByteArray &method, const QByteArray &body) {
    // A HEAD sent as a custom verb would make the client wait for the announced body.
    QNetworkReply *reply = method == "HEAD" ? nam.head(req) : nam.sendCustomRequest(req, method, body);
    // The loop ends on finished or after 15 s, whichever comes first.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so the loop is only entered
    // while the reply is still running.
    if (!reply->isFinished())
        loop.exec();
    Result r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply still running after 15 s is reported as a timeout, not with the error it has at that
    // moment.
    r.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    // Only an open reply is read; this covers replies that ended without opening.
    if (reply->isOpen())
        r.body = reply->readAll();
    r.contentType = reply->rawHeader("Content-Type");
    r.finalUrl = reply->url();
    r.headers = reply->rawHeaderPairs();
    // Aborting stops a reply that is still running so that it does no more work after fetch
    // returns; deleteLater frees it once control is back in an event loop.
    reply->abort();
    reply->deleteLater();
    return r;
}

Result TestApiServer::fetch(const QString &pathAndQuery, const QByteArray &method,
                            const QByteArray &body) {
    return fetch(m_nam, request(pathAndQuery), method, body);
}

void TestApiServer::trustedCaIsAccepted() {
    // The script is keyed by the path after "/api.php/" without the query. The log keeps the full
    // target, which the checks below compare.
    ScriptedReply r = reply(200, R"({"code":200})");
    r.extraHeaders = {{"X-Served-By", "loopback"}};
    m_server->script(QStringLiteral("tv/ping"), r);
    const Result res = fetch(QStringLiteral("/api.php/tv/ping?x=1"));
    QCOMPARE(res.error, QNetworkReply::NoError);
    QCOMPARE(res.status, 200);
    QCOMPARE(res.body, QByteArray(R"({"code":200})"));
    QCOMPARE(res.contentType, QByteArray("application/json"));

    // The request was logged under the same key used for the script.
    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/ping"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].target, QByteArray("/api.php/tv/ping?x=1"));
    QCOMPARE(got[0].method, QByteArray("GET"));
    QVERIFY(got[0].receivedAtMs > 0);
}

void TestApiServer::unknownCaIsRefused() {
    m_server->script(QStringLiteral("tv/ping"), reply(200, "{}"));
    // A fresh manager with a request carrying no added CA trusts only the default authorities. The
    // handshake therefore fails before any HTTP request is sent, and the log stays empty.
    QNetworkAccessManager fresh;
    QNetworkRequest req(QUrl(QStringLiteral("https://%1/api.php/tv/ping").arg(m_server->hostAndPort())));
    const Result res = fetch(fresh, req);
    QCOMPARE(res.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(m_server->requests().isEmpty());
}

void TestApiServer::headersKeepTheClientsOrder() {
    QNetworkRequest req = request(QStringLiteral("/api.php/tv/headers"));
    req.setRawHeader("X-Zeta", "1");
    req.setRawHeader("x-alpha", "2");
    req.setRawHeader("X-MIDDLE", "3");
    // With no script the path answers 404, yet the request is still logged with its headers.
    QCOMPARE(fetch(m_nam, req).status, 404);

    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/headers"));
    QCOMPARE(got.size(), 1);
    QList<QByteArray> custom;
    // Only "x-" headers are compared, so headers the client adds by itself do not affect the
    // check.
    for (const auto &h : got[0].headers)
        if (h.first.toLower().startsWith("x-"))
            custom.append(h.first + '=' + h.second);
    // Names keep the case and order the client sent them in.
    QCOMPARE(custom, (QList<QByteArray>{"X-Zeta=1", "x-alpha=2", "X-MIDDLE=3"}));
}

void TestApiServer::rawHeaderLinesAndKeepAlive() {
    m_server->script(QStringLiteral("tv/raw"), reply(201, "made"));
    QSslSocket socket;
    connectTrusting(socket, m_server->port());
    QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));

    // The header names differ in case and come in no alphabetical order, and A-First's value has
    // extra spaces around it. These show what the log keeps.
    const QByteArray one = "POST /api.php/tv/raw HTTP/1.1\r\nhost: 127.0.0.1\r\nZ-Last: z\r\n"
                           "A-First:  a b \r\nContent-Length: 3\r\n\r\nabc";
    const QByteArray two = "GET /api.php/tv/raw?again HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Both requests are sent in one write, so the server must read two pipelined requests off the
    // same connection.
    socket.write(one + two);   // both at once: the second waits for the first
    QVERIFY(socket.waitForBytesWritten(10000));
    QVERIFY(m_server->waitForRequests(2, 10000));
    // Within 50 ms no third request appears, so the pipelined bytes were split into exactly two
    // requests.
    QVERIFY(!m_server->waitForRequests(3, 50));
    QByteArray answer;
    // Reads until both bodies, "made" and "made", have arrived, or until a read waits 10 s.
    while (answer.count("made") < 2 && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 201 Created\r\n"), answer.constData());
    QCOMPARE(answer.count("HTTP/1.1 201 Created\r\n"), 2);
    // The scripted body "made" is 4 bytes long.
    QVERIFY(answer.contains("\r\nContent-Length: 4\r\n"));
    // The connection is still open after two answers, so the server kept it alive.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 2);
    // The value "  a b " is logged as "a b": whitespace around a value is trimmed, while header
    // names keep their case and order.
    QCOMPARE(got[0].headers, (HeaderList{{"host", "127.0.0.1"}, {"Z-Last", "z"}, {"A-First", "a b"},
                                         {"Content-Length", "3"}}));
    QCOMPARE(got[0].body, QByteArray("abc"));
    QCOMPARE(got[1].target, QByteArray("/api.php/tv/raw?again"));
    QCOMPARE(got[1].path, QByteArray("tv/raw"));
    // The second request, a GET without a body, is logged with an empty body.
    QVERIFY(got[1].body.isEmpty());
}

void TestApiServer::getCarriesItsBody() {
    QNetworkRequest req = request(QStringLiteral("/api.php/tv/form"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    m_server->script(QStringLiteral("tv/form"), reply(200, "{}"));
    // The form body goes out on a GET, and the server logs it unchanged, as it would for a POST.
    QCOMPARE(fetch(m_nam, req, "GET", "page=1&topactiv=9999").status, 200);
    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/form"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("GET"));
    QCOMPARE(got[0].body, QByteArray("page=1&topactiv=9999"));
}

void TestApiServer::sequenceRepeatsItsLastReply() {
    m_server->scriptSequence(QStringLiteral("tv/seq"),
                             {reply(500, "first"), reply(200, "second"), reply(200, "last")});
    // The fourth fetch goes past the three scripted replies and gets the last one again.
    const QList<QPair<int, QByteArray>> expected = {
        {500, "first"}, {200, "second"}, {200, "last"}, {200, "last"}};
    for (const auto &[status, body] : expected) {
        const Result res = fetch(QStringLiteral("/api.php/tv/seq"));
        QCOMPARE(res.status, status);
        QCOMPARE(res.body, body);
    }
    QCOMPARE(m_server->requestsFor(QStringLiteral("tv/seq")).size(), 4);
}

void TestApiServer::delayedReplyDoesNotHoldOthers() {
    ScriptedReply slow = reply(200, "slow");
    // The slow reply is held back 1500 ms, long enough to send and answer another request in the
    // meantime.
    slow.delayMs = 1500;
    m_server->script(QStringLiteral("tv/slow"), slow);
    m_server->script(QStringLiteral("tv/fast"), reply(200, "fast"));

    QNetworkReply *slowReply = m_nam.get(request(QStringLiteral("/api.php/tv/slow")));
    // Waits until the slow request is logged, so the fast request is sent while the slow one is
    // still pending. Waits.h raises the 10000 ms given here to its 30000 ms floor.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
    const Result fast = fetch(QStringLiteral("/api.php/tv/fast"));
    QCOMPARE(fast.body, QByteArray("fast"));
    // The fast answer came first, so one delayed reply does not block the server.
    QVERIFY(!slowReply->isFinished());

    QTRY_VERIFY_WITH_TIMEOUT(slowReply->isFinished(), 15000);
    QCOMPARE(slowReply->error(), QNetworkReply::NoError);
    QCOMPARE(slowReply->readAll(), QByteArray("slow"));
    // get hands the reply to the caller, so the test deletes it itself.
    delete slowReply;
}

void TestApiServer::unscriptedPathsAreNotFound_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("loggedAs");
    // API paths are logged by the part after "/api.php/" with the query left out.
    QTest::newRow("api path") << "/api.php/tv/unknown?a=b" << "tv/unknown";
    // Other paths are logged by their full path, leading slash included.
    QTest::newRow("picture") << "/posters/3.png" << "/posters/3.png";
    // The bare API root is logged under the empty path.
    QTest::newRow("api root") << "/api.php/" << "";
}

void TestApiServer::unscriptedPathsAreNotFound() {
    QFETCH(QString, url);
    QFETCH(QString, loggedAs);
    // Another path is scripted so the check covers unknown paths while a script exists, not only
    // an empty script table.
    m_server->script(QStringLiteral("tv/other"), reply(200, "{}"));
    const Result res = fetch(url);
    QCOMPARE(res.status, 404);
    QCOMPARE(res.error, QNetworkReply::ContentNotFoundError);
    QCOMPARE(m_server->requestsFor(loggedAs).size(), 1);
}

void TestApiServer::redirectReachesRawPath() {
    ScriptedReply move;
    // A 302 whose redirectTo is a path on the same server; the client follows it on its own.
    move.status = 302;
    move.redirectTo = "/files/moved.json";
    m_server->script(QStringLiteral("tv/moved"), move);
    // A path outside "/api.php/" is scripted by its full path, leading slash included.
    m_server->script(QStringLiteral("/files/moved.json"), reply(200, "here"));
    const Result res = fetch(QStringLiteral("/api.php/tv/moved"));
    QCOMPARE(res.status, 200);
    QCOMPARE(res.body, QByteArray("here"));
    // finalUrl is the URL after the redirect, which shows the client really reached the moved
    // path.
    QCOMPARE(res.finalUrl.path(), QStringLiteral("/files/moved.json"));
    QCOMPARE(m_server->requestsFor(QStringLiteral("/files/moved.json")).size(), 1);
}

void TestApiServer::unansweredRequestIsLogged() {
    ScriptedReply silent;
    // noAnswer keeps the connection open without replying, so only the client's timeout ends the
    // request.
    silent.noAnswer = true;
    m_server->script(QStringLiteral("tv/silent"), silent);
    QNetworkRequest req = request(QStringLiteral("/api.php/tv/silent"));
    // With a 500 ms transfer timeout the client gives up well inside fetch's own 15 s limit.
    req.setTransferTimeout(500);
    const Result res = fetch(m_nam, req);
    // Either error is accepted, since both mean the client gave up while waiting for the reply.
    QVERIFY2(res.error == QNetworkReply::OperationCanceledError
                 || res.error == QNetworkReply::TimeoutError,
             qPrintable(QString::number(res.error)));
    // The request was logged even though it got no answer.
    QCOMPARE(m_server->requestsFor(QStringLiteral("tv/silent")).size(), 1);
}

void TestApiServer::fiftyConcurrentRequests() {
    m_server->script(QStringLiteral("tv/many"), reply(200, "ok"));
    // One TLS configuration is built and shared by all fifty sockets.
    const QSslConfiguration ssl = trustingTestCa();
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    QList<QByteArray> answers(50);
    for (int i = 0; i < 50; ++i) {
        auto socket = std::make_unique<QSslSocket>();
        QSslSocket *s = socket.get();
        s->setSslConfiguration(ssl);
        // Each socket sends its request once its handshake is done. The query i makes each of the
        // fifty requests distinct.
        connect(s, &QSslSocket::encrypted, this, [s, i] {
            s->write("GET /api.php/tv/many?i=" + QByteArray::number(i)
                     + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        });
        // Each socket adds what it reads to its own slot in answers, so replies cannot mix between
        // sockets.
        connect(s, &QIODevice::readyRead, this, [s, i, &answers] { answers[i] += s->readAll(); });
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
        sockets.push_back(std::move(socket));
    }
    // All fifty are open at once before any answer is read.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("tv/many")).size(), 50, 20000);
    for (int i = 0; i < 50; ++i) {
        // A reply is complete when it ends with the blank line before the body followed by the
        // body "ok".
        QTRY_VERIFY_WITH_TIMEOUT(answers[i].endsWith("\r\n\r\nok"), 20000);
        QVERIFY(answers[i].startsWith("HTTP/1.1 200 OK\r\n"));
        // Every connection is still open after its answer.
        QCOMPARE(sockets[i]->state(), QAbstractSocket::ConnectedState);
    }
}

void TestApiServer::credentialsAreSharedAndRepaired() {
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/certs");
    constexpr int kCallers = 6;
    // Six threads call ensureCredentials on the same empty folder at once.
    std::vector<Credentials> made(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&made, &dir, i] { made[i] = ensureCredentials(dir); });
    for (auto &t : callers)
        t.join();

    QFile ca(made[0].caCertPath);
    QVERIFY(ca.open(QIODevice::ReadOnly));
    const QByteArray caPem = ca.readAll();
    ca.close();
    // All six results name the same CA file, and its bytes equal those read above, so the
    // concurrent callers share one set.
    for (const Credentials &c : made) {
        QCOMPARE(c.caCertPath, made[0].caCertPath);
        QFile f(c.caCertPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), caPem);
    }
    // The server key must be readable by neither group nor others.
    QCOMPARE(QFile::permissions(made[0].serverKeyPath) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    // A damaged server certificate makes new material; an intact set is kept.
    QCOMPARE(ensureCredentials(dir).caCertPath, made[0].caCertPath);
    QVERIFY(QFile(made[0].caCertPath).open(QIODevice::ReadOnly));
    {
        QFile f(made[0].caCertPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), caPem);
    }
    {
        QFile f(made[0].serverCertPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A certificate header with nothing valid after it damages the server certificate.
        f.write("-----BEGIN CERTIFICATE-----\nbroken\n");
    }
    const Credentials repaired = ensureCredentials(dir);
    // The repaired set keeps its file paths, but the CA bytes change, so a whole new authority was
    // made and not only a new server certificate.
    QCOMPARE(repaired.serverCertPath, made[0].serverCertPath);
    QFile f(repaired.caCertPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() != caPem);

    ApiServer other(repaired);
    QVERIFY(other.start());
    other.script(QStringLiteral("tv/ping"), reply(200, "again"));
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(QStringLiteral("https://localhost:%1/api.php/tv/ping").arg(other.port())));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(repaired.caCertPath);
    req.setSslConfiguration(ssl);
    const Result res = fetch(nam, req);
    QCOMPARE(res.error, QNetworkReply::NoError);
    QCOMPARE(res.body, QByteArray("again"));
}

// A file larger than the server's pieces and high-water mark, so a whole answer takes several
// rounds of topping up the socket.
constexpr qsizetype kServedSize = 700 * 1024 + 17;

// Every expected range is worked out from n = 716817 (700 * 1024 + 17), so the last byte has
// offset 716816.
void TestApiServer::servedFileRanges_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");   // -1: no body expected
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("contentRange");
    const qint64 n = kServedSize;
    const QByteArray size = QByteArray::number(n);
    // Without a Range header the whole file comes back with 200 and no Content-Range.
    QTest::newRow("whole file") << QByteArray("GET") << QByteArray() << 200 << 0ll << n - 1 << QByteArray();
    QTest::newRow("closed range") << QByteArray("GET") << QByteArray("bytes=100-199") << 206 << 100ll
                                  << 199ll << "bytes 100-199/" + size;
    QTest::newRow("range across pieces") << QByteArray("GET") << QByteArray("bytes=65530-400000") << 206
                                         << 65530ll << 400000ll << "bytes 65530-400000/" + size;
    QTest::newRow("open range") << QByteArray("GET") << QByteArray("bytes=500000-") << 206 << 500000ll
                                << n - 1 << "bytes 500000-" + QByteArray::number(n - 1) + '/' + size;
    // A suffix of 10 gives bytes 716807 to 716816.
    QTest::newRow("suffix") << QByteArray("GET") << QByteArray("bytes=-10") << 206 << n - 10 << n - 1
                            << "bytes " + QByteArray::number(n - 10) + '-' + QByteArray::number(n - 1) + '/' + size;
    // An end past the file is cut to 716816, and the answer is still 206.
    QTest::newRow("end past the file is cut") << QByteArray("GET") << QByteArray("bytes=0-99999999") << 206 << 0ll
                                              << n - 1 << "bytes 0-" + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("last byte") << QByteArray("GET") << "bytes=" + QByteArray::number(n - 1) + '-' << 206
                               << n - 1 << n - 1
                               << "bytes " + QByteArray::number(n - 1) + '-' + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("start at the end") << QByteArray("GET") << "bytes=" + size + '-' << 416 << -1ll << -1ll
                                      << "bytes */" + size;
    QTest::newRow("start past the end") << QByteArray("GET") << QByteArray("bytes=99999999-") << 416 << -1ll
                                        << -1ll << "bytes */" + size;
    // A suffix of zero bytes asks for nothing and is refused with 416.
    QTest::newRow("empty suffix") << QByteArray("GET") << QByteArray("bytes=-0") << 416 << -1ll << -1ll
                                  << "bytes */" + size;
    // A reversed range, another unit, text that is not a number and a list of several ranges are
    // each ignored, and the whole file comes back with 200.
    QTest::newRow("reversed range is ignored") << QByteArray("GET") << QByteArray("bytes=200-100") << 200 << 0ll
                                               << n - 1 << QByteArray();
    QTest::newRow("garbage is ignored") << QByteArray("GET") << QByteArray("bytes=abc-") << 200 << 0ll << n - 1
                                        << QByteArray();
    QTest::newRow("other unit is ignored") << QByteArray("GET") << QByteArray("items=0-5") << 200 << 0ll << n - 1
                                           << QByteArray();
    QTest::newRow("several ranges give the whole") << QByteArray("GET") << QByteArray("bytes=0-5,10-20") << 200
                                                   << 0ll << n - 1 << QByteArray();
    // For HEAD the last column gives the expected end, but no body is compared.
    QTest::newRow("head") << QByteArray("HEAD") << QByteArray() << 200 << -1ll << n - 1 << QByteArray();
    // For a ranged HEAD only the length 10 of bytes 10-19 is checked.
    QTest::newRow("head of a range") << QByteArray("HEAD") << QByteArray("bytes=10-19") << 206 << -1ll << 9ll
                                     << "bytes 10-19/" + size;
}

void TestApiServer::servedFileRanges() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QByteArray, contentRange);

    QTemporaryDir dir;
    const QByteArray content = patterned(kServedSize);
    // The file is written under a temporary folder and published at a URL path that has no
    // relation to its name on disk.
    const QString path = writeFile(dir, QStringLiteral("clip.mp4"), content);
    QVERIFY(!path.isEmpty());
    m_server->serveFile(QStringLiteral("/media/clip.mp4"), path, "video/mp4");

    // The query string does not stop the path from matching the served file.
    QNetworkRequest req = request(QStringLiteral("/media/clip.mp4?t=1"));
    if (!range.isEmpty())
        req.setRawHeader("Range", range);
    const Result res = fetch(m_nam, req, method);
    QCOMPARE(res.status, status);
    // Every answer, including 416, advertises byte ranges.
    QCOMPARE(res.header("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(res.header("Content-Range"), contentRange);
    // A 416 carries no body, and its Content-Range gives the total size.
    if (status == 416) {
        QVERIFY(res.body.isEmpty());
        return;
    }
    QCOMPARE(res.contentType, QByteArray("video/mp4"));
    if (method == "HEAD") {
        QVERIFY(res.body.isEmpty());
        // 10 is the length of bytes=10-19, the only ranged HEAD row.
        const qint64 length = status == 206 ? 10 : kServedSize;
        QCOMPARE(res.header("Content-Length"), QByteArray::number(length));
        return;
    }
    // For example, bytes=100-199 gives 199 - 100 + 1 = 100 bytes.
    QCOMPARE(res.header("Content-Length"), QByteArray::number(last - first + 1));
    QCOMPARE(res.body.size(), last - first + 1);
    // Comparing against the same offsets of the pattern shows that the right bytes came, not just
    // the right number of them.
    QVERIFY(res.body == content.mid(first, last - first + 1));
}

void TestApiServer::servedFileKeepsTheConnection() {
    QTemporaryDir dir;
    const QByteArray content = patterned(kServedSize);
    const QString path = writeFile(dir, QStringLiteral("film.ts"), content);
    QVERIFY(!path.isEmpty());
    m_server->serveFile(QStringLiteral("/media/film.ts"), path, "video/mp2t");
    m_server->script(QStringLiteral("tv/after"), reply(200, "after"));

    QSslSocket socket;
    connectTrusting(socket, m_server->port());
    QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));
    // Three requests at once: the whole file, a range and an API call wait their turn in order.
    socket.write("GET /media/film.ts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                 "GET /media/film.ts HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=5-9\r\n\r\n"
                 "GET /api.php/tv/after HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // Reads until the API reply's body "after" ends the stream, or until a read waits 10 s.
    while (!answer.endsWith("after") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    // The first body starts just after the blank line that ends the first header block.
    const qsizetype firstBody = answer.indexOf("\r\n\r\n") + 4;
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(answer.left(firstBody).contains("Content-Type: video/mp2t\r\n"));
    // The whole 716817-byte file comes first, unbroken, ahead of the other two answers.
    QVERIFY(answer.mid(firstBody, kServedSize) == content);
    const QByteArray rest = answer.mid(firstBody + kServedSize);
    QVERIFY2(rest.startsWith("HTTP/1.1 206 Partial Content\r\n"), rest.left(200).constData());
    const qsizetype secondBody = rest.indexOf("\r\n\r\n") + 4;
    // The second answer carries bytes 5 to 9 of the file.
    QCOMPARE(rest.mid(secondBody, 5), content.mid(5, 5));
    // The API answer comes last, so pipelined file and API requests are answered in the order they
    // were sent.
    QVERIFY(rest.mid(secondBody + 5).startsWith("HTTP/1.1 200 OK\r\n"));
    // Exactly three requests were logged.
    QCOMPARE(m_server->requests().size(), 3);
}

void TestApiServer::servedFileRefusals() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    m_server->serveFile(QStringLiteral("/media/gone.mp4"), path, "video/mp4");
    // A folder is published to show that a path mapped to a directory is refused.
    m_server->serveFile(QStringLiteral("/media/folder"), dir.path(), "video/mp4");

    // A served file accepts no POST, so the answer is 405.
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4"), "POST", "x").status, 405);
    QCOMPARE(fetch(QStringLiteral("/media/folder")).status, 404);
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).body, QByteArray("x"));
    QVERIFY(QFile::remove(path));
    // Once the file on disk is gone, its path answers 404 while still being registered.
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 404);
    // A script for the same path wins; scripts cleared, the file is served again.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("back");
    file.close();
    m_server->script(QStringLiteral("/media/gone.mp4"), reply(503, "busy"));
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 503);
    // Clearing scripts leaves the served-file mapping in place, so the file answers again.
    m_server->clearScripts();
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).body, QByteArray("back"));
    m_server->stopServingFile(QStringLiteral("/media/gone.mp4"));
    // Once it is no longer served, the path answers 404 even though the file is there.
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 404);
}

void TestApiServer::demoSettingsAndUser() {
    m_server->enableDemoCatalogue();
    // An empty POST is enough for the settings record.
    const Result settings = fetch(QStringLiteral("/api.php/tv/settings"), "POST", "");
    QCOMPARE(settings.status, 200);
    const QJsonObject s = QJsonDocument::fromJson(settings.body).object();
    QCOMPARE(s.value(QStringLiteral("code")).toInt(), 200);
    const QJsonObject info = s.value(QStringLiteral("data")).toObject();
    QCOMPARE(info.value(QStringLiteral("tv_virsion")).toString(), QStringLiteral("1.0.5"));
    // The background URL points back at this server's port, and its path is fetched from here.
    const QUrl background(info.value(QStringLiteral("tv_bgimg")).toString());
    QCOMPARE(background.port(), int(m_server->port()));
    QCOMPARE(fetch(background.path()).status, 200);

    const Result user = fetch(QStringLiteral("/api.php/tv/userUpdate"), "POST", "uid=4711");
    const QJsonObject u = QJsonDocument::fromJson(user.body).object().value(QStringLiteral("data")).toObject();
    // toVariant().toString() accepts the id whether the JSON holds it as a number or as a string.
    QCOMPARE(u.value(QStringLiteral("id")).toVariant().toString(), QStringLiteral("4711"));
    QVERIFY(!u.value(QStringLiteral("nickName")).toString().isEmpty());

    const Result noUser = fetch(QStringLiteral("/api.php/tv/userUpdate"), "POST", "uid=");
    // An empty uid gives a body code other than 200.
    QVERIFY(QJsonDocument::fromJson(noUser.body).object().value(QStringLiteral("code")).toInt() != 200);

    // A script still wins over the catalogue.
    m_server->script(QStringLiteral("tv/settings"), reply(200, R"({"code":500})"));
    // This is a GET, unlike the POST above; the scripted body is returned as written.
    QCOMPARE(fetch(QStringLiteral("/api.php/tv/settings")).body, QByteArray(R"({"code":500})"));
}

void TestApiServer::demoHomePointsAtThisServer() {
    m_server->enableDemoCatalogue();
    const Result home = fetch(QStringLiteral("/api.php/tv/gethome"), "POST", "page=1&topactiv=9999");
    QCOMPARE(home.status, 200);
    const QJsonObject root = QJsonDocument::fromJson(home.body).object();
    QCOMPARE(root.value(QStringLiteral("code")).toInt(), 200);
    QVERIFY(root.value(QStringLiteral("data")).isObject());

    // Every picture address in the page is served here.
    QStringList pictures;
    // Declared as std::function so that the lambda can call itself. It collects string values
    // under "img" or "image" at any depth, and still descends into every value.
    const std::function<void(const QJsonValue &)> walk = [&](const QJsonValue &v) {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if ((it.key() == QLatin1String("img") || it.key() == QLatin1String("image"))
                    && it.value().isString())
                    pictures.append(it.value().toString());
                walk(it.value());
            }
        } else if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                walk(e);
        }
    };
    walk(root);
    // At least 15 picture addresses must turn up, so the walk found the page's pictures and not
    // just a few.
    QVERIFY(pictures.size() >= 15);
    const QString origin = QStringLiteral("https://%1/").arg(m_server->hostAndPort());
    for (const QString &p : pictures)
        QVERIFY2(p.startsWith(origin), qPrintable(p));
    // Fetching one of them by path shows the addresses lead to real files.
    QCOMPARE(fetch(QUrl(pictures.first()).path()).status, 200);
}

void TestApiServer::demoHomeByChannel_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("filled");
    QTest::newRow("front page films") << QByteArray("page=1&topactiv=9999") << "kino" << true;
    QTest::newRow("front page stars") << QByteArray("page=1&topactiv=9999") << "qolpan" << true;
    QTest::newRow("film channel sections") << QByteArray("page=1&topactiv=54") << "list" << true;
    QTest::newRow("second page is empty") << QByteArray("page=2&topactiv=9999") << "kino" << false;
    QTest::newRow("unknown channel") << QByteArray("page=1&topactiv=31337") << "tawsiya" << false;
}

void TestApiServer::demoHomeByChannel() {
    QFETCH(QByteArray, form);
    QFETCH(QString, member);
    QFETCH(bool, filled);
    m_server->enableDemoCatalogue();
    // The form goes as the body of a GET, which the server reads like a POST body (see
    // getCarriesItsBody).
    const Result home = fetch(QStringLiteral("/api.php/tv/gethome"), "GET", form);
    const QJsonObject data = QJsonDocument::fromJson(home.body).object().value(QStringLiteral("data")).toObject();
    // The member must be an array even when it is expected to be empty.
    QVERIFY(data.value(member).isArray());
    QCOMPARE(!data.value(member).toArray().isEmpty(), filled);
    // "qogtur" is filled in every row, whatever the page or channel.
    QVERIFY(!data.value(QStringLiteral("qogtur")).toArray().isEmpty());
}

void TestApiServer::demoPicturesArePngs_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("poster") << "/posters/3.png" << QSize(300, 420);
    // A poster id with no title behind it still gets a picture of poster size.
    QTest::newRow("unknown poster id") << "/posters/987654.png" << QSize(300, 420);
    QTest::newRow("banner") << "/banners/1201.png" << QSize(1280, 560);
    QTest::newRow("star") << "/stars/401.png" << QSize(300, 300);
    QTest::newRow("background") << "/pictures/background.png" << QSize(1280, 720);
}

void TestApiServer::demoPicturesArePngs() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    m_server->enableDemoCatalogue();
    const Result first = fetch(path);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.contentType, QByteArray("image/png"));
    const QImage image = QImage::fromData(first.body, "PNG");
    QCOMPARE(image.size(), size);
    // A second fetch gives the same bytes, so the pictures are stable between requests.
    QCOMPARE(fetch(path).body, first.body);
    // A poster name that is not a number answers 404.
    QCOMPARE(fetch(QStringLiteral("/posters/not-a-number.png")).status, 404);
}

namespace {

// Accepts a JSON number or a numeric string: both "3" and 3 give 3. A string that is not a number
// gives 0.
int number(const QJsonValue &v) {
    return v.isString() ? v.toString().toInt() : v.toInt();
}

}  // namespace

void TestApiServer::demoTitleRecords_data() {
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("episodes");
    // Only the first coins.size() episodes are checked; for example "paid series with a free
    // minute" expects 0, 0, 1, 1 for its first four.
    QTest::addColumn<QList<int>>("coins");   // of the first episodes
    QTest::addColumn<int>("freeTime");
    QTest::addColumn<int>("qualities");
    QTest::addColumn<QString>("format");     // "mp4" or "m3u8"
    QTest::addColumn<int>("fullCount");      // "toluk_qisim", -1: absent
    QTest::addColumn<bool>("related");
    QTest::addColumn<bool>("region");
    // "free film" (1201): one episode costing 0 coins, no free time, three qualities of MP4, no
    // "toluk_qisim", related titles and "rayun" both present.
    QTest::newRow("free film") << 1201 << 1 << QList<int>{0} << 0 << 3 << "mp4" << -1 << true << true;
    QTest::newRow("paid film with a free minute") << 1202 << 1 << QList<int>{1} << 1 << 3 << "mp4" << -1 << true
                                                  << true;
    QTest::newRow("paid film without free time") << 1209 << 1 << QList<int>{1} << 0 << 2 << "mp4" << -1 << true
                                                 << true;
    QTest::newRow("film without related titles") << 1204 << 1 << QList<int>{1} << 1 << 3 << "mp4" << -1 << false
                                                 << true;
    QTest::newRow("two episodes") << 1605 << 2 << QList<int>{0, 0} << 0 << 2 << "m3u8" << 2 << true << false;
    QTest::newRow("ten episodes") << 1606 << 10 << QList<int>{0, 0, 0} << 0 << 3 << "mp4" << 10 << true << false;
    QTest::newRow("eleven episodes") << 1602 << 11 << QList<int>{0, 0, 0} << 0 << 2 << "mp4" << 11 << true << false;
    QTest::newRow("free series still coming") << 1301 << 24 << QList<int>{0, 0, 0} << 0 << 3 << "m3u8" << 32
                                              << true << true;
    QTest::newRow("paid series with a free minute") << 1302 << 32 << QList<int>{0, 0, 1, 1} << 1 << 2 << "mp4"
                                                    << 40 << false << true;
    QTest::newRow("paid series without free time") << 1307 << 36 << QList<int>{0, 0, 1} << 0 << 3 << "m3u8"
                                                   << 36 << true << true;
}

void TestApiServer::demoTitleRecords() {
    QFETCH(int, vid);
    QFETCH(int, episodes);
    QFETCH(QList<int>, coins);
    QFETCH(int, freeTime);
    QFETCH(int, qualities);
    QFETCH(QString, format);
    QFETCH(int, fullCount);
    QFETCH(bool, related);
    QFETCH(bool, region);
    m_server->enableDemoCatalogue();

    // No uid is passed, so this is the signed-out record.
    const QJsonObject d = titleRecord(vid);
    QCOMPARE(d.value(QStringLiteral("id")).toInt(), vid);
    const QJsonArray qisim = d.value(QStringLiteral("qisim")).toArray();
    QCOMPARE(qisim.size(), episodes);
    // number() is used because "coin" may come as a string or as a number.
    for (int i = 0; i < coins.size(); ++i)
        QCOMPARE(number(qisim[i].toObject().value(QStringLiteral("coin"))), coins[i]);
    QCOMPARE(number(d.value(QStringLiteral("VideoFreeTime"))), freeTime);
    // Every row has at least one episode, so qisim[0] exists.
    const QJsonArray hd = qisim[0].toObject().value(QStringLiteral("UrlHDRlist")).toArray();
    QCOMPARE(hd.size(), qualities);
    // The first quality's URL ends in the format column, "mp4" or "m3u8".
    QVERIFY(hd[0].toObject().value(QStringLiteral("url")).toString().endsWith(format));
    QCOMPARE(d.contains(QStringLiteral("toluk_qisim")), fullCount >= 0);
    if (fullCount >= 0)
        QCOMPARE(number(d.value(QStringLiteral("toluk_qisim"))), fullCount);
    QCOMPARE(!d.value(QStringLiteral("munasiwatlik")).toArray().isEmpty(), related);
    QCOMPARE(d.contains(QStringLiteral("rayun")), region);
    // Signed out: no user, not a favourite.
    QVERIFY(!d.contains(QStringLiteral("user")));
    // Signed out, "videolike" is 2, the value demoUserAndFavourite expects whenever the title is
    // not a favourite.
    QCOMPARE(number(d.value(QStringLiteral("videolike"))), 2);
}

void TestApiServer::demoEveryTitleIsWellFormed() {
    m_server->enableDemoCatalogue();
    const QString media = QStringLiteral("https://%1/media/").arg(m_server->hostAndPort());
    // Every media path the full default recipe can produce, for each source name and quality, both
    // the MP4 and the HLS variant playlist.
    const QSet<QString> files = [] {
        QSet<QString> paths;
        for (const QString &source : media::sourceNames({}))
            for (const QString &q : media::qualityNames())
                paths << media::mp4Path(source, q) << media::hlsPath(source, q);
        return paths;
    }();
    const QJsonObject home = QJsonDocument::fromJson(
        fetch(QStringLiteral("/api.php/tv/gethome"), "POST", "page=1&topactiv=9999").body).object();
    QSet<int> ids;
    // Titles are gathered from the front page's four rows; 1601 to 1606 are added by hand, and the
    // union must hold 65 distinct ids.
    for (const QString &row : {QStringLiteral("kino"), QStringLiteral("kiska"), QStringLiteral("tiyatir"),
                               QStringLiteral("kartun")})
        for (const QJsonValue &v : home.value(QStringLiteral("data")).toObject().value(row).toArray())
            ids.insert(v.toObject().value(QStringLiteral("id")).toInt());
    for (int id = 1601; id <= 1606; ++id)
        ids.insert(id);
    QCOMPARE(ids.size(), 65);

    QSet<int> episodeIds;
    int blankNotes = 0;
    int blankNotesZh = 0;
    for (const int id : ids) {
        // Signed in as 1001, so the record must also carry "user" with that id.
        const QJsonObject d = titleRecord(id, 1001);
        QVERIFY2(d.value(QStringLiteral("id")).toInt() == id, qPrintable(QString::number(id)));
        for (const char *key : {"title", "title_zh", "name", "img", "notes", "notes_zh"})
            QVERIFY2(d.value(QLatin1String(key)).isString(), key);
        for (const char *key : {"cate", "yil"}) {
            const QJsonObject ref = d.value(QLatin1String(key)).toObject();
            QVERIFY(!ref.value(QStringLiteral("title")).toString().isEmpty());
            QVERIFY(!ref.value(QStringLiteral("title_zh")).toString().isEmpty());
        }
        // "inkas_num" may be a string or a number; either way it must be positive.
        QVERIFY(number(d.value(QStringLiteral("inkas_num"))) > 0);
        // The bool adds 1 for a blank note and 0 otherwise, so this counts the blank notes.
        blankNotes += d.value(QStringLiteral("notes")).toString().trimmed().isEmpty();
        blankNotesZh += d.value(QStringLiteral("notes_zh")).toString().trimmed().isEmpty();
        QCOMPARE(d.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInt(), 1001);
        for (const QJsonValue &r : d.value(QStringLiteral("munasiwatlik")).toArray()) {
            // A title is never listed among its own related titles, and every related poster is
            // served from this server.
            QVERIFY(r.toObject().value(QStringLiteral("id")).toInt() != id);
            QVERIFY(r.toObject().value(QStringLiteral("img")).toString().startsWith(
                QStringLiteral("https://%1/posters/").arg(m_server->hostAndPort())));
        }
        const QJsonArray qisim = d.value(QStringLiteral("qisim")).toArray();
        QVERIFY(!qisim.isEmpty());
        for (const QJsonValue &e : qisim) {
            const QJsonObject episode = e.toObject();
            // Episode ids must be unique across all 65 titles, not only within one.
            QVERIFY(!episodeIds.contains(episode.value(QStringLiteral("id")).toInt()));
            episodeIds.insert(episode.value(QStringLiteral("id")).toInt());
            const QJsonArray hd = episode.value(QStringLiteral("UrlHDRlist")).toArray();
            // An episode's own "url" equals the URL of its first quality.
            QCOMPARE(episode.value(QStringLiteral("url")), hd[0].toObject().value(QStringLiteral("url")));
            // Short dramas play one portrait clip of their own set.
            if (id >= 1401 && id <= 1415) {
                QCOMPARE(hd.size(), 1);
                QVERIFY(episode.value(QStringLiteral("url")).toString().startsWith(
                    QStringLiteral("https://%1/shorts/clip").arg(m_server->hostAndPort())));
                continue;
            }
            // Any other title offers two or three qualities, each under /media/ and on a path the
            // media set really has.
            QVERIFY(hd.size() == 2 || hd.size() == 3);
            for (const QJsonValue &q : hd) {
                const QJsonObject quality = q.toObject();
                QVERIFY(!quality.value(QStringLiteral("name")).toString().isEmpty());
                QVERIFY(!quality.value(QStringLiteral("HDRtitle")).toString().isEmpty());
                const QString url = quality.value(QStringLiteral("url")).toString();
                QVERIFY2(url.startsWith(media), qPrintable(url));
                QVERIFY2(files.contains(QUrl(url).path()), qPrintable(url));
            }
        }
    }
    // Some titles have blank notes and some do not, in both languages.
    QVERIFY(blankNotes > 0 && blankNotes < 65);
    QVERIFY(blankNotesZh > 0 && blankNotesZh < 65);
    // Title 999 is not in the catalogue, so the body code is not 200.
    const QJsonObject unknown =
        post(QStringLiteral("Movie/index"), {{QStringLiteral("vid"), 999}, {QStringLiteral("device"), QStringLiteral("web")}});
    QVERIFY(unknown.value(QStringLiteral("code")).toInt() != 200);
}

void TestApiServer::demoUserAndFavourite_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("userId");     // 0: no "user"
    QTest::addColumn<int>("endTime");
    QTest::addColumn<int>("videolike");
    // With no uid there is no "user", and "videolike" is 2.
    QTest::newRow("signed out") << QByteArray("vid=1201&device=web") << 0 << 0 << 2;
    // User 1001's record says end_time 30 and marks 1201 as a favourite, so "videolike" is 1; for
    // 1202 it is 2.
    QTest::newRow("member with the title as favourite") << QByteArray("vid=1201&device=web&uid=1001") << 1001 << 30
                                                        << 1;
    QTest::newRow("member, another title") << QByteArray("vid=1202&device=web&uid=1001") << 1001 << 30 << 2;
    QTest::newRow("non-member") << QByteArray("vid=1201&device=web&uid=1002") << 1002 << 0 << 2;
    // A uid of 0, or one that is not a number, counts as signed out.
    QTest::newRow("uid 0 is signed out") << QByteArray("vid=1201&device=web&uid=0") << 0 << 0 << 2;
    QTest::newRow("uid not a number") << QByteArray("vid=1201&device=web&uid=abc") << 0 << 0 << 2;
}

void TestApiServer::demoUserAndFavourite() {
    QFETCH(QByteArray, body);
    QFETCH(int, userId);
    QFETCH(int, endTime);
    QFETCH(int, videolike);
    m_server->enableDemoCatalogue();
    // The raw form body is sent as written, without FormBody.
    const Result res = fetch(QStringLiteral("/api.php/Movie/index"), "POST", body);
    const QJsonObject d = QJsonDocument::fromJson(res.body).object().value(QStringLiteral("data")).toObject();
    QCOMPARE(d.contains(QStringLiteral("user")), userId != 0);
    if (userId) {
        const QJsonObject user = d.value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("id")).toInt(), userId);
        // end_time goes through number() because it may come as a string or as a number.
        QCOMPARE(number(user.value(QStringLiteral("end_time"))), endTime);
        QVERIFY(!user.value(QStringLiteral("nickName")).toString().isEmpty());
    }
    QCOMPARE(number(d.value(QStringLiteral("videolike"))), videolike);
}

void TestApiServer::demoFavouritesArePerUser() {
    m_server->enableDemoCatalogue();
    // Title 1210 and the users below are touched by no other test.
    constexpr int kVid = 1210;
    // Status 1 marks the title as a favourite and status 2 removes it, as the checks below show.
    // With a uid it goes both inside "data" and at the top level; with uid 0 neither is sent, and
    // the server refuses.
    const auto like = [this](int uid, int status, int vid = 1210) {
        QVariantMap data{{QStringLiteral("vid"), vid},
                         {QStringLiteral("mid"), 0},
                         {QStringLiteral("qisim"), 1},
                         {QStringLiteral("status"), status}};
        Utils::FormBody body;
        if (uid) {
            data.insert(QStringLiteral("uid"), QString::number(uid));
            body.append({QStringLiteral("data"), data});
            body.append({QStringLiteral("uid"), QString::number(uid)});
        } else {
            body.append({QStringLiteral("data"), data});
        }
        return post(QStringLiteral("show/UserLike"), body).value(QStringLiteral("code")).toInt();
    };
    // The "videolike" of title 1210 as seen by uid: 1 for a favourite, 2 otherwise.
    const auto liked = [this](int uid) {
        return number(titleRecord(kVid, uid).value(QStringLiteral("videolike")));
    };
    // Trace: 1002 starts at 2 and likes the title, which gives 1, while 7001, 1001 and a
    // signed-out reader still see 2.
    QCOMPARE(liked(1002), 2);
    QCOMPARE(like(1002, 1), 200);
    QCOMPARE(liked(1002), 1);
    QCOMPARE(liked(7001), 2);
    QCOMPARE(liked(1001), 2);
    QCOMPARE(liked(0), 2);
    // A second press before the reply sends the same status again: still a favourite.
    QCOMPARE(like(1002, 1), 200);
    QCOMPARE(liked(1002), 1);
    // Refused: no user, status 3, and title 77. None of them changes 1002's favourite.
    QVERIFY(like(0, 2) != 200);
    QVERIFY(like(1002, 3) != 200);
    QVERIFY(like(1002, 2, 77) != 200);
    QCOMPARE(liked(1002), 1);
    // After 7001 likes it and 1002 unlikes it, each sees only its own state: 1002 gets 2 and 7001
    // gets 1, until 7001 unlikes too.
    QCOMPARE(like(7001, 1), 200);
    QCOMPARE(like(1002, 2), 200);
    QCOMPARE(liked(1002), 2);
    QCOMPARE(liked(7001), 1);
    QCOMPARE(like(7001, 2), 200);
    QCOMPARE(liked(7001), 2);
}

void TestApiServer::demoViewRecord_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    // The keys are percent-encoded brackets, data[vid], data[qisim] and so on, the way a nested
    // form is sent.
    QTest::newRow("with episode and user") << QByteArray("data%5Bvid%5D=1301&data%5Bqisim%5D=1&data%5Bmid%5D=1301001&data%5Buid%5D=1001&uid=1001") << 200;
    QTest::newRow("signed out, no episode") << QByteArray("data%5Bvid%5D=1201&data%5Bqisim%5D=1") << 200;
    // An unknown title or a missing one still gets HTTP 200, with code 400 in the body.
    QTest::newRow("unknown title") << QByteArray("data%5Bvid%5D=77&data%5Bqisim%5D=1") << 400;
    QTest::newRow("no title") << QByteArray("data%5Bqisim%5D=1") << 400;
}

void TestApiServer::demoViewRecord() {
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    m_server->enableDemoCatalogue();
    const Result res = fetch(QStringLiteral("/api.php/member/UserView"), "POST", body);
    // The HTTP status is 200 in every row; the outcome is read only from the body's code.
    QCOMPARE(res.status, 200);
    QCOMPARE(QJsonDocument::fromJson(res.body).object().value(QStringLiteral("code")).toInt(), code);
}

void TestApiServer::demoMediaIsMadeOnce() {
    // Making the media needs ffmpeg, so without it the slot is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    const QString folder = m_mediaRoot.filePath(QStringLiteral("media"));
    // Two starts at once: one makes the set, the other waits for it and finds it complete.
    media::EnsureResult results[2];
    // Both threads call ensureMedia on the same folder at once.
    std::thread first([&] { results[0] = media::ensureMedia(folder, kTinyRecipe); });
    std::thread second([&] { results[1] = media::ensureMedia(folder, kTinyRecipe); });
    first.join();
    second.join();
    QVERIFY2(results[0].ok, qPrintable(results[0].error));
    QVERIFY2(results[1].ok, qPrintable(results[1].error));
    // Exactly one of the two reports having made the set.
    QCOMPARE(int(results[0].made) + int(results[1].made), 1);
    QVERIFY(media::isComplete(folder, kTinyRecipe));
    // Nothing half-made is left beside it.
    QCOMPARE(QDir(m_mediaRoot.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("media")});

    QSet<QString> paths;
    // Collects the URL paths of every file the set publishes.
    for (const media::MediaFile &f : media::mediaFiles(folder, kTinyRecipe))
        paths.insert(f.urlPath);
    for (const QString &source : media::sourceNames(kTinyRecipe)) {
        QVERIFY(paths.contains(media::hlsMasterPath(source)));
        for (const QString &q : media::qualityNames()) {
            QVERIFY(paths.contains(media::mp4Path(source, q)));
            QVERIFY(paths.contains(media::hlsPath(source, q)));
            // Each source also has a master playlist, an MP4 and a variant playlist per quality,
            // and a first segment seg000.ts.
            QVERIFY(paths.contains(QStringLiteral("/media/%1/hls/%2/seg000.ts").arg(source, q)));
        }
    }

    // The next start reuses the set as it is.
    const QDateTime made = QFileInfo(folder + QStringLiteral("/ep1/720p.mp4")).lastModified();
    const media::EnsureResult again = media::ensureMedia(folder, kTinyRecipe);
    QVERIFY(again.ok);
    QVERIFY(!again.made);
    // The file's time is unchanged, so nothing was rewritten.
    QCOMPARE(QFileInfo(folder + QStringLiteral("/ep1/720p.mp4")).lastModified(), made);
    // A set made from another recipe is not taken for the full one.
    QVERIFY(!media::isComplete(folder, media::Recipe{}));
}

void TestApiServer::demoMediaIsServed_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QSize>("size");   // probed when valid
    QTest::addColumn<double>("seconds");
    QTest::newRow("episode mp4 720p") << media::mp4Path(QStringLiteral("ep1"), QStringLiteral("720p"))
                                      << QByteArray("video/mp4") << QSize(1280, 720) << 3.0;
    QTest::newRow("film mp4 1080p") << media::mp4Path(QStringLiteral("film"), QStringLiteral("1080p"))
                                    << QByteArray("video/mp4") << QSize(1920, 1080) << 5.0;
    QTest::newRow("episode hls 360p") << media::hlsPath(QStringLiteral("ep3"), QStringLiteral("360p"))
                                      << QByteArray("application/vnd.apple.mpegurl") << QSize(640, 360) << 3.0;
    QTest::newRow("film hls master") << media::hlsMasterPath(QStringLiteral("film"))
                                     << QByteArray("application/vnd.apple.mpegurl") << QSize() << 0.0;
    QTest::newRow("segment") << QStringLiteral("/media/ep2/hls/1080p/seg000.ts") << QByteArray("video/mp2t")
                             << QSize() << 0.0;
}

void TestApiServer::demoMediaIsServed() {
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QSize, size);
    QFETCH(double, seconds);
    const QString folder = m_mediaRoot.filePath(QStringLiteral("media"));
    // This slot uses the set demoMediaIsMadeOnce left in m_mediaRoot, and skips when that set is
    // missing.
    if (!media::isComplete(folder, kTinyRecipe))
        QSKIP("no media set (see demoMediaIsMadeOnce)");
    // Registers the set's files with the shared server; cleanup does not remove them.
    QVERIFY(media::serveMedia(*m_server, folder, kTinyRecipe));

    // Drops the leading "/media" (6 characters) of the URL path, so "/media/ep1/..." maps to
    // folder + "/ep1/...".
    QFile file(folder + path.mid(int(qstrlen("/media"))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(100);
    QNetworkRequest req = request(path);
    // The first 100 bytes are asked for and compared with the first 100 bytes read from disk.
    req.setRawHeader("Range", "bytes=0-99");
    const Result part = fetch(m_nam, req);
    QCOMPARE(part.status, 206);
    QCOMPARE(part.contentType, contentType);
    QCOMPARE(part.body, head);
    // The total in Content-Range is the size of the file on disk.
    QCOMPARE(part.header("Content-Range"), "bytes 0-99/" + QByteArray::number(file.size()));

    // The master playlist and segment rows carry an invalid size, so only the range check applies
    // to them.
    if (!size.isValid())
        return;
    const QString url = QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), path);
    const QStringList show{QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,width,height:format=duration"),
                           QStringLiteral("-of"), QStringLiteral("json")};
    bool ok = false;
    // MP4 with the server's CA verified; HLS opens its segments without the CA (ffmpeg hands
    // the CA option to the playlist only), so its check is the picture and the length.
    const QStringList tls = path.endsWith(QLatin1String(".mp4"))
                                ? QStringList{QStringLiteral("-ca_file"), testenv::credentials().caCertPath,
                                              QStringLiteral("-tls_verify"), QStringLiteral("1")}
                                : QStringList{};
    // ffprobe reads the served URL itself, so the media is checked as the server delivers it over
    // HTTPS.
    const QByteArray out = ffprobe(tls + show + QStringList{url}, &ok);
    QVERIFY2(ok, out.constData());
    const QJsonObject probed = QJsonDocument::fromJson(out).object();
    bool video = false;
    bool audio = false;
    for (const QJsonValue &v : probed.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = v.toObject();
        if (stream.value(QStringLiteral("codec_type")) == QLatin1String("video")) {
            video = true;
            // Each video stream must have the size the row expects, for example 1280 x 720 for
            // "episode mp4 720p".
            QCOMPARE(QSize(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()),
                     size);
        }
        audio |= stream.value(QStringLiteral("codec_type")) == QLatin1String("audio");
    }
    QVERIFY(video);
    QVERIFY(audio);
    // ffprobe's JSON gives the duration as a string. It must lie within 0.5 s of the row's
    // seconds, for example 2.5 to 3.5 for an episode.
    const double duration = probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    QVERIFY2(qAbs(duration - seconds) < 0.5, qPrintable(QString::number(duration)));

    if (!tls.isEmpty()) {
        // The check above is real: without the CA the same address is refused.
        ffprobe({QStringLiteral("-tls_verify"), QStringLiteral("1"), url}, &ok);
        // The probe without -ca_file must fail.
        QVERIFY(!ok);
    }
}

void TestApiServer::demoMediaIsRemadeWhenDamaged() {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("media"));
    // A small recipe of its own, made in its own temporary folder, away from the shared set.
    const media::Recipe recipe{1, 2, 2, 10};
    // Leftovers of a start that died while making: its folder and its lock.
    QVERIFY(QDir().mkpath(folder + QStringLiteral(".part-1-2/ep1")));
    QProcess gone;
    // Running true and waiting for it gives the pid of a process that has ended, which is written
    // into the lock so the lock's owner is no longer alive.
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QFile lock(folder + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + "\n\n\n");
    lock.close();

    // Despite the leftover folder and lock, the set is made.
    QVERIFY(media::ensureMedia(folder, recipe).made);
    // The leftover working folder is gone.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".part-1-2")));
    // Removing a single segment is enough to make the set incomplete.
    QVERIFY(QFile::remove(folder + QStringLiteral("/film/hls/360p/seg000.ts")));
    QVERIFY(!media::isComplete(folder, recipe));
    // An incomplete set lists no files at all, so nothing of it would be served.
    QVERIFY(media::mediaFiles(folder, recipe).isEmpty());
    const media::EnsureResult remade = media::ensureMedia(folder, recipe);
    // The damaged set is made again and is complete afterwards.
    QVERIFY2(remade.ok && remade.made, qPrintable(remade.error));
    QVERIFY(media::isComplete(folder, recipe));
    // Again only the finished "media" folder remains in the root.
    QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("media")});
}

// QTEST_MAIN supplies main, creates the application object and runs the slots in the order they
// are declared.
QTEST_MAIN(TestApiServer)
#include "tst_apiserver.moc"
