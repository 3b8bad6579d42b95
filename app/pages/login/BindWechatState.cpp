/*
 * Runs the binding dialog: open shows it through the navigator and gives the new state its handle,
 * and construction requests a code at once. getBindQrCode blanks the picture and expiry, asks for
 * a code with the user's id, starts the expiry timer and polls the status with the returned scene
 * id. Each failed status reply stores the scene and restarts the check timer, whose timeout polls
 * again; expiry stops the polling. A successful status stops both timers, sends a user refresh
 * bound to the global controller (or the application) and closes the dialog.
 */
#include "pages/login/BindWechatState.h"

#include "Utils/Controller.h"
#include "Utils/LoadingService.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "components/TopBarActions.h"
#include "platform/Navigator.h"
#include "platform/TimeService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The top bar's VIP button reaches the dialog through this opener.
const bool kOpenerSet = [] {
    Utils::setBindWechatDialogOpener(&BindWechatState::open);
    return true;
}();

QVariant currentUser() {
    const Controller *controller = Utils::Commoncontroller();
    const QVariant user = controller ? controller->get(QStringLiteral("userInfo")) : QVariant();
    // A missing controller, or a userInfo that is not a map, gives an invalid QVariant, which both
    // request paths treat as no user and stop.
    return user.typeId() == QMetaType::QVariantMap ? user : QVariant();
}

QString userId(const QVariant &user) {
    // The id goes through toInt, so a missing id is sent as "0".
    return QString::number(Utils::toInt(user.toMap().value(QStringLiteral("id"))));
}

}  // namespace

const QUrl &BindWechatState::dialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/login/BindWechatDialog.qml"));
    return url;
}

bool BindWechatState::open(Navigator &navigator) {
    (void)kOpenerSet;
    // The code is asked for as the state is made, before the dialog shows.
    DialogHandle *handle = navigator.showDialog(
        PageSpec{dialogUrl(), [](const QVariantMap &properties) -> QObject * { return new BindWechatState(properties); }},
        true);
    if (!handle)
        return false;
    // The state is taken from the navigator's top entry; if that is not a BindWechatState no
    // handle is set and closeDialog does nothing.
    if (auto *state = qobject_cast<BindWechatState *>(navigator.stateAt(navigator.depth() - 1)))
        state->setDialog(handle);
    return true;
}

BindWechatState::BindWechatState(const QVariantMap &, QObject *parent)
    : PageState(parent), m_chinese(Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh")) {
    m_expireTimer = makeTimer(true);
    // Once expired, polling stops and a scan no longer binds until refresh fetches a new code.
    connect(m_expireTimer, &ServiceTimer::timeout, this, [this] {
        setExpired(true);
        m_checkTimer->stop();
    });
    m_checkTimer = makeTimer(true);
    // Polls again with the scene stored by the last failed reply.
    connect(m_checkTimer, &ServiceTimer::timeout, this, [this] { checkBindState(m_checkScene); });
    getBindQrCode();
}

void BindWechatState::setDialog(DialogHandle *dialog) { m_dialog = dialog; }

QString BindWechatState::fontFamily() const {
    return m_chinese ? QStringLiteral("Microsoft") : QStringLiteral("Qaruvel");
}
QString BindWechatState::titleText() const {
    return m_chinese ? QStringLiteral("绑定微信") : QStringLiteral("ئۈندىدار باغلاش");
}
QString BindWechatState::instructionText() const {
    return m_chinese ? QStringLiteral("请使用微信扫描下方二维码绑定账号")
                     : QStringLiteral("ئۈندىدار بىلەن تۆۋەندىكى كودنى سايىلەپ ھېساباتنى باغلاڭ");
}
QString BindWechatState::expiredText() const {
    return m_chinese ? QStringLiteral("二维码已过期\n请刷新二维码")
                     : QStringLiteral("ئىككىلىك كود ۋاقتى ئۆتتى\nكودنى يېڭىلاڭ");
}
QString BindWechatState::scanText() const {
    return m_chinese ? QStringLiteral("微信扫一扫") : QStringLiteral("ئۈندىداردا سايىلاڭ");
}
QString BindWechatState::cancelText() const {
    return m_chinese ? QStringLiteral("取消") : QStringLiteral("بىكار قىلىش");
}
QString BindWechatState::refreshText() const {
    return m_chinese ? QStringLiteral("刷新二维码") : QStringLiteral("كودنى يېڭىلاش");
}

