// What the desktop players share as screens: their session (playback/PlayerSession) with the
// engine, started and playing properties the pages read, the player dialog (a membership offer,
// an ended title, a broken address) that reads its texts here and reports its buttons here, and
// the entitlement gate (playback/EntitlementGate) whose steps open over this screen. Each player
// decides when to open which step and what follows it.
#pragma once

#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/session/PlayerSession.h"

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
    // The engine, the tick, the gate: one session for the screen's life.
    Q_PROPERTY(PlayerSession *session READ session CONSTANT)
    // The engine of the current episode (a new one per episode start).
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)

public:
    // policy and commitIndex: the session's (see PlayerSession).
    DesktopPlayerState(const playback::SessionPolicy &policy, std::function<void(int)> commitIndex,
                       QObject *parent = nullptr);

    // The desktop players' dialog.
    static const QUrl &dialogUrl();

    virtual QVariantMap dialogTexts() const = 0;
    // A button of the player dialog was chosen (the dialog has closed by then).
    Q_INVOKABLE virtual void dialogChosen(const QString &dialogKind, const QString &choice) = 0;

    PlayerSession *session() const { return m_session; }
    PlayerEngine *engine() const { return m_session->engine(); }
    bool isStarted() const { return m_session->isStarted(); }
    bool isPlaying() const { return m_session->isPlaying(); }
    EntitlementGate *entitlement() const { return m_entitlement; }
    bool isReloading() const { return m_entitlement->isReloading(); }
    static bool isRealUser() { return EntitlementGate::isRealUser(); }

signals:
    // A dialog of this screen opened ("end", "vip", "broken", "login").
    void dialogOpened(const QString &kind);
    void engineChanged();
    void startedChanged();
    void playingChanged();

protected:
    // Back to the previous screen, after the dialog that asked has gone.
    void leave() { m_entitlement->leave(); }

private:
    PlayerSession *m_session;
    EntitlementGate *m_entitlement;
};
