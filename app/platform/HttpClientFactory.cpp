#include "platform/HttpClientFactory.h"

#include "Utils/Settings.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>
#include <future>
#include <optional>

namespace {

// Clients are made on several threads (the picture cache has its own), so both are guarded.
QMutex g_mutex;
std::optional<QSslConfiguration> g_config;
// The configuration being built in the background (install), until someone needs it.
std::shared_future<QSslConfiguration> g_building;
// Counts reset()s, so that a build started before one is not used after it.
quint64 g_generation = 0;
QList<QPointer<QNetworkAccessManager>> g_clients;

QList<QSslCertificate> readExtraCertificates(const QString &path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("CA certificates file %1 cannot be read; trusting the system's CAs only").arg(path);
        return {};
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certs.isEmpty())
        qWarning().noquote() << QStringLiteral("CA certificates file %1 holds no PEM certificate; trusting the system's CAs only").arg(path);
    return certs;
}

// The system's trusted roots, each read once. Qt's own list reads the certificate folder, where
// every root is there twice (its file and its hash link); the bundle beside it holds each once.
QList<QSslCertificate> systemRoots() {
    QString bundle = qEnvironmentVariable("SSL_CERT_FILE");
    if (bundle.isEmpty()) {
        for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                 "/etc/ssl/cert.pem"}) {
            if (QFile::exists(QString::fromLatin1(path))) {
                bundle = QString::fromLatin1(path);
                break;
            }
        }
    }
    QFile file(bundle);
    if (!bundle.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QList<QSslCertificate> roots = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (!roots.isEmpty())
            return roots;
    }
    return QSslConfiguration::systemCaCertificates();
}

// caFile: the CA setting, read by the caller (the settings are read on the UI thread only).
QSslConfiguration buildConfiguration(const QString &caFile) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Certificates are always verified against the trusted roots; no error is ever ignored.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = readExtraCertificates(caFile);
    // Setting an explicit list stops Qt from loading the system roots on demand, so the
    // system's roots go into the list too.
    if (!extra.isEmpty())
        config.setCaCertificates(systemRoots() + extra);
    return config;
}

}  // namespace

void MyHttpOverrides::install() {
    // Loading the TLS library and reading the roots takes a good part of the time to the first
    // frame; it runs beside the UI thread, and the first request that needs it waits only for
    // what is left of it.
    QMutexLocker lock(&g_mutex);
    if (g_config || g_building.valid())
        return;
    g_building = std::async(std::launch::async, &buildConfiguration, AppSettings::current().caCertsFile).share();
}

QNetworkAccessManager *MyHttpOverrides::createHttpClient(QObject *parent) {
    auto *client = new QNetworkAccessManager(parent);
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QMutexLocker lock(&g_mutex);
    g_clients.removeAll(nullptr);
    g_clients.append(client);
    return client;
}

QSslConfiguration MyHttpOverrides::sslConfiguration() {
    QMutexLocker lock(&g_mutex);
    if (!g_config) {
        if (g_building.valid()) {
            const std::shared_future<QSslConfiguration> building = g_building;
            const quint64 generation = g_generation;
            // Other threads asking meanwhile wait on the same build, not on this lock.
            lock.unlock();
            const QSslConfiguration built = building.get();
            lock.relock();
            // reset() may have dropped this build while it ran; then it is not used.
            if (!g_config && generation == g_generation) {
                g_config = built;
                g_building = {};
            }
            if (g_config)
                return *g_config;
        }
        g_config = buildConfiguration(AppSettings::current().caCertsFile);
    }
    return *g_config;
}

void MyHttpOverrides::reset() {
    QMutexLocker lock(&g_mutex);
    ++g_generation;
    g_config.reset();
    g_building = {};
    // Pooled connections were verified under the old trust; none may be reused under the new.
    for (const QPointer<QNetworkAccessManager> &client : std::as_const(g_clients)) {
        // A client may live on another thread (the picture cache has one of its own).
        if (client)
            QMetaObject::invokeMethod(client, [c = client.data()] { c->clearConnectionCache(); },
                                      client->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                                  : Qt::QueuedConnection);
    }
    g_clients.removeAll(nullptr);
}
