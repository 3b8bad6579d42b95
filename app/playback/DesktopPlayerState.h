// What the desktop players share around their entitlement gates: the player dialog (a
// membership offer, an ended title, a broken address), the real-user test, the sign-in page
// shown as a dialog, the title reload that stores the user it brings, the membership page and
// leaving the player. Each player decides when to open which step and what follows it.
#pragma once

#include "platform/PageState.h"

#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DialogHandle;

class DesktopPlayerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state is made by its route")
    // The player dialog's texts: "remind", "back", "vipMessage", "vipButton", "brokenMessage",
    // "endMessage", "endButton".
    Q_PROPERTY(QVariantMap dialogTexts READ dialogTexts CONSTANT)

public:
    explicit DesktopPlayerState(QObject *parent = nullptr);

    // The player dialog and the sign-in page shown as a dialog.
    static const QUrl &dialogUrl();
    static const QUrl &loginDialogUrl();

    virtual QVariantMap dialogTexts() const = 0;
    // A button of the player dialog was chosen (the dialog has closed by then).
    Q_INVOKABLE virtual void dialogChosen(const QString &dialogKind, const QString &choice) = 0;

    bool isReloading() const { return m_isReloading; }

    // A stored "Userinfo" names a user with an id above 0.
    static bool isRealUser();

signals:
    // A dialog of this screen opened ("end", "vip", "broken", "login").
    void dialogOpened(const QString &kind);

protected:
    // The player dialog of the kind over this screen; null when the screen is gone.
    DialogHandle *openDialog(const QString &kind, bool modal);
    // The sign-in page as a dialog; when it closes, onClosed learns whether a user is stored now.
    // Without a sign-in page to show it counts as closed without a sign-in.
    void showLoginDialog(std::function<void(bool signedIn)> onClosed);
    // "Movie/index" {"vid", "device": "web"} once at a time: on "code" 200 with a record the user
    // it carries (an id above 0) goes into the global store and "Userinfo", then onRecord gets
    // the record. Failures change nothing. False when a reload is under way already.
    bool reloadTitle(const QVariant &id, std::function<void(const QVariantMap &record)> onRecord);
    // "/vip" over the player; onClosed once it closes (at once when nothing opened), only while
    // the screen is open.
    void openVipPage(std::function<void()> onClosed);
    // Back to the previous screen, after the dialog that asked has gone.
    void leave();

private:
    bool m_isReloading = false;
};
