#include "playback/session/MembershipPrompt.h"

#include "playback/session/EntitlementGate.h"

void MembershipPrompt::ask(const QVariant &titleId, OnRecord onSignedIn)
{
    if (EntitlementGate::isRealUser()) {
        m_gate->showVipDialog();
        return;
    }
    EntitlementGate *gate = m_gate;
    m_gate->signInThenReload(titleId, std::move(onSignedIn), [gate] { gate->showVipDialog(); });
}

void MembershipPrompt::openVipThenReload(const QVariant &titleId, OnRecord onRecord)
{
    m_gate->openVipPage([this, titleId, onRecord] { reload(titleId, onRecord); });
}

void MembershipPrompt::reload(const QVariant &titleId, OnRecord onRecord) { m_gate->reloadTitle(titleId, std::move(onRecord)); }
