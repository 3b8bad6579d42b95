#include "platform/HttpClientFactory.h"
#include "platform/ThreadRelay.h"

#include "Utils/Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslCertificate>
#include <QWaitCondition>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Clients are made on several threads (the picture cache has its own), so all of this is guarded.
QMutex g_mutex;
QWaitCondition g_built;
std::optional<QSslConfiguration> g_config;
bool g_building = false;
// While held (the time before the first frame), no build starts on its own: the TLS library's
// load and the roots' read would run beside the drawing of that frame. A caller that cannot
// wait (sslConfiguration) lifts the hold.
bool g_held = false;
// Counts reset()s, so that a build started before one is not used after it.
quint64 g_generation = 0;
// The builds' threads, joined once done (and at exit); never dropped while one may still need
// the lock, since dropping an unfinished one waits for it.
std::list<std::future<void>> g_workers;
QList<QPointer<QNetworkAccessManager>> g_clients;

// One caller of whenReady. The relay lives on the context's thread and is what the answer is
// posted to: unlike the context, it stays alive as long as an answer to it may be on its way.
struct Waiter {
    std::shared_ptr<QObject> relay;
    QPointer<QObject> context;
    std::function<void()> onReady;
};
QList<Waiter> g_waiters;

// Posting only: the answer runs later on the waiter's own thread, so calling this with the lock
// held keeps the waiters in the order they came.
void dispatch(const Waiter &waiter) {
    QObject *target = waiter.relay.get();
    QMetaObject::invokeMethod(target, [waiter] {
        if (waiter.context)
            waiter.onReady();
    }, Qt::QueuedConnection);
}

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

void finishBuild(quint64 generation, const QSslConfiguration &config) {
    QMutexLocker lock(&g_mutex);
    // reset() dropped this build while it ran; the one it started in its place answers.
    if (generation != g_generation)
        return;
    g_config = config;
    g_building = false;
    g_built.wakeAll();
    for (const Waiter &waiter : std::exchange(g_waiters, {}))
        dispatch(waiter);
}

// Waits for the builds still running. Runs as the application object goes, before the exit
// handlers: the TLS library's own clean-up is one of those, and a build still reading roots
// after it spins on a freed lock or crashes (a stop signal right after the start met that).
void joinWorkers() {
    std::list<std::future<void>> workers;
    {
        QMutexLocker lock(&g_mutex);
        workers.swap(g_workers);
    }
    // Dropping them joins them; without the lock, which the builds take to hand in their result.
    workers.clear();
}

// With the lock held.
void startBuildLocked() {
    if (g_config || g_building || g_held)
        return;
    g_building = true;
    static const bool joinedAtQuit = (qAddPostRoutine(joinWorkers), true);
    Q_UNUSED(joinedAtQuit);
    // A finished build's thread has returned already, so joining it here does not wait.
    g_workers.remove_if([](const std::future<void> &worker) {
        return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    g_workers.push_back(std::async(std::launch::async,
                                   [generation = g_generation, caFile = AppSettings::current().caCertsFile] {
                                       finishBuild(generation, buildConfiguration(caFile));
                                   }));
}

}  // namespace

void MyHttpOverrides::install() {
    // Loading the TLS library and reading the roots takes a good part of the time to the first
    // frame; it runs beside the UI thread, and requests made meanwhile wait for it (whenReady).
    QMutexLocker lock(&g_mutex);
    startBuildLocked();
}

void MyHttpOverrides::hold() {
    QMutexLocker lock(&g_mutex);
    g_held = true;
}

void MyHttpOverrides::release() {
    QMutexLocker lock(&g_mutex);
    if (!g_held)
        return;
    g_held = false;
    startBuildLocked();
}

QNetworkAccessManager *MyHttpOverrides::createHttpClient(QObject *parent) {
    auto *client = new QNetworkAccessManager(parent);
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QMutexLocker lock(&g_mutex);
    g_clients.removeAll(nullptr);
    g_clients.append(client);
    return client;
}

QNetworkRequest MyHttpOverrides::plainFetch(const QUrl &url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QSslConfiguration MyHttpOverrides::sslConfiguration() {
    QMutexLocker lock(&g_mutex);
    // A reset() meanwhile drops the build waited for; the loop starts the next one.
    while (!g_config) {
        // Waiting on a held build would wait for ever when the caller is the thread that
        // releases it.
        g_held = false;
        startBuildLocked();
        g_built.wait(&g_mutex);
    }
    return *g_config;
}

bool MyHttpOverrides::isReady() {
    QMutexLocker lock(&g_mutex);
    return g_config.has_value();
}

void MyHttpOverrides::whenReady(QObject *context, std::function<void()> onReady) {
    if (!context || !onReady)
        return;
    std::shared_ptr<QObject> relay = makeThreadRelay(context->thread());
    Waiter waiter{std::move(relay), context, std::move(onReady)};
    QMutexLocker lock(&g_mutex);
    if (g_config)
        return dispatch(waiter);
    g_waiters.append(std::move(waiter));
    startBuildLocked();
}

void MyHttpOverrides::reset() {
    QMutexLocker lock(&g_mutex);
    ++g_generation;
    g_config.reset();
    g_building = false;
    g_held = false;
    // Whoever waits is answered by a build that reads the settings as they are now.
    if (!g_waiters.isEmpty())
        startBuildLocked();
    g_built.wakeAll();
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
