/*
 * Downloads one update package over https into an owner-only temporary file and checks its length
 * and any announced digests before handing its path on. downloadFile starts the work from the
 * event loop; start makes the file and waits for the trust store, then send issues the request
 * after resetting the per-response counters, file and hashes, so that a redirect begins afresh.
 * Reply signals drive onMetaData (status, length, digests), drain and consume (size limits,
 * hashing, writing) and onFinished (redirects, errors, final checks). Either succeed or fail ends
 * the run: both set m_done, after which fail and the handlers do nothing, and both delete the
 * service later.
 */
#include "Utils/DownloadService.h"

#include "Utils/LoadingService.h"
#include "Utils/Request.h"
#include "Utils/VersionCheck.h"
#include "platform/HttpClientFactory.h"
#include "platform/Navigator.h"
#include "platform/TempDirectory.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <openssl/evp.h>

namespace {

// The toast text of a failure; the prefixed form carries the client message.
const QString kFailedPrefix = QStringLiteral("下载失败: ");
const QString kFailed = QStringLiteral("下载失败");

// Only these statuses are followed through Location; any other status but 200 fails the download.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The first address and every redirect target must both pass: https in any letter case and a
// non-empty host.
bool isHttpsWithHost(const QUrl &url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !url.host().isEmpty();
}

// Names are trimmed and lower-cased first, so "SHA-256" from the older header matches too; any
// other algorithm gives nothing and its member is ignored.
std::optional<QCryptographicHash::Algorithm> algorithmNamed(QByteArray name) {
    name = name.trimmed().toLower();
    if (name == "sha-256")
        return QCryptographicHash::Sha256;
    if (name == "sha-512")
        return QCryptographicHash::Sha512;
    return std::nullopt;
}

// The members of a digest header whose algorithm we compute, each with its value as it stands.
QList<std::pair<QCryptographicHash::Algorithm, QByteArray>> digestMembers(const QByteArray &header) {
    QList<std::pair<QCryptographicHash::Algorithm, QByteArray>> members;
    // Example: "sha-256=:abc=:, md5=x" gives one member, Sha256 with ":abc=:"; a member without
    // "=" is skipped.
    for (const QByteArray &member : header.split(',')) {
        const qsizetype eq = member.indexOf('=');
        if (eq < 0)
            continue;
        if (const auto algorithm = algorithmNamed(member.left(eq)))
            members.append({*algorithm, member.mid(eq + 1).trimmed()});
    }
    return members;
}

}  // namespace

class DownloadService::Hash {
public:
    // Each Hash owns one OpenSSL digest context, freed with it; Sha512 selects SHA-512 and every
    // other algorithm SHA-256.
    explicit Hash(QCryptographicHash::Algorithm algorithm) : m_ctx(EVP_MD_CTX_new()) {
        EVP_DigestInit_ex(m_ctx, algorithm == QCryptographicHash::Sha512 ? EVP_sha512() : EVP_sha256(), nullptr);
    }
    ~Hash() { EVP_MD_CTX_free(m_ctx); }
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;

    void addData(const QByteArray &bytes) { EVP_DigestUpdate(m_ctx, bytes.constData(), size_t(bytes.size())); }
    // Ends the computation at its first call; later calls give the same bytes.
    QByteArray result() {
        if (m_result.isEmpty()) {
            unsigned char out[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(m_ctx, out, &length);
            m_result = QByteArray(reinterpret_cast<const char *>(out), int(length));
        }
        return m_result;
    }

private:
    EVP_MD_CTX *m_ctx;
    QByteArray m_result;
};

DownloadService::DownloadService(QObject *parent) : QObject(parent) {
    m_client = MyHttpOverrides::createHttpClient(this);
    m_idle.setSingleShot(true);
    // The timer is restarted by each sign of progress in send, so this fires only after
    // m_idleTimeoutMs without any; a limit of 30000 ms would read "no data for 30 s".
    connect(&m_idle, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no data for %1 s").arg(m_idleTimeoutMs / 1000.0));
    });
}

DownloadService::~DownloadService() {
    // Lets go of a reply still in flight when the service is destroyed before it ends.
    abortReply();
}

void DownloadService::setDialog(DialogHandle *dialog) {
    // The dialog that fail closes and that succeed passes on to the installer.
    m_dialog = dialog;
}

