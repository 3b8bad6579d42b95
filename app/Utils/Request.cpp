#include "Utils/Request.h"

#include "Utils/Config.h"
#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "platform/HttpClientFactory.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QHash>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>

namespace Utils {

namespace {

// Above this a reply is parsed on a pool thread.
constexpr qsizetype kOffThreadParseBytes = 256 * 1024;

const QString kTimeoutMsg = QStringLiteral("سىكانىرلاپ كىرمەپسىز");
const QString kNetworkPrefix = QStringLiteral("تور خاتالىقى: ");
const QString kOtherPrefix = QStringLiteral("نامەلۇم خاتالىق: ");

QByteArray encodeComponent(const QString &text) {
    QByteArray out = QUrl::toPercentEncoding(text);
    // A literal "%" is itself encoded, so "%20" can only come from a space.
    out.replace("%20", "+");
    return out;
}

bool isFormBody(const QVariant &v) { return v.metaType() == QMetaType::fromType<FormBody>(); }

bool isNested(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return true;
    default:
        return isFormBody(v);
    }
}

QString scalarText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return toText(v);
    }
}

void appendField(QList<QByteArray> &out, const QByteArray &key, const QVariant &value);

void appendEntries(QList<QByteArray> &out, const QByteArray &key, const FormBody &entries) {
    for (const auto &[inner, v] : entries)
        appendField(out, key + "%5B" + encodeComponent(inner) + "%5D", v);
}

void appendField(QList<QByteArray> &out, const QByteArray &key, const QVariant &value) {
    if (value.isNull()) {
        out.append(key);
        return;
    }
    if (isFormBody(value)) {
        appendEntries(out, key, value.value<FormBody>());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        appendEntries(out, key, toFormBody(value.toMap()));
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariant &element = list.at(i);
            if (isNested(element))
                appendField(out, key + "%5B" + QByteArray::number(i) + "%5D", element);
            else
                appendField(out, key, element);
        }
        return;
    }
    default:
        out.append(key + '=' + encodeComponent(scalarText(value)));
    }
}

