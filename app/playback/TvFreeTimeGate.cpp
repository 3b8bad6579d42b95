/*
 * Stops a television player when m_gate reports, at a playback position, that free viewing has
 * ended, and leads to sign-in or membership. A guest is asked to sign in first, and a signed-in
 * user gets the membership dialog. After a sign-in the title is reloaded and checked again. The
 * Player callbacks supply the detail, pausing, resuming and dialogs, and m_host's isOpen stops
 * every later step once the screen has closed.
 */
#include "playback/TvFreeTimeGate.h"

#include "platform/Navigator.h"
#include "platform/PageState.h"
#include "playback/EntitlementGate.h"
#include "playback/TvSettingRows.h"

TvFreeTimeGate::TvFreeTimeGate(PageState *host, EntitlementGate *steps, Player player)
    : QObject(host), m_host(host), m_steps(steps), m_player(std::move(player))
{
}

bool TvFreeTimeGate::entitled() const { return playback::mayPlayFreely(m_player.detail(), m_player.episodeIndex()); }

int TvFreeTimeGate::freeTimeLeftAt(qint64 second) const
{
    const QVariantMap detail = m_player.detail();
    return playback::freeTimeLeft(playback::isPaidEpisode(playback::episodeAt(detail, m_player.episodeIndex())),
                                  playback::isMember(detail.value(QStringLiteral("user"))),
                                  playback::freeMinutes(detail), second);
}

void TvFreeTimeGate::updateCountdown(qint64 second)
{
    const int left = freeTimeLeftAt(second);
    // Emitting only on change keeps a per-second update from raising countdownChanged while the
    // remaining time stays the same.
    if (left == m_freeTimeLeft)
        return;
    m_freeTimeLeft = left;
    emit countdownChanged();
}

QString TvFreeTimeGate::freeTimeText() const { return tvplay::countdownText(m_freeTimeLeft); }

bool TvFreeTimeGate::check(qint64 positionMs)
{
    const QVariantMap detail = m_player.detail();
    const bool paid = playback::isPaidEpisode(playback::episodeAt(detail, m_player.episodeIndex()));
    const int minutes = playback::freeMinutes(detail);
    // A paid episode of a title without free time is never stopped here.
    if (minutes <= 0 || !m_gate.check(paid, playback::isMember(detail.value(QStringLiteral("user"))), minutes, positionMs))
        return false;
    m_player.pause();
    if (EntitlementGate::isRealUser())
        afterLoginCheck();
    else
        showLoginThenCheck();
    return true;
}

bool TvFreeTimeGate::holds()
{
    // A title that has become playable since the block lets the caller go on without clearing the
    // gate.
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
    // A step finishing after the screen has closed does nothing.
    if (!m_host->isOpen())
        return;
    if (entitled()) {
        // The block is lifted and playback resumes where check paused it.
        m_gate.reset();
        m_player.resume();
        return;
    }
    showVipDialog();
}

void TvFreeTimeGate::showVipDialog()
{
    // At most one of the two dialogs shows at a time; a request while either is showing is
    // dropped.
    if ((m_vipDialog && m_vipDialog->isOpen()) || m_signInOpen)
        return;
    m_vipDialog = m_player.openVipDialog();
}

void TvFreeTimeGate::showLoginThenCheck()
{
    if ((m_vipDialog && m_vipDialog->isOpen()) || m_signInOpen)
        return;
    m_signInOpen = true;
    // Signed in: the title is reloaded and asked again. Not: the membership dialog, once the
    // sign-in has gone, whose Back leads out (reopening the sign-in at every Back left a guest no
    // way out).
    m_steps->showLogin([this](bool signedIn) {
        // Cleared first, so the membership dialog opened below is not refused by showVipDialog's
        // guard.
        m_signInOpen = false;
        if (m_player.signInClosed)
            m_player.signInClosed();
        if (!m_host->isOpen())
            return;
        if (signedIn) {
            m_steps->reloadTitle(m_player.detail().value(QStringLiteral("id")), [this](const QVariantMap &detail) {
                // The reload answers later, and a player that is leaving by then takes no detail.
                if (m_player.leaving())
                    return;
                m_player.reloaded(detail);
                afterLoginCheck();
            });
        } else {
            // Queued on the host's guard, so the membership dialog opens only after the sign-in
            // has gone, and not at all if the guard object is destroyed first.
            QMetaObject::invokeMethod(m_host->guard(), [this] {
                if (!m_player.leaving())
                    showVipDialog();
            }, Qt::QueuedConnection);
        }
    });
}
