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
#include <optional>

namespace {

// Clients are made on several threads (the picture cache has its own), so both are guarded.
QMutex g_mutex;
std::optional<QSslConfiguration> g_config;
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

QSslConfiguration buildConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Certificates are always verified against the trusted roots; no error is ever ignored.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = readExtraCertificates(AppSettings::current().caCertsFile);
    // Setting an explicit list stops Qt from loading the system roots on demand, so the
    // system's roots go into the list too.
    if (!extra.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    return config;
}

}  // namespace

void MyHttpOverrides::install() {
    sslConfiguration();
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
    if (!g_config)
        g_config = buildConfiguration();
    return *g_config;
}

void MyHttpOverrides::reset() {
    QMutexLocker lock(&g_mutex);
    g_config.reset();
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
