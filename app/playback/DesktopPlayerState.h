// What the desktop players share as screens: the player dialog (a membership offer, an ended
// title, a broken address) that reads its texts here and reports its buttons here, and the
// entitlement gate (playback/EntitlementGate) whose steps open over this screen. Each player
// decides when to open which step and what follows it.
#pragma once

#include "platform/PageState.h"
#include "playback/EntitlementGate.h"

#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DesktopPlayerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state is made by its route")
    // The player dialog's texts: "remind", "back", "vipMessage", "vipButton", "brokenMessage",
    // "endMessage", "endButton".
    Q_PROPERTY(QVariantMap dialogTexts READ dialogTexts CONSTANT)

public:
    explicit DesktopPlayerState(QObject *parent = nullptr);

    // The desktop players' dialog.
    static const QUrl &dialogUrl();

    virtual QVariantMap dialogTexts() const = 0;
    // A button of the player dialog was chosen (the dialog has closed by then).
    Q_INVOKABLE virtual void dialogChosen(const QString &dialogKind, const QString &choice) = 0;

    EntitlementGate *entitlement() const { return m_entitlement; }
    bool isReloading() const { return m_entitlement->isReloading(); }
    static bool isRealUser() { return EntitlementGate::isRealUser(); }

signals:
    // A dialog of this screen opened ("end", "vip", "broken", "login").
    void dialogOpened(const QString &kind);

protected:
    // Back to the previous screen, after the dialog that asked has gone.
    void leave() { m_entitlement->leave(); }

private:
    EntitlementGate *m_entitlement;
};
