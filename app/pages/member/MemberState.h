// The member centre ("/member"): the user card (following the global store), the tile panel and
// its three dialogs, and the first page of the watch history.
//
// Opening refreshes the stored user ("tv/userUpdate") and loads the history
// ("member/GetUserView"). Focus moves of the page's own callbacks (Up from a poster, Down from
// "more" or from a lower tile) happen on the next turn of the event loop.
#pragma once

#include "components/RecordListModel.h"
#include "platform/PageState.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FocusHandle;

class MemberState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /member route")
    // The card, from the global store's "userInfo".
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    // "avatarUrl" when present and not empty, else empty (the packaged avatar shows).
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    // "nickName" when present and not empty, else empty (the view shows "kehu").
    Q_PROPERTY(QString nickName READ nickName NOTIFY userChanged)
    // "UID : " followed by the id, or by 0 without a user.
    Q_PROPERTY(QString uidText READ uidText NOTIFY userChanged)
    // "aliaza" with the days for an "end_time" of 1 or more, else "adattikiaza" (current locale).
    Q_PROPERTY(QString membershipText READ membershipText NOTIFY userChanged)

    // The history's first page, at most kHistoryShown entries; roles: img, caption (by the
    // locale), record.
    Q_PROPERTY(RecordListModel *historyModel READ historyModel CONSTANT)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(FocusHandle *moreFocus READ moreFocus CONSTANT)
    Q_PROPERTY(FocusHandle *firstPosterFocus READ firstPosterFocus CONSTANT)

    // The player-choice tile: television only.
    Q_PROPERTY(bool playerChoiceShown READ playerChoiceShown CONSTANT)
    // The lower row's tiles in order, each {name, glyph, key (the label's translation key)}.
    Q_PROPERTY(QVariantList lowerTiles READ lowerTiles CONSTANT)
    // Inline texts and fonts that follow the stored "lang".
    Q_PROPERTY(bool storedChinese READ storedChinese CONSTANT)
    // The settings' "kefuerwm" and "apkUrl" (empty when absent).
    Q_PROPERTY(QString kefuUrl READ kefuUrl NOTIFY settingsChanged)
    Q_PROPERTY(QString apkUrl READ apkUrl NOTIFY settingsChanged)
    // The stored "bofag".
    Q_PROPERTY(QString playerChoice READ playerChoice NOTIFY playerChoiceChanged)
public:
    // How many history entries the centre shows at most: four lines of five.
    static constexpr int kHistoryShown = 20;
    static const QUrl &kefuDialogUrl();
    static const QUrl &playerDialogUrl();
    static const QUrl &phoneAppDialogUrl();

    explicit MemberState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~MemberState() override;

    bool signedIn() const;
    QString avatarUrl() const;
    QString nickName() const;
    QString uidText() const;
    QString membershipText() const;
    RecordListModel *historyModel() const { return m_historyModel; }
    QVariantList history() const { return m_history; }
    FocusHandle *moreFocus() const { return m_moreFocus; }
    FocusHandle *firstPosterFocus() const { return m_firstPosterFocus; }
    bool playerChoiceShown() const;
    QVariantList lowerTiles() const;
    bool storedChinese() const;
    QString kefuUrl() const;
    QString apkUrl() const;
    QString playerChoice() const;

    // The membership line for an "end_time" value under the current locale.
    static QString membershipTextFor(const QVariant &user);

    // Card.
    Q_INVOKABLE void signOut();
    // History.
    Q_INVOKABLE void historyFocused(int index);
    Q_INVOKABLE void openHistory(int index);
    Q_INVOKABLE void openMore();
    // Next-turn focus moves: to "more", to the first poster.
    Q_INVOKABLE void focusMore();
    Q_INVOKABLE void focusFirstPoster();
    // Tiles, by name: "kefu", "vip", "language", "player", "about", "favourites", "phoneApp",
    // "update". Returns whether something opened.
    Q_INVOKABLE bool selectTile(const QString &tile);
    // The player-choice dialog: a choice "0", "1" or "2" is stored and confirmed by a toast.
    Q_INVOKABLE void choosePlayer(const QString &value);
    // The close-button label, by the stored "lang".
    Q_INVOKABLE QString closeText() const;

signals:
    void userChanged();
    void historyChanged();
    void settingsChanged();
    void playerChoiceChanged();

private:
    void loadUserInfo();
    void getdata();
    QVariantMap user() const;
    QVariantMap settings() const;

    QVariantList m_history;
    RecordListModel *m_historyModel;
    FocusHandle *m_moreFocus;
    FocusHandle *m_firstPosterFocus;
};
