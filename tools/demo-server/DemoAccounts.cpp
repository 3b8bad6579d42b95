/*
 * Answers the account side of the demo server from in-memory state: QR sign-in and binding scenes,
 * text-message codes for phone sign-in, the plan list, purchase orders and their payment. answer
 * dispatches on the request path and returns nullopt for any path it does not handle. Scenes and
 * orders stay pending until the /demo/confirm route marks them done. The polling routes sceneState
 * and payState return a held reply whose holdUntil callback rereads that state. Scenes and orders
 * share the m_serial counter, so confirm can pick the newest pending item of either sort.
 */
#include "DemoAccounts.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

#include <cstdio>
#include <qrencode.h>

namespace apiserver {

namespace {

// Ids of the sample's two accounts (the catalogue's favourites and tests use them too).
constexpr qint64 kMemberId = 1001;
// account() and userRecord() give this id 0 membership days; every other unknown id gets 30.
constexpr qint64 kNonMemberId = 1002;
// Whom a confirmed sign-in scene signs in when the confirmer names nobody: the non-member,
// so that a purchase shows its days on the card.
constexpr qint64 kDefaultSignInId = kNonMemberId;
// Times are in nowMs() milliseconds. A code is accepted for 10 minutes, a phone may get a new code
// once a minute, and confirm's automatic pick ignores anything older than 10 minutes.
constexpr qint64 kCodeLifeMs = 10 * 60 * 1000;
constexpr qint64 kCodeGapMs = 60 * 1000;
constexpr qint64 kPendingLifeMs = 10 * 60 * 1000;

struct Plan {
    int id;
    const char *title;
    const char *titleZh;
    int days;
    const char *money;
};
// buy matches the request's vid against id. The plan's days are added when its order is paid, and
// money is sent as the same string.
constexpr Plan kPlans[] = {
    {1, "بىر ئايلىق ئالى ئەزالىق", "月度会员", 30, "25.00"},
    {2, "ئۈچ ئايلىق ئالى ئەزالىق", "季度会员", 90, "68.00"},
    {3, "بىر يىللىق ئالى ئەزالىق", "年度会员", 365, "198.00"},
};

// Milliseconds on a monotonic clock started at the first call. The stamps compare only with each
// other within one run and are not wall time.
qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

using demo::envelope;
using demo::formFields;

// Trims the field, then accepts only a positive integer. A missing, non-numeric, zero or negative
// value gives 0, which callers treat as absent. For example, " 42 " gives 42 and "-3" gives 0.
qint64 idField(const QHash<QString, QString> &fields, const QString &key) {
    bool ok = false;
    const qint64 value = fields.value(key).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

// Accepts exactly 11 ASCII digits starting with 1, such as 10000000000. A leading + or any inner
// space fails.
bool validPhone(const QString &phone) {
    if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1')))
        return false;
    for (const QChar c : phone) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The log names a phone by its last four digits only.
QString maskedPhone(const QString &phone) {
    // Seven asterisks plus the last four digits keep an 11-digit number's length: 10000001234
    // becomes *******1234.
    return QStringLiteral("*******") + phone.right(4);
}

void logLine(const QString &line) {
    // The flush makes each line reach a piped stdout at once.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A PNG of the QR code of text: level M, 4 modules of quiet zone, 8 pixels a module.
QByteArray qrPng(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that fits. A null result yields an
    // empty body.
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    constexpr int quiet = 4;
    constexpr int scale = 8;
    // The image starts at one pixel per module, with the quiet zone on both sides. A 21-module
    // code becomes 29 pixels wide here and 232 after scaling by 8.
    const int modules = code->width + 2 * quiet;
    QImage image(modules, modules, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the low bit of each byte marks a dark module, so the other bits are ignored.
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
        }
    }
    QRcode_free(code);
    // Fast transformation repeats pixels without blending, which keeps module edges sharp.
    image = image.scaled(modules * scale, modules * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace

DemoAccounts::DemoAccounts(const QString &origin) : m_origin(origin) {}

std::optional<ScriptedReply> DemoAccounts::answer(const ReceivedRequest &request) {
    const QByteArray &path = request.path;
    if (path == "tv/getopen")
        return signInQr();
    if (path == "tv/bindWechatQr")
        return bindQr(request);
    if (path == "tv/wxloginstate")
        return sceneState(request);
    if (path == "tv/sendCode")
        return sendCode(request);
    if (path == "tv/appphoneLogin")
        return phoneLogin(request);
    if (path == "member/VipList")
        return planList();
    if (path == "tv/tvbuy")
        return buy(request);
    if (path == "tv/getpaystate")
        return payState(request);
    if (path == "/demo/confirm")
        return confirm(request);
    if (path.startsWith("/demo/qr/"))
        return qrPicture(QString::fromUtf8(path));
    return std::nullopt;
}

// Returns the stored account, creating it first with the same defaults userRecord reports for
// unknown ids. The reference points into m_accounts and is valid only until the next insert there.
DemoAccounts::Account &DemoAccounts::account(qint64 id) {
    auto it = m_accounts.find(id);
    if (it == m_accounts.end()) {
        Account fresh;
        fresh.openId = QStringLiteral("demo-openid-%1").arg(id);
        fresh.days = id == kNonMemberId ? 0 : 30;
        it = m_accounts.insert(id, fresh);
    }
    return *it;
}

// Reads without inserting, so an unseen id still yields a full record with default days. avatarUrl
// uses the id modulo 100000: 1001 gives /avatars/1001.png and 123456 gives /avatars/23456.png.
QJsonObject DemoAccounts::userRecord(qint64 id) const {
    Account a;
    if (const auto it = m_accounts.constFind(id); it != m_accounts.cend()) {
        a = *it;
    } else {
        a.openId = QStringLiteral("demo-openid-%1").arg(id);
        a.days = id == kNonMemberId ? 0 : 30;
    }
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("nickName"), a.nickName.isEmpty() ? text("كۆرۈرمەن ") + QString::number(id) : a.nickName},
        {QStringLiteral("avatarUrl"), m_origin + QStringLiteral("/avatars/%1.png").arg(id % 100000)},
        {QStringLiteral("end_time"), a.days},
        {QStringLiteral("phone"), a.phone},
        {QStringLiteral("web_openid"), a.openId},
    };
}

QString DemoAccounts::newSceneId(SceneKind kind, qint64 uid) {
    const quint64 serial = ++m_serial;
    // The id is the kind letter, then the serial, then x, then eight random hex digits; for
    // example, a sign-in with serial 7 gives "s7x" plus the hex. The serial alone keeps ids
    // unique.
    const QString id = QStringLiteral("%1%2x%3")
                           .arg(kind == SceneKind::SignIn ? QLatin1Char('s') : QLatin1Char('b'))
                           .arg(serial)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    m_scenes.insert(id, Scene{kind, uid, false, nowMs(), serial});
    return id;
}

ScriptedReply DemoAccounts::qrTicket(const QString &sceneId) const {
    return envelope(200, QStringLiteral("ok"),
                    QJsonObject{{QStringLiteral("url"), m_origin + QStringLiteral("/demo/qr/%1.png").arg(sceneId)},
                                {QStringLiteral("scene_id"), sceneId}});
}

ScriptedReply DemoAccounts::signInQr() {
    // A sign-in scene starts with uid 0, and confirm supplies the user.
    const QString id = newSceneId(SceneKind::SignIn, 0);
    logLine(QStringLiteral("Sign-in QR code %1 is waiting for its scan (scripts/demo-confirm.sh confirms it)").arg(id));
    return qrTicket(id);
}

ScriptedReply DemoAccounts::bindQr(const ReceivedRequest &request) {
    const qint64 uid = idField(formFields(request), QStringLiteral("uid"));
    if (!uid)
        return envelope(400, text("ئاۋۋال كىرىڭ"));
    const QString id = newSceneId(SceneKind::Binding, uid);
    logLine(QStringLiteral("Binding QR code %1 for user %2 is waiting for its scan").arg(id).arg(uid));
    return qrTicket(id);
}

ScriptedReply DemoAccounts::sceneState(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const QString sceneId = fields.value(QStringLiteral("scene_id")).trimmed();
    const auto it = m_scenes.constFind(sceneId);
    if (it == m_scenes.cend())
        return envelope(400, text("ئىككىلىك كود تېپىلمىدى"));
    // A binding scene answers only the user it was made for; sign-in scenes have no such check.
    if (it->kind == SceneKind::Binding && idField(fields, QStringLiteral("uid")) != it->uid)
        return envelope(400, text("ئىشلەتكۈچى ماس كەلمىدى"));

    // The callback looks the scene up by id on every call instead of keeping an iterator. It
    // yields nothing until the scene is confirmed. Then a sign-in returns the user record and a
    // binding returns an empty object. It captures this, so the DemoAccounts must outlive the held
    // reply.
    const auto result = [this, sceneId]() -> std::optional<ScriptedReply> {
        const auto scene = m_scenes.constFind(sceneId);
        if (scene == m_scenes.cend() || !scene->confirmed)
            return std::nullopt;
        if (scene->kind == SceneKind::SignIn)
            return envelope(200, QStringLiteral("ok"), userRecord(scene->uid));
        return envelope(200, QStringLiteral("ok"), QJsonObject{});
    };
    if (auto now = result())
        return *now;
    // The not-yet-scanned 400 carries kHoldMs as its delay and the callback as holdUntil, so the
    // scene can be checked again while the reply is held.
    ScriptedReply held = envelope(400, text("سىكانىرلانمىدى"));
    held.delayMs = kHoldMs;
    held.holdUntil = result;
    return held;
}

ScriptedReply DemoAccounts::sendCode(const ReceivedRequest &request) {
    const QString phone = formFields(request).value(QStringLiteral("phone")).trimmed();
    if (!validPhone(phone))
        return envelope(400, text("تېلېفون نومۇرىنى توغرا كىرگۈزۈڭ"));
    const auto sent = m_codes.constFind(phone);
    // Within a minute of the last code for this phone, no new code is made. After that, the new
    // code replaces the old one and restarts its timers.
    if (sent != m_codes.cend() && nowMs() - sent->sentMs < kCodeGapMs)
        return envelope(400, text("بىر مىنۇتتىن كېيىن قايتا سىناڭ"));
    // The upper bound is excluded, so every code has six digits, from 100000 to 999999.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    m_codes.insert(phone, SentCode{code, nowMs()});
    // The demo's stand-in for the text message: the code goes to this server's own log.
    logLine(QStringLiteral("Text message to %1: sign-in code %2").arg(maskedPhone(phone), code));
    return envelope(200, QStringLiteral("ok"));
}

ScriptedReply DemoAccounts::phoneLogin(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const QString phone = fields.value(QStringLiteral("phone")).trimmed();
    const QString code = fields.value(QStringLiteral("code")).trimmed();
    const auto sent = m_codes.constFind(phone);
    // A wrong code leaves the stored one in place, so the user can retry. Expiry is strict: a code
    // sent at 0 ms still works at 600000 and fails at 600001.
    if (sent == m_codes.cend() || code.isEmpty() || sent->code != code || nowMs() - sent->sentMs > kCodeLifeMs)
        return envelope(400, text("دەلىللەش كودى خاتا"));
    // Erasing it makes each code good for one sign-in.
    m_codes.erase(sent);

    qint64 id = 0;
    // The first account holding this phone is used. An unseen phone gets a new member numbered
    // from m_nextUserId, with no days.
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
        if (it->phone == phone) {
            id = it.key();
            break;
        }
    }
    if (!id) {
        id = m_nextUserId++;
        Account fresh;
        fresh.nickName = text("يېڭى ئەزا ") + QString::number(id);
        fresh.phone = phone;
        fresh.openId = phone;   // a phone-only account until WeChat is bound
        fresh.days = 0;
        m_accounts.insert(id, fresh);
    }
    logLine(QStringLiteral("Phone sign-in of user %1").arg(id));
    return envelope(200, QStringLiteral("ok"), userRecord(id));
}

ScriptedReply DemoAccounts::planList() const {
    QJsonArray plans;
    for (const Plan &p : kPlans) {
        plans.append(QJsonObject{{QStringLiteral("id"), p.id},
                                 {QStringLiteral("title"), text(p.title)},
                                 {QStringLiteral("title_zh"), text(p.titleZh)},
                                 {QStringLiteral("day"), p.days},
                                 {QStringLiteral("money"), QLatin1String(p.money)}});
    }
    return envelope(200, QStringLiteral("ok"), plans);
}

ScriptedReply DemoAccounts::buy(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const qint64 uid = idField(fields, QStringLiteral("uid"));
    if (!uid)
        return envelope(400, text("ئاۋۋال كىرىڭ"));
    const qint64 vid = idField(fields, QStringLiteral("vid"));
    const Plan *plan = nullptr;
    // For example, vid 2 gives a 90-day order, while an unknown or missing vid is rejected.
    for (const Plan &p : kPlans) {
        if (p.id == vid)
            plan = &p;
    }
    if (!plan)
        return envelope(400, text("بۇ ئەزالىق تېپىلمىدى"));
    const qint64 orderId = m_nextOrderId++;
    m_orders.insert(orderId, Order{uid, plan->days, false, nowMs(), ++m_serial});
    logLine(QStringLiteral("Order %1 (%2 days for user %3) is waiting for its payment").arg(orderId).arg(plan->days).arg(uid));
    // The qrcode is a confirm link for this order, so opening it marks the order paid.
    return envelope(200, QStringLiteral("ok"),
                    QJsonObject{{QStringLiteral("qrcode"), m_origin + QStringLiteral("/demo/confirm?order=%1").arg(orderId)},
                                {QStringLiteral("orderid"), orderId}});
}

ScriptedReply DemoAccounts::payState(const ReceivedRequest &request) {
    const qint64 orderId = idField(formFields(request), QStringLiteral("orderid"));
    if (!m_orders.contains(orderId))
        return envelope(400, text("زاكاز تېپىلمىدى"));
    const auto result = [this, orderId]() -> std::optional<ScriptedReply> {
        // The callback rereads the order on every call, because confirm sets paid after this reply
        // is built.
        if (!m_orders.value(orderId).paid)
            return std::nullopt;
        return envelope(200, text("支付成功"));
    };
    if (auto now = result())
        return *now;
    ScriptedReply held = envelope(400, text("پۇل تۆلەنمىدى"));
    held.delayMs = kHoldMs;
    held.holdUntil = result;
    return held;
}

ScriptedReply DemoAccounts::confirm(const ReceivedRequest &request) {
    const auto fields = formFields(request);
    const QString kind = fields.value(QStringLiteral("kind")).trimmed();
    QString sceneId = fields.value(QStringLiteral("scene")).trimmed();
    qint64 orderId = idField(fields, QStringLiteral("order"));

    // When neither a scene nor an order is named, confirm picks the newest pending item by serial
    // across both sorts. Pending means unconfirmed or unpaid and made less than 10 minutes ago.
    // kind may narrow the choice to signin, binding or order; any other kind matches nothing and
    // gives 404. For example, a scene with serial 5 and an order with serial 7 give the order.
    if (sceneId.isEmpty() && !orderId) {
        // The newest of everything still waiting (of one kind when asked).
        quint64 newest = 0;
        const qint64 now = nowMs();
        for (auto it = m_scenes.cbegin(); it != m_scenes.cend(); ++it) {
            const bool wanted = kind.isEmpty() || (kind == QLatin1String("signin") && it->kind == SceneKind::SignIn)
                                || (kind == QLatin1String("binding") && it->kind == SceneKind::Binding);
            if (wanted && !it->confirmed && now - it->createdMs < kPendingLifeMs && it->serial > newest) {
                newest = it->serial;
                sceneId = it.key();
            }
        }
        for (auto it = m_orders.cbegin(); it != m_orders.cend(); ++it) {
            const bool wanted = kind.isEmpty() || kind == QLatin1String("order");
            if (wanted && !it->paid && now - it->createdMs < kPendingLifeMs && it->serial > newest) {
                newest = it->serial;
                orderId = it.key();
                sceneId.clear();
            }
        }
        if (!newest)
            return envelope(404, QStringLiteral("nothing is waiting"));
        if (!sceneId.isEmpty())
            orderId = 0;
    }

    // An order is handled first, so naming both an order and a scene pays the order and leaves the
    // scene unconfirmed.
    if (orderId) {
        auto order = m_orders.find(orderId);
        if (order == m_orders.end())
            return envelope(404, QStringLiteral("no such order"));
        // The paid flag keeps a repeated confirm from adding days twice. For example, the
        // non-member at 0 days who pays plan 3 ends at 365.
        if (!order->paid) {
            order->paid = true;
            account(order->uid).days += order->days;
        }
        logLine(QStringLiteral("Order %1 paid: user %2 has %3 days").arg(orderId).arg(order->uid).arg(account(order->uid).days));
        return envelope(200, QStringLiteral("order paid"),
                        QJsonObject{{QStringLiteral("kind"), QStringLiteral("order")},
                                    {QStringLiteral("orderid"), orderId},
                                    {QStringLiteral("uid"), order->uid},
                                    {QStringLiteral("end_time"), account(order->uid).days}});
    }

    auto scene = m_scenes.find(sceneId);
    if (scene == m_scenes.end())
        return envelope(404, QStringLiteral("no such QR code"));
    if (scene->kind == SceneKind::SignIn) {
        // The uid is fixed at the first confirm, taken from the uid field or kDefaultSignInId;
        // later confirms keep it.
        if (!scene->confirmed)
            scene->uid = idField(fields, QStringLiteral("uid")) ? idField(fields, QStringLiteral("uid")) : kDefaultSignInId;
        account(scene->uid);
        scene->confirmed = true;
        logLine(QStringLiteral("Sign-in QR code %1 confirmed as user %2").arg(sceneId).arg(scene->uid));
        return envelope(200, QStringLiteral("signed in"),
                        QJsonObject{{QStringLiteral("kind"), QStringLiteral("signin")},
                                    {QStringLiteral("scene_id"), sceneId},
                                    {QStringLiteral("uid"), scene->uid}});
    }
    // Only the first confirm gives the account a new openid of the form wx-uid-hex; later confirms
    // leave it unchanged.
    if (!scene->confirmed) {
        scene->confirmed = true;
        account(scene->uid).openId = QStringLiteral("wx-%1-%2").arg(scene->uid).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    }
    logLine(QStringLiteral("Binding QR code %1 confirmed for user %2").arg(sceneId).arg(scene->uid));
    return envelope(200, QStringLiteral("bound"),
                    QJsonObject{{QStringLiteral("kind"), QStringLiteral("binding")},
                                {QStringLiteral("scene_id"), sceneId},
                                {QStringLiteral("uid"), scene->uid}});
}

std::optional<ScriptedReply> DemoAccounts::qrPicture(const QString &path) const {
    // For example, /demo/qr/s7xABCD.png yields scene id s7xABCD. A path without .png, or with an
    // unknown scene, gives nullopt.
    QString sceneId = path.mid(int(qstrlen("/demo/qr/")));
    if (!sceneId.endsWith(QLatin1String(".png")))
        return std::nullopt;
    sceneId.chop(4);
    if (!m_scenes.contains(sceneId))
        return std::nullopt;
    ScriptedReply reply;
    // The code encodes the scene's confirm link, so opening the decoded URL confirms the scene. A
    // confirmed scene's picture is still served.
    reply.body = qrPng(m_origin + QStringLiteral("/demo/confirm?scene=") + sceneId);
    reply.contentType = "image/png";
    return reply;
}

}  // namespace apiserver
