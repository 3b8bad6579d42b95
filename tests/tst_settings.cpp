// Where the API host, token and extra CA file come from: defaults, the settings file under
// XDG_CONFIG_HOME, the environment over the file, and invalid values falling back.
#include "TestEnv.h"

#include "Utils/Config.h"
#include "Utils/Settings.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Thirty-two lowercase hex digits, the shape the valid rows below accept. The invalid rows differ
// from it only by upper case, by length or by an inner space, and each of those falls back to the
// demo token.
const QString kToken = QStringLiteral("00112233445566778899aabbccddeeff");
// The token every fallback yields: the defaults test and each invalid row compare against it.
const QString kDemoToken = QString::fromLatin1(AppSettings::kDefaultApiToken);

// Holds each message passed to captureLog while that handler is installed. init clears it, so a
// test counts only its own messages.
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) { g_log.append(message); }

// Writes the file at the very path AppSettings reads, so a test controls exactly what reload()
// parses.
void writeSettings(const QByteArray &text) {
    const QString path = AppSettings::filePath();
    // The settings folder under the isolated XDG_CONFIG_HOME may not exist yet, so it is made
    // before opening.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate makes a second write in the same test replace the earlier text entirely, as
    // fileUnderXdgConfig relies on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithoutFile();
    void fileUnderXdgConfig();
    void environmentWinsOverFile();
    void invalidValuesFallBack_data();
    void invalidValuesFallBack();
    void headersCarryTheToken();
};

void TestSettings::init() {
    // Each test gets its own config home. The three variables are unset so a value from the shell,
    // or from environmentWinsOverFile, cannot override this test's file.
    testenv::isolateXdg();
    for (const char *name : {"SARVEK_API_HOST", "SARVEK_API_TOKEN", "SARVEK_CA_CERTS"})
        qunsetenv(name);
    g_log.clear();
}

void TestSettings::cleanup() {
    // Restores Qt's default handler in case a test ended with captureLog still installed.
    qInstallMessageHandler(nullptr);
}

