/*
 * Carries out each entitlement step for a host screen and reports dialog openings through
 * dialogOpened. Three flags keep steps from overlapping: m_isReloading spans a title request,
 * m_signInOpen the sign-in dialog and m_vipThenReloadOpen the membership page. The sign-in, page
 * and notice callbacks are connected or queued on the host's guard object, so none runs once that
 * object is gone.
 */
#include "playback/session/EntitlementGate.h"

#include "Utils/Controller.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/SignInNotice.h"
#include "playback/rules/PlaybackRules.h"
#include "platform/Navigator.h"
#include "platform/PageState.h"

#include <QFile>
#include <QJsonDocument>

EntitlementGate::EntitlementGate(PageState *host, const QUrl &dialogUrl)
    : QObject(host), m_host(host), m_dialogUrl(dialogUrl)
{
}

const QUrl &EntitlementGate::loginDialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/login/LoginDialog.qml"));
    return url;
}

bool EntitlementGate::isRealUser()
{
    return Utils::signedInUser(Utils::local(QStringLiteral("Userinfo"))).has_value();
}

DialogHandle *EntitlementGate::openPlayerDialog(PageState *host, const QUrl &dialogUrl, const QString &kind, bool modal,
                                                const QVariantMap &extra)
{
    Navigator *nav = host->navigator();
    if (!nav || !host->isOpen())
        return nullptr;
    // Extra properties are inserted after these, so an extra "kind" or "playerState" replaces the
    // given one.
    QVariantMap properties{{QStringLiteral("playerState"), QVariant::fromValue<QObject *>(host)},
                           {QStringLiteral("kind"), kind}};
    properties.insert(extra);
    return nav->showDialog(PageSpec{dialogUrl, {}}, modal, properties);
}

DialogHandle *EntitlementGate::openDialog(const QString &kind, bool modal, const QVariantMap &extra)
{
    DialogHandle *handle = openPlayerDialog(m_host, m_dialogUrl, kind, modal, extra);
    if (handle)
        emit dialogOpened(kind);
    return handle;
}

// The QPointer turns null once the dialog object is deleted, and isOpen covers one still alive but
// closed.
bool EntitlementGate::isVipDialogOpen() const { return m_vipDialog && m_vipDialog->isOpen(); }

void EntitlementGate::showVipDialog(bool modal)
{
    if (isVipDialogOpen())
        return;
    m_vipDialog = openDialog(QStringLiteral("vip"), modal);
}

void EntitlementGate::showLogin(std::function<void(bool signedIn)> onClosed)
{
    Navigator *nav = m_host->navigator();
    if (!nav || !m_host->isOpen())
        return;
    DialogHandle *login = nullptr;
    // The sign-in dialog is shown only when its file exists among the resources, looked up by the
    // URL's path with a leading ':'.
    if (QFile::exists(QLatin1Char(':') + loginDialogUrl().path()))
        login = nav->showDialog(PageSpec{loginDialogUrl(), {}}, true);
    if (!login) {
        // Queued, not called directly, so the caller gets its answer asynchronously, as from a
        // real dialog, and only while the guard exists.
        QMetaObject::invokeMethod(m_host->guard(), [onClosed] { onClosed(false); }, Qt::QueuedConnection);
        return;
    }
    emit dialogOpened(QStringLiteral("login"));
    // signedIn is read from the stored user when the dialog closes, so a dialog that closes
    // without storing one answers false.
    connect(login, &DialogHandle::closed, m_host->guard(), [onClosed] { onClosed(isRealUser()); });
}

bool EntitlementGate::storeRecordUser(const QVariantMap &record, StoredUser which)
{
    const QVariant user = record.value(QStringLiteral("user"));
    if (user.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap fields = user.toMap();
    if (Utils::toInt(fields.value(QStringLiteral("id"))) <= 0)
        return false;
    if (which == StoredUser::Named && Utils::toText(fields.value(QStringLiteral("nickName"))).isEmpty())
        return false;
    if (Controller *controller = Utils::Commoncontroller())
        controller->set(QStringLiteral("userInfo"), user);
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                 QString::fromUtf8(QJsonDocument::fromVariant(user).toJson(QJsonDocument::Compact)));
    return true;
}

