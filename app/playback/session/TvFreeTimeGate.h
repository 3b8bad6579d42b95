// The free-time gate of a television player: where the playing episode's free minutes run out
// for a viewer who may not watch it, the engine is paused and the viewer asked, a guest first to
// sign in (then the title is reloaded and asked again), anyone else whether to become a member.
// Once shut, every request to play asks again until the title, reloaded, lets the viewer watch.
// One dialog of the gate at a time. The player gives its title, its episode and its engine's
// steps; the entitlement steps (EntitlementGate) do the sign-in and the reload.
#pragma once

#include "playback/session/EntitlementGate.h"
#include "playback/rules/PlaybackRules.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DialogHandle;
class PageState;

class TvFreeTimeGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A television player's state owns its gate")
    // The countdown over the picture: free seconds left (-1: none), its line, red near the end.
    Q_PROPERTY(int freeTimeLeft READ freeTimeLeft NOTIFY countdownChanged)
    Q_PROPERTY(QString freeTimeText READ freeTimeText NOTIFY countdownChanged)
    Q_PROPERTY(bool freeTimeUrgent READ freeTimeUrgent NOTIFY countdownChanged)
public:
    struct Player {
        std::function<QVariantMap()> detail;
        std::function<int()> episodeIndex;
        // Pauses a playing engine; plays a paused one.
        std::function<void()> pause;
        std::function<void()> resume;
        // The record reloaded after a sign-in, before it is asked again.
        std::function<void(const QVariantMap &detail)> reloaded;
        // Opens the membership dialog ("vip").
        std::function<DialogHandle *()> openVipDialog;
        // True while the screen is on its way out: no dialog then.
        std::function<bool()> leaving = [] { return false; };
        // The sign-in dialog has closed, either way.
        std::function<void()> signInClosed = {};
    };

    TvFreeTimeGate(PageState *host, EntitlementGate *steps, Player player);

    bool isBlocked() const { return m_gate.isBlocked(); }
    void reset() { m_gate.reset(); }
    // The viewer may watch the playing episode whatever the time (free, or a member).
    bool entitled() const;
    bool isSignInOpen() const;
    // Free seconds left at second, -1 when no countdown shows.
    int freeTimeLeftAt(qint64 second) const;
    // The countdown the screen shows: refreshed at second, its value and its line.
    void updateCountdown(qint64 second);
    int freeTimeLeft() const { return m_freeTimeLeft; }
    QString freeTimeText() const;
    bool freeTimeUrgent() const { return playback::countdownUrgent(m_freeTimeLeft); }

    // The position now: true when the gate shut here (the engine paused, the viewer asked).
    bool check(qint64 positionMs);
    // A request to play: true when the shut gate holds it (and asks again).
    bool holds();
    // Asks the viewer: the sign-in for a guest, else the membership dialog.
    void ask();
    // After a sign-in or a reload: play on when the viewer may now, else the membership dialog.
    void afterLoginCheck();
    void showVipDialog();
    void showLoginThenCheck();
    // "/vip", then the title reload: the record goes to the player, and the rule decides from
    // whether the viewer may now watch the playing episode (the gate opens and a paused engine
    // plays on, or the membership dialog again).
    void openVipThenReload(AfterMembership rule);

signals:
    void countdownChanged();

private:
    PageState *m_host;
    EntitlementGate *m_steps;
    Player m_player;
    playback::FreeTimeGate m_gate;
    QPointer<DialogHandle> m_vipDialog;
    int m_freeTimeLeft = -1;
};
