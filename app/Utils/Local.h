// Access to what survives a restart (the preference store) and the shared in-memory state
// that hangs off it: the start-up snapshot of the stored user and resume positions.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class PreferenceStore;
class Controller;
class FocusHandle;

namespace Utils {

// The opened preference store; set once by the start-up before anything reads it.
PreferenceStore *prefs();
void setPrefs(PreferenceStore *store);

// get (value absent): read; get with value: store it; "remove"; "clear"; anything else: nothing.
std::optional<QString> local(const QString &key, const QString &type = QStringLiteral("get"),
                             const std::optional<QString> &value = std::nullopt);

// The stored "Userinfo" text as it was at its first read; not refreshed during the run.
std::optional<QString> userinfo();
// Forgets the snapshot so the next read takes it again (tests run several "starts").
void resetUserinfoSnapshot();

// The user record of a stored "Userinfo" text, when it is one: absent, damaged, not a record,
// or without an id above 0 counts as nobody signed in. The start-up, the controller's ready
// step and the login guard all judge the stored user by this.
std::optional<QVariantMap> signedInUser(const std::optional<QString> &userinfoText);

// Resume position in whole seconds for an episode, offered only to a member of the snapshot.
int getSeekTime(qint64 episodeId);

// The registered global controller (null before start-up registers it).
Controller *Commoncontroller();
void setCommoncontroller(Controller *controller);
// The shared focus handles the controller made.
QList<FocusHandle *> &focusNodeList();

}  // namespace Utils