QString DownloadService::failureToast(const QString &clientMessage) {
    // An empty message gives kFailed alone; any other gets kFailedPrefix in front of it.
    return clientMessage.isEmpty() ? kFailed : kFailedPrefix + clientMessage;
}

bool DownloadService::downloadFile(const QString &url, Progress progress) {
    // One download per service: a running or finished one refuses with false and reports nothing.
    if (m_running || m_done)
        return false;
    m_running = true;
    m_progress = std::move(progress);
    // StrictMode leaves malformed input as an invalid address, which start then fails as not
    // https.
    const QUrl target(url.trimmed(), QUrl::StrictMode);
    // Every outcome comes from the event loop, like a network answer.
    QTimer::singleShot(0, this, [this, target] { start(target); });
    return true;
}

void DownloadService::start(const QUrl &url) {
    if (!isHttpsWithHost(url))
        return fail(QStringLiteral("not an https address: %1").arg(url.toDisplayString()));
    const QString dir = TempDirectory::path();
    // Passing false makes fail report an empty message, so the toast shows only the generic
    // failure text.
    if (dir.isEmpty())
        return fail(QString(), false);
    // The file lives as long as m_file: fail removes it, succeed keeps it.
    m_file = std::make_unique<QTemporaryFile>(dir + QLatin1Char('/') + QLatin1String(kFileTemplate));
    // QTemporaryFile creates the file exclusively (O_EXCL, never through a link) and owner-only.
    if (!m_file->open()) {
        qWarning().noquote() << "update download: cannot create a file in" << dir << m_file->errorString();
        m_file.reset();
        return fail(QString(), false);
    }
    // Sets owner read and write explicitly, whatever the file was created with.
    m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_url = url;
    // A new run starts with no redirects followed.
    m_hops = 0;
    // The trust store may still be building at the first request of the run.
    MyHttpOverrides::whenReady(this, [this] { send(); });
}

void DownloadService::send() {
    if (m_done)
        return;
    // Everything measured about a response is reset here, so nothing from an earlier hop counts
    // toward the address now requested.
    m_status = 0;
    m_announced = -1;
    m_received = 0;
    m_expected.clear();
    // Hashes are made again in parseDigests only for the algorithms the new response announces.
    m_sha256.reset();
    m_sha512.reset();
    // Empties the file so that it holds only the final response's body.
    m_file->resize(0);
    m_file->seek(0);

    // The bytes as the server has them: the length and the digests are about those.
    const QNetworkRequest request = MyHttpOverrides::plainFetch(m_url);
    QNetworkReply *reply = m_client->get(request);
    m_reply = reply;
    // Bounds what the client buffers ahead of drain to sixteen slices, so the bytes are written
    // out rather than piling up in memory.
    reply->setReadBufferSize(kSliceBytes * 16);
    // Any of these signals counts as progress and restarts the idle timer.
    const auto alive = [this] { m_idle.start(m_idleTimeoutMs); };
    connect(reply, &QNetworkReply::socketStartedConnecting, this, alive);
    connect(reply, &QNetworkReply::encrypted, this, alive);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, alive] {
        // Signals from a reply already replaced by a redirect or let go are ignored.
        if (reply != m_reply)
            return;
        alive();
        onMetaData();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, alive] {
        if (reply != m_reply)
            return;
        alive();
        drain(kSliceBytes);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Only against an announced length: the client's last report names the received size
        // as the total even when the server gave none.
        if (reply != m_reply || m_status != 200 || m_announced <= 0 || !m_progress || !m_pendingFailure.isEmpty())
            return;
        // Example: 5 MB received of an announced 10 MB reports 0.5; qMin keeps the fraction at
        // most 1.
        m_progress(double(qMin(received, m_announced)) / double(m_announced));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == m_reply)
            onFinished();
    });
    // Started before any signal, so a server that never connects still times out.
    m_idle.start(m_idleTimeoutMs);
}

void DownloadService::onMetaData() {
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status yet: onFinished calls this again if the reply ends with one.
    if (!status.isValid())
        return;
    m_status = status.toInt();
    if (isRedirectStatus(m_status))
        return;   // handled when it finishes; its body is not ours
    if (m_status != 200) {
        const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return failSoon(QStringLiteral("HTTP %1 %2").arg(m_status).arg(reason).trimmed());
    }
    bool ok = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // An absent or unreadable Content-Length leaves -1, which means no length check against it and
    // no progress reports.
    m_announced = ok ? length : -1;
    // Refused before any body is read; without an announced length the limit is checked per slice
    // in consume instead.
    if (m_announced > kMaxBytes)
        return failSoon(QStringLiteral("package of %1 bytes is larger than %2 bytes").arg(m_announced).arg(kMaxBytes));
    parseDigests();
}

