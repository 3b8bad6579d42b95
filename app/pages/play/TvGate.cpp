/*
 * Gives a player page the dialogs and requests that guard playback: a dialog at the URL passed in,
 * with the page's state and a kind, the membership dialog, the sign-in dialog, a title reload and
 * the "/vip" route. Gate is a child of its host PageState, and every action first needs the host's
 * navigator and an open host. showLogin reports, when the sign-in closes, whether a signed-in user
 * is now stored. reloadTitle can store a new user before handing the title record to its caller.
 */
#include "pages/play/TvGate.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "platform/Navigator.h"
#include "platform/PageState.h"

#include <QFile>
#include <QJsonDocument>

namespace tvplay {

// Parented to the host, so the gate is deleted with the page.
Gate::Gate(PageState *host, const QUrl &dialogUrl) : QObject(host), m_host(host), m_dialogUrl(dialogUrl) {}

const QUrl &Gate::loginDialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/login/LoginDialog.qml"));
    return url;
}

// Reads the stored "Userinfo" each time, so the answer reflects whatever was stored last.
bool Gate::isRealUser() { return Utils::signedInUser(Utils::local(QStringLiteral("Userinfo"))).has_value(); }

bool Gate::isLoginOpen() const { return m_login && m_login->isOpen(); }

DialogHandle *Gate::openDialog(const QString &kind, bool modal, const QVariantMap &extra)
{
    Navigator *nav = m_host->navigator();
    if (!nav || !m_host->isOpen())
        return nullptr;
    QVariantMap properties{{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(m_host)},
                           {QStringLiteral("kind"), kind}};
    // QMap::insert of a whole map overwrites keys it shares with the receiver, so extra can
    // replace "playerState" or "kind".
    properties.insert(extra);
    DialogHandle *handle = nav->showDialog(PageSpec{m_dialogUrl, {}}, modal, properties);
    // dialogOpened is emitted only when the navigator returned a handle.
    if (handle)
        emit dialogOpened(kind);
    return handle;
}

bool Gate::isVipDialogOpen() const { return m_vipDialog && m_vipDialog->isOpen(); }

void Gate::showVipDialog(bool modal)
{
    // If opening fails, m_vipDialog becomes null, and a later call tries again.
    if (!isVipDialogOpen())
        m_vipDialog = openDialog(QStringLiteral("vip"), modal);
}

bool Gate::showLogin(std::function<void(bool signedIn)> onClosed)
{
    Navigator *nav = m_host->navigator();
    // The resource path is ':' plus the URL's path, here ":/Sarvek/pages/login/LoginDialog.qml";
    // without that file no dialog is attempted.
    if (!nav || !m_host->isOpen() || isLoginOpen() || !QFile::exists(QLatin1Char(':') + loginDialogUrl().path()))
        return false;
    m_login = nav->showDialog(PageSpec{loginDialogUrl(), {}}, true);
    if (!m_login)
        return false;
    emit dialogOpened(QStringLiteral("login"));
    // isRealUser is evaluated at close time, and the host's guard as context drops the callback
    // once the guard is gone.
    connect(m_login, &DialogHandle::closed, m_host->guard(), [onClosed] { onClosed(isRealUser()); });
    return true;
}

bool Gate::reloadTitle(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord)
{
    // Only one reload at a time; a second call while one is pending returns false and sends
    // nothing.
    if (m_isReloading || !m_host->isOpen())
        return false;
    m_isReloading = true;
    Utils::Krequest(m_host->guard(), QStringLiteral("Movie/index"),
                    Utils::FormBody{{QStringLiteral("vid"), id}, {QStringLiteral("device"), QStringLiteral("web")}},
                    [this, onRecord](const Utils::ApiReply &reply) {
                        // Cleared before any check, so a failed or late reply still permits the
                        // next reload.
                        m_isReloading = false;
                        const QVariant data = Utils::replyData(reply);
                        if (!m_host->isOpen() || !Utils::isOk(reply) || data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariantMap record = data.toMap();
                        const QVariant user = record.value(QStringLiteral("user"));
                        // Only a real user replaces the stored one.
                        if (user.typeId() == QMetaType::QVariantMap
                            && Utils::toInt(user.toMap().value(QStringLiteral("id"))) > 0) {
                            if (Controller *controller = Utils::Commoncontroller())
                                controller->set(QStringLiteral("userInfo"), user);
                            // The user map is passed to Utils::local under "Userinfo" as compact
                            // JSON text, the key isRealUser reads.
                            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                                         QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
                        }
                        onRecord(record);
                    });
    return true;
}

void Gate::openVipPage(std::function<void()> onClosed)
{
    Navigator *nav = m_host->navigator();
    if (!nav || !m_host->isOpen())
        return;
    if (PageHandle *vip = nav->pushRoute(QStringLiteral("/vip"))) {
        // Connected with the guard as context, so onClosed does not run once the guard is gone.
        connect(vip, &PageHandle::closed, m_host->guard(), [onClosed] { onClosed(); });
        return;
    }
    // Nothing opened: as if the page had closed at once.
    onClosed();
}

}  // namespace tvplay
