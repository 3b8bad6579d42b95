/*
 * Ties the shared free-time rule to a television player's dialogs: check shuts the gate at a
 * position and pauses, holds asks again while it stays shut, and the ask steps choose sign-in or
 * membership. Each path ends in afterLoginCheck or showVipDialog, and the gate opens again only
 * when the current record lets the viewer watch the episode.
 */
#include "playback/session/TvFreeTimeGate.h"

#include "platform/Navigator.h"
#include "platform/PageState.h"
#include "playback/session/EntitlementGate.h"
#include "playback/rules/TvSettingRows.h"

TvFreeTimeGate::TvFreeTimeGate(PageState *host, EntitlementGate *steps, Player player)
    : QObject(host), m_host(host), m_steps(steps), m_player(std::move(player))
{
}

bool TvFreeTimeGate::isSignInOpen() const { return m_steps->isSignInOpen(); }

// Read from the player's record and episode on every call, so a reloaded record counts at once.
bool TvFreeTimeGate::entitled() const { return playback::mayPlayFreely(m_player.detail(), m_player.episodeIndex()); }

int TvFreeTimeGate::freeTimeLeftAt(qint64 second) const
{
    return playback::FreeTerms::of(m_player.detail(), m_player.episodeIndex()).leftAt(second);
}

void TvFreeTimeGate::updateCountdown(qint64 second)
{
    // Only a changed value signals, so refreshing on every tick does not wake the screen when
    // nothing moved.
    const int left = freeTimeLeftAt(second);
    if (left == m_freeTimeLeft)
        return;
    m_freeTimeLeft = left;
    emit countdownChanged();
}

QString TvFreeTimeGate::freeTimeText() const { return tvplay::countdownText(m_freeTimeLeft); }

bool TvFreeTimeGate::check(qint64 positionMs)
{
    // A paid episode of a title without free time is never stopped here.
    if (!m_gate.check(playback::FreeTerms::of(m_player.detail(), m_player.episodeIndex()), positionMs, false))
        return false;
    // The pause comes before any dialog, so the picture stops while the viewer is asked.
    m_player.pause();
    if (EntitlementGate::isRealUser())
        afterLoginCheck();
    else
        showLoginThenCheck();
    return true;
}

bool TvFreeTimeGate::holds()
{
    // An open gate or an entitled viewer lets the play request through; only a shut gate facing a
    // viewer who still may not watch holds it.
    if (!m_gate.isBlocked() || entitled())
        return false;
    ask();
    return true;
}

void TvFreeTimeGate::ask()
{
    if (EntitlementGate::isRealUser())
        showVipDialog();
    else
        showLoginThenCheck();
}

void TvFreeTimeGate::afterLoginCheck()
{
    // Reached from reload callbacks, so a closed screen must neither play on nor open a dialog.
    if (!m_host->isOpen())
        return;
    if (entitled()) {
        m_gate.reset();
        m_player.resume();
        return;
    }
    showVipDialog();
}

void TvFreeTimeGate::openVipThenReload(AfterMembership rule)
{
    m_steps->openVipThenReload(m_player.detail().value(QStringLiteral("id")), rule,
                               {m_player.reloaded, [this](const QVariantMap &) { return entitled(); },
                                [this](bool clearGate) {
                                    if (clearGate)
                                        m_gate.reset();
                                    m_player.resume();
                                },
                                [this] { showVipDialog(); }});
}

void TvFreeTimeGate::showVipDialog()
{
    // One gate dialog at a time: a membership dialog already showing, or an open sign-in, keeps
    // another from opening.
    if ((m_vipDialog && m_vipDialog->isOpen()) || m_steps->isSignInOpen())
        return;
    m_vipDialog = m_player.openVipDialog();
}

void TvFreeTimeGate::showLoginThenCheck()
{
    if ((m_vipDialog && m_vipDialog->isOpen()) || m_steps->isSignInOpen())
        return;
    // Signed in: the title is reloaded and asked again. Not: the membership dialog.
    m_steps->signInThenReload(
        m_player.detail().value(QStringLiteral("id")),
        [this](const QVariantMap &detail) {
            if (m_player.leaving())
                return;
            m_player.reloaded(detail);
            afterLoginCheck();
        },
        [this] {
            if (!m_player.leaving())
                showVipDialog();
        },
        m_player.signInClosed);
}
