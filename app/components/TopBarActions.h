// What the buttons of the top bars do. The views call TopBar.select("search") and the like;
// the routes and their arguments live here so that they can be checked without drawing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class Navigator;
class QJSEngine;
class QQmlEngine;

namespace TopBar {

// How a button reaches its page.
struct Action {
    enum class Kind {
        Back,          // one page back
        ClearAndPush,  // replace the whole page stack
        Push,          // open over the current page
        Membership,    // Utils::handleVipButtonPress
    };
    Kind kind;
    QString route;
    QVariantMap arguments;
};

// The button names: "back", "home", "korgan" (watched), "saklanma" (favourites), "search",
// "vip", "member". Nothing for any other name.
std::optional<Action> actionFor(const QString &button);

// Runs the button's action on navigator; false when nothing opened.
bool run(const QString &button, Navigator &navigator);

}  // namespace TopBar

namespace Utils {

// The membership button: a user whose "web_openid" equals his "phone" gets the account-binding
// dialog first; everyone else opens "/vip" (behind the login guard). Reads "userInfo" of the
// global store. Returns whether a page or dialog opened.
bool handleVipButtonPress(Navigator &navigator);

// Whether a user record needs the binding dialog before membership.
bool needsWechatBinding(const QVariant &userInfo);

// Opens the account-binding dialog. Until the dialog is built it opens nothing; the sign-in
// part sets the opener when it has one.
bool showBindWechatDialog(Navigator &navigator);
void setBindWechatDialogOpener(std::function<bool(Navigator &)> opener);

}  // namespace Utils

// The QML singleton "TopBar".
class TopBarActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TopBar)
    QML_SINGLETON
public:
    explicit TopBarActions(QQmlEngine *engine, QObject *parent = nullptr);
    // One per engine: the actions open pages in that engine.
    static TopBarActions *create(QQmlEngine *engine, QJSEngine *);

    // Runs the action of a top-bar button (names as for TopBar::actionFor).
    Q_INVOKABLE bool select(const QString &button);
    // The clock's text for a time: "09:05".
    Q_INVOKABLE QString clockText(const QVariant &time) const;

private:
    QPointer<QQmlEngine> m_engine;
};