void BindWechatState::setBindQrUrl(const QString &url) {
    if (m_bindQrUrl == url)
        return;
    m_bindQrUrl = url;
    emit bindQrUrlChanged();
}

void BindWechatState::setExpired(bool expired) {
    if (m_isExpired == expired)
        return;
    m_isExpired = expired;
    emit isExpiredChanged();
}

void BindWechatState::cancelTimers() {
    m_expireTimer->stop();
    m_checkTimer->stop();
}

void BindWechatState::refresh() { getBindQrCode(); }

void BindWechatState::cancel() {
    cancelTimers();
    closeDialog();
}

void BindWechatState::closeDialog() {
    if (m_dialog)
        m_dialog->close();
}

void BindWechatState::getBindQrCode() {
    if (!isOpen())
        return;
    const QVariant user = currentUser();
    if (!user.isValid())
        return;
    // Both timers stop and the picture is blanked before the new request, so no code shows until
    // the reply arrives.
    cancelTimers();
    setBindQrUrl(QString());
    setExpired(false);
    Utils::Krequest(guard(), QStringLiteral("tv/bindWechatQr"), Utils::FormBody{{QStringLiteral("uid"), userId(user)}},
                    [this](const QVariant &reply) {
                        // A failed code request shows the server's message, or a fixed text when
                        // it has none, and leaves no timer running.
                        if (!Utils::isOk(reply)) {
                            const QString msg = Utils::replyMsg(reply);
                            LoadingService::toast(msg.isEmpty() ? QStringLiteral("ئىككىلىك كود ئېلىش مەغلۇپ بولدى") : msg);
                            return;
                        }
                        const QVariantMap ticket = Utils::replyData(reply).toMap();
                        setBindQrUrl(Utils::toText(ticket.value(QStringLiteral("url"))));
                        // The 60 s count starts when the code arrives, not when it was asked for.
                        m_expireTimer->start(kCodeLifeMs);
                        // The first status request goes out at once, without the 2 s pause.
                        checkBindState(Utils::toText(ticket.value(QStringLiteral("scene_id"))));
                    });
}

void BindWechatState::checkBindState(const QString &sceneId) {
    // The guard is gone once the dialog closed (Cancel or Back): nothing starts then.
    const QVariant user = currentUser();
    // Expiry is checked here as well as by stopping the timer, so a reply that restarts the timer
    // after expiry sends nothing.
    if (!user.isValid() || m_isExpired || !isOpen())
        return;
    const QString uid = userId(user);
    Utils::Krequest(
        guard(), QStringLiteral("tv/wxloginstate"),
        Utils::FormBody{{QStringLiteral("scene_id"), sceneId}, {QStringLiteral("uid"), uid}},
        [this, sceneId, uid](const QVariant &reply) {
            if (!Utils::isOk(reply)) {
                // Each new request waits for the previous reply plus 2 s, so requests never
                // overlap.
                m_checkScene = sceneId;
                m_checkTimer->start(kCheckPauseMs);
                return;
            }
            cancelTimers();
            LoadingService::toast(m_chinese ? QStringLiteral("绑定成功") : QStringLiteral("باغلاش مۇۋەپپەقىيەتلىك بولدى"));
            // The refresh outlives the dialog: its reply is stored whenever it comes.
            QObject *context = Utils::Commoncontroller() ? static_cast<QObject *>(Utils::Commoncontroller())
                                                         : QCoreApplication::instance();
            Utils::Krequest(context, QStringLiteral("tv/userUpdate"),
                            Utils::FormBody{{QStringLiteral("uid"), uid}, {QStringLiteral("device"), QStringLiteral("web")}},
                            [](const QVariant &updated) {
                                if (!Utils::isOk(updated))
                                    return;
                                const QVariant data = Utils::replyData(updated);
                                if (data.typeId() != QMetaType::QVariantMap)
                                    return;
                                // Only an ok reply with a map in "data" is kept: it is stored as
                                // compact JSON under "Userinfo" and set as the controller's
                                // userInfo.
                                const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(data.toMap()))
                                                            .toJson(QJsonDocument::Compact);
                                Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"), QString::fromUtf8(json));
                                if (Controller *controller = Utils::Commoncontroller())
                                    controller->set(QStringLiteral("userInfo"), data);
                            });
            // The dialog closes right after the refresh is sent, without waiting for its reply.
            closeDialog();
        });
}
