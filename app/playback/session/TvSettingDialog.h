// The setting dialogs of a television player (speed, episodes, quality, picture fit, player
// choice): one open at a time, and what follows one's going, the same in both players: the
// panel hides and the picture plays again where its source can; after a picture fit only a
// little later, once the new fit has been applied.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class DialogHandle;
class PageState;

class TvSettingDialog : public QObject {
    Q_OBJECT
public:
    struct Player {
        std::function<void()> hidePanel;
        // Plays again if the source can (a tripped gate answers with its dialog instead).
        std::function<void()> playIfReady;
        // Runs step after delayMs, bound as the player binds its delayed steps.
        std::function<void(int delayMs, std::function<void()> step)> later;
    };

    // Dialogs open from dialogUrl with {"playerState": host, "kind": kind}.
    TvSettingDialog(PageState *host, const QUrl &dialogUrl, Player player);

    // The dialog of kind; null while one is open or once the screen has gone.
    DialogHandle *open(const QString &kind);
    bool isOpen() const;
    // The open dialog goes (its choice is made); closed() follows.
    void close();
    // What follows a setting dialog's going (fit: the picture-fit dialog).
    void resume(bool fit) { resume(m_player, fit); }
    // The same for a player that opens its setting dialogs itself.
    static void resume(const Player &player, bool fit);

signals:
    void opened(const QString &kind);
    void closed(const QString &kind);

private:
    PageState *m_host;
    QUrl m_dialogUrl;
    Player m_player;
    QPointer<DialogHandle> m_open;
};