void DownloadService::failSoon(const QString &clientMessage) {
    // Not from inside the client's own signal: aborting there makes it report its error twice.
    // Whatever comes first, this or the client's end, reports the failure.
    m_pendingFailure = clientMessage;
    // While the failure waits, m_pendingFailure also stops drain from writing and progress from
    // being reported.
    QTimer::singleShot(0, this, [this] { fail(m_pendingFailure); });
}

void DownloadService::parseDigests() {
    m_expected.clear();
    // Structured fields (RFC 9530): sha-256=:base64:, sha-512=:base64:
    for (const char *name : {"Repr-Digest", "Content-Digest"}) {
        if (!m_reply->hasRawHeader(name))
            continue;
        for (const auto &[algorithm, text] : digestMembers(m_reply->rawHeader(name))) {
            // A value not wrapped in colons gets a placeholder that decodes to far fewer bytes
            // than any digest, so that header fails the final check instead of being ignored.
            QByteArray value = text;
            if (value.size() >= 2 && value.startsWith(':') && value.endsWith(':'))
                value = value.mid(1, value.size() - 2);
            else
                value = QByteArray("(not a byte sequence)");
            // Every member is kept, so several headers or members naming one algorithm must all
            // match.
            m_expected.append({algorithm, QByteArray::fromBase64(value), QString::fromLatin1(name)});
        }
    }
    // The older header (RFC 3230): SHA-256=base64
    if (m_reply->hasRawHeader("Digest")) {
        for (const auto &[algorithm, text] : digestMembers(m_reply->rawHeader("Digest")))
            m_expected.append({algorithm, QByteArray::fromBase64(text), QStringLiteral("Digest")});
    }
    // One hash per algorithm however many headers name it; with no digest announced nothing is
    // hashed.
    for (const Expected &e : std::as_const(m_expected)) {
        if (e.algorithm == QCryptographicHash::Sha256 && !m_sha256)
            m_sha256 = std::make_unique<Hash>(QCryptographicHash::Sha256);
        if (e.algorithm == QCryptographicHash::Sha512 && !m_sha512)
            m_sha512 = std::make_unique<Hash>(QCryptographicHash::Sha512);
    }
}

void DownloadService::scheduleDrain() {
    // At most one queued drain at a time.
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_drainScheduled = false;
        if (m_reply && !m_done)
            drain(kSliceBytes);
    });
}

void DownloadService::drain(qint64 limit) {
    if (!m_reply || m_done)
        return;
    qint64 taken = 0;
    // A limit of -1 reads everything available; otherwise the limit caps one pass so a single
    // readyRead does not hold the event loop, and the rest is queued.
    while (m_reply && !m_done && m_reply->bytesAvailable() > 0 && (limit < 0 || taken < limit)) {
        const QByteArray bytes = m_reply->read(kSliceBytes);
        if (bytes.isEmpty())
            break;
        taken += bytes.size();
        // A redirect's or an error's body is not the package.
        if (m_status == 200 && m_pendingFailure.isEmpty() && !consume(bytes))
            return;
    }
    // Bytes left over after the limit are read in a later event-loop pass.
    if (m_reply && !m_done && m_reply->bytesAvailable() > 0)
        scheduleDrain();
}

bool DownloadService::consume(const QByteArray &bytes) {
    // Counted before writing, so a slice that crosses a limit is refused whole.
    m_received += bytes.size();
    if (m_received > kMaxBytes) {
        fail(QStringLiteral("package larger than %1 bytes").arg(kMaxBytes));
        return false;
    }
    if (m_announced >= 0 && m_received > m_announced) {
        fail(QStringLiteral("more bytes than the announced %1").arg(m_announced));
        return false;
    }
    if (m_sha256)
        m_sha256->addData(bytes);
    if (m_sha512)
        m_sha512->addData(bytes);
    // A short write fails without a client message; the reason goes only to the log.
    if (m_file->write(bytes) != bytes.size()) {
        qWarning().noquote() << "update download: cannot write" << m_file->fileName() << m_file->errorString();
        fail(QString(), false);
        return false;
    }
    return true;
}

