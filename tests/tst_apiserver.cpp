// The loopback HTTPS server the other suites rely on: TLS trust through its own CA, the
// request log, scripted replies and the demo catalogue.
#include "ApiServer.h"
#include "TestEnv.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

struct Result {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QUrl finalUrl;
    QList<QNetworkReply::RawHeaderPair> headers;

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

ScriptedReply reply(int status, const QByteArray &body) {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
}

}  // namespace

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

private:
    QNetworkRequest request(const QString &pathAndQuery) const;
    Result fetch(QNetworkAccessManager &nam, const QNetworkRequest &req,
                 const QByteArray &method = "GET", const QByteArray &body = {});
    Result fetch(const QString &pathAndQuery, const QByteArray &method = "GET",
                 const QByteArray &body = {});

    std::unique_ptr<ApiServer> m_server;
    QNetworkAccessManager m_nam;
};

void TestApiServer::initTestCase() {
    const Credentials &creds = testenv::credentials();
    QVERIFY(QFile::exists(creds.caCertPath));
    m_server = std::make_unique<ApiServer>(creds);
    QVERIFY(m_server->start());
    QVERIFY(m_server->port() != 0);
    QCOMPARE(m_server->hostAndPort(), QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
}

void TestApiServer::cleanup() {
    m_server->clearScripts();
    m_server->clearRequests();
    m_server->enableDemoCatalogue(false);
}

QNetworkRequest TestApiServer::request(const QString &pathAndQuery) const {
    QNetworkRequest req(QUrl(QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), pathAndQuery)));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(testenv::credentials().caCertPath);
    req.setSslConfiguration(ssl);
    return req;
}

Result TestApiServer::fetch(QNetworkAccessManager &nam, const QNetworkRequest &req,
                            const QByteArray &method, const QByteArray &body) {
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Result r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    if (reply->isOpen())
        r.body = reply->readAll();
    r.contentType = reply->rawHeader("Content-Type");
    r.finalUrl = reply->url();
    r.headers = reply->rawHeaderPairs();
    reply->abort();
    reply->deleteLater();
    return r;
}

Result TestApiServer::fetch(const QString &pathAndQuery, const QByteArray &method,
                            const QByteArray &body) {
    return fetch(m_nam, request(pathAndQuery), method, body);
}

void TestApiServer::trustedCaIsAccepted() {
    ScriptedReply r = reply(200, R"({"code":200})");
    r.extraHeaders = {{"X-Served-By", "loopback"}};
    m_server->script(QStringLiteral("tv/ping"), r);
    const Result res = fetch(QStringLiteral("/api.php/tv/ping?x=1"));
    QCOMPARE(res.error, QNetworkReply::NoError);
    QCOMPARE(res.status, 200);
    QCOMPARE(res.body, QByteArray(R"({"code":200})"));
    QCOMPARE(res.contentType, QByteArray("application/json"));

    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/ping"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].target, QByteArray("/api.php/tv/ping?x=1"));
    QCOMPARE(got[0].method, QByteArray("GET"));
    QVERIFY(got[0].receivedAtMs > 0);
}

void TestApiServer::unknownCaIsRefused() {
    m_server->script(QStringLiteral("tv/ping"), reply(200, "{}"));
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
    QCOMPARE(fetch(m_nam, req).status, 404);

    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/headers"));
    QCOMPARE(got.size(), 1);
    QList<QByteArray> custom;
    for (const auto &h : got[0].headers)
        if (h.first.toLower().startsWith("x-"))
            custom.append(h.first + '=' + h.second);
    QCOMPARE(custom, (QList<QByteArray>{"X-Zeta=1", "x-alpha=2", "X-MIDDLE=3"}));
}

