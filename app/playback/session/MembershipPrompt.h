// How a television player asks a viewer who may not watch on: a signed-in viewer gets the
// membership dialog; a guest gets the sign-in first and, signed in, the title reload (its record
// goes to the player), or, not signed in, the membership dialog, whose Back leads out. The
// membership page itself ("/vip") is followed by the title reload. The player decides when to
// ask and what a reloaded record means.
#pragma once

#include <QVariant>
#include <QVariantMap>

#include <functional>

class EntitlementGate;

class MembershipPrompt {
public:
    using OnRecord = std::function<void(const QVariantMap &record)>;

    explicit MembershipPrompt(EntitlementGate *gate) : m_gate(gate) {}

    // The dialog that fits the viewer; onSignedIn gets the record reloaded after a sign-in.
    void ask(const QVariant &titleId, OnRecord onSignedIn);
    // "/vip", then the title reload (onRecord), while the screen is open.
    void openVipThenReload(const QVariant &titleId, OnRecord onRecord);
    // The title reload alone (onRecord), once at a time.
    void reload(const QVariant &titleId, OnRecord onRecord);

private:
    EntitlementGate *m_gate;
};
