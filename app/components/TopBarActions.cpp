/*
 * Turns top-bar button names into navigation on a Navigator. actionFor is the table from name to
 * action; run dispatches on the action's kind. The "vip" button goes through handleVipButtonPress,
 * which opens the account-binding dialog instead of pushing /vip when the stored user needs
 * binding. That dialog opener is a process-wide function installed by setBindWechatDialogOpener.
 * TopBarActions is the QML face: create builds one per engine, and select uses that engine's
 * navigator.
 */
#include "components/TopBarActions.h"

#include "Utils/Controller.h"
#include "components/AppbarClock.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "platform/Navigator.h"

#include <QDebug>
#include <QtQml>

namespace {

std::function<bool(Navigator &)> &bindDialogOpener()
{
    // Shared by every caller and empty until setBindWechatDialogOpener runs; a later call replaces
    // it.
    static std::function<bool(Navigator &)> opener;
    return opener;
}

}  // namespace

namespace TopBar {

// An unknown name gives nullopt, so run returns false without touching the navigator.
std::optional<Action> actionFor(const QString &button)
{
    using K = Action::Kind;
    if (button == QLatin1String("back"))
        return Action{K::Back, {}, {}};
    if (button == QLatin1String("home"))
        return Action{K::ClearAndPush, QStringLiteral("/home"), {}};
    // Both names push the same route; the "type" argument carries the button name so the page can
    // tell them apart.
    if (button == QLatin1String("korgan") || button == QLatin1String("saklanma"))
        return Action{K::Push, QStringLiteral("/common"), {{QStringLiteral("type"), button}}};
    if (button == QLatin1String("search"))
        return Action{K::Push, QStringLiteral("/search"), {}};
    if (button == QLatin1String("vip"))
        return Action{K::Membership, QStringLiteral("/vip"), {}};
    if (button == QLatin1String("member"))
        return Action{K::Push, QStringLiteral("/member"), {}};
    return std::nullopt;
}

bool run(const QString &button, Navigator &navigator)
{
    const std::optional<Action> action = actionFor(button);
    if (!action)
        return false;
    switch (action->kind) {
    case Action::Kind::Back: return navigator.back();
    case Action::Kind::ClearAndPush: return navigator.clearAndPush(action->route, action->arguments);
    case Action::Kind::Push: return navigator.push(action->route, action->arguments);
    case Action::Kind::Membership: return Utils::handleVipButtonPress(navigator);
    }
    // Reached only if kind holds a value outside the four enumerators.
    return false;
}

}  // namespace TopBar

namespace Utils {

// For example, phone "123" with web_openid "123" gives true. An empty phone gives false whatever
// web_openid holds.
bool needsWechatBinding(const QVariant &userInfo)
{
    const QVariantMap user = userInfo.toMap();
    const QString phone = Utils::toText(user.value(QStringLiteral("phone")));
    return !phone.isEmpty() && Utils::toText(user.value(QStringLiteral("web_openid"))) == phone;
}

bool handleVipButtonPress(Navigator &navigator)
{
    const Controller *controller = Utils::Commoncontroller();
    // With no controller the binding check is skipped and /vip is pushed directly.
    if (controller && needsWechatBinding(controller->get(QStringLiteral("userInfo"))))
        return showBindWechatDialog(navigator);
    return navigator.push(QStringLiteral("/vip"));
}

bool showBindWechatDialog(Navigator &navigator)
{
    if (bindDialogOpener())
        return bindDialogOpener()(navigator);
    qDebug().noquote() << "the account-binding dialog is not built yet";
    return false;
}

void setBindWechatDialogOpener(std::function<bool(Navigator &)> opener) { bindDialogOpener() = std::move(opener); }

}  // namespace Utils

TopBarActions::TopBarActions(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine) {}

bool TopBarActions::select(const QString &button)
{
    // Without an engine it falls back to the global navigator; if no navigator is found, select
    // returns false.
    Navigator *navigator = m_engine ? Navigator::forEngine(m_engine) : Navigator::instance();
    return navigator && TopBar::run(button, *navigator);
}

TopBarActions *TopBarActions::create(QQmlEngine *engine, QJSEngine *) { return new TopBarActions(engine); }

QString TopBarActions::clockText(const QVariant &time) const { return AppbarClock::format(time.toDateTime()); }
