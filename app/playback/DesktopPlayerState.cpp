/*
 * Builds the entitlement gate over this screen with the player dialog's address, and passes on the
 * gate's dialogOpened as this screen's own signal.
 */
#include "playback/DesktopPlayerState.h"

DesktopPlayerState::DesktopPlayerState(QObject *parent)
    : PageState(parent), m_entitlement(new EntitlementGate(this, dialogUrl()))
{
    connect(m_entitlement, &EntitlementGate::dialogOpened, this, &DesktopPlayerState::dialogOpened);
}

const QUrl &DesktopPlayerState::dialogUrl()
{
    static const QUrl url(QStringLiteral("qrc:/Sarvek/components/PlayerDialog.qml"));
    return url;
}
