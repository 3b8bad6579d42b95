#include "pages/detail/TvDetailState.h"

#include "Utils/Local.h"
#include "Utils/Routes.h"

TvDetailState::TvDetailState(const QVariantMap &arguments, QObject *parent) : DetailState(arguments, parent) {}

TvDetailState::~TvDetailState() = default;

QString TvDetailState::routeFor(const std::optional<QString> &bofag, double width, double height) {
    if (height > width && width > 0)
        return QStringLiteral("/shortplayer");
    if (bofag == QLatin1String("1"))
        return QStringLiteral("/ruvikplayer");
    if (bofag == QLatin1String("2"))
        return QStringLiteral("/videoplay");
    if (width > 0 && height > 0)
        return width / height > 1.34 ? QStringLiteral("/ruvikplayer") : QStringLiteral("/videoplay");
    return QStringLiteral("/ruvikplayer");
}

QString TvDetailState::playerRoute() const {
    return routeFor(Utils::local(QStringLiteral("bofag")), videoWidth(), videoHeight());
}

QVariantMap TvDetailState::playerArguments(const QString &route, bool fromTile, qint64 previewPos) const {
    if (!fromTile)
        return PlayArgs::make(detail(), previewPos);
    if (route == QLatin1String("/shortplayer"))
        return PlayArgs::make(detail(), 0);
    return PlayArgs::make(detail());
}
