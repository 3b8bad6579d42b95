// The program as a user starts it (the host executable, the demo catalogue over the local HTTPS
// server, a stored language): once the home screen has its front page and pictures, none of the
// player backends is mapped into the process. Each is loaded by the first player that needs it.
#include "ApiServer.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace apiserver;

// Starts the real executable as a child process and reads its memory maps from /proc, so the check
// holds only on Linux.
class TestStartupMaps : public QObject {
    Q_OBJECT

private slots:
    void noPlayerBackendAtHome()
    {
        // When SARVEK_TEST_BIN is unset the path becomes "/sarvek_tv", and the test skips unless a
        // file is there.
        const QString program = qEnvironmentVariable("SARVEK_TEST_BIN") + QStringLiteral("/sarvek_tv");
        if (!QFile::exists(program))
            QSKIP("sarvek_tv is not built");
        testenv::isolateXdg();
        std::unique_ptr<ApiServer> server = testenv::startServer();
        // startServer gives a null pointer when the server cannot start, and that must be caught
        // before the demo catalogue is switched on.
        QVERIFY(server);
        server->enableDemoCatalogue();

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each XDG variable points at its own directory inside the temporary home, e.g.
        // XDG_DATA_HOME becomes <home>/XDG_DATA_HOME, so the child reads and writes nothing
        // outside it.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString dir = home.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(dir));
            env.insert(QString::fromLatin1(name), dir);
        }
        // A language chosen before: the splash leads straight to the home screen.
        const QString prefsPath = home.filePath(QStringLiteral("XDG_DATA_HOME/sarvek-tv/preferences.json"));
        QVERIFY(QDir().mkpath(QFileInfo(prefsPath).path()));
        QFile prefs(prefsPath);
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(R"({"lang":"ug"})");
        prefs.close();
        // A platform already set by the caller is kept; only when none is set does the child run
        // offscreen and need no display.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess app;
        app.setProgram(program);
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.start();
        QVERIFY(app.waitForStarted(20000));
        // The guard runs on every exit, including a failed QVERIFY: terminate, wait up to 10 s,
        // then kill and wait up to 5 s more.
        auto cleanup = qScopeGuard([&] {
            app.terminate();
            if (!app.waitForFinished(10000))
                app.kill();
            app.waitForFinished(5000);
        });

        // The home screen has stored its front page and asked for its pictures.
        const auto stored = [&] {
            QFile file(prefsPath);
            // The file is re-read on every poll; the check only looks for a key that begins with
            // "home_cache_".
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"home_cache_");
        };
        const auto pictures = [&] {
            for (const ReceivedRequest &request : server->requests())
                if (request.target.startsWith("/posters/") || request.target.contains(".png") || request.target.contains(".jpg"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored() && pictures(), 60000);
        // The maps are only worth reading while the process still lives.
        QCOMPARE(app.state(), QProcess::Running);

        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(maps.readAll());
        QSet<QString> libraries;
        QStringList backends;
        // Matches the file name just after a slash, e.g. "/usr/lib/libavcodec.so.60" contains
        // "/libavcodec.so".
        static const QRegularExpression backend(QStringLiteral("/(libmpv|libavcodec|libavformat|libgst[^/]*|libvlc[^/]*)\\.so"));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Anonymous mappings have no path and are skipped; a path is taken from the first
            // slash to the end of the line.
            const int slash = line.indexOf(QLatin1Char('/'));
            if (slash < 0 || !line.contains(QLatin1String(".so")))
                continue;
            const QString path = line.mid(slash);
            libraries.insert(path);
            // A library is mapped in several segments, so the same path appears on several lines;
            // it is listed once, in order of first appearance.
            if (backend.match(path).hasMatch() && !backends.contains(path))
                backends << path;
        }
        QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
        QByteArray rss;
        // If status cannot be read, rss stays empty and the log line shows nothing after
        // "resident".
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed();
        qInfo("at home: %lld shared objects mapped, resident %s", qint64(libraries.size()), rss.constData());
        // Comparing with an empty list makes a failure print every backend path that was found.
        QCOMPARE(backends, QStringList());
    }
};

QTEST_MAIN(TestStartupMaps)
#include "tst_startupmaps.moc"
