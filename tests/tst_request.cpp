// The request function against the loopback HTTPS server: what goes out (address, headers,
// body, uid), what comes back (envelopes), when a request is repeated, time-outs, trust and
// redirects.
#include "ApiServer.h"
#include "TestEnv.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Settings.h"
#include "platform/HttpClientFactory.h"
#include "playback/engines/MediaAddress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

using namespace apiserver;
using Utils::FormBody;

namespace {

const QString kNetworkPrefix = QStringLiteral("تور خاتالىقى: ");
const QString kOtherPrefix = QStringLiteral("نامەلۇم خاتالىق: ");
const QString kTimeoutMsg = QStringLiteral("سىكانىرلاپ كىرمەپسىز");

const QList<QPair<QByteArray, QByteArray>> kFixedHeaders = {
    {"Authorization", "Bearer0123456789abcdef0123456789abcdef"},
    {"lang", "ug"},
    {"platform", "tv"},
    {"device_id", "TOVRIM"},
    {"version", "1.0.4"},
    {"device", "web"},
    {"content-type", "application/x-www-form-urlencoded"},
    {"accept-language", "tv"},
};

ScriptedReply reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json") {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

ScriptedReply redirectTo(const QByteArray &location, int status = 302) {
    ScriptedReply r;
    r.status = status;
    r.redirectTo = location;
    return r;
}

QByteArray header(const ReceivedRequest &request, const QByteArray &name) {
    for (const auto &[n, v] : request.headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool hasHeader(const ReceivedRequest &request, const QByteArray &name) {
    for (const auto &h : request.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariantMap envelope(int code, const QString &msg) {
    return {{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

// A port nothing listens on (taken from a server that then stops).
quint16 closedPort() {
    ApiServer probe(testenv::credentials());
    if (!probe.start())
        return 0;
    const quint16 port = probe.port();
    probe.stop();
    return port;
}

// The extra CA file as a pipe: the trust store's build reads it, so it stays unbuilt until the
// certificates are written, after holdMs, from another thread.
class HeldCaFile {
public:
    HeldCaFile(const QString &path, QByteArray pem, int holdMs) : m_path(QFile::encodeName(path)) {
        m_made = mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([path = m_path, pem = std::move(pem), holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            // Opening a pipe for writing fails until someone reads it.
            int fd = -1;
            for (int i = 0; i < 1000 && fd < 0; ++i) {
                fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (fd < 0)
                return;
            fcntl(fd, F_SETFL, 0);
            qsizetype written = 0;
            while (written < pem.size()) {
                const ssize_t n = ::write(fd, pem.constData() + written, size_t(pem.size() - written));
                if (n <= 0)
                    break;
                written += n;
            }
            ::close(fd);
        });
    }
    ~HeldCaFile() {
        if (m_writer.joinable())
            m_writer.join();
    }
    bool made() const { return m_made; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::thread m_writer;
};

// Records the address of every request the client is given, in the order it is given them.
class SendOrder : public QNetworkProxyFactory {
public:
    explicit SendOrder(std::shared_ptr<QStringList> paths) : m_paths(std::move(paths)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override {
        QMutexLocker lock(&m_mutex);
        m_paths->append(query.url().path());
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    QMutex m_mutex;
    std::shared_ptr<QStringList> m_paths;
};

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestRequest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formEncoding_data();
    void formEncoding();
    void recordNumbers_data();
    void recordNumbers();

    void getSignedOutSendsFixedHeadersAndEmptyBody();
    void postSignedInAddsUid_data();
    void postSignedInAddsUid();
    void explicitMethodWithoutBody();
    void answers_data();
    void answers();
    void failedGetIsSentTwice_data();
    void failedGetIsSentTwice();
    void getTimesOutTwice();
    void postThatReachedServerIsSentOnce_data();
    void postThatReachedServerIsSentOnce();
    void postThatNeverLeftIsSentAgain();
    void oversizedReplyIsAFailure();
    void untrustedCertificateIsRefused();
    void requestsWaitForTrustStore_data();
    void requestsWaitForTrustStore();
    void heldTrustStoreServesACallerThatWaits();
    void redirectChains_data();
    void redirectChains();
    void crossOriginRedirectDropsAuthorization();
    void redirectToPlainHttpIsRefused();
    void refusedCertificateIsLoggedOnce();
    void handlerOfClosedScreenIsDropped();
    void repliesLetGoFailOnce_data();
    void repliesLetGoFailOnce();
    void letGoRepliesFreeTheirConnection_data();
    void letGoRepliesFreeTheirConnection();

private:
    QVariant await(Utils::ApiCall *call);
    void signIn(const QVariant &userInfo) { m_controller->assign(QStringLiteral("userInfo"), userInfo); }
    QByteArray origin(const QByteArray &host = "127.0.0.1") const {
        return "https://" + host + ':' + QByteArray::number(m_server->port());
    }

    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<Controller> m_controller;
};

void TestRequest::initTestCase() {
    testenv::isolateXdg();
    qunsetenv("SARVEK_API_TOKEN");
    m_server = testenv::startServer();
    QVERIFY(m_server);
    m_controller = std::make_unique<Controller>();
    Utils::setCommoncontroller(m_controller.get());
}

void TestRequest::init() {
    testenv::useServer(m_server->hostAndPort(), testenv::credentials().caCertPath);
    m_server->clearScripts();
    m_server->clearRequests();
    signIn(QVariant());
}

void TestRequest::cleanupTestCase() {
    Utils::setCommoncontroller(nullptr);
    m_server.reset();
}

// Generous: a 32 MB reply, read twice, takes long under the sanitizers on a busy machine.
QVariant TestRequest::await(Utils::ApiCall *call) {
    QSignalSpy spy(call, &Utils::ApiCall::finished);
    const QPointer<Utils::ApiCall> alive(call);
    if (!spy.wait(60000)) {
        qWarning("request did not finish");
        return QStringLiteral("<no reply>");
    }
    // Exactly once: the call deletes itself once it has answered, and once it is gone nothing
    // more can arrive.
    if (!QTest::qWaitFor([&] { return alive.isNull(); }, 60000)) {
        qWarning("the call outlived its answer");
        return QStringLiteral("<call kept>");
    }
    if (spy.count() != 1)
        qWarning("finished emitted %d times", int(spy.count()));
    return spy.count() == 1 ? spy.at(0).at(0) : QVariant(QStringLiteral("<several replies>"));
}

// ---------------------------------------------------------------------------------------------

void TestRequest::formEncoding_data() {
    QTest::addColumn<FormBody>("body");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << FormBody{} << QByteArray("");
    QTest::newRow("insertion order") << FormBody{{"page", 1}, {"topactiv", 9999}} << QByteArray("page=1&topactiv=9999");
    QTest::newRow("nested body keeps order")
        << FormBody{{"data", QVariant::fromValue(FormBody{{"vid", 5}, {"qisim", 1}})}}
        << QByteArray("data%5Bvid%5D=5&data%5Bqisim%5D=1");
    QTest::newRow("nested map in key order")
        << FormBody{{"data", QVariantMap{{"vid", 5}, {"qisim", 1}}}} << QByteArray("data%5Bqisim%5D=1&data%5Bvid%5D=5");
    QTest::newRow("deeper nesting")
        << FormBody{{"a", QVariantMap{{"b", QVariantMap{{"c", "x y"}}}}}} << QByteArray("a%5Bb%5D%5Bc%5D=x+y");
    QTest::newRow("utf-8") << FormBody{{"q", QStringLiteral("ئا")}} << QByteArray("q=%D8%A6%D8%A7");
    QTest::newRow("chinese key") << FormBody{{QStringLiteral("名"), "1"}} << QByteArray("%E5%90%8D=1");
    QTest::newRow("unreserved kept, space as plus")
        << FormBody{{"k", "a-b.c_d~e Z9"}} << QByteArray("k=a-b.c_d~e+Z9");
    QTest::newRow("reserved encoded")
        << FormBody{{"k", "&=+%/?#[]"}} << QByteArray("k=%26%3D%2B%25%2F%3F%23%5B%5D");
    QTest::newRow("key with space") << FormBody{{"a b", 1}} << QByteArray("a+b=1");
    QTest::newRow("null gives bare key")
        << FormBody{{"a", QVariant()}, {"b", QVariant::fromValue(nullptr)}, {"c", 3}} << QByteArray("a&b&c=3");
    QTest::newRow("empty text keeps =") << FormBody{{"a", QString()}, {"b", ""}} << QByteArray("a=&b=");
    QTest::newRow("bools") << FormBody{{"t", true}, {"f", false}} << QByteArray("t=true&f=false");
    QTest::newRow("numbers")
        << FormBody{{"i", -7}, {"l", Q_INT64_C(9007199254740993)}, {"d", 2.5}, {"w", 3.0}, {"s", 0.1}}
        << QByteArray("i=-7&l=9007199254740993&d=2.5&w=3&s=0.1");
    QTest::newRow("list repeats key") << FormBody{{"k", QVariantList{"x", 2, true}}} << QByteArray("k=x&k=2&k=true");
    QTest::newRow("string list") << FormBody{{"k", QStringList{"a", "b"}}} << QByteArray("k=a&k=b");
    QTest::newRow("list of maps and lists")
        << FormBody{{"k", QVariantList{QVariantMap{{"a", 1}}, "y", QVariantList{1, 2}}}}
        << QByteArray("k%5B0%5D%5Ba%5D=1&k=y&k%5B2%5D=1&k%5B2%5D=2");
    QTest::newRow("null in list") << FormBody{{"k", QVariantList{QVariant(), 1}}} << QByteArray("k&k=1");
    QTest::newRow("empty nested map and list") << FormBody{{"m", QVariantMap{}}, {"l", QVariantList{}}, {"z", 1}}
                                                << QByteArray("z=1");
}

void TestRequest::formEncoding() {
    QFETCH(FormBody, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(Utils::formEncode(body), expected);
}

void TestRequest::recordNumbers_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("int") << QVariant(42) << qint64(42) << "42";
    QTest::newRow("long long") << QVariant(Q_INT64_C(9999999999)) << Q_INT64_C(9999999999) << "9999999999";
    QTest::newRow("text") << QVariant("42") << qint64(42) << "42";
    QTest::newRow("padded text") << QVariant(" -3 ") << qint64(-3) << " -3 ";
    QTest::newRow("whole double") << QVariant(5.0) << qint64(5) << "5";
    QTest::newRow("fraction") << QVariant(2.5) << qint64(0) << "2.5";
    QTest::newRow("fraction text") << QVariant("2.5") << qint64(0) << "2.5";
    QTest::newRow("word") << QVariant("abc") << qint64(0) << "abc";
    QTest::newRow("bool") << QVariant(true) << qint64(0) << "true";
    QTest::newRow("missing") << QVariant() << qint64(0) << "";
    QTest::newRow("json null") << QVariant::fromValue(nullptr) << qint64(0) << "";
    QTest::newRow("too big") << QVariant("99999999999999999999") << qint64(0) << "99999999999999999999";
    QTest::newRow("list") << QVariant(QVariantList{1}) << qint64(0) << "[1]";
    QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}}) << qint64(0) << R"({"a":1})";
}

void TestRequest::recordNumbers() {
    QFETCH(QVariant, value);
    QFETCH(qint64, number);
    QFETCH(QString, text);
    QCOMPARE(Utils::toInt(value), number);
    QCOMPARE(Utils::toText(value), text);
}

// ---------------------------------------------------------------------------------------------

void TestRequest::getSignedOutSendsFixedHeadersAndEmptyBody() {
    m_server->script("tv/settings", reply(200, R"({"code":200,"msg":"ok","data":{"tv_virsion":"1.0.4"}})"));
    const QVariant result = await(Utils::Krequest(QStringLiteral("tv/settings")));
    QCOMPARE(Utils::replyCode(result), 200);
    QCOMPARE(Utils::replyData(result).toMap().value("tv_virsion").toString(), QStringLiteral("1.0.4"));

    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("GET"));
    QCOMPARE(got[0].target, QByteArray("/api.php/tv/settings"));
    QCOMPARE(got[0].body, QByteArray());

    // Our eight headers, exact names and values, in this order among whatever else the
    // HTTP stack adds (Host, Connection, ...).
    QList<QPair<QByteArray, QByteArray>> ours;
    for (const auto &h : got[0].headers) {
        for (const auto &fixed : kFixedHeaders)
            if (h.first.compare(fixed.first, Qt::CaseInsensitive) == 0)
                ours.append(h);
    }
    QCOMPARE(ours, kFixedHeaders);
}

void TestRequest::postSignedInAddsUid_data() {
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<FormBody>("body");
    QTest::addColumn<QByteArray>("sent");

    const QVariant user42 = QVariantMap{{"id", 42}, {"nickName", "n"}};
    QTest::newRow("signed in") << user42 << FormBody{{"page", 1}, {"topactiv", 9999}}
                               << QByteArray("page=1&topactiv=9999&uid=42");
    QTest::newRow("caller's uid replaced in place") << user42 << FormBody{{"uid", "7"}, {"page", 1}}
                                                    << QByteArray("uid=42&page=1");
    QTest::newRow("id as text") << QVariant(QVariantMap{{"id", "42"}}) << FormBody{{"page", 1}}
                                << QByteArray("page=1&uid=42");
    QTest::newRow("signed out keeps caller's uid") << QVariant() << FormBody{{"uid", "7"}} << QByteArray("uid=7");
    // A stored user without an id above 0 is nobody: no "uid" of 0 goes out.
    QTest::newRow("id 0") << QVariant(QVariantMap{{"id", 0}, {"nickName", "n"}}) << FormBody{{"page", 1}}
                          << QByteArray("page=1");
    QTest::newRow("negative id") << QVariant(QVariantMap{{"id", -3}}) << FormBody{{"page", 1}} << QByteArray("page=1");
    QTest::newRow("id not a number") << QVariant(QVariantMap{{"id", "abc"}}) << FormBody{{"page", 1}}
                                     << QByteArray("page=1");
    QTest::newRow("no id") << QVariant(QVariantMap{{"nickName", "n"}}) << FormBody{{"page", 1}} << QByteArray("page=1");
    QTest::newRow("null id keeps caller's uid") << QVariant(QVariantMap{{"id", QVariant::fromValue(nullptr)}})
                                                << FormBody{{"uid", "7"}} << QByteArray("uid=7");
    QTest::newRow("nested, signed out")
        << QVariant() << FormBody{{"data", QVariant::fromValue(FormBody{{"vid", 5}, {"qisim", 1}})}}
        << QByteArray("data%5Bvid%5D=5&data%5Bqisim%5D=1");
    QTest::newRow("utf-8, list, null")
        << QVariant() << FormBody{{"q", QStringLiteral("ئا")}, {"ids", QVariantList{1, 2}}, {"none", QVariant()}}
        << QByteArray("q=%D8%A6%D8%A7&ids=1&ids=2&none");
}

void TestRequest::postSignedInAddsUid() {
    QFETCH(QVariant, user);
    QFETCH(FormBody, body);
    QFETCH(QByteArray, sent);
    signIn(user);
    m_server->script("tv/gethome", reply(200, R"({"code":200,"msg":"","data":{}})"));

    const QVariant result = await(Utils::Krequest(QStringLiteral("tv/gethome"), body));
    QVERIFY(Utils::isOk(result));
    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].method, QByteArray("POST"));
    QCOMPARE(got[0].body, sent);
    QCOMPARE(header(got[0], "content-type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestRequest::explicitMethodWithoutBody() {
    // A POST without a body map still carries the signed-in user's id.
    signIn(QVariantMap{{"id", 42}});
    m_server->script("tv/getopen", reply(200, R"({"code":200})"));
    QVERIFY(Utils::isOk(await(Utils::Krequest("tv/getopen", std::nullopt, std::nullopt, "POST"))));
    // A GET with a body sends it too.
    m_server->script("tv/kanal", reply(200, R"({"code":200})"));
    QVERIFY(Utils::isOk(await(Utils::Krequest("tv/kanal", FormBody{{"a", 1}}, std::nullopt, "GET"))));

    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].method, QByteArray("POST"));
    QCOMPARE(got[0].body, QByteArray("uid=42"));
    QCOMPARE(got[1].method, QByteArray("GET"));
    QCOMPARE(got[1].body, QByteArray("a=1&uid=42"));
}

void TestRequest::answers_data() {
    QTest::addColumn<ScriptedReply>("answer");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("200 object unchanged, whatever its code")
        << reply(200, R"({"code":401,"msg":"x","data":[1,"a",null],"extra":{"k":true}})")
        << QVariant(QVariantMap{{"code", 401},
                                {"msg", "x"},
                                {"data", QVariantList{1, "a", QVariant::fromValue(nullptr)}},
                                {"extra", QVariantMap{{"k", true}}}});
    QTest::newRow("200 list stays a list") << reply(200, R"([{"id":1},{"id":2}])")
                                           << QVariant(QVariantList{QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
    QTest::newRow("200 json sent as text") << reply(200, R"({"code":200})", "text/html")
                                           << QVariant(QVariantMap{{"code", 200}});
    QTest::newRow("200 bare value") << reply(200, "7") << QVariant(qlonglong(7));
    QTest::newRow("200 json, empty body: none") << reply(200, "") << QVariant();
    QTest::newRow("204") << reply(204, "", "") << QVariant(envelope(204, "HTTP Error"));
    QTest::newRow("201 with msg") << reply(201, R"({"msg":"made"})") << QVariant(envelope(201, "made"));
    QTest::newRow("202 not json") << reply(202, "<html>", "text/html") << QVariant(envelope(202, "HTTP Error"));
}

void TestRequest::answers() {
    QFETCH(ScriptedReply, answer);
    QFETCH(QVariant, expected);
    m_server->script("index/toplam", answer);
    const QVariant result = await(Utils::Krequest(QStringLiteral("index/toplam")));
    QCOMPARE(m_server->requests().size(), 1);
    // JSON numbers arrive as 64-bit integers; compare through JSON text.
    QCOMPARE(Utils::toText(QVariantList{result}), Utils::toText(QVariantList{expected}));
    QCOMPARE(result.isNull(), expected.isNull());
}

void TestRequest::failedGetIsSentTwice_data() {
    QTest::addColumn<ScriptedReply>("answer");
    QTest::addColumn<QString>("msgPrefix");

    QTest::newRow("404") << reply(404, R"({"code":404})") << kNetworkPrefix;
    QTest::newRow("500") << reply(500, "oops", "text/plain") << kNetworkPrefix;
    QTest::newRow("200 html page") << reply(200, "<html>error</html>", "text/html") << kOtherPrefix;
}

void TestRequest::failedGetIsSentTwice() {
    QFETCH(ScriptedReply, answer);
    QFETCH(QString, msgPrefix);
    m_server->script("tv/settings", answer);

    const QVariant result = await(Utils::Krequest(QStringLiteral("tv/settings")));
    QCOMPARE(Utils::replyCode(result), 500);
    QVERIFY2(Utils::replyMsg(result).startsWith(msgPrefix), qPrintable(Utils::replyMsg(result)));
    QVERIFY(Utils::replyMsg(result).size() > msgPrefix.size());
    QVERIFY(Utils::replyData(result).isNull());

    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 2);
    QVERIFY2(got[1].receivedAtMs - got[0].receivedAtMs >= 1000,
             qPrintable(QString::number(got[1].receivedAtMs - got[0].receivedAtMs)));
    QCOMPARE(got[1].body, got[0].body);
}

void TestRequest::getTimesOutTwice() {
    ScriptedReply silent;
    silent.noAnswer = true;
    m_server->script("tv/wxloginstate", silent);

    // Long enough for each attempt to reach the server on a busy machine (and under the
    // sanitizers) before it is given up.
    const QVariant result = await(Utils::Krequest(QStringLiteral("tv/wxloginstate"), std::nullopt, 3000));
    QCOMPARE(result, QVariant(envelope(700, kTimeoutMsg)));
    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 2);
    QVERIFY(got[1].receivedAtMs - got[0].receivedAtMs >= 1000);
}

void TestRequest::postThatReachedServerIsSentOnce_data() {
    QTest::addColumn<ScriptedReply>("answer");
    QTest::addColumn<int>("code");

    ScriptedReply silent;
    silent.noAnswer = true;
    QTest::newRow("500 status") << reply(500, R"({"code":500})") << 500;
    QTest::newRow("time-out after sending") << silent << 700;
    QTest::newRow("200 not json") << reply(200, "<html>", "text/html") << 500;
    QTest::newRow("reply cut short") << [] {
        ScriptedReply r = reply(200, R"({"code":2)");
        r.extraHeaders = {{"Content-Length", "100"}, {"Connection", "close"}};
        return r;
    }() << 500;
}

void TestRequest::postThatReachedServerIsSentOnce() {
    QFETCH(ScriptedReply, answer);
    QFETCH(int, code);
    m_server->script("show/UserLike", answer);

    // The time-out leaves room for the request to reach the server and for a reply to come back
    // on a busy machine; only the silent row waits it out.
    const QVariant result = await(Utils::Krequest("show/UserLike", FormBody{{"vid", 5}}, 3000));
    QCOMPARE(Utils::replyCode(result), code);
    // The reply comes after the last attempt, so the count is final.
    QCOMPARE(m_server->requestsFor("show/UserLike").size(), 1);
}

void TestRequest::postThatNeverLeftIsSentAgain() {
    // The first attempt finds no server; the server comes up before the second.
    const quint16 port = closedPort();
    QVERIFY(port);
    testenv::useServer(QStringLiteral("127.0.0.1:%1").arg(port), testenv::credentials().caCertPath);
    ApiServer late(testenv::credentials());
    late.script("tv/sendCode", reply(200, R"({"code":200,"msg":"sent"})"));

    Utils::ApiCall *call = Utils::Krequest("tv/sendCode", FormBody{{"phone", "13800000000"}});
    QTimer::singleShot(300, [&late, port] { QVERIFY(late.start(port)); });
    const QVariant result = await(call);
    QCOMPARE(result, QVariant(envelope(200, "sent")));
    QCOMPARE(late.requests().size(), 1);

    // With nobody there on both attempts: the failure names the refusal.
    late.stop();
    const QVariant refused = await(Utils::Krequest("tv/sendCode", FormBody{{"phone", "13800000000"}}));
    QCOMPARE(Utils::replyCode(refused), 500);
    QVERIFY2(Utils::replyMsg(refused).startsWith(kNetworkPrefix), qPrintable(Utils::replyMsg(refused)));
}

void TestRequest::oversizedReplyIsAFailure() {
    QByteArray huge = R"({"code":200,"data":")";
    huge += QByteArray(Utils::kMaxReplyBytes, 'a');
    huge += R"("})";
    m_server->script("tv/gethome", reply(200, huge));
    const QVariant result = await(Utils::Krequest("tv/gethome", FormBody{{"page", 1}}));
    QCOMPARE(Utils::replyCode(result), 500);
    QVERIFY(Utils::replyMsg(result).startsWith(kNetworkPrefix));
}

void TestRequest::untrustedCertificateIsRefused() {
    m_server->script("tv/settings", reply(200, R"({"code":200})"));
    testenv::useServer(m_server->hostAndPort(), QString());
    const QVariant refused = await(Utils::Krequest(QStringLiteral("tv/settings")));
    QCOMPARE(Utils::replyCode(refused), 500);
    QVERIFY2(Utils::replyMsg(refused).startsWith(kNetworkPrefix), qPrintable(Utils::replyMsg(refused)));
    QCOMPARE(m_server->requests().size(), 0);

    testenv::useServer(m_server->hostAndPort(), testenv::credentials().caCertPath);
    QVERIFY(Utils::isOk(await(Utils::Krequest(QStringLiteral("tv/settings")))));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestRequest::requestsWaitForTrustStore_data() {
    QTest::addColumn<bool>("trusted");
    QTest::newRow("store trusts the server") << true;
    QTest::newRow("store trusts another CA only") << false;
}

// Start-up sends its first requests while the trust store is still being built: they wait for
// it without holding up the event loop, then go out in order and verified.
void TestRequest::requestsWaitForTrustStore() {
    QFETCH(bool, trusted);
    const QStringList paths = {QStringLiteral("q/first"), QStringLiteral("q/second"), QStringLiteral("q/third")};
    for (const QString &path : paths)
        m_server->script(path, reply(200, R"({"code":200})"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray pem = readFile(testenv::credentials().caCertPath);
    if (!trusted)
        pem = readFile(apiserver::ensureCredentials(dir.filePath(QStringLiteral("other"))).caCertPath);
    QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE-----"));

    constexpr int kHoldMs = 600;
    const QString caFile = dir.filePath(QStringLiteral("ca.pem"));
    HeldCaFile held(caFile, pem, kHoldMs);
    QVERIFY(held.made());
    testenv::useServer(m_server->hostAndPort(), caFile);
    MyHttpOverrides::install();

    auto sent = std::make_shared<QStringList>();
    Utils::globalHttpClient()->setProxyFactory(new SendOrder(sent));
    const auto restoreProxy = qScopeGuard([] { Utils::globalHttpClient()->setProxy(QNetworkProxy()); });

    // A GET, a POST, and a time-out shorter than the wait: it counts from the real send.
    QObject screen;
    QList<QVariant> replies(paths.size());
    QElapsedTimer calls;
    calls.start();
    Utils::Krequest(&screen, paths[0], [&](const QVariant &r) { replies[0] = r; });
    Utils::Krequest(&screen, paths[1], FormBody{{"id", 7}}, [&](const QVariant &r) { replies[1] = r; });
    Utils::Krequest(&screen, paths[2], std::nullopt, [&](const QVariant &r) { replies[2] = r; }, 300);
    const qint64 callMs = calls.elapsed();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start();
    // Half the trust store's hold, the length under test: the loop turns while the requests wait.
    QTest::qWait(kHoldMs / 2);
    QVERIFY(!MyHttpOverrides::isReady());
    QVERIFY(sent->isEmpty());
    QCOMPARE(m_server->requests().size(), 0);
    for (const QVariant &r : std::as_const(replies))
        QVERIFY(!r.isValid());

    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(), [](const QVariant &r) { return r.isValid(); }),
                             20000);
    ticker.stop();
    // Generous bounds: the machine may be loaded, but a blocked thread would show the whole hold.
    QVERIFY2(callMs < kHoldMs / 2, qPrintable(QStringLiteral("requests took %1 ms to make").arg(callMs)));
    QVERIFY2(longestGap < kHoldMs / 2, qPrintable(QStringLiteral("event loop stalled %1 ms").arg(longestGap)));

    QVERIFY(sent->size() >= paths.size());
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(sent->at(i), QStringLiteral("/api.php/") + paths[i]);
    for (const QVariant &r : std::as_const(replies)) {
        if (trusted) {
            QVERIFY(Utils::isOk(r));
        } else {
            QCOMPARE(Utils::replyCode(r), 500);
            QVERIFY2(Utils::replyMsg(r).startsWith(kNetworkPrefix), qPrintable(Utils::replyMsg(r)));
        }
    }
    QCOMPARE(m_server->requests().size(), trusted ? paths.size() : 0);
}

// Start-up holds the trust store's build until the first frame. A caller that blocks for the
// configuration meanwhile (the picture thread, or the UI thread that would release the hold)
// gets it rather than waiting for ever, and the waiting requests go out with it.
void TestRequest::heldTrustStoreServesACallerThatWaits() {
    m_server->script(QStringLiteral("q/held"), reply(200, R"({"code":200})"));
    MyHttpOverrides::hold();
    auto released = qScopeGuard([] { MyHttpOverrides::release(); });
    MyHttpOverrides::install();
    QObject screen;
    QVariant answer;
    Utils::Krequest(&screen, QStringLiteral("q/held"), [&](const QVariant &r) { answer = r; });
    QVERIFY(!MyHttpOverrides::isReady());

    const QSslConfiguration config = MyHttpOverrides::sslConfiguration();
    QCOMPARE(config.peerVerifyMode(), QSslSocket::VerifyPeer);
    QVERIFY(MyHttpOverrides::isReady());
    QTRY_VERIFY_WITH_TIMEOUT(answer.isValid(), 20000);
    QVERIFY(Utils::isOk(answer));
}

void TestRequest::redirectChains_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");

    QTest::newRow("one, relative 302") << 1 << 302 << true;
    QTest::newRow("five 307") << 5 << 307 << true;
    QTest::newRow("six 307") << 6 << 307 << false;
}

void TestRequest::redirectChains() {
    QFETCH(int, hops);
    QFETCH(int, status);
    QFETCH(bool, ok);
    for (int i = 0; i < hops; ++i)
        m_server->script(QStringLiteral("r/%1").arg(i),
                         redirectTo("/api.php/r/" + QByteArray::number(i + 1), status));
    m_server->script(QStringLiteral("r/%1").arg(hops), reply(200, R"({"code":200,"msg":"end"})"));

    // A POST, so that a failure is not repeated and the count is exact.
    const QVariant result = await(Utils::Krequest("r/0", FormBody{{"a", 1}}));
    const QList<ReceivedRequest> got = m_server->requests();
    if (ok) {
        QCOMPARE(result, QVariant(envelope(200, "end")));
        QCOMPARE(got.size(), hops + 1);
        // Same origin: the token and (after 307) the method and body travel along.
        for (const ReceivedRequest &r : got) {
            QCOMPARE(header(r, "Authorization"), kFixedHeaders[0].second);
            if (status == 307) {
                QCOMPARE(r.method, QByteArray("POST"));
                QCOMPARE(r.body, QByteArray("a=1"));
            }
        }
    } else {
        QCOMPARE(Utils::replyCode(result), 500);
        QVERIFY(Utils::replyMsg(result).startsWith(kNetworkPrefix));
        QCOMPARE(got.size(), 6);
    }
}

void TestRequest::crossOriginRedirectDropsAuthorization() {
    // localhost and 127.0.0.1 are the same server but different origins.
    m_server->script("x/start", redirectTo(origin("localhost") + "/api.php/x/middle"));
    m_server->script("x/middle", redirectTo(origin("127.0.0.1") + "/api.php/x/end"));
    m_server->script("x/end", reply(200, R"({"code":200})"));

    QVERIFY(Utils::isOk(await(Utils::Krequest(QStringLiteral("x/start")))));
    const QList<ReceivedRequest> got = m_server->requests();
    QCOMPARE(got.size(), 3);
    QVERIFY(hasHeader(got[0], "Authorization"));
    QCOMPARE(header(got[1], "Host"), "localhost:" + QByteArray::number(m_server->port()));
    // Once the chain has left the API's origin the token stays off, even on the way back.
    QVERIFY(!hasHeader(got[1], "Authorization"));
    QVERIFY(!hasHeader(got[2], "Authorization"));
    QCOMPARE(header(got[1], "platform"), QByteArray("tv"));
}

void TestRequest::redirectToPlainHttpIsRefused() {
    m_server->script("tv/tvbuy", redirectTo("http://127.0.0.1:" + QByteArray::number(m_server->port())
                                            + "/api.php/tv/tvbuy2"));
    const QVariant result = await(Utils::Krequest("tv/tvbuy", FormBody{{"id", 1}}));
    QCOMPARE(Utils::replyCode(result), 500);
    QVERIFY(Utils::replyMsg(result).startsWith(kNetworkPrefix));
    QCOMPARE(m_server->requests().size(), 1);
}

namespace {
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    g_logged.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
}  // namespace

// A refused certificate is logged with its reason, once however many calls fail on it (each
// is also sent twice) until the server is trusted again, and the log names the server only: no
// token, no path.
void TestRequest::refusedCertificateIsLoggedOnce() {
    const QByteArray token = "deadbeef4711deadbeef4711deadbeef";
    qputenv("SARVEK_API_TOKEN", token);
    const auto restore = qScopeGuard([] { qunsetenv("SARVEK_API_TOKEN"); });
    m_server->script("tv/settings", reply(200, R"({"code":200})"));
    const QString origin = QStringLiteral("https://localhost:%1").arg(m_server->port());
    testenv::useServer(QStringLiteral("localhost:%1").arg(m_server->port()), QString());
    signIn(QVariantMap{{"id", 42}});
    g_logged.clear();
    g_previousHandler = qInstallMessageHandler(keepMessage);
    const auto uninstall = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Utils::replyCode(await(Utils::Krequest(QStringLiteral("tv/settings?secret=1")))), 500);
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(m_server->requests().size(), 0);

    const QStringList said = g_logged.filter(QStringLiteral("TLS check"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(origin), qPrintable(said.first()));
    // The reason follows the server.
    QVERIFY2(said.first().section(QStringLiteral("TLS check:"), 1).trimmed().size() > 5, qPrintable(said.first()));
    for (const QString &line : std::as_const(g_logged)) {
        QVERIFY2(!line.contains(QString::fromLatin1(token)) && !line.contains(QStringLiteral("secret")), qPrintable(line));
    }

    // Trusted again, then refused again: said again.
    testenv::useServer(QStringLiteral("localhost:%1").arg(m_server->port()), testenv::credentials().caCertPath);
    QVERIFY(Utils::isOk(await(Utils::Krequest(QStringLiteral("tv/settings")))));
    testenv::useServer(QStringLiteral("localhost:%1").arg(m_server->port()), QString());
    g_logged.clear();
    g_previousHandler = qInstallMessageHandler(keepMessage);
    QCOMPARE(Utils::replyCode(await(Utils::Krequest(QStringLiteral("tv/settings")))), 500);
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(g_logged.filter(QStringLiteral("TLS check")).size(), 1);
}

void TestRequest::handlerOfClosedScreenIsDropped() {
    ScriptedReply slow = reply(200, R"({"code":200})");
    slow.delayMs = 50;
    m_server->script("a/fast", slow);
    slow.delayMs = 400;
    m_server->script("a/slow", slow);

    auto *screen = new QObject;
    bool closedScreenCalled = false;
    Utils::Krequest(screen, QStringLiteral("a/fast"), [&](const QVariant &) { closedScreenCalled = true; });
    delete screen;

    QObject liveScreen;
    QVariant liveReply;
    Utils::Krequest(&liveScreen, QStringLiteral("a/slow"), [&](const QVariant &r) { liveReply = r; });
    QTRY_VERIFY_WITH_TIMEOUT(Utils::isOk(liveReply), 10000);
    QCOMPARE(m_server->requests().size(), 2);
    QVERIFY(!closedScreenCalled);
}

// A reply is failed once. A reply answered with an error status, let go while that error is
// still on its way to the UI thread (a television engine's address check drops its request as
// soon as the status is known), must not be cancelled on top of it: Qt then reports the second
// failure as "this method must only be called once". The race is lost only now and then, so
// each row runs many times.
void TestRequest::repliesLetGoFailOnce_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("missing file") << QByteArray("/media/missing.m3u8");
    QTest::newRow("server error") << QByteArray("/media/broken.m3u8");
}

void TestRequest::repliesLetGoFailOnce() {
    QFETCH(QByteArray, path);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    ScriptedReply failure;
    failure.status = path.contains("missing") ? 404 : 500;
    failure.contentType = "text/html";
    failure.body = QByteArray(2048, 'x');
    m_server->script(QString::fromLatin1(path), failure);
    const QString address = QString::fromLatin1(origin() + path);

    // The engines' address check, many at once (the UI thread busy with some while the client
    // answers others is when the race is lost): each answer is the address itself (the engine
    // reports the error in its own words).
    QObject context;
    for (int round = 0; round < 40; ++round) {
        int done = 0;
        QStringList finals;
        for (int i = 0; i < 30; ++i) {
            MediaAddressResolver::resolve(address, &context, [&](const QUrl &url, const QString &) {
                finals << url.toString();
                ++done;
            });
        }
        QVERIFY(QTest::qWaitFor([&] { return done == 30; }, 30000));
        QCOMPARE(finals, QStringList(30, address));
    }

    // Let go from inside the reply's own signal, as soon as the status is known: the reply
    // goes without a failure of its own.
    QNetworkAccessManager *client = Utils::globalHttpClient();
    for (int i = 0; i < 40; ++i) {
        QNetworkReply *reply = client->get(MyHttpOverrides::plainFetch(QUrl(address)));
        QPointer<QNetworkReply> watched(reply);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { Utils::letGo(reply, this); });
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 20000);
    }
}