void TestApiServer::rawHeaderLinesAndKeepAlive() {
    m_server->script(QStringLiteral("tv/raw"), reply(201, "made"));
    QSslSocket socket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(testenv::credentials().caCertPath);
    socket.setSslConfiguration(ssl);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));

    const QByteArray one = "POST /api.php/tv/raw HTTP/1.1\r\nhost: 127.0.0.1\r\nZ-Last: z\r\n"
                           "A-First:  a b \r\nContent-Length: 3\r\n\r\nabc";
    const QByteArray two = "GET /api.php/tv/raw?again HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    socket.write(one + two);   // both at once: the second waits for the first
    QVERIFY(socket.waitForBytesWritten(10000));
    QVERIFY(m_server->waitForRequests(2, 10000));
    QVERIFY(!m_server->waitForRequests(3, 50));
    QByteArray answer;
    while (answer.count("made") < 2 && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 201 Created\r\n"), answer.constData());
    QCOMPARE(answer.count("HTTP/1.1 201 Created\r\n"), 2);
    QVERIFY(answer.contains("\r\nContent-Length: 4\r\n"));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].headers, (HeaderList{{"host", "127.0.0.1"}, {"Z-Last", "z"}, {"A-First", "a b"},
                                         {"Content-Length", "3"}}));
    QCOMPARE(got[0].body, QByteArray("abc"));
    QCOMPARE(got[1].target, QByteArray("/api.php/tv/raw?again"));
    QCOMPARE(got[1].path, QByteArray("tv/raw"));
    QVERIFY(got[1].body.isEmpty());
}

