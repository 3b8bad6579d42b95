// The one way the program talks to the catalogue API.
//
//   Utils::Krequest(this, "tv/gethome", Utils::FormBody{{"page", 1}, {"topactiv", 9999}},
//                   [this](const QVariant &reply) { if (Utils::isOk(reply)) ...; });
//
// Every call resolves exactly once to a reply (ApiReply) and never throws:
//  - status 200: the parsed JSON body, unchanged (normally a map with "code", "msg", "data";
//    a JSON list stays a list; a 200 with a JSON content type and an empty body gives a null
//    QVariant, which callers treat like a failure);
//  - another 2xx status: {"code": status, "msg": the body's "msg" or "HTTP Error"};
//  - a time-out: {"code": 700, "msg": "سىكانىرلاپ كىرمەپسىز"};
//  - any other failure: {"code": 500, "msg": "تور خاتالىقى: ..."} or "نامەلۇم خاتالىق: ...".
// A failed GET is tried once more after 1 s. A POST is tried again only when it never left
// this machine (refused, unknown host, TLS refused, connect time-out): one that may have
// reached the server is not repeated, so nothing the server does happens twice.
// Call from the UI thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace Utils {

// A request body in the order it is sent. Values: null (bare key), bool, integers, doubles,
// text, QVariantMap / nested FormBody (sent as key%5Binner%5D) and QVariantList (key repeated).
using FormBody = QList<QPair<QString, QVariant>>;

// What a request resolves to (see above); read it with the helpers below.
using ApiReply = QVariant;

using ReplyHandler = std::function<void(const ApiReply &reply)>;

inline constexpr int kDefaultTimeoutMs = 300 * 1000;
inline constexpr int kRetryPauseMs = 1000;
inline constexpr int kMaxRedirects = 5;
inline constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

struct ApiCallStarter;

// One request in flight. Emits finished exactly once, then deletes itself.
class ApiCall : public QObject {
    Q_OBJECT
public:
    ~ApiCall() override;

signals:
    void finished(const QVariant &reply);

private:
    friend struct ApiCallStarter;
    struct Private;
    explicit ApiCall(QObject *parent);
    Private *d;
};

// Sends path (relative to Config::host(), no leading slash). Method: `method` when given,
// else GET without data and POST with data; the form-encoded body goes out with GET too.
// The signed-in user's id is set as "uid" in the body. durationMs is both the connect and the
// receive time-out (default 300 s). Connect to finished() right away; it is never emitted
// before control returns to the event loop.
ApiCall *Krequest(const QString &path, const std::optional<FormBody> &data = std::nullopt,
                  std::optional<int> durationMs = std::nullopt, const QString &method = {});

// The same, handing the reply to onReply; the handler is dropped when context is destroyed
// first (a screen closed while its request was in flight).
void Krequest(QObject *context, const QString &path, const std::optional<FormBody> &data,
              ReplyHandler onReply, std::optional<int> durationMs = std::nullopt,
              const QString &method = {});
void Krequest(QObject *context, const QString &path, ReplyHandler onReply,
              std::optional<int> durationMs = std::nullopt, const QString &method = {});

// How many calls to path have not had their reply handed to their handlers yet (UI thread; a
// call is answered once, whether by the server, a time-out or a failure).
int requestsUnanswered(const QString &path);

// Reading a reply: "code" as an integer (0 when the reply is no map or has none), "msg" as
// text, "data" (null when absent), and whether "code" is 200.
int replyCode(const ApiReply &reply);
QString replyMsg(const ApiReply &reply);
QVariant replyData(const ApiReply &reply);
bool isOk(const ApiReply &reply);

// The body text: "application/x-www-form-urlencoded", UTF-8, everything but A-Z a-z 0-9 - . _ ~
// percent-encoded, space as "+".
QByteArray formEncode(const FormBody &body);
// A map's entries as a body (in key order, as a QVariantMap keeps them).
FormBody toFormBody(const QVariantMap &map);

// The one HTTP client the requests share (made on first use).
QNetworkAccessManager *globalHttpClient();

// Lets go of a reply that is no longer wanted, at any moment of its life (also from inside one
// of its own signals): owner's handlers on it are cut and it is deleted once control returns
// to the event loop, which cancels its transfer. Unlike abort(), this adds no failure of its
// own: a reply whose server error is already on its way to the UI thread is failed once, by
// that error, and not a second time by a cancel, which Qt reports as
// "QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once".
// Only owner's connections go: the client's own ones from the reply to its network thread
// carry the request body out and the cancel of the transfer when the reply is deleted; without
// them a reply let go early keeps its connection to the server busy for good, and once every
// connection to a server is held so, no further request reaches it.
void letGo(QNetworkReply *reply, const QObject *owner);

}  // namespace Utils
