// The steps every player takes when a viewer may not watch on: the real-user test, the sign-in
// page shown as a dialog, the title reload ("Movie/index") that stores the user it brings, the
// membership page "/vip", and the player's own dialog (a membership offer, an ended title, a
// broken address). The player decides when to take which step and what follows it; the gate
// only knows how. Each player gives its own dialog file and what that dialog is handed.
//
// Every step is bound to the host screen: nothing opens over a closed screen and no callback
// runs after it closed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class DialogHandle;
class PageState;

// What a player does once the membership page has closed and the title is reloaded. The steps
// are the same for every player; which of these follows is the player's own rule.
enum class AfterMembership {
    // Go on (gate cleared) only when the fresh record names a member; anyone else stays
    // stopped and no dialog reopens by itself.
    ResumeMember,
    // The player's own check after sign-in: an entitled viewer goes on (gate cleared), anyone
    // else gets the membership dialog again.
    CheckAgain,
};

// Which user a "Movie/index" record brings is stored: one whose id is above 0 (the player's
// reload), or one that also has a "nickName" (a title opened by its id).
enum class StoredUser {
    RealUser,
    Named,
};

// The outcome of that rule for a viewer the player's check finds entitled or not.
struct MembershipOutcome {
    bool resume = false;
    bool clearGate = false;
    bool dialogAgain = false;
    bool operator==(const MembershipOutcome &) const = default;
};

class EntitlementGate : public QObject {
    Q_OBJECT
public:
    // The player's dialog is dialogUrl, opened with {"playerState": host, "kind": kind} and
    // whatever extra properties the caller adds.
    EntitlementGate(PageState *host, const QUrl &dialogUrl);

    static const QUrl &loginDialogUrl();
    const QUrl &dialogUrl() const { return m_dialogUrl; }

    // A stored "Userinfo" names a user with an id above 0.
    static bool isRealUser();
    bool isReloading() const { return m_isReloading; }

    // The player dialog of the kind over the host; null when the host is gone.
    DialogHandle *openDialog(const QString &kind, bool modal, const QVariantMap &extra = {});
    // The same for any player dialog file: {"playerState": host, "kind": kind} and extra.
    static DialogHandle *openPlayerDialog(PageState *host, const QUrl &dialogUrl, const QString &kind, bool modal,
                                          const QVariantMap &extra = {});
    // The membership dialog ("vip"), once at a time.
    void showVipDialog(bool modal = true);
    bool isVipDialogOpen() const;
    // The sign-in page as a dialog; when it closes, onClosed learns whether a user is stored
    // now. Without a sign-in page to show it counts as closed without a sign-in.
    void showLogin(std::function<void(bool signedIn)> onClosed);
    // "Movie/index" {"vid", "device": "web"} once at a time: on "code" 200 with a record the
    // user it carries (an id above 0) goes into the global store and "Userinfo", then onRecord
    // gets the record. Failures change nothing. False when a reload is under way already.
    bool reloadTitle(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord);
    // The record's "user", when it passes which, goes into the global store ("userInfo") and
    // "Userinfo"; true when it did.
    static bool storeRecordUser(const QVariantMap &record, StoredUser which);
    // The sign-in page, once at a time. When it closes: onClosed first, either way; then, while
    // the host is open, signed in, the title reload (onRecord); not, onNoSignIn once the closing
    // dialog has gone (it opens the membership dialog, whose Back leads out: reopening the
    // sign-in at every Back left a guest no way out).
    void signInThenReload(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord,
                          std::function<void()> onNoSignIn, std::function<void()> onClosed = {});
    bool isSignInOpen() const { return m_signInOpen; }
    // "/vip" over the host; onClosed once it closes (at once when nothing opened), only while
    // the host is open.
    void openVipPage(std::function<void()> onClosed);
    // What follows the membership page for a player of the rule, on values.
    static MembershipOutcome afterMembership(AfterMembership rule, bool entitled);
    // What a player hands the membership step: how it takes the reloaded record, whether that
    // record entitles the viewer (a member by its "user" when not given), and how it goes on.
    struct MembershipSteps {
        std::function<void(const QVariantMap &record)> takeRecord;
        std::function<bool(const QVariantMap &record)> entitled;
        std::function<void(bool clearGate)> resume;
        // Opens the membership dialog again; the gate's own (showVipDialog) when not given. A
        // player whose dialog answers through its own opener gives that, or the dialog shown
        // again would take no choice.
        std::function<void()> dialogAgain = {};
    };
    // "/vip", then (while the host is open) the title reload, then the rule's outcome.
    void openVipThenReload(const QVariant &id, AfterMembership rule, MembershipSteps steps);
    // A sign-in over the host (SignInNotice) reloads the title named by titleId while the host is
    // open, and takeRecord gets the fresh record: the guest's record would go on refusing a
    // member, as after the sign-in that "/vip" opens for a guest's locked episode. A sign-in
    // opened by the two steps above is left to them, as they reload once it has closed.
    void reloadOnSignIn(std::function<QVariant()> titleId, std::function<void(const QVariantMap &record)> takeRecord);
    // Back to the previous screen, after the dialog that asked has gone.
    void leave();

signals:
    // A dialog opened over the host ("end", "vip", "broken", "login", ...).
    void dialogOpened(const QString &kind);

private:
    PageState *m_host;
    QUrl m_dialogUrl;
    bool m_isReloading = false;
    bool m_signInOpen = false;
    bool m_vipThenReloadOpen = false;
    QPointer<DialogHandle> m_vipDialog;
};
