/*
 * Builds the route table the navigator opens screens from, ties the member routes to one shared
 * login guard, and registers the watchers that see route changes. routes() returns a fresh list on
 * each call, each entry naming a route and the state and QML page built for it. install() hands
 * that list to a Navigator first, then adds the focus observer and the file-level watcher in that
 * order. PlayArgs and TitleArgs build the argument maps those screens read.
 */
#include "Utils/Routes.h"

#include "Utils/Local.h"
#include "components/FocusNavigatorObserver.h"
#include "pages/biz/BizState.h"
#include "pages/category/CategorysState.h"
#include "pages/common/CommonState.h"
#include "pages/detail/DetailState.h"
#include "pages/detail/TvDetailState.h"
#include "pages/home/HomeState.h"
#include "pages/langguage/LangguageState.h"
#include "pages/login/LoginState.h"
#include "pages/play/RuvikPlayState.h"
#include "pages/member/MemberState.h"
#include "pages/programs/ProgramsState.h"
#include "pages/qolpan_toplam/QolpanToplamState.h"
#include "pages/qolpan_toplam_item/QolpanToplamItemState.h"
#include "pages/search/SearchState.h"
#include "pages/short_films/ShortFilmsState.h"
#include "pages/video_play/VideoPlayState.h"
#include "pages/vip/VipState.h"
#include "pages/windows_player/WindowsPlayerState.h"

// The route name is not consulted: any guarded route sends a visitor without a usable stored user
// to "/login", and nullopt lets navigation go ahead.
std::optional<QString> AuthMiddleware::redirect(const QString &) {
    // Judged like the start-up judges it: a damaged record or one without a real id is no user.
    if (!Utils::signedInUser(Utils::local(QStringLiteral("Userinfo"))))
        return QStringLiteral("/login");
    return std::nullopt;
}

// Static storage, so the address given to the navigator in install stays valid for the whole run.
RouteWatcher detailRouteObserver;

namespace Routes {

// Entries reach the navigator in this order. A route opens only what its page or televisionPage
// builds, and only "/vip" and "/member" carry a guard.
QList<RouteDefinition> routes() {
    // Made once on the first call and reused by every table built later, so both guarded routes
    // share the same guard object.
    static const auto auth = std::make_shared<AuthMiddleware>();
    // "/kanal" and "/detail" have a desktop and a television page; the choice is made each
    // time the route opens.
    return {
        {.name = QStringLiteral("/home"), .page = page<HomeState>(QStringLiteral("qrc:/Sarvek/pages/home/HomePage.qml"))},
        {.name = QStringLiteral("/login"), .page = page<LoginState>(QStringLiteral("qrc:/Sarvek/pages/login/LoginPage.qml"))},
        {.name = QStringLiteral("/langguage"),
         .page = page<LangguageState>(QStringLiteral("qrc:/Sarvek/pages/langguage/LangguagePage.qml"))},
        {.name = QStringLiteral("/category"),
         .page = page<CategorysState>(QStringLiteral("qrc:/Sarvek/pages/category/CategorysPage.qml"))},
        {.name = QStringLiteral("/common"), .page = page<CommonState>(QStringLiteral("qrc:/Sarvek/pages/common/CommonPage.qml"))},
        {.name = QStringLiteral("/qolpantoplam"),
         .page = page<QolpanToplamState>(QStringLiteral("qrc:/Sarvek/pages/qolpan_toplam/QolpanToplamPage.qml"))},
        {.name = QStringLiteral("/qolpantoplamitem"),
         .page = page<QolpanToplamItemState>(QStringLiteral("qrc:/Sarvek/pages/qolpan_toplam_item/QolpanToplamItemPage.qml"))},
        {.name = QStringLiteral("/biz"), .page = page<BizState>(QStringLiteral("qrc:/Sarvek/pages/biz/BizPage.qml"))},
        {.name = QStringLiteral("/search"), .page = page<SearchState>(QStringLiteral("qrc:/Sarvek/pages/search/SearchPage.qml"))},
        {.name = QStringLiteral("/kanal"), .page = {}, .televisionPage = PageSpec{}},
        {.name = QStringLiteral("/detail"),
         .page = page<DetailState>(QStringLiteral("qrc:/Sarvek/pages/detail/DetailPage.qml")),
         .televisionPage = page<TvDetailState>(QStringLiteral("qrc:/Sarvek/pages/detail/TvDetailPage.qml"))},
        {.name = QStringLiteral("/ruvikplayer"), .page = page<RuvikPlayState>(QStringLiteral("qrc:/Sarvek/pages/play/RuvikPlayPage.qml"))},
        {.name = QStringLiteral("/videoplay"),
         .page = page<VideoPlayState>(QStringLiteral("qrc:/Sarvek/pages/video_play/VideoPlayPage.qml"))},
        {.name = QStringLiteral("/windowsplayer"),
         .page = page<WindowsPlayerState>(QStringLiteral("qrc:/Sarvek/pages/windows_player/WindowsPlayerPage.qml"))},
        {.name = QStringLiteral("/dplayer")},
        {.name = QStringLiteral("/shortplayer")},
        {.name = QStringLiteral("/windowsshortplayer")},
        {.name = QStringLiteral("/shortfilms"),
         .page = page<ShortFilmsState>(QStringLiteral("qrc:/Sarvek/pages/short_films/ShortFilmsPage.qml"))},
        {.name = QStringLiteral("/programs"), .page = page<ProgramsState>(QStringLiteral("qrc:/Sarvek/pages/programs/ProgramsPage.qml"))},
        {.name = QStringLiteral("/vip"), .page = page<VipState>(QStringLiteral("qrc:/Sarvek/pages/vip/VipPage.qml")), .guard = auth},
        {.name = QStringLiteral("/member"), .page = page<MemberState>(QStringLiteral("qrc:/Sarvek/pages/member/MemberPage.qml")),
         .guard = auth},
    };
}

// Each call creates another focus observer and registers it, so call this once per navigator. The
// table is set before any watcher is added.
FocusNavigatorObserver *install(Navigator &navigator) {
    navigator.setRoutes(routes());
    // Built with the navigator, which the header names its owner; the pointer returned to the
    // caller does not own it.
    auto *observer = new FocusNavigatorObserver(&navigator);
    navigator.addWatcher(observer);
    navigator.addWatcher(&detailRouteObserver);
    return observer;
}

}  // namespace Routes

namespace PlayArgs {
// previewPos is added whenever startSeconds holds a value, 0 included: make(d, 90) gives
// {"detail": d, "previewPos": 90}, make(d, 0) stores 0, which the player treats like no position,
// and make(d) gives only "detail".
QVariantMap make(const QVariantMap &movieDetail, std::optional<qint64> startSeconds) {
    QVariantMap arguments{{detail, movieDetail}};
    if (startSeconds)
        arguments.insert(previewPos, *startSeconds);
    return arguments;
}
}  // namespace PlayArgs

namespace TitleArgs {
// The id keeps its QVariant type, number or text, so "/detail" receives it exactly as the listing
// carried it.
QVariantMap make(const QVariant &titleId) { return {{id, titleId}}; }
}  // namespace TitleArgs