void TestSettings::defaultsWithoutFile() {
    // Every test calls reload() before current() so the values come from this test's file and
    // environment.
    AppSettings::reload();
    const AppSettings &s = AppSettings::current();
    QCOMPARE(s.apiHost, QStringLiteral("127.0.0.1:18443"));
    QCOMPARE(s.apiToken, kDemoToken);
    QVERIFY(s.caCertsFile.isEmpty());
    // The file path is XDG_CONFIG_HOME followed by /sarvek-tv/settings.ini.
    QCOMPARE(AppSettings::filePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/sarvek-tv/settings.ini");
    QCOMPARE(Config::host(), QStringLiteral("https://127.0.0.1:18443/api.php/"));
}

void TestSettings::fileUnderXdgConfig() {
    // One text mixes a # comment line, a [General] header, spaces around '=', a double-quoted
    // token and a ; comment line; all are read.
    writeSettings("# server\n[General]\napi_host = api.example.test:8443\n"
                  "api_token=\"" + kToken.toLatin1() + "\"\n; extra trust\nca_certs=certs/ca.pem\n");
    AppSettings::reload();
    const AppSettings &s = AppSettings::current();
    QCOMPARE(s.apiHost, QStringLiteral("api.example.test:8443"));
    QCOMPARE(s.apiToken, kToken);
    // A relative CA path is taken from the settings folder.
    QCOMPARE(s.caCertsFile, QFileInfo(AppSettings::filePath()).path() + "/certs/ca.pem");
    QCOMPARE(Config::host(), QStringLiteral("https://api.example.test:8443/api.php/"));

    // Comments behind values, as the README shows them.
    writeSettings("api_host=api.example.com        ; host and optional port\n"
                  "api_token=" + kToken.toLatin1() + "   # 32 digits\n"
                  "ca_certs=\"/etc/my ca;1.pem\"  ; quoted\n");
    AppSettings::reload();
    QCOMPARE(AppSettings::current().apiHost, QStringLiteral("api.example.com"));
    QCOMPARE(AppSettings::current().apiToken, kToken);
    // Quotes keep the ';' and the space inside the value. The unquoted values above are cut at
    // their trailing ; or # comment and lose the padding before it.
    QCOMPARE(AppSettings::current().caCertsFile, QStringLiteral("/etc/my ca;1.pem"));
}

void TestSettings::environmentWinsOverFile() {
    // Every key is set in the file so each of the three variables below is shown to win on its own
    // key.
    writeSettings("api_host=file.test\napi_token=" + kToken.toLatin1() + "\nca_certs=/file/ca.pem\n");
    qputenv("SARVEK_API_HOST", "env.test");
    qputenv("SARVEK_API_TOKEN", "ffffffffffffffffffffffffffffffff");
    qputenv("SARVEK_CA_CERTS", "/env/ca.pem");
    AppSettings::reload();
    const AppSettings &s = AppSettings::current();
    QCOMPARE(s.apiHost, QStringLiteral("env.test"));
    QCOMPARE(s.apiToken, QStringLiteral("ffffffffffffffffffffffffffffffff"));
    QCOMPARE(s.caCertsFile, QStringLiteral("/env/ca.pem"));
}

void TestSettings::invalidValuesFallBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("envToken");
    QTest::addColumn<QByteArray>("envHost");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("token");
    // A fragment of the rejected value that the single warning must not contain; rows with an
    // empty secret skip that check.
    QTest::addColumn<QByteArray>("secret");   // must not reach the log

    const QString demoHost = QString::fromLatin1(AppSettings::kDefaultApiHost);
    QTest::newRow("upper-case token in file") << QByteArray("api_token=0123456789ABCDEF0123456789ABCDEF\n")
                                              << QByteArray() << QByteArray() << demoHost << kDemoToken
                                              << QByteArray("0123456789ABCDEF0123456789ABCDEF");
    QTest::newRow("short token in env") << QByteArray("api_token=" + kToken.toLatin1() + "\n")
                                        << QByteArray("deadbeefdeadbeef") << QByteArray() << demoHost
                                        << kDemoToken << QByteArray("deadbeefdeadbeef");
    QTest::newRow("token with spaces inside") << QByteArray("api_token=00112233 445566778899aabbccddeeff\n")
                                              << QByteArray() << QByteArray() << demoHost << kDemoToken
                                              << QByteArray("00112233");
    // Given through SARVEK_API_HOST: a path and query make the environment host invalid, and it
    // falls back to the default rather than to the file.
    QTest::newRow("host with a path") << QByteArray() << QByteArray() << QByteArray("evil.test/x?y=")
                                      << demoHost << kDemoToken << QByteArray();
    QTest::newRow("host with user") << QByteArray("api_host=me@evil.test\n") << QByteArray() << QByteArray()
                                    << demoHost << kDemoToken << QByteArray();
    // 99999 lies outside the 0–65535 port range.
    QTest::newRow("host with bad port") << QByteArray("api_host=a.test:99999\n") << QByteArray() << QByteArray()
                                        << demoHost << kDemoToken << QByteArray();
}

void TestSettings::invalidValuesFallBack() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, envToken);
    QFETCH(QByteArray, envHost);
    QFETCH(QString, host);
    QFETCH(QString, token);
    QFETCH(QByteArray, secret);
    if (!file.isEmpty())
        writeSettings(file);
    if (!envToken.isEmpty())
        qputenv("SARVEK_API_TOKEN", envToken);
    if (!envHost.isEmpty())
        qputenv("SARVEK_API_HOST", envHost);

    // The handler is installed only around reload(), so only loading's messages are counted. Each
    // row holds one bad value, hence exactly one message.
    qInstallMessageHandler(captureLog);
    AppSettings::reload();
    qInstallMessageHandler(nullptr);

    QCOMPARE(AppSettings::current().apiHost, host);
    QCOMPARE(AppSettings::current().apiToken, token);
    QCOMPARE(g_log.size(), 1);
    if (!secret.isEmpty())
        QVERIFY(!g_log.first().contains(QString::fromLatin1(secret)));
}

void TestSettings::headersCarryTheToken() {
    qputenv("SARVEK_API_TOKEN", kToken.toLatin1());
    AppSettings::reload();
    const Config::HeaderList headers = Config::headers();
    // Eight headers in all, with Authorization first, built from the token loaded above.
    QCOMPARE(headers.size(), 8);
    QCOMPARE(headers.first(), qMakePair(QByteArray("Authorization"), "Bearer" + kToken.toLatin1()));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
