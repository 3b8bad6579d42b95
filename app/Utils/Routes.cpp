#include "Utils/Routes.h"

#include "Utils/Local.h"
#include "components/FocusNavigatorObserver.h"
#include "pages/home/HomeState.h"
#include "pages/langguage/LangguageState.h"
#include "pages/login/LoginState.h"
#include "pages/member/MemberState.h"
#include "pages/vip/VipState.h"

std::optional<QString> AuthMiddleware::redirect(const QString &) {
    // Judged like the start-up judges it: a damaged record or one without a real id is no user.
    if (!Utils::signedInUser(Utils::local(QStringLiteral("Userinfo"))))
        return QStringLiteral("/login");
    return std::nullopt;
}

RouteWatcher detailRouteObserver;

namespace Routes {

QList<RouteDefinition> routes() {
    static const auto auth = std::make_shared<AuthMiddleware>();
    // "/kanal" and "/detail" have a desktop and a television page; the choice is made each
    // time the route opens.
    return {
        {.name = QStringLiteral("/home"), .page = page<HomeState>(QStringLiteral("qrc:/Sarvek/pages/home/HomePage.qml"))},
        {.name = QStringLiteral("/login"), .page = page<LoginState>(QStringLiteral("qrc:/Sarvek/pages/login/LoginPage.qml"))},
        {.name = QStringLiteral("/langguage"),
         .page = page<LangguageState>(QStringLiteral("qrc:/Sarvek/pages/langguage/LangguagePage.qml"))},
        {.name = QStringLiteral("/category")},
        {.name = QStringLiteral("/common")},
        {.name = QStringLiteral("/qolpantoplam")},
        {.name = QStringLiteral("/qolpantoplamitem")},
        {.name = QStringLiteral("/biz")},
        {.name = QStringLiteral("/search")},
        {.name = QStringLiteral("/kanal"), .page = {}, .televisionPage = PageSpec{}},
        {.name = QStringLiteral("/detail"), .page = {}, .televisionPage = PageSpec{}},
        {.name = QStringLiteral("/ruvikplayer")},
        {.name = QStringLiteral("/videoplay")},
        {.name = QStringLiteral("/windowsplayer")},
        {.name = QStringLiteral("/dplayer")},
        {.name = QStringLiteral("/shortplayer")},
        {.name = QStringLiteral("/windowsshortplayer")},
        {.name = QStringLiteral("/shortfilms")},
        {.name = QStringLiteral("/programs")},
        {.name = QStringLiteral("/vip"), .page = page<VipState>(QStringLiteral("qrc:/Sarvek/pages/vip/VipPage.qml")), .guard = auth},
        {.name = QStringLiteral("/member"), .page = page<MemberState>(QStringLiteral("qrc:/Sarvek/pages/member/MemberPage.qml")),
         .guard = auth},
    };
}

FocusNavigatorObserver *install(Navigator &navigator) {
    navigator.setRoutes(routes());
    auto *observer = new FocusNavigatorObserver(&navigator);
    navigator.addWatcher(observer);
    navigator.addWatcher(&detailRouteObserver);
    return observer;
}

}  // namespace Routes

namespace PlayArgs {
QVariantMap make(const QVariantMap &movieDetail, std::optional<qint64> startSeconds) {
    QVariantMap arguments{{detail, movieDetail}};
    if (startSeconds)
        arguments.insert(previewPos, *startSeconds);
    return arguments;
}
}  // namespace PlayArgs

namespace TitleArgs {
QVariantMap make(const QVariant &titleId) { return {{id, titleId}}; }
}  // namespace TitleArgs
