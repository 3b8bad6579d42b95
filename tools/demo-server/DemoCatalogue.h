// The sample catalogue the demo server answers with when no reply is scripted for a path.
// It lives in the server thread: every call comes from there.
#pragma once

#include "ApiServer.h"
#include "DemoAccounts.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <optional>

namespace apiserver {

class DemoCatalogue {
public:
    // origin: "https://127.0.0.1:<port>", the address every picture URL in a reply points at.
    explicit DemoCatalogue(const QString &origin);

    // A reply for the request, or nothing when the catalogue does not know the path.
    std::optional<ScriptedReply> answer(const ReceivedRequest &request);

    // The free minutes of the paid titles that offer some (1 unless the server was told
    // otherwise): walks through a player on a busy machine can take longer than one minute of
    // playing, and would then meet the sign-in dialog instead of the player.
    static void setFreeMinutes(int minutes);

private:
    ScriptedReply settings() const;
    ScriptedReply userUpdate(const ReceivedRequest &request) const;
    ScriptedReply home(const ReceivedRequest &request) const;
    ScriptedReply collectionInfo(const ReceivedRequest &request) const;
    ScriptedReply titleDetail(const ReceivedRequest &request) const;
    ScriptedReply viewRecord(const ReceivedRequest &request);
    ScriptedReply favourite(const ReceivedRequest &request);
    QJsonObject userRecord(qint64 id) const;
    std::optional<ScriptedReply> picture(const QString &path);

    QString m_origin;
    DemoAccounts m_accounts;   // users, sign-in, binding and orders
    QHash<QString, QByteArray> m_pictures;   // generated PNGs by path
    QHash<qint64, QSet<int>> m_favourites;   // title ids by user id
    QHash<qint64, QList<int>> m_views;       // viewed title ids by user id, newest last
};

}  // namespace apiserver