void DownloadService::onFinished() {
    // Kept locally because the redirect path clears m_reply before it deletes the reply.
    QNetworkReply *reply = m_reply;
    m_idle.stop();
    if (m_done)
        return;
    // Without an earlier metadata signal the status is read now, which may itself record a failure
    // handled below.
    if (!m_status) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            onMetaData();
        if (m_done)
            return;
    }
    // A redirect without a Location header falls through to the failures below.
    if (isRedirectStatus(m_status) && reply->hasRawHeader("Location")) {
        const QByteArray location = reply->rawHeader("Location");
        m_reply = nullptr;
        // m_reply is cleared first so the old reply's late signals fail the reply check.
        reply->deleteLater();
        return redirect(location);
    }
    if (!m_pendingFailure.isEmpty())
        return fail(m_pendingFailure);
    if (reply->error() != QNetworkReply::NoError) {
        const QString message = reply->errorString();
        return fail(message.isEmpty() ? QStringLiteral("network error %1").arg(int(reply->error())) : message);
    }
    if (!m_pendingFailure.isEmpty())
        return fail(m_pendingFailure);
    if (m_status != 200)
        return fail(QStringLiteral("HTTP %1").arg(m_status));
    // Reads whatever is still buffered, with no slice limit, before the totals are checked.
    drain(-1);
    if (m_done)
        return;
    if (m_received == 0)
        return fail(QStringLiteral("the package is empty"));
    // Example: announced 1000 and received 900 fails as "received 900 of the announced 1000
    // bytes".
    if (m_announced >= 0 && m_received != m_announced)
        return fail(QStringLiteral("received %1 of the announced %2 bytes").arg(m_received).arg(m_announced));
    for (const Expected &e : std::as_const(m_expected)) {
        Hash *hash = e.algorithm == QCryptographicHash::Sha256 ? m_sha256.get() : m_sha512.get();
        // A digest of the wrong length or value fails, naming the header it came from.
        if (!hash || hash->result() != e.digest)
            return fail(QStringLiteral("%1 does not match the received bytes").arg(e.header));
    }
    succeed();
}

void DownloadService::redirect(const QByteArray &location) {
    // Hops count from the first address: send keeps m_hops, only start resets it.
    if (m_hops >= kMaxRedirects)
        return fail(QStringLiteral("more than %1 redirects").arg(kMaxRedirects));
    // A relative Location such as "/pkg" keeps the current scheme and host.
    const QUrl target = m_url.resolved(QUrl::fromEncoded(location.trimmed()));
    if (!isHttpsWithHost(target))
        return fail(QStringLiteral("redirect to a non-https address refused"));
    ++m_hops;
    m_url = target;
    send();
}

void DownloadService::succeed() {
    // A failed flush fails the run, and fail then deletes the file.
    if (!m_file->flush()) {
        fail(QString(), false);
        return;
    }
    m_done = true;
    m_running = false;
    m_idle.stop();
    const QString path = m_file->fileName();
    // The file now outlives the QTemporaryFile object; whoever receives the path deals with it.
    m_file->setAutoRemove(false);
    m_file->close();
    m_file.reset();
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // With m_handOver set, the installer gets the file before the finished signal is emitted.
    if (m_handOver)
        Utils::_installApk(path, m_dialog);
    emit finished(path);
    // Each service runs once and deletes itself after either outcome.
    deleteLater();
}

void DownloadService::fail(const QString &clientMessage, bool clientFailure) {
    if (m_done)
        return;
    m_done = true;
    m_running = false;
    m_idle.stop();
    abortReply();
    if (m_file) {
        m_file->remove();
        m_file.reset();
    }
    // With clientFailure false, the toast and the failed signal carry an empty message.
    const QString message = clientFailure ? clientMessage : QString();
    qInfo().noquote() << "update download failed:" << (message.isEmpty() ? QStringLiteral("(no client message)") : message);
    // An open dialog is closed so that it does not keep waiting for a download that has ended.
    if (m_dialog && m_dialog->isOpen())
        m_dialog->close();
    LoadingService::toast(failureToast(message));
    emit failed(message);
    deleteLater();
}

void DownloadService::abortReply() {
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Let go, not aborted: after an error status the client's own failure may be on its way.
    Utils::letGo(reply, this);
}
