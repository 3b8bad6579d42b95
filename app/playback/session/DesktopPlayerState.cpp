/*
 * Joins one player session and one entitlement gate under a screen state. It forwards their
 * signals so that QML bindings on engine, started and playing, and on dialog openings, refresh.
 */
#include "playback/session/DesktopPlayerState.h"

DesktopPlayerState::DesktopPlayerState(const playback::SessionPolicy &policy, std::function<void(int)> commitIndex,
                                       QObject *parent)
    : PageState(parent),
      m_session(new PlayerSession(this, policy, std::move(commitIndex))),
      m_entitlement(new EntitlementGate(this, dialogUrl()))
{
    // Re-emitted as this object's own signals, because the Q_PROPERTYs notify through this object
    // and not through the session or gate.
    connect(m_entitlement, &EntitlementGate::dialogOpened, this, &DesktopPlayerState::dialogOpened);
    connect(m_session, &PlayerSession::engineChanged, this, &DesktopPlayerState::engineChanged);
    connect(m_session, &PlayerSession::startedChanged, this, &DesktopPlayerState::startedChanged);
    connect(m_session, &PlayerSession::playingChanged, this, &DesktopPlayerState::playingChanged);
}

const QUrl &DesktopPlayerState::dialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/components/PlayerDialog.qml"));
    return url;
}