bool isJsonContentType(const QNetworkReply *reply) {
    const QByteArray type =
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').first().trimmed().toLower();
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

// The body of a 200 reply as JSON: objects, lists and bare values alike.
std::optional<QVariant> parseJson(const QByteArray &bytes, QString *error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        return doc.isArray() ? QVariant(doc.array().toVariantList()) : QVariant(doc.object().toVariantMap());
    // QJsonDocument only takes objects and lists at the top; a bare value parses as the one
    // element of a list around it.
    QJsonParseError wrappedError{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0).toVariant();
    *error = QStringLiteral("reply is not JSON (%1)").arg(parseError.errorString());
    return std::nullopt;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

QPointer<QNetworkAccessManager> g_client;

}  // namespace

QByteArray formEncode(const FormBody &body) {
    QList<QByteArray> parts;
    for (const auto &[key, value] : body)
        appendField(parts, encodeComponent(key), value);
    return parts.join('&');
}

FormBody toFormBody(const QVariantMap &map) {
    FormBody body;
    body.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        body.append({it.key(), it.value()});
    return body;
}

// A refused certificate is said once per server and reason until a handshake with that server
// succeeds again, naming the server only by its origin: paths, queries and headers (the token)
// never reach the log. Every call to that server fails the same way meanwhile, and the reply's
// message tells the screen.
static QString originOf(const QUrl &url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

static QHash<QString, QString> &tlsFailuresSaid() {
    static QHash<QString, QString> said;   // origin → the reason last said; UI thread only
    return said;
}

static void logTlsFailure(const QUrl &url, const QString &reason) {
    const QString origin = originOf(url);
    QHash<QString, QString> &said = tlsFailuresSaid();
    const auto it = said.constFind(origin);
    if (it != said.cend() && *it == reason)
        return;
    said.insert(origin, reason);
    qWarning().noquote() << "API request to" << origin << "failed the TLS check:" << reason;
}

// Calls by path whose reply has not been handed over yet (UI thread).
static QHash<QString, int> &unanswered() {
    static QHash<QString, int> calls;
    return calls;
}

int requestsUnanswered(const QString &path) { return unanswered().value(path); }

static void deleteGlobalClient() {
    delete g_client.data();
}

void letGo(QNetworkReply *reply, const QObject *owner) {
    if (!reply)
        return;
    // Never every connection of the reply: see the header.
    if (owner)
        QObject::disconnect(reply, nullptr, owner, nullptr);
    // Events already queued for it arrive first and reach no handler of owner's.
    reply->deleteLater();
}

QNetworkAccessManager *globalHttpClient() {
    if (!g_client) {
        g_client = MyHttpOverrides::createHttpClient();
        // Gone before the application object starts its teardown: the client's pooled TLS
        // connections still need the application's TLS backend when they close.
        if (QCoreApplication::instance())
            qAddPostRoutine(deleteGlobalClient);
    }
    return g_client;
}

int replyCode(const ApiReply &reply) {
    if (reply.typeId() != QMetaType::QVariantMap)
        return 0;
    const qint64 code = toInt(reply.toMap().value(QStringLiteral("code")));
    return code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max() ? int(code) : 0;
}

QString replyMsg(const ApiReply &reply) {
    return reply.typeId() == QMetaType::QVariantMap ? toText(reply.toMap().value(QStringLiteral("msg"))) : QString();
}

QVariant replyData(const ApiReply &reply) {
    return reply.typeId() == QMetaType::QVariantMap ? reply.toMap().value(QStringLiteral("data")) : QVariant();
}

bool isOk(const ApiReply &reply) { return replyCode(reply) == 200; }

// ---------------------------------------------------------------------------------------------

struct ApiCall::Private {
    enum class Failure { Timeout, Network, Other };

    ApiCall *q = nullptr;
    QByteArray method;
    QUrl url;
    QByteArray body;
    Config::HeaderList headers;
    int timeoutMs = kDefaultTimeoutMs;
    bool repeatable = false;   // safe to send twice whatever happened
    int attempt = 0;
    bool done = false;

    // The attempt in progress: the hop being sent and what is known about it.
    QTimer timer;
    QPointer<QNetworkReply> reply;
    QUrl hopUrl;
    QByteArray hopMethod;
    QByteArray hopBody;
    int hops = 0;
    bool withAuthorization = true;
    bool sent = false;   // the request may have reached the server
    QString tlsProblem;   // why the certificate of this hop was refused
    QString path;   // counted in unanswered() until the reply is handed over

    void startAttempt() {
        ++attempt;
        hopUrl = url;
        hopMethod = method;
        hopBody = body;
        hops = 0;
        withAuthorization = true;
        sent = false;
        send();
    }

    // Requests waiting for the trust store, in the order they were sent.
    static QList<QPointer<ApiCall>> &trustQueue() {
        static QList<QPointer<ApiCall>> queue;
        return queue;
    }

    // The trust store is built beside the first frame; a request made before it is ready waits
    // in line instead of holding up the UI thread, goes out with the full configuration once it
    // is, and its time-out counts from then. Nothing overtakes a request already in line.
    void send() {
        if (!trustQueue().isEmpty() || !MyHttpOverrides::isReady()) {
            trustQueue().append(q);
            if (trustQueue().size() == 1)
                MyHttpOverrides::whenReady(globalHttpClient(), &sendWaiting);
            return;
        }
        transmit(MyHttpOverrides::sslConfiguration());
    }

    static void sendWaiting() {
        QList<QPointer<ApiCall>> &queue = trustQueue();
        while (!queue.isEmpty()) {
            // The trust settings were reset meanwhile (tests): wait for the new store.
            if (!MyHttpOverrides::isReady())
                return MyHttpOverrides::whenReady(globalHttpClient(), &sendWaiting);
            const QPointer<ApiCall> call = queue.takeFirst();
            if (call)
                call->d->transmit(MyHttpOverrides::sslConfiguration());
        }
    }

    void transmit(const QSslConfiguration &tls) {
        tlsProblem.clear();
        QNetworkRequest request(hopUrl);
        for (const auto &[name, value] : std::as_const(headers)) {
            if (!withAuthorization && name == "Authorization")
                continue;
            request.setRawHeader(name, value);
        }
        request.setSslConfiguration(tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

        QNetworkReply *r = globalHttpClient()->sendCustomRequest(request, hopMethod, hopBody);
        reply = r;
        // One timer covers connecting and waiting: any sign of life starts it again.
        const auto progress = [this] { timer.start(timeoutMs); };
        QObject::connect(r, &QNetworkReply::socketStartedConnecting, q, progress);
        QObject::connect(r, &QNetworkReply::encrypted, q, [this, progress] {
            tlsFailuresSaid().remove(originOf(hopUrl));
            progress();
        });
        QObject::connect(r, &QNetworkReply::requestSent, q, [this, progress] {
            sent = true;
            progress();
        });
        QObject::connect(r, &QNetworkReply::uploadProgress, q, progress);
        QObject::connect(r, &QNetworkReply::metaDataChanged, q, [this, r, progress] {
            sent = true;
            progress();
            bool ok = false;
            const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && length > kMaxReplyBytes)
                abortTooLarge(r);
        });
        QObject::connect(r, &QNetworkReply::downloadProgress, q, [this, r, progress](qint64 received, qint64) {
            progress();
            if (received > kMaxReplyBytes)
                abortTooLarge(r);
        });
        QObject::connect(r, &QNetworkReply::sslErrors, q, [this, r](const QList<QSslError> &errors) {
            if (r != reply)
                return;
            QStringList reasons;
            for (const QSslError &error : errors)
                reasons.append(error.errorString());
            reasons.removeDuplicates();
            tlsProblem = reasons.join(QStringLiteral("; "));
        });
        QObject::connect(r, &QNetworkReply::finished, q, [this, r] { onFinished(r); });
        timer.start(timeoutMs);
    }

    // Both end the attempt at once; the reply is let go rather than aborted, since its own
    // failure (an error status) may already be on its way.
    void abortTooLarge(QNetworkReply *r) {
        if (r != reply)
            return;
        reply = nullptr;
        timer.stop();
        letGo(r, q);
        fail(Failure::Network, QStringLiteral("reply larger than %1 bytes").arg(kMaxReplyBytes));
    }

    void onTimeout() {
        if (!reply)
            return;
        letGo(reply, q);
        reply = nullptr;
        fail(Failure::Timeout, {});
    }

    void onFinished(QNetworkReply *r) {
        r->deleteLater();
        if (r != reply)
            return;
        reply = nullptr;
        timer.stop();

        const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (r->error() == QNetworkReply::SslHandshakeFailedError)
            logTlsFailure(hopUrl, tlsProblem.isEmpty() ? r->errorString() : tlsProblem);
        if (!statusAttribute.isValid())
            return fail(Failure::Network, r->errorString());
        // An answer means the server had the request, whatever requestSent said.
        sent = true;
        const int status = statusAttribute.toInt();
        if (isRedirectStatus(status) && r->hasRawHeader("Location"))
            return redirect(status, r->rawHeader("Location"));
        if (status < 200 || status > 299) {
            const QString reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return fail(Failure::Network, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
        }
        if (r->error() != QNetworkReply::NoError)
            return fail(Failure::Network, r->errorString());

        const QByteArray bytes = r->readAll();
        if (status != 200) {
            QString ignored;
            const std::optional<QVariant> parsed = parseJson(bytes, &ignored);
            const QVariant msg = parsed ? parsed->toMap().value(QStringLiteral("msg")) : QVariant();
            return finish(QVariantMap{{QStringLiteral("code"), status},
                                      {QStringLiteral("msg"), msg.isNull() ? QStringLiteral("HTTP Error") : toText(msg)}});
        }
        if (bytes.isEmpty() && isJsonContentType(r))
            return finish(QVariant());
        if (bytes.size() > kOffThreadParseBytes)
            return parseOffThread(bytes);
        QString error;
        const std::optional<QVariant> parsed = parseJson(bytes, &error);
        if (!parsed)
            return fail(Failure::Other, error);
        finish(*parsed);
    }

    // A reply this large (a long catalogue page) would hold the UI thread for tens of ms.
    void parseOffThread(const QByteArray &bytes) {
        using Parsed = std::pair<std::optional<QVariant>, QString>;
        auto *watcher = new QFutureWatcher<Parsed>(q);
        QObject::connect(watcher, &QFutureWatcherBase::finished, q, [this, watcher] {
            const Parsed parsed = watcher->result();
            watcher->deleteLater();
            if (!parsed.first)
                return fail(Failure::Other, parsed.second);
            finish(*parsed.first);
        });
        watcher->setFuture(QtConcurrent::run([bytes] {
            QString error;
            std::optional<QVariant> parsed = parseJson(bytes, &error);
            return Parsed(std::move(parsed), error);
        }));
    }

    void redirect(int status, const QByteArray &location) {
        if (hops >= kMaxRedirects)
            return fail(Failure::Network, QStringLiteral("more than %1 redirects").arg(kMaxRedirects));
        const QUrl target = hopUrl.resolved(QUrl::fromEncoded(location));
        if (!target.isValid() || target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return fail(Failure::Network, QStringLiteral("redirect to a non-HTTPS address refused"));
        // The token is for the API host only; once the chain leaves it, it stays off.
        if (!sameOrigin(hopUrl, target))
            withAuthorization = false;
        if (status == 303 || ((status == 301 || status == 302) && hopMethod != "GET" && hopMethod != "HEAD")) {
            hopMethod = "GET";
            hopBody.clear();
        }
        ++hops;
        hopUrl = target;
        send();
    }

    void fail(Failure kind, const QString &description) {
        if (attempt < 2 && (repeatable || !sent)) {
            QTimer::singleShot(kRetryPauseMs, q, [this] { startAttempt(); });
            return;
        }
        switch (kind) {
        case Failure::Timeout:
            return finish(QVariantMap{{QStringLiteral("code"), 700}, {QStringLiteral("msg"), kTimeoutMsg}});
        case Failure::Network:
            return finish(QVariantMap{{QStringLiteral("code"), 500}, {QStringLiteral("msg"), kNetworkPrefix + description}});
        case Failure::Other:
            return finish(QVariantMap{{QStringLiteral("code"), 500}, {QStringLiteral("msg"), kOtherPrefix + description}});
        }
    }

    void finish(const QVariant &result) {
        if (done)
            return;
        done = true;
        emit q->finished(result);
        answered();
        q->deleteLater();
    }

    void answered() {
        if (path.isNull())
            return;
        if (--unanswered()[path] <= 0)
            unanswered().remove(path);
        path = QString();
    }
};

ApiCall::ApiCall(QObject *parent) : QObject(parent), d(new Private) {
    d->q = this;
    d->timer.setSingleShot(true);
    connect(&d->timer, &QTimer::timeout, this, [this] { d->onTimeout(); });
}

ApiCall::~ApiCall() {
    if (d->reply) {
        QNetworkReply *r = d->reply;
        d->reply = nullptr;
        letGo(r, this);
    }
    // Gone without a reply (the client went first): no longer waited for.
    d->answered();
    delete d;
}

struct ApiCallStarter {
    static ApiCall *start(const QString &path, const std::optional<FormBody> &data, std::optional<int> durationMs,
                          const QString &method) {
        // Owned by the client so that nothing in flight outlives it.
        auto *call = new ApiCall(globalHttpClient());
        ApiCall::Private *d = call->d;
        d->method = !method.isEmpty() ? method.toUpper().toLatin1() : QByteArray(data ? "POST" : "GET");
        d->repeatable = d->method == "GET" || d->method == "HEAD";

        FormBody body = data.value_or(FormBody{});
        // The user is taken as signed in at the moment of the call, not when it is sent.
        if (Controller *controller = Commoncontroller()) {
            const QVariant user = (*controller)[QStringLiteral("userInfo")];
            // A record without a real id (none, 0, not a number) is nobody signed in: a "uid"
            // of 0 would be taken by the server for a user.
            const qint64 id = user.typeId() == QMetaType::QVariantMap ? toInt(user.toMap().value(QStringLiteral("id"))) : 0;
            if (id > 0) {
                const QString uid = QString::number(id);
                auto it = std::find_if(body.begin(), body.end(),
                                       [](const auto &entry) { return entry.first == QLatin1String("uid"); });
                if (it != body.end())
                    it->second = uid;
                else
                    body.append({QStringLiteral("uid"), uid});
            }
        }
        d->body = formEncode(body);
        d->url = QUrl(Config::host() + path);
        d->headers = Config::headers();
        d->timeoutMs = durationMs && *durationMs > 0 ? *durationMs : kDefaultTimeoutMs;
        d->path = path.isNull() ? QStringLiteral("") : path;
        ++unanswered()[d->path];
        d->startAttempt();
        return call;
    }
};

ApiCall *Krequest(const QString &path, const std::optional<FormBody> &data, std::optional<int> durationMs,
                  const QString &method) {
    return ApiCallStarter::start(path, data, durationMs, method);
}

void Krequest(QObject *context, const QString &path, const std::optional<FormBody> &data, ReplyHandler onReply,
              std::optional<int> durationMs, const QString &method) {
    ApiCall *call = Krequest(path, data, durationMs, method);
    if (context && onReply)
        QObject::connect(call, &ApiCall::finished, context, [handler = std::move(onReply)](const QVariant &reply) {
            handler(reply);
        });
}

void Krequest(QObject *context, const QString &path, ReplyHandler onReply, std::optional<int> durationMs,
              const QString &method) {
    Krequest(context, path, std::nullopt, std::move(onReply), durationMs, method);
}

}  // namespace Utils
