// SIGTERM and SIGINT end the real program as closing its window does: it exits with 0, what it
// stored is on disk whole, and nothing of it is left in the temporary folder. The program runs
// against the local HTTPS server with the demo catalogue, without a display.
#include "ApiServer.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

QString programPath() { return qEnvironmentVariable("SARVEK_TEST_BIN") + QStringLiteral("/sarvek_tv"); }

QJsonObject readObject(const QString &path, bool *ok) {
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// The program's environment with its data, settings and cache in the home folder only, without a
// display.
QProcessEnvironment programEnvironment(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace

class SignalsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<apiserver::ApiServer> m_server;

private slots:
    void initTestCase() {
        testenv::isolateXdg();
        m_server = testenv::startServer();
        QVERIFY(m_server);
        m_server->enableDemoCatalogue();
        if (!QFile::exists(programPath()))
            QSKIP("the program is not built");
    }

    void stopSignalEndsAsClosingDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalEndsAsClosingDoes() {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString temp = home.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        const QString prefs = home.filePath(QStringLiteral("data/sarvek-tv/preferences.json"));
        // The language was chosen before: the program goes straight to the front page.
        QVERIFY(QDir().mkpath(QFileInfo(prefs).absolutePath()));
        {
            QFile file(prefs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"lang":"ug"})");
        }
        m_server->clearRequests();

        QProcess program;
        program.setProgram(programPath());
        QProcessEnvironment env = programEnvironment(home);
        env.insert(QStringLiteral("TMPDIR"), temp);
        // Qt's own runtime folder would default to one in TMPDIR.
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start();
        QVERIFY(program.waitForStarted(30000));

        // Running: the front page was asked for, and what the program stores of it is on disk.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsFor(QStringLiteral("tv/gethome")).isEmpty(), 60000);
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT(readObject(prefs, &ok).size() > 1, 60000);
        QVERIFY(program.state() == QProcess::Running);

        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QJsonObject stored = readObject(prefs, &ok);
        QVERIFY(ok);
        QCOMPARE(stored.value(QStringLiteral("lang")).toString(), QStringLiteral("ug"));
        // No temporary copy of the preferences and no private folder of the program is left.
        QCOMPARE(QDir(QFileInfo(prefs).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("preferences.json")});
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A stop signal while the trusted roots are still being read (a CA file of some thousand
    // certificates keeps that going for a while): the program ends with 0 at once, instead of
    // waiting at exit for a reader that the TLS library's own clean-up has left spinning.
    void stopSignalWhileRootsAreRead() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QByteArray bundle;
        {
            QFile server(qEnvironmentVariable("SARVEK_CA_CERTS"));
            QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
            QVERIFY(server.open(QIODevice::ReadOnly));
            if (!system.open(QIODevice::ReadOnly))
                QSKIP("no system certificate bundle");
            const QByteArray roots = system.readAll();
            // Enough copies that the reading outlasts the start. The program waits for the reading
            // as it ends, and under AddressSanitizer a copy reads some thirty times slower: there
            // the reading of two copies went on 7 s past a start of 1 s on a quiet machine, and 17
            // to 23 s past a start of 5 to 8 s with six programs at once (ten copies, over 70 s).
#ifdef __SANITIZE_ADDRESS__
            const int copies = 2;
#else
            const int copies = 40;
#endif
            for (int i = 0; i < copies; ++i)
                bundle += roots;
            bundle += server.readAll();
        }
        const QString caFile = home.filePath(QStringLiteral("many-roots.pem"));
        {
            QFile file(caFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bundle);
        }

        QProcess program;
        program.setProgram(programPath());
        QProcessEnvironment env = programEnvironment(home);
        env.insert(QStringLiteral("SARVEK_CA_CERTS"), caFile);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        m_server->clearRequests();
        program.start();
        QVERIFY(program.waitForStarted(30000));
        // The controller says it starts once the stop signals are caught; the roots are read
        // beside it from the start.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("\xe5\x88\x9d\xe5\xa7\x8b\xe5\x8c\x96"), 60000);
        const bool stillReading = m_server->requestsFor(QStringLiteral("tv/gethome")).isEmpty();

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.waitForFinished(60000), "the program did not end within a minute of SIGTERM");
        output += program.readAll();
        if (program.exitStatus() != QProcess::NormalExit)
            qWarning().noquote() << output;
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        if (!stillReading)
            qWarning("the roots were read before the signal came; the case ran without its race");
    }
};

QTEST_GUILESS_MAIN(SignalsTest)
#include "tst_signals.moc"
