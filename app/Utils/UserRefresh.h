// Refreshing the signed-in user from the server ("tv/userUpdate"), as the member centre does
// when it opens and the purchase page does after a payment: the stored record is replaced only
// by a reply whose "code" is the number 200 and whose "data" is a user record with an id above
// 0, and then in all three places at once ("Userinfo", "Tokens", the global "userInfo").
#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace Utils {

// "code" is the number 200 (a text "200" is not).
bool isCodeNumber200(const QVariant &reply);

// The "id" of the user stored under "Userinfo"; 0 when nobody is stored.
qint64 storedUserId();

// Writes a user record: "Userinfo" (the record as JSON, as the server sent it), "Tokens" (its
// id as decimal text) and the global store's "userInfo".
void storeSignedInUser(const QVariantMap &user);

// POST "tv/userUpdate" {"uid": the stored user's id, "device": "web"}; nothing is sent while no
// user is stored (done is then not called). The reply is handled while context lives (null: for
// the rest of the run); done learns whether the user was stored.
void refreshStoredUser(QObject *context, std::function<void(bool stored)> done = {});

}  // namespace Utils