void TestApiServer::getCarriesItsBody() {
    QNetworkRequest req = request(QStringLiteral("/api.php/tv/form"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    m_server->script(QStringLiteral("tv/form"), reply(200, "{}"));
    QCOMPARE(fetch(m_nam, req, "GET", "page=1&topactiv=9999").status, 200);
    const QList<ReceivedRequest> got = m_server->requestsFor(QStringLiteral("tv/form"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("GET"));
    QCOMPARE(got[0].body, QByteArray("page=1&topactiv=9999"));
}

void TestApiServer::sequenceRepeatsItsLastReply() {
    m_server->scriptSequence(QStringLiteral("tv/seq"),
                             {reply(500, "first"), reply(200, "second"), reply(200, "last")});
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
    slow.delayMs = 1500;
    m_server->script(QStringLiteral("tv/slow"), slow);
    m_server->script(QStringLiteral("tv/fast"), reply(200, "fast"));

    QNetworkReply *slowReply = m_nam.get(request(QStringLiteral("/api.php/tv/slow")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
    const Result fast = fetch(QStringLiteral("/api.php/tv/fast"));
    QCOMPARE(fast.body, QByteArray("fast"));
    QVERIFY(!slowReply->isFinished());

    QTRY_VERIFY_WITH_TIMEOUT(slowReply->isFinished(), 15000);
    QCOMPARE(slowReply->error(), QNetworkReply::NoError);
    QCOMPARE(slowReply->readAll(), QByteArray("slow"));
    delete slowReply;
}

void TestApiServer::unscriptedPathsAreNotFound_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("loggedAs");
    QTest::newRow("api path") << "/api.php/tv/unknown?a=b" << "tv/unknown";
    QTest::newRow("picture") << "/posters/3.png" << "/posters/3.png";
    QTest::newRow("api root") << "/api.php/" << "";
}

void TestApiServer::unscriptedPathsAreNotFound() {
    QFETCH(QString, url);
    QFETCH(QString, loggedAs);
    m_server->script(QStringLiteral("tv/other"), reply(200, "{}"));
    const Result res = fetch(url);
    QCOMPARE(res.status, 404);
    QCOMPARE(res.error, QNetworkReply::ContentNotFoundError);
    QCOMPARE(m_server->requestsFor(loggedAs).size(), 1);
}

void TestApiServer::redirectReachesRawPath() {
    ScriptedReply move;
    move.status = 302;
    move.redirectTo = "/files/moved.json";
    m_server->script(QStringLiteral("tv/moved"), move);
    m_server->script(QStringLiteral("/files/moved.json"), reply(200, "here"));
    const Result res = fetch(QStringLiteral("/api.php/tv/moved"));
    QCOMPARE(res.status, 200);
    QCOMPARE(res.body, QByteArray("here"));
    QCOMPARE(res.finalUrl.path(), QStringLiteral("/files/moved.json"));
    QCOMPARE(m_server->requestsFor(QStringLiteral("/files/moved.json")).size(), 1);
}

void TestApiServer::unansweredRequestIsLogged() {
    ScriptedReply silent;
    silent.noAnswer = true;
    m_server->script(QStringLiteral("tv/silent"), silent);
    QNetworkRequest req = request(QStringLiteral("/api.php/tv/silent"));
    req.setTransferTimeout(500);
    const Result res = fetch(m_nam, req);
    QVERIFY2(res.error == QNetworkReply::OperationCanceledError
                 || res.error == QNetworkReply::TimeoutError,
             qPrintable(QString::number(res.error)));
    QCOMPARE(m_server->requestsFor(QStringLiteral("tv/silent")).size(), 1);
}

void TestApiServer::fiftyConcurrentRequests() {
    m_server->script(QStringLiteral("tv/many"), reply(200, "ok"));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(testenv::credentials().caCertPath);
    std::vector<std::unique_ptr<QSslSocket>> sockets;
    QList<QByteArray> answers(50);
    for (int i = 0; i < 50; ++i) {
        auto socket = std::make_unique<QSslSocket>();
        QSslSocket *s = socket.get();
        s->setSslConfiguration(ssl);
        connect(s, &QSslSocket::encrypted, this, [s, i] {
            s->write("GET /api.php/tv/many?i=" + QByteArray::number(i)
                     + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        });
        connect(s, &QIODevice::readyRead, this, [s, i, &answers] { answers[i] += s->readAll(); });
        s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
        sockets.push_back(std::move(socket));
    }
    // All fifty are open at once before any answer is read.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsFor(QStringLiteral("tv/many")).size(), 50, 20000);
    for (int i = 0; i < 50; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(answers[i].endsWith("\r\n\r\nok"), 20000);
        QVERIFY(answers[i].startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(sockets[i]->state(), QAbstractSocket::ConnectedState);
    }
}

void TestApiServer::credentialsAreSharedAndRepaired() {
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/certs");
    constexpr int kCallers = 6;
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
    for (const Credentials &c : made) {
        QCOMPARE(c.caCertPath, made[0].caCertPath);
        QFile f(c.caCertPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), caPem);
    }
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
        f.write("-----BEGIN CERTIFICATE-----\nbroken\n");
    }
    const Credentials repaired = ensureCredentials(dir);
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

void TestApiServer::servedFileRanges_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");   // -1: no body expected
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QByteArray>("contentRange");
    const qint64 n = kServedSize;
    const QByteArray size = QByteArray::number(n);
    QTest::newRow("whole file") << QByteArray("GET") << QByteArray() << 200 << 0ll << n - 1 << QByteArray();
    QTest::newRow("closed range") << QByteArray("GET") << QByteArray("bytes=100-199") << 206 << 100ll
                                  << 199ll << "bytes 100-199/" + size;
    QTest::newRow("range across pieces") << QByteArray("GET") << QByteArray("bytes=65530-400000") << 206
                                         << 65530ll << 400000ll << "bytes 65530-400000/" + size;
    QTest::newRow("open range") << QByteArray("GET") << QByteArray("bytes=500000-") << 206 << 500000ll
                                << n - 1 << "bytes 500000-" + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("suffix") << QByteArray("GET") << QByteArray("bytes=-10") << 206 << n - 10 << n - 1
                            << "bytes " + QByteArray::number(n - 10) + '-' + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("end past the file is cut") << QByteArray("GET") << QByteArray("bytes=0-99999999") << 206 << 0ll
                                              << n - 1 << "bytes 0-" + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("last byte") << QByteArray("GET") << "bytes=" + QByteArray::number(n - 1) + '-' << 206
                               << n - 1 << n - 1
                               << "bytes " + QByteArray::number(n - 1) + '-' + QByteArray::number(n - 1) + '/' + size;
    QTest::newRow("start at the end") << QByteArray("GET") << "bytes=" + size + '-' << 416 << -1ll << -1ll
                                      << "bytes */" + size;
    QTest::newRow("start past the end") << QByteArray("GET") << QByteArray("bytes=99999999-") << 416 << -1ll
                                        << -1ll << "bytes */" + size;
    QTest::newRow("empty suffix") << QByteArray("GET") << QByteArray("bytes=-0") << 416 << -1ll << -1ll
                                  << "bytes */" + size;
    QTest::newRow("reversed range is ignored") << QByteArray("GET") << QByteArray("bytes=200-100") << 200 << 0ll
                                               << n - 1 << QByteArray();
    QTest::newRow("garbage is ignored") << QByteArray("GET") << QByteArray("bytes=abc-") << 200 << 0ll << n - 1
                                        << QByteArray();
    QTest::newRow("other unit is ignored") << QByteArray("GET") << QByteArray("items=0-5") << 200 << 0ll << n - 1
                                           << QByteArray();
    QTest::newRow("several ranges give the whole") << QByteArray("GET") << QByteArray("bytes=0-5,10-20") << 200
                                                   << 0ll << n - 1 << QByteArray();
    QTest::newRow("head") << QByteArray("HEAD") << QByteArray() << 200 << -1ll << n - 1 << QByteArray();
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
    QFile file(dir.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_server->serveFile(QStringLiteral("/media/clip.mp4"), file.fileName(), "video/mp4");

    QNetworkRequest req = request(QStringLiteral("/media/clip.mp4?t=1"));
    if (!range.isEmpty())
        req.setRawHeader("Range", range);
    const Result res = fetch(m_nam, req, method);
    QCOMPARE(res.status, status);
    QCOMPARE(res.header("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(res.header("Content-Range"), contentRange);
    if (status == 416) {
        QVERIFY(res.body.isEmpty());
        return;
    }
    QCOMPARE(res.contentType, QByteArray("video/mp4"));
    if (method == "HEAD") {
        QVERIFY(res.body.isEmpty());
        const qint64 length = status == 206 ? 10 : kServedSize;
        QCOMPARE(res.header("Content-Length"), QByteArray::number(length));
        return;
    }
    QCOMPARE(res.header("Content-Length"), QByteArray::number(last - first + 1));
    QCOMPARE(res.body.size(), last - first + 1);
    QVERIFY(res.body == content.mid(first, last - first + 1));
}

void TestApiServer::servedFileKeepsTheConnection() {
    QTemporaryDir dir;
    const QByteArray content = patterned(kServedSize);
    QFile file(dir.filePath(QStringLiteral("film.ts")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_server->serveFile(QStringLiteral("/media/film.ts"), file.fileName(), "video/mp2t");
    m_server->script(QStringLiteral("tv/after"), reply(200, "after"));

    QSslSocket socket;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(testenv::credentials().caCertPath);
    socket.setSslConfiguration(ssl);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));
    // Three requests at once: the whole file, a range and an API call wait their turn in order.
    socket.write("GET /media/film.ts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                 "GET /media/film.ts HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=5-9\r\n\r\n"
                 "GET /api.php/tv/after HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (!answer.endsWith("after") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    const qsizetype firstBody = answer.indexOf("\r\n\r\n") + 4;
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(answer.left(firstBody).contains("Content-Type: video/mp2t\r\n"));
    QVERIFY(answer.mid(firstBody, kServedSize) == content);
    const QByteArray rest = answer.mid(firstBody + kServedSize);
    QVERIFY2(rest.startsWith("HTTP/1.1 206 Partial Content\r\n"), rest.left(200).constData());
    const qsizetype secondBody = rest.indexOf("\r\n\r\n") + 4;
    QCOMPARE(rest.mid(secondBody, 5), content.mid(5, 5));
    QVERIFY(rest.mid(secondBody + 5).startsWith("HTTP/1.1 200 OK\r\n"));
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
    m_server->serveFile(QStringLiteral("/media/folder"), dir.path(), "video/mp4");

    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4"), "POST", "x").status, 405);
    QCOMPARE(fetch(QStringLiteral("/media/folder")).status, 404);
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).body, QByteArray("x"));
    QVERIFY(QFile::remove(path));
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 404);
    // A script for the same path wins; scripts cleared, the file is served again.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("back");
    file.close();
    m_server->script(QStringLiteral("/media/gone.mp4"), reply(503, "busy"));
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 503);
    m_server->clearScripts();
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).body, QByteArray("back"));
    m_server->stopServingFile(QStringLiteral("/media/gone.mp4"));
    QCOMPARE(fetch(QStringLiteral("/media/gone.mp4")).status, 404);
}

void TestApiServer::demoSettingsAndUser() {
    m_server->enableDemoCatalogue();
    const Result settings = fetch(QStringLiteral("/api.php/tv/settings"), "POST", "");
    QCOMPARE(settings.status, 200);
    const QJsonObject s = QJsonDocument::fromJson(settings.body).object();
    QCOMPARE(s.value(QStringLiteral("code")).toInt(), 200);
    const QJsonObject info = s.value(QStringLiteral("data")).toObject();
    QCOMPARE(info.value(QStringLiteral("tv_virsion")).toString(), QStringLiteral("1.0.4"));
    const QUrl background(info.value(QStringLiteral("tv_bgimg")).toString());
    QCOMPARE(background.port(), int(m_server->port()));
    QCOMPARE(fetch(background.path()).status, 200);

    const Result user = fetch(QStringLiteral("/api.php/tv/userUpdate"), "POST", "uid=4711");
    const QJsonObject u = QJsonDocument::fromJson(user.body).object().value(QStringLiteral("data")).toObject();
    QCOMPARE(u.value(QStringLiteral("id")).toVariant().toString(), QStringLiteral("4711"));
    QVERIFY(!u.value(QStringLiteral("nickName")).toString().isEmpty());

    const Result noUser = fetch(QStringLiteral("/api.php/tv/userUpdate"), "POST", "uid=");
    QVERIFY(QJsonDocument::fromJson(noUser.body).object().value(QStringLiteral("code")).toInt() != 200);

    // A script still wins over the catalogue.
    m_server->script(QStringLiteral("tv/settings"), reply(200, R"({"code":500})"));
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
    QVERIFY(pictures.size() >= 15);
    const QString origin = QStringLiteral("https://%1/").arg(m_server->hostAndPort());
    for (const QString &p : pictures)
        QVERIFY2(p.startsWith(origin), qPrintable(p));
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
    const Result home = fetch(QStringLiteral("/api.php/tv/gethome"), "GET", form);
    const QJsonObject data = QJsonDocument::fromJson(home.body).object().value(QStringLiteral("data")).toObject();
    QVERIFY(data.value(member).isArray());
    QCOMPARE(!data.value(member).toArray().isEmpty(), filled);
    QVERIFY(!data.value(QStringLiteral("qogtur")).toArray().isEmpty());
}

void TestApiServer::demoPicturesArePngs_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("poster") << "/posters/3.png" << QSize(300, 420);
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
    QCOMPARE(fetch(path).body, first.body);
    QCOMPARE(fetch(QStringLiteral("/posters/not-a-number.png")).status, 404);
}

QTEST_MAIN(TestApiServer)
#include "tst_apiserver.moc"