bool EntitlementGate::reloadTitle(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord)
{
    if (m_isReloading || !m_host->isOpen())
        return false;
    // Set before the request and cleared first thing in the reply, whatever the reply holds, so a
    // failed reply lets the next reload start.
    m_isReloading = true;
    Utils::Krequest(m_host->guard(), QStringLiteral("Movie/index"),
                    Utils::FormBody{{QStringLiteral("vid"), id}, {QStringLiteral("device"), QStringLiteral("web")}},
                    [this, onRecord](const Utils::ApiReply &reply) {
                        m_isReloading = false;
                        const QVariant data = Utils::replyData(reply);
                        if (!Utils::isOk(reply) || data.typeId() != QMetaType::QVariantMap)
                            return;
                        const QVariantMap record = data.toMap();
                        // onRecord gets the record even when storeRecordUser rejects the user it
                        // carries.
                        storeRecordUser(record, StoredUser::RealUser);
                        onRecord(record);
                    });
    return true;
}

void EntitlementGate::signInThenReload(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord,
                                       std::function<void()> onNoSignIn, std::function<void()> onClosed)
{
    // These are the same conditions under which showLogin returns without calling back. Once past
    // them, the callback always runs and clears the flag.
    if (m_signInOpen || !m_host->navigator() || !m_host->isOpen())
        return;
    m_signInOpen = true;
    showLogin([this, id, onRecord, onNoSignIn, onClosed](bool signedIn) {
        m_signInOpen = false;
        // onClosed runs even when the host has closed meanwhile. The reload and onNoSignIn wait
        // for an open host.
        if (onClosed)
            onClosed();
        if (!m_host->isOpen())
            return;
        if (signedIn)
            reloadTitle(id, onRecord);
        else if (onNoSignIn)
            QMetaObject::invokeMethod(m_host->guard(), onNoSignIn, Qt::QueuedConnection);
    });
}

void EntitlementGate::openVipPage(std::function<void()> onClosed)
{
    Navigator *nav = m_host->navigator();
    if (!nav || !m_host->isOpen())
        return;
    // Back from "/vip" (or from the sign-in page its guard opened instead).
    if (PageHandle *vip = nav->pushRoute(QStringLiteral("/vip"))) {
        // onClosed is called without a check, here and when nothing opens, so callers must pass
        // one.
        connect(vip, &PageHandle::closed, m_host->guard(), [onClosed] { onClosed(); });
        return;
    }
    // Nothing opened: as if the page had closed at once.
    onClosed();
}

// ResumeMember gives an entitled viewer resume and clearGate, and an unentitled one nothing.
// CheckAgain differs only for the unentitled viewer, who gets dialogAgain.
MembershipOutcome EntitlementGate::afterMembership(AfterMembership rule, bool entitled)
{
    switch (rule) {
    case AfterMembership::ResumeMember:
        return {entitled, entitled, false};
    case AfterMembership::CheckAgain:
        return {entitled, entitled, !entitled};
    }
    return {};
}

void EntitlementGate::openVipThenReload(const QVariant &id, AfterMembership rule, MembershipSteps steps)
{
    // Set while "/vip" is up so that reloadOnSignIn leaves a sign-in made from that page to the
    // reload below.
    m_vipThenReloadOpen = true;
    openVipPage([this, id, rule, steps] {
        m_vipThenReloadOpen = false;
        reloadTitle(id, [this, rule, steps](const QVariantMap &record) {
            if (steps.takeRecord)
                steps.takeRecord(record);
            // Without an entitled step, the viewer counts as entitled when playback::isMember
            // accepts the record's "user".
            const bool entitled = steps.entitled ? steps.entitled(record)
                                                 : playback::isMember(record.value(QStringLiteral("user")));
            const MembershipOutcome outcome = afterMembership(rule, entitled);
            if (outcome.resume && steps.resume)
                steps.resume(outcome.clearGate);
            if (outcome.dialogAgain) {
                if (steps.dialogAgain)
                    steps.dialogAgain();
                else
                    showVipDialog();
            }
        });
    });
}

void EntitlementGate::reloadOnSignIn(std::function<QVariant()> titleId,
                                     std::function<void(const QVariantMap &record)> takeRecord)
{
    // The connection dies with the host's guard. titleId is asked at each sign-in, so it names
    // whichever title is shown then.
    connect(SignInNotice::instance(), &SignInNotice::userSignedIn, m_host->guard(), [this, titleId, takeRecord] {
        if (m_signInOpen || m_vipThenReloadOpen || !m_host->isOpen())
            return;
        reloadTitle(titleId(), takeRecord);
    });
}

void EntitlementGate::leave()
{
    if (!m_host->isOpen())
        return;
    // Queued so the dialog that asked has closed first. back runs only while the host is the top
    // screen, so a page opened later is not popped instead.
    QMetaObject::invokeMethod(m_host->guard(), [this] {
        if (m_host->isOnTop())
            if (Navigator *nav = m_host->navigator())
                nav->back();
    }, Qt::QueuedConnection);
}
