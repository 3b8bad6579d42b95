/*
 * Test set-up that redirects the process's XDG folders into a temporary tree, makes the shared
 * certificate set once, and points the program at a server. startServer starts an ApiServer with
 * credentials() and then calls useServer.
 */
#include "TestEnv.h"

#include "Utils/Settings.h"
#include "platform/HttpClientFactory.h"

#include <QDir>
#include <QStandardPaths>

namespace testenv {

QString isolateXdg() {
    // Each call deletes the previous tree, so only the newest call's folder is kept.
    static QTemporaryDir *root = nullptr;
    delete root;
    root = new QTemporaryDir();
    const QString base = root->path();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        // Each folder is named after its variable in lower case, for example base +
        // "/xdg_cache_home".
        const QString dir = base + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        qputenv(name, dir.toUtf8());
    }
    // With test mode off, QStandardPaths reads the XDG variables set above instead of its own test
    // locations.
    QStandardPaths::setTestModeEnabled(false);
    return base;
}

const apiserver::Credentials &credentials() {
    // A function-local static is built on the first call, and only once even when several threads
    // call at once; every later call returns the same object.
    static const apiserver::Credentials creds = [] {
        QString dir = qEnvironmentVariable("SARVEK_TEST_BIN");
        dir = dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/sarvek-test-certs")
                            : dir + QStringLiteral("/test-certs");
        return apiserver::ensureCredentials(dir);
    }();
    return creds;
}

// An empty caCertPath removes SARVEK_CA_CERTS instead of setting it to an empty value.
void useServer(const QString &hostAndPort, const QString &caCertPath) {
    qputenv("SARVEK_API_HOST", hostAndPort.toUtf8());
    if (caCertPath.isEmpty())
        qunsetenv("SARVEK_CA_CERTS");
    else
        qputenv("SARVEK_CA_CERTS", caCertPath.toUtf8());
    AppSettings::reload();
    MyHttpOverrides::reset();
}

std::unique_ptr<apiserver::ApiServer> startServer() {
    auto server = std::make_unique<apiserver::ApiServer>(credentials());
    // On failure it returns null and leaves the environment as it was.
    if (!server->start())
        return nullptr;
    useServer(server->hostAndPort(), credentials().caCertPath);
    return server;
}

}  // namespace testenv