// A reply let go is cancelled when it goes: the client opens only a few connections to one
// server, and each reply let go while its request was still out (no answer yet, or its body not
// yet sent) must hand its connection back. Otherwise, after a handful of them, no request
// reaches that server again. More replies are let go here than the client opens connections.
void TestRequest::letGoRepliesFreeTheirConnection_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("timed out") << "timeout";
    QTest::newRow("dropped while the server holds the answer") << "held";
    QTest::newRow("dropped before the body went out") << "unsent";
}

void TestRequest::letGoRepliesFreeTheirConnection() {
    QFETCH(QString, how);
    constexpr int kMoreThanConnections = 8;
    ScriptedReply silent;
    silent.noAnswer = true;
    m_server->script("a/silent", silent);
    m_server->script("a/prompt", reply(200, R"({"code":200})"));
    m_server->script("a/after", reply(200, R"({"code":200})"));

    QList<QPointer<Utils::ApiCall>> calls;
    if (how == QLatin1String("timeout")) {
        for (int i = 0; i < kMoreThanConnections; ++i)
            calls << Utils::Krequest(QStringLiteral("a/silent"), std::nullopt, 1000);
        // Both attempts of each time out.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(calls.cbegin(), calls.cend(), [](const auto &c) { return bool(c); }), 60000);
    } else if (how == QLatin1String("held")) {
        for (int i = 0; i < kMoreThanConnections; ++i)
            calls << Utils::Krequest(QStringLiteral("a/silent"), FormBody{{"n", i}});
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsFor("a/silent").isEmpty(), 30000);
        qDeleteAll(calls);
    } else {
        // The request starts (the client hands it to its network thread) and is let go in the
        // same turn of the event loop, before the client could ask for its body.
        // The trust store is ready first, or the requests would wait for it, unsent.
        QVERIFY(Utils::isOk(await(Utils::Krequest(QStringLiteral("a/prompt")))));
        QNetworkAccessManager *client = Utils::globalHttpClient();
        for (int i = 0; i < kMoreThanConnections; ++i) {
            const QList<QNetworkReply *> before = client->findChildren<QNetworkReply *>();
            Utils::ApiCall *call = Utils::Krequest(QStringLiteral("a/prompt"), FormBody{{"n", i}});
            int started = 0;
            for (QNetworkReply *r : client->findChildren<QNetworkReply *>()) {
                if (before.contains(r))
                    continue;
                QCoreApplication::sendPostedEvents(r, QEvent::MetaCall);
                ++started;
            }
            QCOMPARE(started, 1);
            delete call;
        }
    }

    QVariant after;
    QObject screen;
    Utils::Krequest(&screen, QStringLiteral("a/after"), [&](const QVariant &r) { after = r; });
    QTRY_VERIFY_WITH_TIMEOUT(Utils::isOk(after), 30000);
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
