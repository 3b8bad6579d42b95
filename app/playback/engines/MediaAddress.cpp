#include "playback/engines/MediaAddress.h"

#include "Utils/Request.h"

#include "platform/HttpClientFactory.h"
#include "platform/SecureAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr int kTimeoutMs = 15000;

// One client for every resolution on the UI thread, kept for the program's life and never
// torn down: making and dropping a client per address would hold the UI thread while its
// connections go down, and one torn down with the application outlives Qt's TLS backend.
QNetworkAccessManager *sharedClient()
{
    static QNetworkAccessManager *const client = MyHttpOverrides::createHttpClient(nullptr);
    return client;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

MediaAddressResolver *MediaAddressResolver::resolve(const QString &address, QObject *context, Done done)
{
    const QString secure = SecureAddress::upgrade(address);
    auto *resolver = new MediaAddressResolver(QUrl(secure, QUrl::StrictMode), context, std::move(done));
    if (secure.isEmpty()) {
        QTimer::singleShot(0, resolver, [resolver] {
            resolver->finish({}, QStringLiteral("not an http or https address"));
        });
        return resolver;
    }
    MyHttpOverrides::whenReady(resolver, [resolver] { resolver->send(); });
    return resolver;
}

MediaAddressResolver::MediaAddressResolver(const QUrl &start, QObject *context, Done done)
    : QObject(context), m_current(start), m_done(std::move(done))
{
}

MediaAddressResolver::~MediaAddressResolver()
{
    Utils::letGo(m_reply.data(), this);
}

void MediaAddressResolver::send()
{
    if (m_finished)
        return;
    QNetworkRequest request = MyHttpOverrides::plainFetch(m_current);
    request.setTransferTimeout(kTimeoutMs);
    // Only the answer's head is read: one byte asked, and the request is dropped once the
    // status is known (a server that ignores the range sends no more than we read).
    request.setRawHeader("Range", "bytes=0-0");
    QNetworkReply *reply = sharedClient()->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == m_reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            onStatus(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_reply)
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return onStatus(reply);
        m_reply = nullptr;
        reply->deleteLater();
        // Not a refusal but no answer (refused connection, certificate, time-out): the engine
        // tries the same https address and fails in its own words, as it would have anyway.
        finish(m_current, {});
    });
}

void MediaAddressResolver::onStatus(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    m_reply = nullptr;
    // Let go, not aborted: an error status is followed by the client's own failure, and a
    // cancel on top of it fails the reply twice.
    Utils::letGo(reply, this);
    if (!isRedirect(status) || location.isEmpty()) {
        // Whatever else the server answers (the media, or an error the engine reports in its
        // own words), the engine asks this same address.
        QTimer::singleShot(0, this, [this] { finish(m_current, {}); });
        return;
    }
    QUrl target;
    if (!SecureAddress::allowsRedirect(m_current, QUrl::fromEncoded(location.trimmed()), &target)) {
        QTimer::singleShot(0, this, [this] { finish({}, QStringLiteral("redirect to a non-https address refused")); });
        return;
    }
    if (++m_hops > kMaxHops) {
        QTimer::singleShot(0, this, [this] { finish({}, QStringLiteral("more than %1 redirects").arg(kMaxHops)); });
        return;
    }
    m_current = target;
    QTimer::singleShot(0, this, [this] { send(); });
}

void MediaAddressResolver::finish(const QUrl &final, const QString &refusal)
{
    if (m_finished)
        return;
    m_finished = true;
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(final, refusal);
}
