// The demo server's accounts: users by id, WeChat sign-in and binding scenes, phone codes and
// membership orders. The phone is played by the confirm address ("/demo/confirm"), which
// scripts/demo-confirm.sh calls. Lives in the server thread: every call comes from there.
#pragma once

#include "ApiServer.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace apiserver {

class DemoAccounts {
public:
    explicit DemoAccounts(const QString &origin);

    // A reply for the account paths, or nothing for any other path.
    std::optional<ScriptedReply> answer(const ReceivedRequest &request);

    // The user as "tv/userUpdate" and the title pages return it. Ids the server has not met
    // are members with 30 days, except the demo non-member 1002.
    QJsonObject userRecord(qint64 id) const;

    // How long a long poll ("tv/wxloginstate", "tv/getpaystate") is held before it is refused.
    static constexpr int kHoldMs = 55000;

private:
    struct Account {
        QString nickName;
        QString phone;
        QString openId;
        int days = 0;
    };
    enum class SceneKind { SignIn, Binding };
    struct Scene {
        SceneKind kind = SceneKind::SignIn;
        qint64 uid = 0;          // binding: the user to bind; sign-in: who signed in once confirmed
        bool confirmed = false;
        qint64 createdMs = 0;
        quint64 serial = 0;
    };
    struct Order {
        qint64 uid = 0;
        int days = 0;
        bool paid = false;
        qint64 createdMs = 0;
        quint64 serial = 0;
    };
    struct SentCode {
        QString code;
        qint64 sentMs = 0;
    };

    Account &account(qint64 id);
    QString newSceneId(SceneKind kind, qint64 uid);
    ScriptedReply qrTicket(const QString &sceneId) const;

    ScriptedReply signInQr();
    ScriptedReply bindQr(const ReceivedRequest &request);
    ScriptedReply sceneState(const ReceivedRequest &request);
    ScriptedReply sendCode(const ReceivedRequest &request);
    ScriptedReply phoneLogin(const ReceivedRequest &request);
    ScriptedReply planList() const;
    ScriptedReply buy(const ReceivedRequest &request);
    ScriptedReply payState(const ReceivedRequest &request);
    ScriptedReply confirm(const ReceivedRequest &request);
    std::optional<ScriptedReply> qrPicture(const QString &path) const;

    QString m_origin;
    QHash<qint64, Account> m_accounts;
    QHash<QString, Scene> m_scenes;
    QHash<qint64, Order> m_orders;
    QHash<QString, SentCode> m_codes;   // by phone number
    qint64 m_nextUserId = 2001;
    qint64 m_nextOrderId = 50001;
    quint64 m_serial = 0;
};

}  // namespace apiserver
