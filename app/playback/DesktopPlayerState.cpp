#include "playback/DesktopPlayerState.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "platform/Navigator.h"

#include <QFile>
#include <QJsonDocument>

DesktopPlayerState::DesktopPlayerState(QObject *parent) : PageState(parent) {}

const QUrl &DesktopPlayerState::dialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/components/PlayerDialog.qml"));
    return url;
}

const QUrl &DesktopPlayerState::loginDialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/login/LoginDialog.qml"));
    return url;
}

bool DesktopPlayerState::isRealUser()
{
    return Utils::signedInUser(Utils::local(QStringLiteral("Userinfo"))).has_value();
}

DialogHandle *DesktopPlayerState::openDialog(const QString &kind, bool modal)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return nullptr;
    DialogHandle *handle = nav->showDialog(PageSpec{dialogUrl(), {}}, modal,
                                           {{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(this)},
                                            {QStringLiteral("kind"), kind}});
    if (handle)
        emit dialogOpened(kind);
    return handle;
}

void DesktopPlayerState::showLoginDialog(std::function<void(bool signedIn)> onClosed)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return;
    DialogHandle *login = nullptr;
    if (QFile::exists(QLatin1Char(':') + loginDialogUrl().path()))
        login = nav->showDialog(PageSpec{loginDialogUrl(), {}}, true);
    if (!login) {
        QMetaObject::invokeMethod(guard(), [onClosed] { onClosed(false); }, Qt::QueuedConnection);
        return;
    }
    emit dialogOpened(QStringLiteral("login"));
    connect(login, &DialogHandle::closed, guard(), [onClosed] { onClosed(isRealUser()); });
}

bool DesktopPlayerState::reloadTitle(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord)
{
    if (m_isReloading || !isOpen())
        return false;
    m_isReloading = true;
    Utils::Krequest(guard(), QStringLiteral("Movie/index"),
                    Utils::FormBody{{QStringLiteral("vid"), id}, {QStringLiteral("device"), QStringLiteral("web")}},
                    [this, onRecord](const Utils::ApiReply &reply) {
                        m_isReloading = false;
                        const QVariant data = Utils::replyData(reply);
                        if (!Utils::isOk(reply) || data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariantMap record = data.toMap();
                        const QVariant user = record.value(QStringLiteral("user"));
                        if (user.typeId() == QMetaType::QVariantMap
                            && Utils::toInt(user.toMap().value(QStringLiteral("id"))) > 0) {
                            if (Controller *controller = Utils::Commoncontroller())
                                controller->set(QStringLiteral("userInfo"), user);
                            Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                                         QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
                        }
                        onRecord(record);
                    });
    return true;
}

void DesktopPlayerState::openVipPage(std::function<void()> onClosed)
{
    Navigator *nav = navigator();
    if (!nav || !isOpen())
        return;
    // Back from "/vip" (or from the sign-in page its guard opened instead).
    if (PageHandle *vip = nav->pushRoute(QStringLiteral("/vip"))) {
        connect(vip, &PageHandle::closed, guard(), [onClosed] { onClosed(); });
        return;
    }
    // Nothing opened: as if the page had closed at once.
    onClosed();
}

void DesktopPlayerState::leave()
{
    if (!isOpen())
        return;
    QMetaObject::invokeMethod(guard(), [this] {
        if (isOnTop())
            if (Navigator *nav = navigator())
                nav->back();
    }, Qt::QueuedConnection);
}
