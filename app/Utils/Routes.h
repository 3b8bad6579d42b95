// The route table: every screen that can be opened by name, in a fixed order, with the page it
// builds and the login guard of the member routes; and the shapes of the argument maps.
//
// A screen makes its route open by giving its entry a page in Routes.cpp, one line:
//     {.name = "/search", .page = page<SearchState>("qrc:/Sarvek/pages/search/SearchPage.qml")},
// and, where the television variant differs, .televisionPage = page<...>(...).
// A route without a page opens nothing and logs one line.
#pragma once

#include "platform/Navigator.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class FocusNavigatorObserver;

// The guard of "/vip" and "/member": without a stored user record, sign in first.
class AuthMiddleware : public RouteGuard {
public:
    std::optional<QString> redirect(const QString &route) override;
};

// A plain route watcher that route-aware screens could subscribe to.
extern RouteWatcher detailRouteObserver;

namespace Routes {

// The table, in its order.
QList<RouteDefinition> routes();

// Gives the navigator the table and its route watchers in their order: a new focus memory
// observer (owned by the navigator), then detailRouteObserver. Returns the observer.
FocusNavigatorObserver *install(Navigator &navigator);

}  // namespace Routes

// The argument map of the player routes: {"detail": the MovieDetail, "previewPos": seconds}.
// Without previewPos, or with 0, the player starts at the resume position or the beginning.
namespace PlayArgs {
inline const QString detail = QStringLiteral("detail");
inline const QString previewPos = QStringLiteral("previewPos");
QVariantMap make(const QVariantMap &movieDetail, std::optional<qint64> startSeconds = std::nullopt);
}  // namespace PlayArgs

// The argument map of "/detail" and of the short-drama players: {"id": the title id as the
// listing carries it}.
namespace TitleArgs {
inline const QString id = QStringLiteral("id");
QVariantMap make(const QVariant &titleId);
}  // namespace TitleArgs
